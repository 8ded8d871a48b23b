#pragma once
// UIGrid: lays its children out in cells of a fixed size. A positive
// `maxPerLine` wraps to a new line after that many cells; cell snapping
// rounds each child's own position to the cell grid instead.

#include <cstdint>
#include <vector>

#include "engine/ui/ui_layout.h"

namespace engine::ui {

class UIGrid : public UILayout {
public:
    enum class Arrangement : int32_t { Horizontal = 0, Vertical = 1, CellSnap = 2 };

    Arrangement arrangement = Arrangement::Horizontal;
    int32_t maxPerLine = 0;
    float cellWidth = 200.0f;
    float cellHeight = 200.0f;

protected:
    void Layout(const std::vector<Transform*>& children) override;
};

}  // namespace engine::ui
