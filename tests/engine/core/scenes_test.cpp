/*
 * Checks how scenes are loaded, held back, queued and unloaded, and which objects survive that.
 * Requests only take effect as frames run, so the tests ask for a load and then step the runtime
 * before looking at the active scene. Each test starts from a built Menu scene with one root
 * object, and Battle is the scene to move to. Objects marked with DontDestroyOnLoad stay through a
 * load but not through UnloadAll.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/task.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;

class ScenesTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    // Load only queues the request; the Step after it builds Menu, so test bodies find "menu root"
    // in place.
    ScenesTest() {
        engine::Scenes::Register("Menu", [] { GameObject::Create("menu root"); });
        engine::Scenes::Register("Battle", [] { GameObject::Create("battle root"); });
        engine::Scenes::Load("Menu");
        runtime.Step();
    }
};

TEST_F(ScenesTest, HeldBackgroundLoadStaysAtNinetyPercent) {
    auto op = engine::Scenes::LoadAsync("Battle");
    ASSERT_NE(op, nullptr);
    op->SetAllowSceneActivation(false);
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    // More frames than the load needs, to show that progress stops at 0.9 however long activation
    // is held.
    runtime.RunFrames(10);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu") << "the current scene keeps running";
    EXPECT_NE(GameObject::Find("menu root"), nullptr);

    op->SetAllowSceneActivation(true);
    // Permission alone changes nothing at once; the next frame swaps the scenes.
    EXPECT_FALSE(op->isDone());
    runtime.Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Battle");
    EXPECT_EQ(GameObject::Find("menu root"), nullptr);
    EXPECT_NE(GameObject::Find("battle root"), nullptr);
}

TEST_F(ScenesTest, TaskAwaitsLoadAndLaterRequestsWaitBehindHeldOne) {
    auto op = engine::Scenes::LoadAsync("Battle");
    op->SetAllowSceneActivation(false);
    engine::Scenes::Load("Menu");  // queued behind the held load
    struct Host : engine::Component {};
    GameObject* keeper = GameObject::Create("keeper");
    // The task runs on this object's component. Without persistence the object would go with Menu
    // when Battle comes up, and its task with it.
    engine::DontDestroyOnLoad(keeper);
    auto* host = keeper->AddComponent<Host>();
    std::vector<std::string> seen;
    // The operation is passed by value, so the coroutine's frame keeps it alive while suspended.
    // The output vector is only a reference and must outlive the task.
    auto waiter = [](std::shared_ptr<engine::SceneLoadOperation> o,
                     std::vector<std::string>& out) -> engine::Task {
        co_await o;
        out.push_back(engine::Scenes::ActiveSceneName());
    };
    host->StartTask(waiter(op, seen));
    runtime.RunFrames(3);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
    EXPECT_TRUE(seen.empty());
    op->SetAllowSceneActivation(true);
    runtime.Step();  // Battle comes up at the end of this frame
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Battle");
    runtime.Step();  // the queued Menu load follows
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
    // The waiter ran while Battle was still active, before the queued Menu load replaced it;
    // resuming any later would have recorded "Menu".
    EXPECT_EQ(seen, (std::vector<std::string>{"Battle"}));
}

TEST_F(ScenesTest, UnknownSceneIsRefusedWithAnError) {
    EXPECT_FALSE(engine::Scenes::CanLoad("Nowhere"));
    engine::Scenes::Load("Nowhere");
    EXPECT_EQ(engine::Scenes::LoadAsync("Nowhere"), nullptr);
    runtime.Step();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
    // One error from Load and one from LoadAsync; the CanLoad query logs none.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

TEST_F(ScenesTest, RootObjectsBelongToTheActiveSceneOnly) {
    GameObject* keeper = GameObject::Create("keeper");
    engine::DontDestroyOnLoad(keeper);
    // Two objects without a parent exist by now, but the persistent one has left the active scene
    // and is not listed.
    auto roots = engine::Scenes::RootObjects();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->name(), "menu root");
    // Detached children stay in their scene; a child of a persistent root is persistent.
    GameObject* child = GameObject::Create("child", keeper->transform());
    engine::Scenes::Load("Battle");
    runtime.Step();
    EXPECT_TRUE(child->IsAlive());
    // The child was never marked itself; it survives the load through its parent.
    EXPECT_NE(GameObject::Find("keeper/child"), nullptr);
}

// The end of a run: everything goes through its hooks and is freed before
// the call returns, while what the hooks call still exists; nothing is left
// for the process's exit to destroy.
TEST_F(ScenesTest, UnloadingEverySceneFreesEveryObjectThroughItsHooks) {
    struct Counts {
        int destroyedHooks = 0, freed = 0;
    };
    // Static because a local class cannot use the automatic variables of the function around it.
    // The assignment below clears what an earlier run in the same process left.
    static Counts counts;
    counts = {};
    struct Tracked : engine::Component {
        bool spawnOnDestroy = false;
        void OnDestroy() override {
            ++counts.destroyedHooks;
            // An effect left behind as it goes, in no scene being unloaded.
            if (spawnOnDestroy) {
                // The new component keeps spawnOnDestroy false, so its own hook creates nothing
                // and the chain ends after one extra object.
                GameObject* left = GameObject::Create("left behind");
                engine::DontDestroyOnLoad(left);
                left->AddComponent<Tracked>();
            }
        }
        ~Tracked() override { ++counts.freed; }
    };
    GameObject* keeper = GameObject::Create("keeper");
    engine::DontDestroyOnLoad(keeper);
    keeper->AddComponent<Tracked>()->spawnOnDestroy = true;
    GameObject::Create("child", keeper->transform())->AddComponent<Tracked>();
    GameObject::Find("menu root")->AddComponent<Tracked>();
    runtime.Step();
    engine::Scenes::Load("Battle");  // asked for, never built
    std::vector<std::string> unloaded;
    // Declared after the vector its handler writes to, so it is destroyed first and the handler
    // cannot outlast the vector.
    const engine::Subscription notice = engine::Scenes::sceneUnloaded().Subscribe(
        [&](const engine::Scene& s) { unloaded.push_back(s.name); });

    engine::Scenes::UnloadAll();
    // Four components: on keeper, on its child, on the menu root, and on the object that keeper's
    // hook creates while everything is being unloaded.
    EXPECT_EQ(counts.destroyedHooks, 4);
    EXPECT_EQ(counts.freed, 4) << "freed before the call returns, not at the process's exit";
    EXPECT_TRUE(engine::Scenes::RootObjects().empty());
    EXPECT_EQ(GameObject::Find("keeper"), nullptr);
    EXPECT_EQ(GameObject::Find("left behind"), nullptr);
    // Only the built scene is announced; neither the persistent objects nor the pending Battle add
    // a notice.
    EXPECT_EQ(unloaded, std::vector<std::string>{"Menu"});
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "");
    runtime.Step();
    EXPECT_EQ(GameObject::Find("battle root"), nullptr) << "a pending load is dropped";
}

}  // namespace
