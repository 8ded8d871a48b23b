/*
 * Turns the engine's per-frame touches into a table keyed by finger id, with each phase adding,
 * refreshing or dropping one record. Adds come after a failed lookup, so an id appears once.
 * Pointers from the lookups point into the vector, so an add, removal or clear can leave them
 * dangling.
 */
#include "game/soldier/control/input_manager.h"

#include <algorithm>

TouchInstance::TouchInstance(int32_t fingerId, glm::vec2 start) : startPosition(start) {
    touch.fingerId = fingerId;
}

InputManager::InputManager() {
    touches.reserve(kReservedFingers);
}

// Only the base is copied: the new component starts with an empty table and its own reserve.
InputManager::InputManager(const InputManager& other) : engine::Component(other) {
    touches.reserve(kReservedFingers);
}

void InputManager::UpdateTouches() {
    for (const engine::Touch& t : engine::Input::touches()) {
        switch (t.phase) {
            case engine::TouchPhase::Moved:
            case engine::TouchPhase::Stationary:
                TryUpdateTouch(t);
                break;
            case engine::TouchPhase::Ended:
            case engine::TouchPhase::Canceled:
                TryRemoveTouch(t);
                break;
            case engine::TouchPhase::Began:
                TryAddTouch(t);
                break;
        }
    }
}

// A second Began for a tracked id changes nothing, so the first start position stands.
void InputManager::TryAddTouch(const engine::Touch& touch) {
    if (!FindMutable(touch.fingerId))
        touches.emplace_back(touch.fingerId, touch.position);
}

void InputManager::TryRemoveTouch(const engine::Touch& touch) {
    auto it = std::find_if(touches.begin(), touches.end(), [&](const TouchInstance& t) {
        return t.touch.fingerId == touch.fingerId;
    });
    if (it != touches.end())
        touches.erase(it);
}

void InputManager::TryUpdateTouch(const engine::Touch& touch) {
    TouchInstance* tracked = FindMutable(touch.fingerId);
    if (!tracked) {
        // Held across a cleared table: tracked again from where it is.
        touches.emplace_back(touch.fingerId, touch.position);
        // Taken after the add, since growing the vector could move its records.
        tracked = &touches.back();
    }
    tracked->Update(touch);
}

void InputManager::ClearTouches() {
    if (!touches.empty())
        touches.clear();
}

const TouchInstance* InputManager::Find(int32_t fingerId) const {
    for (const TouchInstance& t : touches)
        if (t.touch.fingerId == fingerId)
            return &t;
    return nullptr;
}

TouchInstance* InputManager::FindMutable(int32_t fingerId) {
    return const_cast<TouchInstance*>(Find(fingerId));
}
