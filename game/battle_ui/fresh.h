#pragma once
// Fresh<T>: state a component builds while it runs (subscriptions, tasks),
// which a copy of its template starts without.

namespace GameUI {

template <class T>
struct Fresh {
    T value{};
    Fresh() = default;
    Fresh(const Fresh&) {}
    Fresh& operator=(const Fresh&) { return *this; }
    T* operator->() { return &value; }
    const T* operator->() const { return &value; }
    T& operator*() { return value; }
    const T& operator*() const { return value; }
};

}  // namespace GameUI
