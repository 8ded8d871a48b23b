#pragma once
// Multicast callbacks with C# event semantics.
//
//   event += handler;                  // returns a token
//   event += engine::Bind(this, &T::OnX);
//   event -= token;  event -= engine::Bind(this, &T::OnX);
//   event(args...);                    // raises
//
// Raising calls a snapshot of the handlers in subscription order, so a handler
// may add or remove handlers (itself included) while the event runs; a handler
// removed during a raise is still called by that raise, as a C# delegate would
// be. Adding and removing are safe from any thread. A handler bound to an
// object and a member compares equal to every other binding of that pair, and
// `-=` removes the most recent matching subscription.
//
// Copying an object copies none of its subscriptions: a copied event starts
// empty, the way a cloned component starts with nobody listening.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace engine {

template <class T, class M>
struct BoundMember {
    T* object;
    M member;
};

template <class T, class M>
BoundMember<T, M> Bind(T* object, M member) {
    static_assert(std::is_member_function_pointer_v<M>, "Bind takes an object and a member function");
    return {object, member};
}

struct EventToken {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const EventToken&) const = default;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) : Event() {}
    Event& operator=(const Event&) { return *this; }

    EventToken operator+=(Handler handler) { return Add(nullptr, {}, std::move(handler)); }

    template <class T, class M>
    EventToken operator+=(BoundMember<T, M> bound) {
        T* object = bound.object;
        M member = bound.member;
        return Add(object, KeyOf(member), [object, member](Args... args) {
            (object->*member)(std::forward<Args>(args)...);
        });
    }

    void operator-=(EventToken token) {
        if (!token) return;
        Remove([&](const Entry& e) { return e.id == token.id; });
    }

    template <class T, class M>
    void operator-=(BoundMember<T, M> bound) {
        const void* object = bound.object;
        MemberKey key = KeyOf(bound.member);
        Remove([&](const Entry& e) { return e.object == object && e.object && e.member == key; });
    }

    void Invoke(Args... args) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = list_;
        }
        if (!snapshot) return;
        for (const Entry& e : *snapshot) e.fn(args...);
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

    template <class T, class M>
    bool Contains(BoundMember<T, M> bound) const {
        std::lock_guard lock(mutex_);
        if (!list_) return false;
        MemberKey key = KeyOf(bound.member);
        for (const Entry& e : *list_) {
            if (e.object == bound.object && e.member == key) return true;
        }
        return false;
    }

    size_t Count() const {
        std::lock_guard lock(mutex_);
        return list_ ? list_->size() : 0;
    }
    bool Empty() const { return Count() == 0; }
    void Clear() {
        std::lock_guard lock(mutex_);
        list_.reset();
    }

private:
    using MemberKey = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Entry {
        uint64_t id;
        const void* object;
        MemberKey member;
        Handler fn;
    };
    using List = std::vector<Entry>;

    template <class M>
    static MemberKey KeyOf(M member) {
        static_assert(sizeof(M) <= sizeof(MemberKey), "member pointer larger than expected");
        MemberKey key{};
        std::memcpy(key.data(), &member, sizeof(M));
        return key;
    }

    EventToken Add(const void* object, MemberKey key, Handler fn) {
        std::lock_guard lock(mutex_);
        auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        uint64_t id = ++nextId_;
        next->push_back({id, object, key, std::move(fn)});
        list_ = std::move(next);
        return {id};
    }

    template <class Pred>
    void Remove(Pred pred) {
        std::lock_guard lock(mutex_);
        if (!list_) return;
        for (size_t i = list_->size(); i-- > 0;) {
            if (pred((*list_)[i])) {
                auto next = std::make_shared<List>(*list_);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                if (next->empty()) {
                    list_.reset();
                } else {
                    list_ = std::move(next);
                }
                return;
            }
        }
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const List> list_;
    uint64_t nextId_ = 0;
};

}  // namespace engine
