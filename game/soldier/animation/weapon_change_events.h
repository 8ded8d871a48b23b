#pragma once
// The first-person weapon animator's state events that a weapon change
// waits for: its "WeaponDown" state (the weapon lowered; hidden at the
// end) and its "WeaponUp" state (the new one raised; current at the start).
// The animator relays them for the local soldier, whose rig is the only
// one with first-person arms.

#include "engine/core/event.h"
#include "game/soldier/animation/aeb_events_holder.h"

class WeaponChangeEvents {
public:
    static engine::Event<StateEventType>& WeaponDown();
    static engine::Event<StateEventType>& WeaponUp();
};
