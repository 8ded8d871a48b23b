#pragma once
// EventDelegate: one entry of a widget's callback list (a button's clicks, a
// tween's finish, a slider's change). An entry bound to a component and a
// member function is copied with its object: when a template is cloned, an
// entry whose target lies inside the template calls the clone's component.
// An entry made from a plain function is copied as it is. A function that
// belongs to a component (it captures the component) is given with it as
// owner: it runs only while the owner lives, so a forgotten entry never
// calls into a destroyed one, and is copied as it is, owner included, since
// its captures cannot follow a clone. One-shot entries are removed after they
// run.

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
    EventDelegate(Component* owner, Callback callback, bool oneShot = false);
    template <class T>
    requires std::is_base_of_v<Component, T> EventDelegate(T* target, void (T::*method)(),
                                                           bool oneShot = false);

    bool oneShot = false;

    // A target-bound or owned entry whose component was destroyed is no
    // longer valid.
    bool isValid() const;
    // The target or owner while it lives.
    Component* target() const { return target_.Get(); }
    // Runs the entry when it is valid; returns whether it ran.
    bool Execute() const;

    // Two entries are equal when they bind the same target and member, or
    // are copies of the same function entry.
    bool operator==(const EventDelegate& other) const;

    // Points a member's target inside a cloned tree at its copy.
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
    bool hasTarget_ = false;  // runs only while target_ lives
    MemberKey member_{};
    std::function<void(Component*)> invoke_;
    Callback callback_;
    uint64_t id_ = 0;  // shared by copies of a function entry; 0 for a member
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
