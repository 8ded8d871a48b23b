#pragma once
// Class-level state of the system (singletons, class-level events and
// accessors) registers a reset here so that ResetAll() returns the process to
// a fresh start. Test fixtures call it between tests.

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace engine {

class Statics {
public:
    // Registering a key again replaces its reset, so lazily created state may
    // register each time it is created.
    static void Register(std::string_view key, std::function<void()> reset);
    // For state registered once per process under a hand-written key: a key
    // already taken throws std::logic_error, so two pieces of state cannot
    // silently share one reset.
    static void RegisterUnique(std::string_view key, std::function<void()> reset);
    static void Unregister(std::string_view key);
    // Runs every reset, the most recently registered first.
    static void ResetAll();
    static size_t Count();
};

// A reset key unique to T: the mangled type name cannot collide with another
// type's nor with a hand-written dotted key.
template <class T>
const std::string& TypeKey() {
    static const std::string key = std::string("type:") + typeid(T).name();
    return key;
}

// Registers once, at static initialisation or on first use:
// `static engine::StaticReset r{"Foo", [] {...}};`. Keys must be unique.
// Singletons use engine/core/singleton.h instead, whose keys come from types.
struct StaticReset {
    StaticReset(std::string_view key, std::function<void()> reset) {
        Statics::RegisterUnique(key, std::move(reset));
    }
};

}  // namespace engine
