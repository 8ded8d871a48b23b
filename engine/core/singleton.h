#pragma once
// The one way to keep "the instance" of a class. Three kinds, each forgotten
// by a fresh start (engine::Statics::ResetAll) under a key taken from the
// type, so no two can clash:
//
//   Auth* Auth::Instance() { return engine::LazyInstance<Auth>(); }
//   Ajax* Ajax::Instance() { return engine::LazyPersistentComponent<Ajax>("Ajax"); }
//
//   // A component of a scene that is the instance while it lives:
//   void WindowsManager::Awake() { engine::SceneInstance<WindowsManager>::Set(this); }
//   WindowsManager* WindowsManager::Instance() { return
//   engine::SceneInstance<WindowsManager>::Get(); }
//
// Plain instances and persistent components are made under a lock, so any
// thread may ask first (the problem reporter is asked from anywhere); an
// instance set by a scene component is main-thread only, like every engine
// object.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/statics.h"

namespace engine {

namespace detail {

template <class T>
struct LazySlot {
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::unique_ptr<T>& Value() {
        static std::unique_ptr<T> value;
        return value;
    }
};

template <class T>
struct RefSlot {
    // Recursive: a component's Awake may ask for its own kind again.
    static std::recursive_mutex& Mutex() {
        static std::recursive_mutex m;
        return m;
    }
    static Ref<T>& Value() {
        static Ref<T> value;
        return value;
    }
};

template <class T>
void RegisterRefReset() {
    Statics::Register(TypeKey<RefSlot<T>>(), [] {
        std::lock_guard lock(RefSlot<T>::Mutex());
        RefSlot<T>::Value().Reset();
    });
}

}  // namespace detail

// A plain object made by `make` (returning T* or std::unique_ptr<T>) on first
// use after each fresh start.
template <class T, class Make>
T* LazyInstance(Make make) {
    using Slot = detail::LazySlot<T>;
    std::lock_guard lock(Slot::Mutex());
    auto& value = Slot::Value();
    if (!value) {
        value = std::unique_ptr<T>(make());
        Statics::Register(TypeKey<Slot>(), [] {
            // Destroy outside the lock: a destructor may ask for another
            // instance, or for this one's replacement.
            std::unique_ptr<T> old;
            {
                std::lock_guard reset(Slot::Mutex());
                old = std::move(Slot::Value());
            }
        });
    }
    return value.get();
}

template <class T>
T* LazyInstance() {
    return LazyInstance<T>([] { return new T(); });
}

// The plain instance if one was made since the last fresh start.
template <class T>
T* LazyInstanceIfExists() {
    using Slot = detail::LazySlot<T>;
    std::lock_guard lock(Slot::Mutex());
    return Slot::Value().get();
}

// A component on a persistent object named `objectName`, made again when
// the object was destroyed.
template <class T>
T* LazyPersistentComponent(std::string_view objectName) {
    static_assert(std::is_base_of_v<Component, T>);
    std::lock_guard lock(detail::RefSlot<T>::Mutex());
    auto& slot = detail::RefSlot<T>::Value();
    if (T* live = slot.Get())
        return live;
    GameObject* object = GameObject::Create(std::string(objectName));
    DontDestroyOnLoad(object);
    T* component = object->template AddComponent<T>();
    slot = component;
    detail::RegisterRefReset<T>();
    return component;
}

// The persistent component if it is alive, without making one.
template <class T>
T* PersistentComponentIfExists() {
    std::lock_guard lock(detail::RefSlot<T>::Mutex());
    return detail::RefSlot<T>::Value().Get();
}

// The instance is whichever live component last set itself, usually in its
// Awake; it reads null once that component is destroyed.
template <class T>
struct SceneInstance {
    static T* Get() { return detail::RefSlot<T>::Value().Get(); }
    static void Set(T* instance) {
        detail::RefSlot<T>::Value() = instance;
        detail::RegisterRefReset<T>();
    }
    // Forgets `instance` if it is the current one (a newer one stays).
    static void Clear(const T* instance) {
        auto& slot = detail::RefSlot<T>::Value();
        if (slot.Get() == instance)
            slot.Reset();
    }
};

}  // namespace engine
