/*
 * Answers the item model's questions about the player through functions that other modules
 * install, so the model does not depend on them directly. Each getter looks at its slot on every
 * call.
 */
#include "game/profile/profile_hooks.h"

#include "engine/core/statics.h"

namespace {
struct Slots {
    std::function<int32_t()> level;
    std::function<uint32_t()> serverTime;
    std::function<std::optional<int32_t>()> ammoAbility;
};
Slots& TheSlots() {
    static Slots slots;
    // Assigning an empty Slots drops all three functions at once, and the getters give their
    // defaults until the slots are filled again.
    static engine::StaticReset reset{"ProfileHooks", [] { slots = {}; }};
    return slots;
}
}  // namespace

std::function<int32_t()>& ProfileHooks::LocalUserLevelSlot() {
    return TheSlots().level;
}
std::function<uint32_t()>& ProfileHooks::InventoryServerTimeSlot() {
    return TheSlots().serverTime;
}

int32_t ProfileHooks::LocalUserLevel() {
    auto& slot = TheSlots().level;
    return slot ? slot() : 0;
}

uint32_t ProfileHooks::InventoryServerTime() {
    auto& slot = TheSlots().serverTime;
    return slot ? slot() : 0;
}

std::function<std::optional<int32_t>()>& ProfileHooks::AmmoAbilityValueSlot() {
    return TheSlots().ammoAbility;
}

std::optional<int32_t> ProfileHooks::AmmoAbilityValue() {
    auto& slot = TheSlots().ammoAbility;
    return slot ? slot() : std::nullopt;
}
