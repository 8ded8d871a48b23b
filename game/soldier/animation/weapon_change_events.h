#pragma once
// The first-person weapon animator's state events that a weapon change
// waits for: its "WeaponDown" state (the weapon lowered; hidden at the
// end) and its "WeaponUp" state (the new one raised; current at the start).
// The animator raises them for the local soldier, whose rig is the only
// one with that animator.

#include <cstdint>

#include "engine/core/event.h"

enum class StateEventType : uint8_t { Start = 0, Update = 1, End = 2 };

class WeaponChangeEvents {
public:
    static engine::Event<StateEventType>& WeaponDown();
    static engine::Event<StateEventType>& WeaponUp();
};
