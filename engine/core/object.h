#pragma once
// Object: the base of game objects and components, with an identity and a
// liveness anchor. Ref<T>: a weak handle that reads empty once its target is
// destroyed, which is what the system's "if it still exists" checks need.
// Code keeps Refs, never raw pointers, across frames. Refs are main-thread
// only, like the objects they point at.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/slab.h"

namespace engine {

// A type's name as written in code ("game::Foo"), for log lines.
std::string DemangledTypeName(const std::type_info& type);

class Object;

namespace detail {
struct Anchor {
    Object* target;
    uint32_t refs;
};
inline void Retain(Anchor* a) {
    if (a)
        ++a->refs;
}
inline void Release(Anchor* a) {
    if (a && --a->refs == 0)
        delete a;
}
}  // namespace detail

class Object {
public:
    Object();
    // A copy is a new object with its own identity.
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // Objects live in slabs (engine/core/slab.h); the sized delete returns a
    // block to the pool its size or type came from.
    static void* operator new(size_t size) { return detail::SlabAllocate(size); }
    static void operator delete(void* p, size_t size) noexcept { detail::SlabFree(p, size); }
    static void* operator new(size_t size, std::align_val_t alignment) {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* p, size_t size, std::align_val_t alignment) noexcept {
        ::operator delete(p, size, alignment);
    }

    // Unique per object and increasing with creation, so it also orders by age.
    int64_t InstanceId() const { return id_; }
    // False once destroyed (DestroyImmediate, or Destroy at the end of the frame).
    bool IsAlive() const { return anchor_->target != nullptr; }

protected:
    // Makes every Ref to this object read empty.
    void Unanchor() { anchor_->target = nullptr; }

private:
    template <class T>
    friend class Ref;
    friend class World;
    detail::Anchor* anchor_;
    int64_t id_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            anchor_ = static_cast<const Object*>(target)->anchor_;
            detail::Retain(anchor_);
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    Ref(const Ref& other) : anchor_(other.anchor_) { detail::Retain(anchor_); }
    Ref(Ref&& other) noexcept : anchor_(other.anchor_) { other.anchor_ = nullptr; }
    Ref& operator=(const Ref& other) {
        if (this != &other) {
            detail::Retain(other.anchor_);
            detail::Release(anchor_);
            anchor_ = other.anchor_;
        }
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            detail::Release(anchor_);
            anchor_ = other.anchor_;
            other.anchor_ = nullptr;
        }
        return *this;
    }
    ~Ref() { detail::Release(anchor_); }

    T* Get() const {
        if (!anchor_ || !anchor_->target)
            return nullptr;
        return static_cast<T*>(anchor_->target);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // True when this handle once pointed at something that is now destroyed.
    bool WasDestroyed() const { return anchor_ && !anchor_->target; }
    void Reset() {
        detail::Release(anchor_);
        anchor_ = nullptr;
    }

    // Two handles are equal when they name the same object; a destroyed
    // object equals null, as in the system's checks.
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    template <class U>
    friend class Ref;
    detail::Anchor* anchor_ = nullptr;
};

}  // namespace engine
