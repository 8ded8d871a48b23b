#pragma once
// CenteredUIGrid: lays its active children out in rows of `columnsCount`
// cells, each row centred on the object, the last partial row included.

#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/core/component.h"

class CenteredUIGrid : public engine::Component {
public:
    CenteredUIGrid() = default;
    CenteredUIGrid(const CenteredUIGrid&) = default;

    glm::vec2 cellSize{100.0f, 100.0f};
    // Below 1 counts as 1.
    int32_t columnsCount = 3;

    void Reposition();
};
