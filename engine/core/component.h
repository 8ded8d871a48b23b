#pragma once
// Component: the base of every scene behaviour. A behaviour overrides only the
// hooks it uses; the runtime calls them in the frame order of runtime.h.
// Hooks are called only while the component's object is active in the
// hierarchy, and Update/FixedUpdate/LateUpdate only after Start.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/task.h"

namespace engine {

class GameObject;
class Transform;
class CloneMap;
class Component;

namespace detail {
template <class T>
T* AsComponent(Component* c);
}

class Component : public Object {
public:
    Component() = default;
    // A copy belongs to no object until Instantiate attaches it; it starts
    // not awake, not started, with no tasks.
    Component(const Component& other);
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const { return transform_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lookups on the same object, forwarded for convenience.
    template <class T>
    T* GetComponent() const;

    // [SECTION] Hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { noUpdate_ = true; }
    virtual void FixedUpdate() { noFixedUpdate_ = true; }
    virtual void LateUpdate() { noLateUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Copy hook for Instantiate: a component is copied with its type's copy
    // constructor; OnCloned then runs on the copy once the whole tree exists,
    // so references into the original tree can be remapped to the copy.
    virtual void OnCloned(const CloneMap& /*map*/) {}

    // [SECTION] Tasks hosted by this component. They stop when the object is
    // deactivated or this component destroyed; disabling it leaves them running.
    TaskHandle StartTask(Task task);
    void StopTask(const TaskHandle& handle);
    void StopAllTasks();

    // The name of the concrete type, for log lines.
    std::string TypeName() const;

private:
    friend class GameObject;
    friend class Transform;
    friend class Runtime;
    friend class World;
    template <class T>
    friend T* detail::AsComponent(Component* c);

    using Copier = Component* (*)(const Component&);

    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // the object's, set with gameObject_
    Copier copier_ = nullptr;         // set by AddComponent<T>; null when T cannot be copied
    size_t worldIndex_ = SIZE_MAX;    // place in the runtime's creation-ordered list
    uint32_t typeId_ = 0;             // the exact type's id (detail::ComponentTypeId); 0 unknown
    bool enabled_ = true;
    bool awake_ = false;    // Awake has run
    bool live_ = false;     // OnEnable has run without a matching OnDisable
    bool started_ = false;  // Start has run
    bool startQueued_ = false;
    bool destroyed_ = false;
    // Set by the base hooks, so the runtime stops calling hooks nobody overrides.
    bool noUpdate_ = false;
    bool noFixedUpdate_ = false;
    bool noLateUpdate_ = false;
};

// `Type on "object"`, for error lines.
std::string DescribeComponent(const Component& component);

}  // namespace engine
