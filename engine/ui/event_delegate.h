#pragma once
// EventDelegate: one entry of a widget's callback list (a button's clicks, a
// tween's finish, a slider's change). An entry bound to a component and a
// member function is copied with its object: when a template is cloned, an
// entry whose target lies inside the template calls the clone's component.
// An entry made from a plain function is copied as it is. One-shot entries
// are removed after they run.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class CloneMap;
}

namespace engine::ui {

class EventDelegate {
public:
    using Callback = std::function<void()>;

    EventDelegate() = default;
    explicit EventDelegate(Callback callback, bool oneShot = false);
    template <class T>
    requires std::is_base_of_v<Component, T> EventDelegate(T* target, void (T::*method)(),
                                                           bool oneShot = false);

    bool oneShot = false;

    // A target-bound entry whose target was destroyed is no longer valid.
    bool isValid() const;
    Component* target() const { return target_.Get(); }
    // Runs the entry when it is valid; returns whether it ran.
    bool Execute() const;

    // Two entries are equal when they bind the same target and member, or
    // are copies of the same plain function entry.
    bool operator==(const EventDelegate& other) const;

    // Points a target inside a cloned tree at its copy.
    void Remap(const CloneMap& map);

    // [SECTION] Lists. Execute runs every entry in order and removes the
    // one-shot ones; entries may add or remove entries while it runs.
    static void Execute(std::vector<EventDelegate>& list);
    // Adds unless an equal entry is present; `oneShot` applies to the added copy.
    static void Add(std::vector<EventDelegate>& list, EventDelegate entry, bool oneShot);
    static void Add(std::vector<EventDelegate>& list, EventDelegate entry) {
        const bool once = entry.oneShot;
        Add(list, std::move(entry), once);
    }
    static void Add(std::vector<EventDelegate>& list, Callback callback, bool oneShot = false) {
        Add(list, EventDelegate(std::move(callback)), oneShot);
    }
    // Replaces the whole list with one entry.
    static void Set(std::vector<EventDelegate>& list, EventDelegate entry);
    static bool Remove(std::vector<EventDelegate>& list, const EventDelegate& entry);
    static bool IsValid(const std::vector<EventDelegate>& list);
    static void Remap(std::vector<EventDelegate>& list, const CloneMap& map);

private:
    using MemberKey = std::array<unsigned char, 2 * sizeof(void*)>;

    Ref<Component> target_;
    bool hasTarget_ = false;
    MemberKey member_{};
    std::function<void(Component*)> invoke_;
    Callback callback_;
    uint64_t id_ = 0;  // shared by copies of a plain function entry
};

template <class T>
requires std::is_base_of_v<Component, T> EventDelegate::EventDelegate(T* target,
                                                                      void (T::*method)(),
                                                                      bool once)
    : oneShot(once), target_(target), hasTarget_(true) {
    static_assert(sizeof(method) <= sizeof(MemberKey), "member pointer larger than expected");
    std::memcpy(member_.data(), &method, sizeof(method));
    invoke_ = [method](Component* c) { (static_cast<T*>(c)->*method)(); };
}

}  // namespace engine::ui
