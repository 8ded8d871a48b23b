#pragma once
// An item with a time in seconds; the battle radar keeps its noisy targets
// this way, the time being how long each stays shown.

template <class T>
struct Timed {
    float time = 0.0f;
    T item{};
};
