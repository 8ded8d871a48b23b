/*
 * Implements the object tree, component attachment, cloning and lookup on top of World, which
 * registers what is created and handles activation and destruction. Objects are made through
 * Create and components join through Attach, whether added or cloned, so both end up known to
 * World. Instantiate copies a whole tree first, recording each original and its copy in a
 * CloneMap, and only then lets the copied components fix their links. The scene is read from the
 * root of a tree, so moving a root moves everything below it.
 */
#include "engine/core/game_object.h"

#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/world.h"

// Sections: game objects, components, instantiate.

namespace engine {

uint32_t detail::NewComponentTypeId() {
    // 0 stays "unknown", for components made without AddComponent.
    static std::atomic<uint32_t> next{1};
    // Relaxed order is enough: the ids only have to differ, and no other data is published through
    // them.
    return next.fetch_add(1, std::memory_order_relaxed);
}

// [SECTION] Game objects.

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    World& w = World::Get();
    auto* o = new GameObject(std::move(name));
    w.Add(o);
    o->scene_ = w.activeScene();
    // False is worldPositionStays: the new object keeps its local values and takes its place
    // relative to the parent.
    if (parent)
        o->transform_.SetParent(parent, false);
    return o;
}

void GameObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (Transform* child : transform_.children_)
        child->gameObject()->SetLayerRecursively(layer);
}

void GameObject::SetActive(bool active) {
    World::Get().SetActive(this, active);
}

// Only the root's scene_ counts; the value stored in a child is ignored for as long as it has a
// parent.
int GameObject::sceneHandle() const {
    const Transform* t = &transform_;
    while (t->parent_)
        t = t->parent_;
    return t->gameObject()->scene_;
}

// An object is active only if it and all its ancestors are. With an inactive parent the whole
// subtree becomes inactive, yet each activeSelf_ is kept, so reactivating the parent restores the
// earlier pattern.
void GameObject::RecomputeActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (Transform* child : transform_.children_)
        child->gameObject()->RecomputeActive(activeInHierarchy_);
}

Component* GameObject::Attach(std::unique_ptr<Component> c, Component::Copier copier) {
    Component* raw = c.get();
    // The back pointers are set before World sees the component, so code reached from Add or Sync
    // can use its object and transform.
    raw->gameObject_ = this;
    raw->transform_ = &transform_;
    raw->copier_ = copier;
    components_.push_back(std::move(c));
    World& w = World::Get();
    w.Add(raw);
    // The component is still owned by the object and returned, so callers get a valid pointer, but
    // it is not synced here.
    if (!IsAlive() || destroying_) {
        Log::Error("AddComponent on a destroyed object \"{}\"", name_);
        return raw;
    }
    w.Sync(raw);
    return raw;
}

// Visits depth first: the transform, then the components not destroyed, then the children. Without
// includeInactive an inactive object hides its whole subtree. A false from visit ends the entire
// walk, not just the current branch.
void GameObject::ForEachInChildren(bool includeInactive,
                                   const std::function<bool(Component*)>& visit) const {
    if (!includeInactive && !activeInHierarchy_)
        return;
    if (!visit(const_cast<Transform*>(&transform_)))
        return;
    for (const auto& c : components_)
        if (!c->destroyed_ && !visit(c.get()))
            return;
    for (Transform* child : transform_.children_) {
        // The recursive call returns nothing, so the wrapper notes the refusal here and each level
        // above stops in turn.
        bool stop = false;
        child->gameObject()->ForEachInChildren(includeInactive, [&](Component* c) {
            if (!visit(c)) {
                stop = true;
                return false;
            }
            return true;
        });
        if (stop)
            return;
    }
}

// A plain name matches an active object at any depth, and a leading slash is dropped first. With
// "Room/Door/Handle", a root named "Room" is sought and "Door/Handle" is resolved from its
// transform.
GameObject* GameObject::Find(std::string_view nameOrPath) {
    World& w = World::Get();
    std::string_view path = nameOrPath;
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        for (GameObject* o : w.LiveObjects())
            if (o->activeInHierarchy_ && o->name_ == path)
                return o;
        return nullptr;
    }
    const std::string_view rootName = path.substr(0, slash);
    // Several roots may share the name, so a missing or inactive target moves the search on to the
    // next one.
    for (GameObject* o : w.LiveObjects()) {
        if (o->transform_.parent_ || o->name_ != rootName)
            continue;
        Transform* t = o->transform_.Find(path.substr(slash + 1));
        if (t && t->gameObject()->activeInHierarchy_)
            return t->gameObject();
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* o : World::Get().LiveObjects())
        if (o->activeInHierarchy_ && o->tag_ == tag)
            return o;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* o : World::Get().LiveObjects())
        if (o->activeInHierarchy_ && o->tag_ == tag)
            out.push_back(o);
    return out;
}

// [SECTION] Components.

Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

const std::string& Component::name() const {
    // The name is returned by reference, so a component without an object needs an empty string
    // that outlives the call.
    static const std::string none;
    return gameObject_ ? gameObject_->name() : none;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // A destroyed component only stores the flag; World is not asked to act on it.
    if (IsAlive())
        World::Get().Sync(this);
}

bool Component::isActiveAndEnabled() const {
    return live_;
}

TaskHandle Component::StartTask(Task task) {
    // The component's own enabled flag is not tested, so a disabled component on an active object
    // can start tasks. A refused task is handed back without being started.
    if (!IsAlive() || !gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::Error("Cannot start a task on {}: its object is inactive or destroyed",
                   DescribeComponent(*this));
        return task;
    }
    return Tasks::Start(std::move(task), this);
}

void Component::StopTask(const TaskHandle& handle) {
    // An empty handle, or one whose task is hosted by another component, is ignored.
    if (handle.State() && handle.State()->host == this)
        Tasks::Stop(handle);
}

void Component::StopAllTasks() {
    Tasks::StopAllOf(this);
}

std::string Component::TypeName() const {
    return DemangledTypeName(typeid(*this));
}

std::string DescribeComponent(const Component& c) {
    return fmt::format("{} on \"{}\"", c.TypeName(), c.name());
}

// [SECTION] Creating and destroying.

GameObject* GameObject::CopyTree(const GameObject* from, Transform* parent, CloneMap& map,
                                 std::vector<Component*>& copies) {
    GameObject* to = GameObject::Create(from->name(), nullptr);
    map.Add(from, to);
    map.Add(from->transform(), to->transform());
    to->SetTag(from->tag());
    to->SetLayer(from->layer());
    // Done before any component is attached, so each copy is synced against an object that is
    // already inactive.
    if (!from->activeSelf())
        to->SetActive(false);
    Transform* t = to->transform();
    t->SetLocalPosition(from->transform()->localPosition());
    t->SetLocalRotation(from->transform()->localRotation());
    t->SetLocalScale(from->transform()->localScale());
    // The local values were just copied, so the parent is set without preserving the world
    // position, which would rewrite them.
    if (parent)
        t->SetParent(parent, false);
    for (size_t i = 0; i < from->componentCount(); ++i) {
        const Component* c = from->GetComponentAt(i);
        Component* copy = to->CopyComponent(*c);
        if (copy) {
            map.Add(c, copy);
            copies.push_back(copy);
        }
    }
    // Parents are copied before their children, so `copies` lists a parent's components ahead of
    // those below it.
    for (Transform* child : from->transform()->children())
        CopyTree(child->gameObject(), t, map, copies);
    return to;
}

Component* GameObject::CopyComponent(const Component& c) {
    if (!c.copier_) {
        Log::Error("Instantiate: {} cannot be copied; the copy goes without it",
                   DescribeComponent(c));
        return nullptr;
    }
    std::unique_ptr<Component> copy(c.copier_(c));
    // Same type, same hooks: the copy skips the lists the original left.
    copy->noUpdate_ = c.noUpdate_;
    copy->noFixedUpdate_ = c.noFixedUpdate_;
    copy->noLateUpdate_ = c.noLateUpdate_;
    copy->typeId_ = c.typeId_;
    // Passing the copier on lets the clone be cloned in turn.
    return Attach(std::move(copy), c.copier_);
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!original || !original->IsAlive()) {
        Log::Error("Instantiate of a destroyed or null object");
        return nullptr;
    }
    World& w = World::Get();
    CloneMap map;
    std::vector<Component*> copies;
    w.BeginWakeBatch();
    // Copied without a parent and attached afterwards, so cloning an object beneath itself cannot
    // make CopyTree walk into its own output.
    GameObject* root = GameObject::CopyTree(original, nullptr, map, copies);
    // Only the root is renamed: "Crate" gives "Crate(Clone)", while its children keep their names.
    root->SetName(original->name() + "(Clone)");
    if (parent)
        root->transform()->SetParent(parent, worldPositionStays);
    // Runs once the map is complete, so a component on the root can find the copy of something
    // deep in the tree. It also comes before the wake batch is closed.
    for (Component* c : copies) {
        CallHook(c, "OnCloned", [c, &map] { c->OnCloned(map); });
    }
    w.EndWakeBatch();
    return root;
}

void Destroy(GameObject* object) {
    World::Get().DestroyLater(object);
}
void Destroy(Component* component) {
    World::Get().DestroyLater(component);
}
void DestroyImmediate(GameObject* object) {
    World::Get().DestroyNow(object);
}
void DestroyImmediate(Component* component) {
    World::Get().DestroyNow(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (!object || !object->IsAlive())
        return;
    Transform* root = object->transform()->root();
    if (root != object->transform()) {
        Log::Warning("DontDestroyOnLoad only works for root objects; keeping \"{}\"'s root",
                     object->name());
    }
    // One write covers the whole tree, since sceneHandle reads the root. For a child argument, its
    // siblings and ancestors are therefore kept too.
    root->gameObject()->scene_ = World::kPersistentScene;
}

}  // namespace engine
