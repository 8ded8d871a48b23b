#pragma once
// BaseHUDObject: the empty base of every part of the battle HUD; the HUD
// layout editor strips every component of this base from its copy.

#include "engine/core/component.h"

namespace GameUI::HUD {

class BaseHUDObject : public engine::Component {
public:
    BaseHUDObject() = default;
    BaseHUDObject(const BaseHUDObject&) = default;
};

}  // namespace GameUI::HUD
