/*
 * Owns the game objects and runs their components' hooks, from waking through the frame steps to
 * destruction. Sync compares the state a component should have with the one it has, calls Awake,
 * OnEnable or OnDisable to match, and queues newly enabled components for RunStarts. The phase
 * loops then call only components that are live and started. Destroying leaves null slots in the
 * lists and moves the memory to graveyard_, so pointers held further up the call stack stay
 * readable until FreeGraveyard. RunDestroys closes the gaps through Compact.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/task.h"

// Sections: world, lifecycle, destroying, frame steps.

namespace engine {

// [SECTION] World.

World& World::Get() {
    static World w;
    static StaticReset reset("engine.World", [] { w.Clear(); });
    return w;
}

void World::Add(GameObject* object) {
    // Remembers the slot so that Release can reach it without a search; Compact must rewrite it
    // whenever it moves an entry.
    object->worldIndex_ = objects_.size();
    objects_.emplace_back(object);
}

void World::Add(Component* component) {
    component->worldIndex_ = components_.size();
    components_.push_back(component);
    if (!component->noUpdate_)
        updaters_.push_back(component);
    if (!component->noFixedUpdate_)
        fixedUpdaters_.push_back(component);
    if (!component->noLateUpdate_)
        lateUpdaters_.push_back(component);
}

void World::Clear() {
    // Unanchor first so that destructors running below see no live object.
    for (auto& o : objects_) {
        if (!o)
            continue;
        for (auto& c : o->components_)
            c->Unanchor();
        o->transform_.Unanchor();
        o->Unanchor();
    }
    // The objects are moved to a local first, so that destructors reaching back into the World
    // find empty lists and not a vector halfway through its own clearing.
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
    if (c->destroyed_ || c->gameObject_ == nullptr)
        return;
    // While a batch is open no hook runs. The queue holds Refs because a component may be gone
    // before EndWakeBatch gets to it.
    if (wakeBatch_ > 0) {
        wakeQueue_.emplace_back(c);
        return;
    }
    GameObject* go = c->gameObject_;
    // A lambda and not a stored bool: Awake may deactivate or destroy the object, so the question
    // is asked again afterwards.
    auto objectActive = [go] { return go->activeInHierarchy_ && !go->destroying_; };
    if (!c->awake_ && objectActive()) {
        // Set before the hook, so that a nested Sync from inside Awake does not call it a second
        // time.
        c->awake_ = true;
        CallHook(c, "Awake", [c] { c->Awake(); });
        if (c->destroyed_)
            return;
    }
    // Awake depends only on the object being active, while going live also needs enabled_. A
    // disabled component on an active object therefore gets Awake but no OnEnable.
    const bool want = c->awake_ && objectActive() && c->enabled_;
    if (want && !c->live_) {
        c->live_ = true;
        CallHook(c, "OnEnable", [c] { c->OnEnable(); });
        // OnEnable may have disabled or destroyed the component, so its state is checked again.
        // startQueued_ keeps one that is switched off and on before RunStarts from being queued
        // twice.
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
    // Batches nest, and only the end of the outermost one wakes the queue.
    if (--wakeBatch_ > 0)
        return;
    // Objects woken here may build more objects; those wake at once.
    std::vector<Ref<Component>> queue;
    queue.swap(wakeQueue_);
    for (auto& ref : queue)
        if (Component* c = ref.Get())
            Sync(c);
}

// Lists a parent before its children, depth first in sibling order; this is also the order in
// which hooks run over a tree.
void World::Collect(GameObject* object, std::vector<GameObject*>& out) const {
    out.push_back(object);
    for (Transform* child : object->transform_.children_)
        Collect(child->gameObject(), out);
}

void World::SetActive(GameObject* object, bool active) {
    if (object->activeSelf_ == active)
        return;
    object->activeSelf_ = active;
    RefreshActive(object);
}

void World::RefreshActive(GameObject* object) {
    Transform* parent = object->transform_.parent_;
    const bool before = object->activeInHierarchy_;
    object->RecomputeActive(parent ? parent->gameObject()->activeInHierarchy_ : true);
    if (before == object->activeInHierarchy_)
        return;

    // Hooks called below can change another object's active state and come back here, so each
    // nesting depth has its own buffers. They sit behind unique_ptr, which keeps the scratch
    // reference valid when activeScratch_ grows.
    if (activeDepth_ == activeScratch_.size())
        activeScratch_.push_back(std::make_unique<ActiveScratch>());
    ActiveScratch& scratch = *activeScratch_[activeDepth_++];
    // Empties the buffers and gives the depth back on every way out, including an exception.
    struct Release {
        ActiveScratch& s;
        size_t& depth;
        ~Release() {
            s.tree.clear();
            s.affected.clear();
            --depth;
        }
    } release{scratch, activeDepth_};
    std::vector<GameObject*>& tree = scratch.tree;
    Collect(object, tree);
    // Gathered as Refs before any hook runs, because hooks may destroy components or change the
    // tree.
    std::vector<Ref<Component>>& affected = scratch.affected;
    for (GameObject* o : tree)
        for (auto& c : o->components_)
            affected.emplace_back(c.get());
    const bool nowActive = object->activeInHierarchy_;
    for (auto& ref : affected) {
        Component* c = ref.Get();
        if (!c)
            continue;
        if (!nowActive)
            Tasks::StopAllOf(c);
        Sync(c);
    }
}

// [SECTION] Destroying.

void World::DestroyNow(GameObject* object) {
    DestroyMany({object});
}

void World::DestroyMany(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> tree;
    std::vector<GameObject*> tops;
    for (GameObject* root : roots) {
        // Also stops a hook that destroys its own object again while that object is already being
        // destroyed.
        if (!root || !root->IsAlive() || root->destroying_)
            continue;
        tops.push_back(root);
        Collect(root, tree);
    }
    // The whole tree is marked before the first hook, which makes objectActive() false in Sync:
    // the calls below can then disable components but not wake them.
    for (GameObject* o : tree)
        o->destroying_ = true;
    // Every component is disabled before any is destroyed.
    for (GameObject* o : tree)
        for (size_t i = 0; i < o->components_.size(); ++i)
            Sync(o->components_[i].get());
    for (GameObject* o : tree) {
        // Walked by index with the size read each turn, since a hook may change the list during
        // the walk.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->destroyed_)
                continue;
            Tasks::StopAllOf(c);
            // Only a component that had its Awake gets an OnDestroy.
            if (c->awake_)
                CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
            c->destroyed_ = true;
            Tasks::StopAllOf(c);  // tasks its OnDestroy started
        }
    }
    // Only the tops leave their parents; links inside a destroyed tree stay as they are.
    for (GameObject* top : tops)
        if (Transform* parent = top->transform_.parent_)
            parent->DetachChild(&top->transform_);
    for (GameObject* o : tree)
        Release(o);
}

void World::Release(GameObject* o) {
    for (auto& c : o->components_) {
        c->Unanchor();
        // The slot is nulled and not erased, so the other components' worldIndex_ values stay
        // right until Compact.
        if (c->worldIndex_ < components_.size())
            components_[c->worldIndex_] = nullptr;
    }
    o->transform_.Unanchor();
    o->Unanchor();
    // Only ownership moves, so a hook that destroyed its own object can still return into valid
    // memory. The slot in objects_ is left null.
    graveyard_.push_back(std::move(objects_[o->worldIndex_]));
    holes_ = true;
}

void World::DestroyNow(Component* c) {
    if (!c || !c->IsAlive() || c->destroyed_)
        return;
    // The transform is a member of its GameObject and not an entry in components_, so it cannot be
    // released on its own.
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("A Transform cannot be destroyed; destroy its object instead");
        return;
    }
    GameObject* go = c->gameObject_;
    if (c->live_) {
        // Done here and not through Sync, which would see an enabled component on an active object
        // and leave it live.
        c->live_ = false;
        CallHook(c, "OnDisable", [c] { c->OnDisable(); });
    }
    Tasks::StopAllOf(c);
    // OnDisable may itself have destroyed this component, in which case its OnDestroy has already
    // run.
    if (c->awake_ && !c->destroyed_)
        CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
    c->destroyed_ = true;
    Tasks::StopAllOf(c);
    c->Unanchor();
    if (c->worldIndex_ < components_.size())
        components_[c->worldIndex_] = nullptr;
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
    if (object && object->IsAlive())
        destroyQueue_.emplace_back(object);
}

void World::RunDestroys() {
    // Destroys requested by OnDestroy hooks run in this same pass.
    while (!destroyQueue_.empty()) {
        destroyScratch_.clear();
        // Requests made by hooks go into the emptied queue while the scratch list is walked, and
        // the outer loop picks them up. An object queued twice is destroyed once, as destroying_
        // or destroyed_ stops the second call.
        destroyScratch_.swap(destroyQueue_);
        for (auto& ref : destroyScratch_) {
            Object* o = ref.Get();
            if (!o)
                continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                DestroyNow(go);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyNow(c);
            }
        }
        destroyScratch_.clear();
    }
    if (holes_)
        Compact();
}

// Slides the remaining entries down in their old order, so hooks keep their sequence: [A, null, C]
// becomes [A, C] and C's index changes from 2 to 1.
void World::Compact() {
    size_t n = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        if (!components_[i])
            continue;
        components_[i]->worldIndex_ = n;
        components_[n++] = components_[i];
    }
    components_.resize(n);
    // The phase lists still point at destroyed components, and this test reads them, so Compact
    // has to come before FreeGraveyard.
    auto gone = [](const Component* c) { return c == nullptr || c->destroyed_; };
    std::erase_if(updaters_, gone);
    std::erase_if(fixedUpdaters_, gone);
    std::erase_if(lateUpdaters_, gone);
    n = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (!objects_[i])
            continue;
        objects_[i]->worldIndex_ = n;
        objects_[n++] = std::move(objects_[i]);
    }
    objects_.resize(n);
    holes_ = false;
}

// Belongs at a point where no hook or phase loop is running, because pointers they hold may lead
// to memory kept here.
void World::FreeGraveyard() {
    graveyard_.clear();
}

// [SECTION] Frame steps. Components added during a step wait for the next
// frame: each loop stops at the size the list had when it began.

void World::RunStarts() {
    startScratch_.clear();
    // A component enabled by one of these Start hooks lands in the emptied queue and waits for the
    // next call.
    startScratch_.swap(startQueue_);
    for (auto& ref : startScratch_) {
        Component* c = ref.Get();
        if (!c)
            continue;
        // Cleared before the checks, so that a component disabled ahead of its turn can be queued
        // again the next time it is enabled.
        c->startQueued_ = false;
        if (c->started_ || !c->live_)
            continue;
        c->started_ = true;
        CallHook(c, "Start", [c] { c->Start(); });
    }
    startScratch_.clear();
}

// A phase walks components scattered over the heap: each is fetched some
// turns ahead of its own, and its transform, which most hooks move, a few
// turns later, once the component has arrived to say where that is.
constexpr size_t kPrefetchComponent = 16;
// The component for turn 16 is fetched at turn 0 and its transform at turn 8.
constexpr size_t kPrefetchTransform = 8;

// Each phase keeps its own list, and drops a component the first time its
// hook turns out to be the base one, so idle components cost nothing.
void World::RunPhase(std::vector<Component*>& list, bool Component::*notImplemented,
                     const char* hook, void (Component::*fn)()) {
    const size_t n = list.size();
    bool dropped = false;
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        if (i + kPrefetchComponent < list.size())
            __builtin_prefetch(list[i + kPrefetchComponent]);
        if (i + kPrefetchTransform < list.size())
            if (const Component* ahead = list[i + kPrefetchTransform]; ahead && ahead->transform_)
                __builtin_prefetch(&ahead->transform_->localPosition_);
        Component* c = list[i];
        if (!c || !c->live_ || !c->started_ || c->destroyed_)
            continue;
        CallHook(c, hook, [c, fn] { (c->*fn)(); });
        if (c->*notImplemented) {
            // Nulled during the walk so that later indices do not shift; the null entries are
            // removed after the loop.
            list[i] = nullptr;
            dropped = true;
        }
    }
    if (dropped)
        std::erase(list, nullptr);
}

void World::RunUpdates() {
    RunPhase(updaters_, &Component::noUpdate_, "Update", &Component::Update);
}

void World::RunFixedUpdates() {
    RunPhase(fixedUpdaters_, &Component::noFixedUpdate_, "FixedUpdate", &Component::FixedUpdate);
}

void World::RunLateUpdates() {
    RunPhase(lateUpdaters_, &Component::noLateUpdate_, "LateUpdate", &Component::LateUpdate);
}

void World::RaisePause(bool paused) {
    // A copy made of Refs, since a hook may add or destroy components and so change components_
    // during the loop.
    std::vector<Ref<Component>> all(components_.begin(), components_.end());
    for (auto& ref : all)
        if (Component* c = ref.Get(); c && c->live_)
            CallHook(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
}

void World::RaiseQuit() {
    std::vector<Ref<Component>> all(components_.begin(), components_.end());
    // live_ is read at each turn, so a component disabled by an earlier quit hook is not called.
    for (auto& ref : all)
        if (Component* c = ref.Get(); c && c->live_)
            CallHook(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
}

std::vector<GameObject*> World::Roots(int scene) const {
    std::vector<GameObject*> out;
    // Slots are null between a Release and the next Compact. Children are left out whatever their
    // own scene_ says.
    for (const auto& o : objects_)
        if (o && o->IsAlive() && !o->transform_.parent_ && o->scene_ == scene)
            out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::LiveObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && o->IsAlive())
            out.push_back(o.get());
    return out;
}

namespace detail {
const std::vector<Component*>& AllComponents() {
    return World::Get().Components();
}
}  // namespace detail

}  // namespace engine
