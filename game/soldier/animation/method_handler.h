#pragma once
// A handler made of an object and one of its methods, comparable with
// another: the same when object and method are both the same. A handler
// bound to an engine object is skipped once the object is destroyed.

#include <array>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeindex>

#include "engine/core/object.h"

template <class... A>
class MethodHandler {
public:
    template <class T>
    static MethodHandler Bind(T* object, void (T::*method)(A...)) {
        MethodHandler h;
        h.instance_ = object;
        h.type_ = std::type_index(typeid(T));
        static_assert(sizeof(method) <= sizeof(h.method_));
        std::memcpy(h.method_.data(), &method, sizeof(method));
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            engine::Ref<engine::Object> alive(object);
            h.call_ = [alive, object, method](A... args) {
                if (alive)
                    (object->*method)(args...);
            };
        } else {
            h.call_ = [object, method](A... args) { (object->*method)(args...); };
        }
        return h;
    }

    bool SameAs(const MethodHandler& other) const {
        return instance_ == other.instance_ && type_ == other.type_ && method_ == other.method_;
    }
    void operator()(A... args) const {
        if (call_)
            call_(args...);
    }

private:
    MethodHandler() : type_(typeid(void)) {}

    const void* instance_ = nullptr;
    std::type_index type_;
    std::array<unsigned char, 32> method_{};
    std::function<void(A...)> call_;
};
