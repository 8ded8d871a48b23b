/*
 * Checks how a battle map becomes the active scene, either directly by name or after its bundle
 * has been fetched, and what is prepared afterwards. The fixture fills the loader's static hooks
 * with functions that each append a line to `steps`, so the order of the preparation can be
 * compared as one list of texts. The completion callback given to LoadScene is counted separately
 * in `loaded`.
 */
#include "game/foundation/battle_scene_loader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend/web_api/web_faults.h"
#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/resources/resources.h"
#include "game/foundation/asset_loader.h"
#include "game/foundation/configuration.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/load_manager.h"
#include "game/foundation/service_hooks.h"
#include "tests/game/foundation/bundle_host_fixture.h"

namespace {

// An empty component that serves only as the loader's owner.
struct Owner : engine::Component {};

class BattleSceneLoaderTest : public test::BundleHostTest {
protected:
    // Sets up the owner, the battle UI prefab and the hooks before any map is loaded. The hooks
    // are static and hold this fixture's pointer, so they may only be called while it is alive.
    BattleSceneLoaderTest() {
        engine::GameObject* go = engine::GameObject::Create("Connection");
        // Loading a map replaces the scene, and the owner must not be destroyed with the old one.
        engine::DontDestroyOnLoad(go);
        loader = std::make_unique<BattleSceneLoader>(go->AddComponent<Owner>());
        // The prefab yields an object whose name reappears in the "ui" step, which shows that the
        // hook received this very root.
        engine::Resources::RegisterPrefab(BattleSceneLoader::BATTLE_UI_ROOT, [] {
            return engine::GameObject::Create("GameUIManager");
        });
        BattleSceneLoader::mapStarted = [this](const std::string& map, int32_t mode) {
            steps.push_back("mapStarted " + map + " " + std::to_string(mode));
        };
        BattleSceneLoader::initBattleUi = [this](engine::GameObject* root) {
            // The scene name is read when the hook runs, so the step also proves that the UI is
            // built after the map has become active.
            steps.push_back("ui " + root->name() + " in " + engine::Scenes::ActiveSceneName());
        };
        BattleSceneLoader::createContractObserver = [this] { steps.push_back("contracts"); };
        BattleSceneLoader::dropWindowRestore = [this] { steps.push_back("window restore"); };
        ServiceHooks::firstEntranceEvent = [this](FirstEntranceStep step, const std::string& text) {
            steps.push_back("entrance " + std::to_string(static_cast<int>(step)) + " " + text);
        };
        CustomSceneManager::Instance();
    }

    std::unique_ptr<BattleSceneLoader> loader;
    std::vector<std::string> steps;
    int loaded = 0;
};

// The steps expected after a successful load of Harbour_Night in mode 2, shared by the direct and
// the bundle test.
const std::vector<std::string> kPrepared = {"mapStarted Harbour_Night 2",
                                            "ui GameUIManager in Harbour_Night", "contracts",
                                            "window restore", "entrance 6 Harbour_Night"};

TEST_F(BattleSceneLoaderTest, AMapLoadsAsTheSceneOfItsNameThenIsPreparedInOrder) {
    engine::Scenes::Register("Harbour_Night", [] {});
    loader->LoadScene({"Harbour_Night", 2}, [this] {
        // Recorded in the same list as the hooks, so the comparison shows that the callback runs
        // after the whole preparation.
        steps.push_back("loaded");
        ++loaded;
    });
    runtime.RunFrames(3);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Harbour_Night");
    std::vector<std::string> expected = kPrepared;
    expected.push_back("loaded");
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Fetches("harbour_night.bundle"), 0u)
        << "maps come from bundles only when switched on";
}

TEST_F(BattleSceneLoaderTest,
       FromBundlesTheLowerCasedBundleComesFirstAndTheSceneIsTriedEachSecond) {
    Configuration::SetLoadLevelFromStreamingAssets(true);
    // The folder name is lower case while the scene inside keeps its own spelling.
    Write("bundles/harbour_night/bundle.json", R"({"scenes": ["Harbour_Night"]})");
    Write("bundles/old_map/bundle.json", R"({})");
    auto previous = std::make_shared<AssetLoader>(LoadManager::getLoadingURL("old_map.bundle"));
    bool previousDone = false;
    previous->LoadAssetBundle(
        std::make_shared<AssetLoaderCallback>(AssetLoaderParameters{},
                                              [&](bool, std::shared_ptr<engine::AssetBundle>,
                                                  AssetLoaderParameters&) { previousDone = true; }),
        false, 0);
    ASSERT_TRUE(Drive([&] { return previousDone; }));
    // Makes the old map's loader the held one, so that LoadScene finds something to unload.
    LevelLoader::SetLoader(previous);
    ASSERT_TRUE(previous->AssetBundle()->IsLoaded());

    EXPECT_EQ(BattleSceneLoader::GetMapLoadingUrl("Harbour_Night"), "harbour_night.bundle");
    loader->LoadScene({"Harbour_Night", 2}, [this] { ++loaded; });
    // No frame has run since LoadScene, so the unloading happens within that call.
    EXPECT_FALSE(previous->AssetBundle()->IsLoaded()) << "the held map bundle is unloaded first";
    // Once the new bundle has arrived, this loader's own level loader takes the held place.
    ASSERT_TRUE(Drive([&] { return LevelLoader::Loader() == loader->levelLoader(); }));
    EXPECT_EQ(Fetches("harbour_night.bundle"), 1u);

    // The engine cannot load that scene yet: tried again every second.
    runtime.RunFor(2.5);
    // The bundle is here, but 2.5 s of tries, one each second, cannot load a scene that is not
    // registered.
    EXPECT_EQ(loaded, 0);
    engine::Scenes::Register("Harbour_Night", [] {});
    const double registered = engine::Time::time();
    ASSERT_TRUE(Drive([&] { return loaded == 1; }, 3.0));
    // The next try is at most one second away; the extra 0.1 s leaves room for two frames of 0.05
    // s.
    EXPECT_LE(engine::Time::time() - registered, 1.1);
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Harbour_Night");
    EXPECT_EQ(steps, kPrepared);
}

TEST_F(BattleSceneLoaderTest, AMapBundleThatFailsOnlyLogs) {
    Configuration::SetLoadLevelFromStreamingAssets(true);
    // The scene itself could be loaded, so only the failed bundle can be what keeps the map from
    // starting.
    engine::Scenes::Register("Harbour_Night", [] {});
    backend.local.Api().Faults().Add("bundles", "", backend::WebFault::Status(500),
                                     backend::WebFaults::kAlways);
    loader->LoadScene({"Harbour_Night", 2}, [this] { ++loaded; });
    ASSERT_TRUE(
        Drive([&] { return log.Contains("[BattleSceneLoader] Level Data Downloading Error!"); }));
    // Long enough for several of the one-second scene tries, had the failure started them.
    runtime.RunFor(3.0);
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_NE(engine::Scenes::ActiveSceneName(), "Harbour_Night");
}

}  // namespace
