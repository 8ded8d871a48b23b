/*
 * Keeps the registered scene builders and a queue of load requests, and swaps scenes when the
 * runtime asks. Load and LoadAsync only queue; PollLoads marks waiting operations as ready, and
 * ApplyPending later takes at most one request from the front and passes it to Activate. Activate
 * tears down the old scene, runs the builder and raises the notices. All of it shares one
 * SceneState, which the static reset returns to an unnamed scene with handle 1.
 */
#include "engine/core/scenes.h"

#include <deque>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/world.h"

namespace engine {
namespace {

struct Request {
    std::string name;
    std::shared_ptr<SceneLoadOperation> operation;  // null for a direct load
};

struct SceneState {
    std::map<std::string, Scenes::Builder, std::less<>> builders;
    std::deque<Request> requests;
    Scene active{1, ""};
    // Handle 1 belongs to the unnamed starting scene and 0 means invalid, so loaded scenes count
    // from 2.
    int nextHandle = 2;
    Event<const Scene&> loaded;
    Event<const Scene&> unloaded;
};

SceneState& S() {
    static SceneState s;
    static StaticReset reset("engine.Scenes", [] {
        s.builders.clear();
        s.requests.clear();
        s.active = {1, ""};
        s.nextHandle = 2;
        s.loaded.Clear();
        s.unloaded.Clear();
    });
    return s;
}

void Activate(const std::string& name) {
    SceneState& s = S();
    World& world = World::Get();
    const Scene old = s.active;

    // Collected first, so that destroying does not change the list while it is being walked.
    std::vector<GameObject*> doomed;
    for (GameObject* o : world.LiveObjects())
        if (!o->transform()->parent() && o->sceneHandle() != World::kPersistentScene)
            doomed.push_back(o);
    world.DestroyMany(doomed);
    // Raised while the old scene is still the active one, so a handler that asks for ActiveScene
    // gets the scene going away. UnloadAll raises it after the switch instead.
    s.unloaded(old);

    s.active = {s.nextHandle++, name};
    world.SetActiveScene(s.active.handle);
    // Copy: a builder may register scenes.
    Scenes::Builder builder = s.builders.at(name);
    world.BeginWakeBatch();
    // A builder that throws a std::exception does not undo the change: what it had built stays,
    // the wake batch is still closed, and the loaded notice still goes out.
    try {
        builder();
    } catch (const std::exception& e) {
        Log::Error("Uncaught exception while building scene \"{}\": {}", name, e.what());
    }
    world.EndWakeBatch();
    // Handlers get a copy, so one that changes the active scene, as UnloadAll does, leaves their
    // argument alone.
    const Scene loaded = s.active;
    s.loaded(loaded);
}

}  // namespace

void Scenes::Register(std::string name, Builder builder) {
    S().builders[std::move(name)] = std::move(builder);
}

bool Scenes::CanLoad(std::string_view name) {
    // The map's std::less<> compares a string_view with the keys directly, without building a
    // string.
    return S().builders.find(name) != S().builders.end();
}

void Scenes::Load(std::string_view name) {
    if (!CanLoad(name)) {
        Log::Error("Scene \"{}\" cannot be loaded: no scene of that name is registered", name);
        return;
    }
    S().requests.push_back({std::string(name), nullptr});
}

std::shared_ptr<SceneLoadOperation> Scenes::LoadAsync(std::string_view name) {
    if (!CanLoad(name)) {
        Log::Error("Scene \"{}\" cannot be loaded: no scene of that name is registered", name);
        return nullptr;
    }
    auto op = std::make_shared<SceneLoadOperation>(std::string(name));
    S().requests.push_back({std::string(name), op});
    return op;
}

const Scene& Scenes::ActiveScene() {
    return S().active;
}

std::vector<GameObject*> Scenes::RootObjects() {
    return World::Get().Roots(S().active.handle);
}

Event<const Scene&>& Scenes::sceneLoaded() {
    return S().loaded;
}
Event<const Scene&>& Scenes::sceneUnloaded() {
    return S().unloaded;
}

void Scenes::UnloadAll() {
    SceneState& s = S();
    World& world = World::Get();
    // Dropped before any hook runs; a load that a hook asks for during the passes below is queued
    // afresh.
    s.requests.clear();
    // A hook may make objects as others go (an effect on a death): passes
    // until nothing is left, bounded against a hook that always makes more.
    for (int pass = 0; pass < 16; ++pass) {
        std::vector<GameObject*> roots;
        for (GameObject* o : world.LiveObjects())
            if (!o->transform()->parent())
                roots.push_back(o);
        if (roots.empty())
            break;
        world.DestroyMany(roots);
        world.RunDestroys();
    }
    world.FreeGraveyard();
    if (!world.LiveObjects().empty())
        Log::Error("{} objects outlived the unloading of every scene", world.LiveObjects().size());
    const Scene old = s.active;
    s.active = {s.nextHandle++, ""};
    world.SetActiveScene(s.active.handle);
    s.unloaded(old);
}

// Marks each waiting operation, not just the front one. The runtime polls after Update, so a load
// asked for there shows 0.9 in the same frame.
void Scenes::PollLoads() {
    // Building is instant here; what a background load shows is the engine's
    // "loaded, waiting for activation" point.
    for (Request& r : S().requests)
        if (r.operation && r.operation->progress() < 0.9f)
            r.operation->SetProgress(0.9f);
}

void Scenes::ApplyPending() {
    SceneState& s = S();
    if (s.requests.empty())
        return;
    Request& front = s.requests.front();
    // A front request held back from activation also holds up those queued behind it, direct loads
    // included.
    if (front.operation && !front.operation->allowSceneActivation())
        return;
    // Taken off the queue before activating, because builders and handlers may queue further loads
    // or clear the queue. A load they add waits for a later call.
    Request r = std::move(front);
    s.requests.pop_front();
    // Activate fetches the builder with at(), which throws on a missing name, so the name is
    // checked again at the moment of use.
    if (!CanLoad(r.name)) {
        if (r.operation)
            r.operation->Complete("scene \"" + r.name + "\" is no longer registered");
        return;
    }
    Activate(r.name);
    // Completed only after the builder and the loaded handlers have run, so whoever waits on the
    // operation finds the new scene in place.
    if (r.operation)
        r.operation->Complete();
}

}  // namespace engine
