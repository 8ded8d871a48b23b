#pragma once
// A handler subscription held by a component. A copy of the component made
// by Instantiate starts without it and subscribes itself when it wakes.

#include <utility>

#include "engine/core/event.h"

struct OwnSubscription {
    OwnSubscription() = default;
    OwnSubscription(const OwnSubscription&) {}
    OwnSubscription& operator=(const OwnSubscription&) { return *this; }
    OwnSubscription& operator=(engine::Subscription s) {
        subscription = std::move(s);
        return *this;
    }
    engine::Subscription subscription;
};
