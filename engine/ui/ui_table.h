#pragma once
// UITable: lays its children out by their own widget bounds, in rows of
// `columns` cells (one row when 0), growing down or up. Each column is as
// wide as its widest child and each row as tall as its tallest; `padding`
// goes around every cell and `cellAlignment` places a child in its cell.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/ui/bounds.h"
#include "engine/ui/ui_grid.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {

class UITable : public Component {
public:
    enum class Direction : int32_t { Down = 0, Up = 1 };
    using Sorting = UIGrid::Sorting;

    int32_t columns = 0;
    Direction direction = Direction::Down;
    Sorting sorting = Sorting::None;
    UIWidget::Pivot pivot = UIWidget::Pivot::TopLeft;
    UIWidget::Pivot cellAlignment = UIWidget::Pivot::TopLeft;
    bool hideInactive = true;
    bool keepWithinPanel = false;
    glm::vec2 padding{0.0f};
    UIGrid::Comparison onCustomSort;
    std::function<void()> onReposition;
    bool repositionNow = false;

    void Reposition();
    const std::vector<Transform*>& GetChildList();

protected:
    void Start() override;
    void Update() override;

private:
    void RepositionVariableSize(const std::vector<Transform*>& children);
    std::vector<Transform*> children_;
    std::vector<std::pair<Transform*, size_t>> sortScratch_;
    std::vector<Bounds> bounds_;
    std::vector<float> columnWidths_, rowHeights_;
};

}  // namespace engine::ui
