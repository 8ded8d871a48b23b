#include "engine/core/game_object.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/world.h"

// Sections: world, lifecycle, destroying, frame steps, game objects,
// components, instantiate.

namespace engine {

// [SECTION] World.

World& World::Get() {
    static World w;
    static StaticReset reset("engine.World", [] { w.Clear(); });
    return w;
}

void World::Add(GameObject* object) {
    object->worldIndex_ = objects_.size();
    objects_.emplace_back(object);
}

void World::Add(Component* component) {
    component->worldIndex_ = components_.size();
    components_.push_back(component);
    updaters_.push_back(component);
    fixedUpdaters_.push_back(component);
    lateUpdaters_.push_back(component);
}

void World::Clear() {
    // Unanchor first so that destructors running below see no live object.
    for (auto& o : objects_) {
        if (!o) continue;
        for (auto& c : o->components_) c->Unanchor();
        o->transform_.Unanchor();
        o->Unanchor();
    }
    std::vector<std::unique_ptr<GameObject>> objects;
    objects.swap(objects_);
    components_.clear();
    updaters_.clear();
    fixedUpdaters_.clear();
    lateUpdaters_.clear();
    holes_ = false;
    startQueue_.clear();
    startScratch_.clear();
    destroyQueue_.clear();
    destroyScratch_.clear();
    wakeBatch_ = 0;
    wakeQueue_.clear();
    activeScene_ = 1;
    objects.clear();
    graveyard_.clear();
}

void ReportUncaught(Component* c, const char* hook, const char* what) {
    std::string type = c->TypeName();
    Log::Error("Uncaught exception in {}.{} on \"{}\": {}", type, hook,
               c->gameObject() ? c->gameObject()->name() : std::string(), what);
}

// [SECTION] Lifecycle.

void World::Sync(Component* c) {
    if (c->destroyed_ || c->gameObject_ == nullptr) return;
    if (wakeBatch_ > 0) {
        wakeQueue_.emplace_back(c);
        return;
    }
    GameObject* go = c->gameObject_;
    auto objectActive = [go] { return go->activeInHierarchy_ && !go->destroying_; };
    if (!c->awake_ && objectActive()) {
        c->awake_ = true;
        CallHook(c, "Awake", [c] { c->Awake(); });
        if (c->destroyed_) return;
    }
    const bool want = c->awake_ && objectActive() && c->enabled_;
    if (want && !c->live_) {
        c->live_ = true;
        CallHook(c, "OnEnable", [c] { c->OnEnable(); });
        if (c->live_ && !c->started_ && !c->startQueued_ && !c->destroyed_) {
            c->startQueued_ = true;
            startQueue_.emplace_back(c);
        }
    } else if (!want && c->live_) {
        c->live_ = false;
        CallHook(c, "OnDisable", [c] { c->OnDisable(); });
    }
}

void World::EndWakeBatch() {
    if (--wakeBatch_ > 0) return;
    // Objects woken here may build more objects; those wake at once.
    std::vector<Ref<Component>> queue;
    queue.swap(wakeQueue_);
    for (auto& ref : queue)
        if (Component* c = ref.Get()) Sync(c);
}

void World::Collect(GameObject* object, std::vector<GameObject*>& out) const {
    out.push_back(object);
    for (Transform* child : object->transform_.children_) Collect(child->gameObject(), out);
}

void World::SetActive(GameObject* object, bool active) {
    if (object->activeSelf_ == active) return;
    object->activeSelf_ = active;
    RefreshActive(object);
}

void World::RefreshActive(GameObject* object) {
    Transform* parent = object->transform_.parent_;
    const bool before = object->activeInHierarchy_;
    object->RecomputeActive(parent ? parent->gameObject()->activeInHierarchy_ : true);
    if (before == object->activeInHierarchy_) return;

    std::vector<GameObject*> tree;
    Collect(object, tree);
    std::vector<Ref<Component>> affected;
    for (GameObject* o : tree)
        for (auto& c : o->components_) affected.emplace_back(c.get());
    const bool nowActive = object->activeInHierarchy_;
    for (auto& ref : affected) {
        Component* c = ref.Get();
        if (!c) continue;
        if (!nowActive) Tasks::StopAllOf(c);
        Sync(c);
    }
}

// [SECTION] Destroying.

void World::DestroyNow(GameObject* object) { DestroyMany({object}); }

void World::DestroyMany(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> tree;
    std::vector<GameObject*> tops;
    for (GameObject* root : roots) {
        if (!root || !root->IsAlive() || root->destroying_) continue;
        tops.push_back(root);
        Collect(root, tree);
    }
    for (GameObject* o : tree) o->destroying_ = true;
    // Every component is disabled before any is destroyed.
    for (GameObject* o : tree)
        for (size_t i = 0; i < o->components_.size(); ++i) Sync(o->components_[i].get());
    for (GameObject* o : tree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->destroyed_) continue;
            Tasks::StopAllOf(c);
            if (c->awake_) CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
            c->destroyed_ = true;
            Tasks::StopAllOf(c);  // tasks its OnDestroy started
        }
    }
    for (GameObject* top : tops)
        if (Transform* parent = top->transform_.parent_) parent->DetachChild(&top->transform_);
    for (GameObject* o : tree) Release(o);
}

void World::Release(GameObject* o) {
    for (auto& c : o->components_) {
        c->Unanchor();
        if (c->worldIndex_ < components_.size()) components_[c->worldIndex_] = nullptr;
    }
    o->transform_.Unanchor();
    o->Unanchor();
    graveyard_.push_back(std::move(objects_[o->worldIndex_]));
    holes_ = true;
}

void World::DestroyNow(Component* c) {
    if (!c || !c->IsAlive() || c->destroyed_) return;
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("A Transform cannot be destroyed; destroy its object instead");
        return;
    }
    GameObject* go = c->gameObject_;
    if (c->live_) {
        c->live_ = false;
        CallHook(c, "OnDisable", [c] { c->OnDisable(); });
    }
    Tasks::StopAllOf(c);
    if (c->awake_ && !c->destroyed_) CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
    c->destroyed_ = true;
    Tasks::StopAllOf(c);
    c->Unanchor();
    if (c->worldIndex_ < components_.size()) components_[c->worldIndex_] = nullptr;
    holes_ = true;
    auto& list = go->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            graveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
}

void World::DestroyLater(Object* object) {
    if (object && object->IsAlive()) destroyQueue_.emplace_back(object);
}

void World::RunDestroys() {
    // Destroys requested by OnDestroy hooks run in this same pass.
    while (!destroyQueue_.empty()) {
        destroyScratch_.clear();
        destroyScratch_.swap(destroyQueue_);
        for (auto& ref : destroyScratch_) {
            Object* o = ref.Get();
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyNow(go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyNow(c);
            }
        }
        destroyScratch_.clear();
    }
    if (holes_) Compact();
}

void World::Compact() {
    size_t n = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        if (!components_[i]) continue;
        components_[i]->worldIndex_ = n;
        components_[n++] = components_[i];
    }
    components_.resize(n);
    auto gone = [](const Component* c) { return c == nullptr || c->destroyed_; };
    std::erase_if(updaters_, gone);
    std::erase_if(fixedUpdaters_, gone);
    std::erase_if(lateUpdaters_, gone);
    n = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (!objects_[i]) continue;
        objects_[i]->worldIndex_ = n;
        objects_[n++] = std::move(objects_[i]);
    }
    objects_.resize(n);
    holes_ = false;
}

void World::FreeGraveyard() { graveyard_.clear(); }

// [SECTION] Frame steps. Components added during a step wait for the next
// frame: each loop stops at the size the list had when it began.

void World::RunStarts() {
    startScratch_.clear();
    startScratch_.swap(startQueue_);
    for (auto& ref : startScratch_) {
        Component* c = ref.Get();
        if (!c) continue;
        c->startQueued_ = false;
        if (c->started_ || !c->live_) continue;
        c->started_ = true;
        CallHook(c, "Start", [c] { c->Start(); });
    }
    startScratch_.clear();
}

// Each phase keeps its own list, and drops a component the first time its
// hook turns out to be the base one, so idle components cost nothing.
void World::RunPhase(std::vector<Component*>& list, bool Component::*notImplemented, const char* hook,
                     void (Component::*fn)()) {
    const size_t n = list.size();
    bool dropped = false;
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->live_ || !c->started_ || c->destroyed_) continue;
        CallHook(c, hook, [c, fn] { (c->*fn)(); });
        if (c->*notImplemented) {
            list[i] = nullptr;
            dropped = true;
        }
    }
    if (dropped) std::erase(list, nullptr);
}

void World::RunUpdates() { RunPhase(updaters_, &Component::noUpdate_, "Update", &Component::Update); }

void World::RunFixedUpdates() {
    RunPhase(fixedUpdaters_, &Component::noFixedUpdate_, "FixedUpdate", &Component::FixedUpdate);
}

void World::RunLateUpdates() {
    RunPhase(lateUpdaters_, &Component::noLateUpdate_, "LateUpdate", &Component::LateUpdate);
}

void World::RaisePause(bool paused) {
    std::vector<Ref<Component>> all(components_.begin(), components_.end());
    for (auto& ref : all)
        if (Component* c = ref.Get(); c && c->live_)
            CallHook(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
}

void World::RaiseQuit() {
    std::vector<Ref<Component>> all(components_.begin(), components_.end());
    for (auto& ref : all)
        if (Component* c = ref.Get(); c && c->live_)
            CallHook(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
}

std::vector<GameObject*> World::Roots(int scene) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && o->IsAlive() && !o->transform_.parent_ && o->scene_ == scene) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::LiveObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && o->IsAlive()) out.push_back(o.get());
    return out;
}

namespace detail {
const std::vector<Component*>& AllComponents() { return World::Get().Components(); }
}  // namespace detail

// [SECTION] Game objects.

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    World& w = World::Get();
    auto* o = new GameObject(std::move(name));
    w.Add(o);
    o->scene_ = w.activeScene();
    if (parent) o->transform_.SetParent(parent, false);
    return o;
}

void GameObject::SetLayerRecursively(int layer) {
    layer_ = layer;
    for (Transform* child : transform_.children_) child->gameObject()->SetLayerRecursively(layer);
}

void GameObject::SetActive(bool active) { World::Get().SetActive(this, active); }

int GameObject::sceneHandle() const {
    const Transform* t = &transform_;
    while (t->parent_) t = t->parent_;
    return t->gameObject()->scene_;
}

void GameObject::RecomputeActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (Transform* child : transform_.children_) child->gameObject()->RecomputeActive(activeInHierarchy_);
}

Component* GameObject::Attach(std::unique_ptr<Component> c, Component::Copier copier) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->copier_ = copier;
    components_.push_back(std::move(c));
    World& w = World::Get();
    w.Add(raw);
    if (!IsAlive() || destroying_) {
        Log::Error("AddComponent on a destroyed object \"{}\"", name_);
        return raw;
    }
    w.Sync(raw);
    return raw;
}

void GameObject::ForEachInChildren(bool includeInactive,
                                   const std::function<bool(Component*)>& visit) const {
    if (!includeInactive && !activeInHierarchy_) return;
    if (!visit(const_cast<Transform*>(&transform_))) return;
    for (const auto& c : components_)
        if (!c->destroyed_ && !visit(c.get())) return;
    for (Transform* child : transform_.children_) {
        bool stop = false;
        child->gameObject()->ForEachInChildren(includeInactive, [&](Component* c) {
            if (!visit(c)) {
                stop = true;
                return false;
            }
            return true;
        });
        if (stop) return;
    }
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    World& w = World::Get();
    std::string_view path = nameOrPath;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) {
        for (GameObject* o : w.LiveObjects())
            if (o->activeInHierarchy_ && o->name_ == path) return o;
        return nullptr;
    }
    const std::string_view rootName = path.substr(0, slash);
    for (GameObject* o : w.LiveObjects()) {
        if (o->transform_.parent_ || o->name_ != rootName) continue;
        Transform* t = o->transform_.Find(path.substr(slash + 1));
        if (t && t->gameObject()->activeInHierarchy_) return t->gameObject();
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* o : World::Get().LiveObjects())
        if (o->activeInHierarchy_ && o->tag_ == tag) return o;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* o : World::Get().LiveObjects())
        if (o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o);
    return out;
}

// [SECTION] Components.

Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? &gameObject_->transform_ : nullptr; }

const std::string& Component::name() const {
    static const std::string none;
    return gameObject_ ? gameObject_->name() : none;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (IsAlive()) World::Get().Sync(this);
}

bool Component::isActiveAndEnabled() const { return live_; }

TaskHandle Component::StartTask(Task task) {
    if (!IsAlive() || !gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::Error("Cannot start a task on {}: its object is inactive or destroyed",
                   DescribeComponent(*this));
        return task;
    }
    return Tasks::Start(std::move(task), this);
}

void Component::StopTask(const TaskHandle& handle) {
    if (handle.State() && handle.State()->host == this) Tasks::Stop(handle);
}

void Component::StopAllTasks() { Tasks::StopAllOf(this); }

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
    if (!from->activeSelf()) to->SetActive(false);
    Transform* t = to->transform();
    t->SetLocalPosition(from->transform()->localPosition());
    t->SetLocalRotation(from->transform()->localRotation());
    t->SetLocalScale(from->transform()->localScale());
    if (parent) t->SetParent(parent, false);
    for (size_t i = 0; i < from->componentCount(); ++i) {
        const Component* c = from->GetComponentAt(i);
        Component* copy = to->CopyComponent(*c);
        if (copy) {
            map.Add(c, copy);
            copies.push_back(copy);
        }
    }
    for (Transform* child : from->transform()->children())
        CopyTree(child->gameObject(), t, map, copies);
    return to;
}

Component* GameObject::CopyComponent(const Component& c) {
    if (!c.copier_) {
        Log::Error("Instantiate: {} cannot be copied; the copy goes without it", DescribeComponent(c));
        return nullptr;
    }
    return Attach(std::unique_ptr<Component>(c.copier_(c)), c.copier_);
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
    GameObject* root = GameObject::CopyTree(original, nullptr, map, copies);
    root->SetName(original->name() + "(Clone)");
    if (parent) root->transform()->SetParent(parent, worldPositionStays);
    for (Component* c : copies) {
        CallHook(c, "OnCloned", [c, &map] { c->OnCloned(map); });
    }
    w.EndWakeBatch();
    return root;
}

void Destroy(GameObject* object) { World::Get().DestroyLater(object); }
void Destroy(Component* component) { World::Get().DestroyLater(component); }
void DestroyImmediate(GameObject* object) { World::Get().DestroyNow(object); }
void DestroyImmediate(Component* component) { World::Get().DestroyNow(component); }

void DontDestroyOnLoad(GameObject* object) {
    if (!object || !object->IsAlive()) return;
    Transform* root = object->transform()->root();
    if (root != object->transform()) {
        Log::Warning("DontDestroyOnLoad only works for root objects; keeping \"{}\"'s root",
                     object->name());
    }
    root->gameObject()->scene_ = World::kPersistentScene;
}

}  // namespace engine
