#pragma once
// Scenes by name. A builder creates a scene's root objects; loading one
// replaces every non-persistent object at the end of the frame:
//   OnDisable on all of them, then OnDestroy, the unloaded notice, the new
//   scene built (its objects wake and enable once the whole scene exists),
//   the loaded notice; Start comes in the next frame.
// A background load reaches 0.9 on the frame it was asked for and stays
// there while activation is held; requests are served in order, one scene
// change per frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/event.h"

namespace engine {

class GameObject;

struct Scene {
    int handle = 0;
    std::string name;
    bool isValid() const { return handle != 0; }
};

class SceneLoadOperation final : public AsyncOperation {
public:
    explicit SceneLoadOperation(std::string scene) : scene_(std::move(scene)) {}
    const std::string& sceneName() const { return scene_; }
    bool allowSceneActivation() const { return allow_; }
    void SetAllowSceneActivation(bool allow) { allow_ = allow; }

private:
    friend class Scenes;
    std::string scene_;
    bool allow_ = true;
};

class Scenes {
public:
    using Builder = std::function<void()>;

    // Registering a name again replaces its builder.
    static void Register(std::string name, Builder builder);
    // True when a scene of that name can be loaded now.
    static bool CanLoad(std::string_view name);

    // Single-mode load at the end of the current frame. An unknown name is
    // an error line and nothing happens.
    static void Load(std::string_view name);
    // Null for an unknown name (with an error line).
    static std::shared_ptr<SceneLoadOperation> LoadAsync(std::string_view name);

    static const Scene& ActiveScene();
    static const std::string& ActiveSceneName() { return ActiveScene().name; }
    // Root objects of the active scene, in creation order.
    static std::vector<GameObject*> RootObjects();

    static Event<const Scene&>& sceneLoaded();
    static Event<const Scene&>& sceneUnloaded();

    // The end of a run: every scene unloaded, the persistent objects too,
    // with their OnDisable and OnDestroy (and what those destroy in turn),
    // then the unloaded notice; no object is left for the process's exit.
    // Pending loads are dropped.
    static void UnloadAll();

    // Frame steps, called by the runtime.
    static void PollLoads();
    static void ApplyPending();
};

}  // namespace engine
