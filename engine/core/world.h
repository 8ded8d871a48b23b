#pragma once
// The world: owner of every live object and the runtime's lists (creation
// order, pending starts, deferred destroys). Internal to engine/core.

#include <memory>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

class World {
public:
    static World& Get();

    // The scene of persistent objects; ordinary scenes have handles from 1.
    static constexpr int kPersistentScene = -1;

    // [SECTION] Registration.
    void Add(GameObject* object);  // takes ownership
    void Add(Component* component);

    // [SECTION] Lifecycle. Sync brings a component's hooks in line with its
    // state: Awake once its object is first active, OnEnable/OnDisable as
    // "active and enabled" changes. Inside a wake batch it waits for the batch.
    void Sync(Component* component);
    void BeginWakeBatch() { ++wakeBatch_; }
    void EndWakeBatch();
    void SetActive(GameObject* object, bool active);
    // After a change of parent or own flag: recomputes active-in-hierarchy of
    // the tree and raises the enable/disable hooks that follow.
    void RefreshActive(GameObject* object);

    void DestroyNow(GameObject* object);
    // Disables every component of every tree, then destroys them all.
    void DestroyMany(const std::vector<GameObject*>& roots);
    void DestroyNow(Component* component);
    void DestroyLater(Object* object);

    // [SECTION] Frame steps.
    void RunStarts();
    void RunUpdates();
    void RunFixedUpdates();
    void RunLateUpdates();
    void RunDestroys();  // deferred destroys, then compaction
    void FreeGraveyard();
    void RaisePause(bool paused);
    void RaiseQuit();

    // [SECTION] Scenes.
    int activeScene() const { return activeScene_; }
    void SetActiveScene(int handle) { activeScene_ = handle; }
    std::vector<GameObject*> Roots(int scene) const;
    std::vector<GameObject*> LiveObjects() const;
    const std::vector<Component*>& Components() const { return components_; }

    // Drops everything without hooks (fresh start for tests).
    void Clear();

private:
    void Collect(GameObject* object, std::vector<GameObject*>& out) const;
    void Release(GameObject* object);
    void Compact();
    void RunPhase(std::vector<Component*>& list, bool Component::*notImplemented, const char* hook,
                  void (Component::*fn)());

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order, null holes
    std::vector<Component*> components_;                // creation order, null holes
    // Candidates for each per-frame hook, in creation order.
    std::vector<Component*> updaters_, fixedUpdaters_, lateUpdaters_;
    bool holes_ = false;
    std::vector<Ref<Component>> startQueue_, startScratch_;
    std::vector<Ref<Object>> destroyQueue_, destroyScratch_;
    std::vector<std::unique_ptr<Object>> graveyard_;
    int wakeBatch_ = 0;
    std::vector<Ref<Component>> wakeQueue_;
    // Buffers of RefreshActive, one per nesting level (a hook may switch
    // another object), kept so that switching objects on and off, as pooled
    // effects do every frame, allocates nothing once warm.
    struct ActiveScratch {
        std::vector<GameObject*> tree;
        std::vector<Ref<Component>> affected;
    };
    std::vector<std::unique_ptr<ActiveScratch>> activeScratch_;
    size_t activeDepth_ = 0;
    int activeScene_ = 1;
};

// Calls a hook, logging an exception that escapes it as an uncaught error
// with the component and hook, so the frame goes on.
template <class F>
void CallHook(Component* c, const char* hook, F&& f);

void ReportUncaught(Component* c, const char* hook, const char* what);

template <class F>
void CallHook(Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportUncaught(c, hook, e.what());
    } catch (...) {
        ReportUncaught(c, hook, "unknown exception");
    }
}

}  // namespace engine
