#pragma once
// The class-level instances of this area: created on first use under a
// lock, and forgotten by a fresh start (engine::Statics) like all other
// class-level state.
//
//   AuthIos* AuthIos::Instance() {
//       return LazyInstance<AuthIos>("AuthIos", [] { return new AuthIos(); });
//   }

#include <memory>
#include <mutex>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/statics.h"

namespace net_detail {

// A plain object; `make` runs once per fresh start.
template <class T, class Make>
T* LazyInstance(std::string_view key, Make make) {
    static std::mutex sync;
    static std::unique_ptr<T> instance;
    std::lock_guard lock(sync);
    if (!instance) {
        instance.reset(make());
        engine::Statics::Register(key, [] {
            std::lock_guard reset(sync);
            instance.reset();
        });
    }
    return instance.get();
}

// A component on a persistent object of the given name, made again when the
// object was destroyed.
template <class T>
T* LazyPersistentComponent(std::string_view objectName) {
    static std::mutex sync;
    static engine::Ref<T> instance;
    std::lock_guard lock(sync);
    if (T* live = instance.Get())
        return live;
    engine::GameObject* object = engine::GameObject::Create(std::string(objectName));
    T* component = object->template AddComponent<T>();
    engine::DontDestroyOnLoad(object);
    instance = component;
    engine::Statics::Register(objectName, [] {
        std::lock_guard reset(sync);
        instance = nullptr;
    });
    return component;
}

}  // namespace net_detail
