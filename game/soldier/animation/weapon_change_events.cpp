/*
 * Each event is a function-local static, built on first use and shared by the whole process.
 */
#include "game/soldier/animation/weapon_change_events.h"

engine::Event<StateEventType>& WeaponChangeEvents::WeaponDown() {
    static engine::Event<StateEventType> event;
    return event;
}

engine::Event<StateEventType>& WeaponChangeEvents::WeaponUp() {
    static engine::Event<StateEventType> event;
    return event;
}
