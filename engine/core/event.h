#pragma once
// Multicast callbacks with C# event semantics.
//
//   event += handler;                  // returns a token
//   event += engine::Bind(this, &T::OnX);
//   event -= token;  event -= engine::Bind(this, &T::OnX);
//   event(args...);                    // raises
//
//   // In a component: removed by itself when the component goes.
//   engine::Subscription onLoad_ = Inventory::OnLoad.Subscribe(engine::Bind(this, &T::OnLoad));
//
// Raising calls a snapshot of the handlers in subscription order, so a handler
// may add or remove handlers (itself included) while the event runs; a handler
// removed during a raise is still called by that raise, as a C# delegate would
// be. Adding and removing are safe from any thread. A handler bound to an
// object and a member compares equal to every other binding of that pair, and
// `-=` removes the most recent matching subscription.
//
// A binding to an engine object holds a Ref and is skipped once the object is
// destroyed, so a forgotten `-=` costs a list entry, never a call into freed
// memory. A Subscription removes its handler when it is destroyed or reset,
// and outliving the event is harmless.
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
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

template <class T, class M>
struct BoundMember {
    T* object;
    M member;
};

template <class T, class M>
BoundMember<T, M> Bind(T* object, M member) {
    static_assert(std::is_member_function_pointer_v<M>,
                  "Bind takes an object and a member function");
    return {object, member};
}

struct EventToken {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const EventToken&) const = default;
};

namespace detail {
// What a Subscription needs of an event whatever its arguments.
class EventCore {
public:
    virtual ~EventCore() = default;
    virtual void RemoveToken(uint64_t id) = 0;
};
}  // namespace detail

// Owns one handler of one event; removes it when destroyed or reset.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::EventCore> event, EventToken token)
        : event_(std::move(event)), token_(token) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept
        : event_(std::move(other.event_)), token_(std::exchange(other.token_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            event_ = std::move(other.event_);
            token_ = std::exchange(other.token_, {});
        }
        return *this;
    }
    ~Subscription() { Reset(); }

    void Reset() {
        if (!token_)
            return;
        if (auto event = event_.lock())
            event->RemoveToken(token_.id);
        event_.reset();
        token_ = {};
    }
    // Hands the handler back to plain token ownership.
    EventToken Release() {
        event_.reset();
        return std::exchange(token_, {});
    }
    EventToken Token() const { return token_; }
    explicit operator bool() const { return static_cast<bool>(token_); }

private:
    std::weak_ptr<detail::EventCore> event_;
    EventToken token_;
};

// Several subscriptions with one lifetime: `subscriptions_ += e.Subscribe(...)`.
class Subscriptions {
public:
    Subscriptions& operator+=(Subscription subscription) {
        if (subscription)
            list_.push_back(std::move(subscription));
        return *this;
    }
    void Clear() { list_.clear(); }
    size_t Count() const { return list_.size(); }

private:
    std::vector<Subscription> list_;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : core_(std::make_shared<Core>()) {}
    Event(const Event&) : Event() {}
    Event& operator=(const Event&) { return *this; }

    EventToken operator+=(Handler handler) { return core_->Add(nullptr, {}, std::move(handler)); }

    template <class T, class M>
    EventToken operator+=(BoundMember<T, M> bound) {
        return core_->Add(bound.object, KeyOf(bound.member), MakeCall(bound));
    }

    void operator-=(EventToken token) {
        if (token)
            core_->RemoveToken(token.id);
    }

    template <class T, class M>
    void operator-=(BoundMember<T, M> bound) {
        const void* object = bound.object;
        MemberKey key = KeyOf(bound.member);
        core_->Remove(
            [&](const Entry& e) { return e.object == object && e.object && e.member == key; });
    }

    // The handler stays subscribed as long as the returned Subscription lives.
    [[nodiscard]] Subscription Subscribe(Handler handler) {
        return {core_, *this += std::move(handler)};
    }
    template <class T, class M>
    [[nodiscard]] Subscription Subscribe(BoundMember<T, M> bound) {
        return {core_, *this += bound};
    }

    void Invoke(Args... args) const {
        std::shared_ptr<const List> snapshot = core_->Snapshot();
        if (!snapshot)
            return;
        for (const auto& e : *snapshot)
            e->fn(args...);
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

    template <class T, class M>
    bool Contains(BoundMember<T, M> bound) const {
        std::shared_ptr<const List> snapshot = core_->Snapshot();
        if (!snapshot)
            return false;
        MemberKey key = KeyOf(bound.member);
        for (const auto& e : *snapshot) {
            if (e->object == bound.object && e->member == key)
                return true;
        }
        return false;
    }

    size_t Count() const {
        std::shared_ptr<const List> snapshot = core_->Snapshot();
        return snapshot ? snapshot->size() : 0;
    }
    bool Empty() const { return Count() == 0; }
    void Clear() { core_->Clear(); }

private:
    using MemberKey = std::array<unsigned char, 2 * sizeof(void*)>;
    struct Entry {
        uint64_t id;
        const void* object;
        MemberKey member;
        Handler fn;
    };
    // Entries are shared, so taking a new list copies pointers, never handlers.
    using List = std::vector<std::shared_ptr<const Entry>>;

    class Core final : public detail::EventCore {
    public:
        EventToken Add(const void* object, MemberKey key, Handler fn) {
            auto entry = std::make_shared<Entry>(Entry{0, object, key, std::move(fn)});
            std::lock_guard lock(mutex_);
            const uint64_t id = ++nextId_;
            entry->id = id;
            auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
            next->push_back(std::move(entry));
            list_ = std::move(next);
            return {id};
        }
        void RemoveToken(uint64_t id) override {
            Remove([&](const Entry& e) { return e.id == id; });
        }
        template <class Pred>
        void Remove(Pred pred) {
            std::shared_ptr<const List> dropped;  // released outside the lock
            std::lock_guard lock(mutex_);
            if (!list_)
                return;
            for (size_t i = list_->size(); i-- > 0;) {
                if (pred(*(*list_)[i])) {
                    auto next = std::make_shared<List>(*list_);
                    next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                    dropped = std::move(list_);
                    if (!next->empty())
                        list_ = std::move(next);
                    return;
                }
            }
        }
        std::shared_ptr<const List> Snapshot() const {
            std::lock_guard lock(mutex_);
            return list_;
        }
        void Clear() {
            std::shared_ptr<const List> dropped;
            std::lock_guard lock(mutex_);
            dropped = std::move(list_);
        }

    private:
        mutable std::mutex mutex_;
        std::shared_ptr<const List> list_;
        uint64_t nextId_ = 0;
    };

    template <class M>
    static MemberKey KeyOf(M member) {
        static_assert(sizeof(M) <= sizeof(MemberKey), "member pointer larger than expected");
        MemberKey key{};
        std::memcpy(key.data(), &member, sizeof(M));
        return key;
    }

    template <class T, class M>
    static Handler MakeCall(BoundMember<T, M> bound) {
        M member = bound.member;
        if constexpr (std::is_base_of_v<Object, T>) {
            return [target = Ref<T>(bound.object), member](Args... args) {
                if (T* object = target.Get())
                    (object->*member)(std::forward<Args>(args)...);
            };
        } else {
            T* object = bound.object;
            return
                [object, member](Args... args) { (object->*member)(std::forward<Args>(args)...); };
        }
    }

    std::shared_ptr<Core> core_;
};

}  // namespace engine
