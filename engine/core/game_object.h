#pragma once
// GameObject: a named node of the scene with a transform, components, an own
// active flag and the derived active-in-hierarchy flag. Objects are owned by
// the world; code holds them through Ref<GameObject> across frames.

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class GameObject final : public Object {
public:
    // Creates an active object at the origin, a root of the active scene or a
    // child of `parent`.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer_ != layer) {
            layer_ = layer;
            ++layerChanges_;
        }
    }
    // Sets the layer of this object and every descendant.
    void SetLayerRecursively(int layer);
    // Counts layer changes of every object, so a cache of layers (the
    // physics world's) knows when to look again.
    static uint64_t layerChanges() { return layerChanges_; }

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // The scene this object's root belongs to.
    int sceneHandle() const;

    // [SECTION] Components.
    template <class T, class... A>
    T* AddComponent(A&&... args);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // This object and its descendants, depth first in hierarchy order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    size_t componentCount() const { return components_.size(); }
    Component* GetComponentAt(size_t i) const { return components_[i].get(); }

    // [SECTION] Finding objects. Find matches active objects by name or by an
    // "a/b/c" path from a root; FindWithTag returns the first active one.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    // A readable form for logs: `name (GameObject)`.
    std::string ToString() const { return name_ + " (GameObject)"; }

private:
    friend class World;
    friend class Transform;
    friend class Component;

    friend void DontDestroyOnLoad(GameObject* object);
    friend GameObject* Instantiate(const GameObject*, Transform*, bool);

    explicit GameObject(std::string name);
    static GameObject* CopyTree(const GameObject* from, Transform* parent, CloneMap& map,
                                std::vector<Component*>& copies);
    Component* CopyComponent(const Component& c);
    Component* Attach(std::unique_ptr<Component> c, Component::Copier copier);
    void ForEachInChildren(bool includeInactive,
                           const std::function<bool(Component*)>& visit) const;
    void RecomputeActive(bool parentActive);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    static inline uint64_t layerChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    int scene_ = 0;  // meaningful on roots
    size_t worldIndex_ = SIZE_MAX;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// [SECTION] Creating and destroying.

// Maps objects and components of an original tree to their copies.
class CloneMap {
public:
    Object* Find(const Object* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : it->second;
    }
    template <class T>
    T* Map(T* original) const {
        Object* o = Find(original);
        return o ? static_cast<T*>(o) : original;
    }
    void Add(const Object* original, Object* copy) { map_[original] = copy; }

private:
    std::unordered_map<const Object*, Object*> map_;
};

// Deep-copies an object tree with its components. The copy's root is named
// "<name>(Clone)", is placed under `parent` (keeping its local values unless
// `worldPositionStays`), and its components wake once the whole tree exists.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* original,
                                                        Transform* parent = nullptr) {
    GameObject* copy = Instantiate(original->gameObject(), parent);
    // The copied component sits at the same index as the original.
    const GameObject* from = original->gameObject();
    for (size_t i = 0; i < from->componentCount(); ++i)
        if (from->GetComponentAt(i) == original)
            return static_cast<T*>(copy->GetComponentAt(i));
    return nullptr;
}

// At the end of the frame. Destroying a destroyed object does nothing.
void Destroy(GameObject* object);
void Destroy(Component* component);
// At once: hooks run now and every Ref reads empty; the memory lives until
// the end of the frame, so this is safe inside the object's own callbacks.
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

// Keeps a root object (and its tree) across scene loads.
void DontDestroyOnLoad(GameObject* object);

// Every live component of type T, in creation order, persistent ones
// included; components on inactive objects only when asked.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

// [SECTION] Templates.

namespace detail {
// A component in its type's own slab; deleting it (through any base) gives the
// block back, since a slab's chunk knows its pool.
template <class T, class... A>
T* NewInTypedSlab(A&&... args) {
    void* p = SlabAllocateFor<T>();
    try {
        return ::new (p) T(std::forward<A>(args)...);
    } catch (...) {
        SlabFreeFor<T>(p);
        throw;
    }
}

// Lookups by type without a dynamic_cast per component: each exact type
// added gets a small id once, and each looked-up type T keeps, per id,
// whether that type is a T and where its T part lies. The first component
// of a type seen by a T-lookup pays one dynamic_cast; every later one reads
// the entry. Entries are atomics so lookups on several threads stay sound.
inline constexpr uint32_t kMemoTypes = 1024;
uint32_t NewComponentTypeId();
template <class U>
uint32_t ComponentTypeId() {
    static const uint32_t id = NewComponentTypeId();
    return id;
}
// 0 not known yet, 2 not a T, odd: (offset of the T part) * 2 + 1.
template <class T>
inline std::atomic<int32_t> castMemo[kMemoTypes];

template <class T>
T* AsComponent(Component* c) {
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        const uint32_t id = c->typeId_;
        if (id == 0 || id >= kMemoTypes)
            return dynamic_cast<T*>(c);
        std::atomic<int32_t>& entry = castMemo<T>[id];
        const int32_t known = entry.load(std::memory_order_relaxed);
        if (known == 2)
            return nullptr;
        char* base = reinterpret_cast<char*>(c);
        if (known != 0)
            return std::launder(reinterpret_cast<T*>(base + (known >> 1)));
        T* t = dynamic_cast<T*>(c);
        const int32_t learnt =
            t ? static_cast<int32_t>(reinterpret_cast<char*>(t) - base) * 2 + 1 : 2;
        entry.store(learnt, std::memory_order_relaxed);
        return t;
    }
}

// Creation-ordered live components, for FindObjectsOfType.
const std::vector<Component*>& AllComponents();

// True when T's hook is Component's own. An override anywhere between them
// (or one the check cannot see, being private) counts as overriding.
using BaseHook = void (Component::*)();
template <class T>
constexpr bool kInheritsBaseUpdate = requires {
    requires std::is_same_v<decltype(&T::Update), BaseHook>;
};
template <class T>
constexpr bool kInheritsBaseFixedUpdate = requires {
    requires std::is_same_v<decltype(&T::FixedUpdate), BaseHook>;
};
template <class T>
constexpr bool kInheritsBaseLateUpdate = requires {
    requires std::is_same_v<decltype(&T::LateUpdate), BaseHook>;
};
}  // namespace detail

template <class T, class... A>
T* GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component type");
    static_assert(!std::is_same_v<T, Transform>, "every object already has its Transform");
    Component::Copier copier = nullptr;
    if constexpr (std::is_copy_constructible_v<T>)
        copier = [](const Component& c) -> Component* {
            return detail::NewInTypedSlab<T>(static_cast<const T&>(c));
        };
    std::unique_ptr<T> c(detail::NewInTypedSlab<T>(std::forward<A>(args)...));
    c->typeId_ = detail::ComponentTypeId<T>();
    // A hook T takes from Component itself does nothing: T never enters
    // that hook's per-frame list.
    c->noUpdate_ = detail::kInheritsBaseUpdate<T>;
    c->noFixedUpdate_ = detail::kInheritsBaseFixedUpdate<T>;
    c->noLateUpdate_ = detail::kInheritsBaseLateUpdate<T>;
    return static_cast<T*>(Attach(std::move(c), copier));
}

template <class T>
T* GameObject::GetComponent() const {
    if constexpr (std::is_base_of_v<T, Transform>)
        return const_cast<Transform*>(&transform_);
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = detail::AsComponent<T>(c.get()))
                return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    if constexpr (std::is_base_of_v<T, Transform>)
        out.push_back(const_cast<Transform*>(&transform_));
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = detail::AsComponent<T>(c.get()))
                out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    ForEachInChildren(includeInactive, [&](Component* c) {
        found = detail::AsComponent<T>(c);
        return found == nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInChildren(includeInactive, [&](Component* c) {
        if (auto* t = detail::AsComponent<T>(c))
            out.push_back(t);
        return true;
    });
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>())
            return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (Component* c : detail::AllComponents()) {
        if (!c || !c->IsAlive())
            continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy())
            continue;
        if (auto* t = detail::AsComponent<T>(c))
            out.push_back(t);
    }
    return out;
}

}  // namespace engine
