#include "engine/ui/ui_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace engine::ui {

void UIGrid::Layout(const std::vector<Transform*>& children) {
    int32_t x = 0, y = 0, maxX = 0, maxY = 0;
    for (Transform* t : children) {
        glm::vec3 pos = t->localPosition();
        if (arrangement == Arrangement::CellSnap) {
            if (cellWidth > 0)
                pos.x = std::nearbyint(pos.x / cellWidth) * cellWidth;
            if (cellHeight > 0)
                pos.y = std::nearbyint(pos.y / cellHeight) * cellHeight;
        } else if (arrangement == Arrangement::Horizontal) {
            pos.x = cellWidth * static_cast<float>(x);
            pos.y = -cellHeight * static_cast<float>(y);
        } else {
            pos.x = cellWidth * static_cast<float>(y);
            pos.y = -cellHeight * static_cast<float>(x);
        }
        t->SetLocalPosition(pos);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        if (++x >= maxPerLine && maxPerLine > 0) {
            x = 0;
            ++y;
        }
    }
    if (arrangement == Arrangement::CellSnap)
        return;
    // The block spans from the first cell's origin to the last cell's.
    const float columns = static_cast<float>(arrangement == Arrangement::Horizontal ? maxX : maxY);
    const float rows = static_cast<float>(arrangement == Arrangement::Horizontal ? maxY : maxX);
    ApplyPivot(children, columns * cellWidth, rows * cellHeight);
}

}  // namespace engine::ui
