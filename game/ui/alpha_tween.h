#pragma once
// AlphaTween: fades the materials of every renderer under its object by the
// self-driven tween run (distance_tween.h), keeping their red, green and
// blue.

#include <vector>

#include "engine/render/material.h"
#include "game/ui/distance_tween.h"

class AlphaTween : public DistanceTween<float> {
public:
    static constexpr const char* COLOR_PROPERTY = "_Color";

    AlphaTween() = default;
    // A copy gathers its own materials at its first launch.
    AlphaTween(const AlphaTween& other) : DistanceTween<float>(other) {}

    std::vector<engine::MaterialPtr> materials;

protected:
    void Gather() override;
    void Show(const float& value) override;
};
