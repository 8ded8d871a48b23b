#pragma once
// UITable: lays its children out by their own widget bounds, in rows of
// `columns` cells (one row when 0), growing down or up. Each column is as
// wide as its widest child and each row as tall as its tallest; `padding`
// goes around every cell and `cellAlignment` places a child in its cell.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/bounds.h"
#include "engine/ui/ui_layout.h"

namespace engine::ui {

class UITable : public UILayout {
public:
    enum class Direction : int32_t { Down = 0, Up = 1 };

    int32_t columns = 0;
    Direction direction = Direction::Down;
    UIWidget::Pivot cellAlignment = UIWidget::Pivot::TopLeft;
    glm::vec2 padding{0.0f};

protected:
    void Layout(const std::vector<Transform*>& children) override;

private:
    std::vector<Bounds> bounds_;
    std::vector<float> columnWidths_, rowHeights_;
};

}  // namespace engine::ui
