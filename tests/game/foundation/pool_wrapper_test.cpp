/*
 * Drives the object pool from group lists on disk through to handing out copies. The fixture
 * registers three character prefabs and writes list files into a temporary data folder; a group
 * then loads its list over several frames, reporting a percentage per line and one completion.
 * Objects are taken from a group by name, returned to it and taken again, with counters on the
 * pooled parts recording each notification. Init has to run before a group can be looked up, and
 * calling it again keeps the existing groups.
 */
#include "game/foundation/pool_wrapper.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_tools.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;

// Counts what the pool tells it.
struct Pooled : engine::Component, IPoolObject {
    Pooled() = default;
    // A copied component starts with the counts of its source, not at zero.
    Pooled(const Pooled&) = default;
    int pops = 0;
    int sends = 0;
    void OnPop() override { ++pops; }
    void OnSendToPool() override { ++sends; }
};

class PoolWrapperTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    PoolWrapperTest() {
        // The data folder member is declared at the end of the class, but all members are
        // constructed before this body runs, so its path is ready here.
        engine::Resources::SetDataFolder(data.path());
        for (const char* name : {"Soldier", "Medic", "Sniper"}) {
            // The factory runs later and keeps only a pointer to the name, which is fine because
            // string literals live for the whole program.
            engine::Resources::RegisterPrefab(std::string("Characters/") + name, [name] {
                GameObject* root = GameObject::Create(name);
                // A pooled part deeper in the tree, inactive.
                GameObject* part = engine::ui::UITools::AddChild(root, "Part");
                // With a counter on an inactive child, the tests can tell whether a notification
                // walks the whole tree or stops at active objects.
                part->AddComponent<Pooled>();
                part->SetActive(false);
                root->AddComponent<Pooled>();
                return root;
            });
        }
    }

    void WriteList(const std::string& group, const std::string& lines) {
        std::filesystem::create_directories(data.path() / group);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Refresh looks at the folder.
        std::ofstream(data.path() / group / "_pool_wrapper.txt") << lines;
        engine::Resources::Refresh();
    }

    PoolWrapper* Pool() {
        PoolWrapper* pool = PoolWrapper::Instance();
        pool->Init();
        return pool;
    }

    // Loads a group to its end; the progress values and OnLoadAll count.
    ResourceGroup* Load(GroupKey key, std::vector<float>& progress, int& loadAll) {
        ResourceGroup* group = Pool()->Item(key);
        // The handlers are attached before loading starts so that no early report is missed. They
        // hold references to the caller's variables, and loading the same group twice through this
        // helper would attach them twice.
        group->OnProgress += [&progress](float p) { progress.push_back(p); };
        group->OnLoadAll += [&loadAll] { ++loadAll; };
        group->InitializeContent();
        runtime.RunFrames(5);
        return group;
    }

    test::TempFolder data;
};

TEST_F(PoolWrapperTest, InitMakesFourHoldersOnceAndUnknownKeysHaveNoGroup) {
    EXPECT_EQ(PoolWrapper::Instance()->Item(GroupKey::Characters), nullptr) << "before Init";
    PoolWrapper* pool = Pool();
    ResourceGroup* characters = pool->Item(GroupKey::Characters);
    // A second Init must keep the same group pointer, since callers may already hold it.
    pool->Init();
    EXPECT_EQ(pool->Item(GroupKey::Characters), characters);
    EXPECT_EQ(pool->Item(static_cast<GroupKey>(16)), nullptr);
    engine::Transform* t = PoolWrapper::Object()->transform();
    ASSERT_EQ(t->childCount(), 4u);
    const char* order[] = {"Characters", "MapItems", "WeaponEffects", "Tutorials"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(t->GetChild(i)->gameObject()->name(), order[i]);
    // Starting from -7 shows that the index is written both on a hit and on a miss, where it
    // becomes -1. The names searched are those of the holders, so a prefab name such as "Soldier"
    // is not found.
    int32_t index = -7;
    EXPECT_TRUE(pool->IsContainInPool("WeaponEffects", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(pool->IsContainInPool("Soldier", index));
    EXPECT_EQ(index, -1);
}

TEST_F(PoolWrapperTest, AListOfThreeReportsItsProgressAndCompletesOnce) {
    WriteList("Characters", "Characters/Soldier\nCharacters/Medic\nCharacters/Sniper\n");
    std::vector<float> progress;
    int loadAll = 0;
    ResourceGroup* group = Load(GroupKey::Characters, progress, loadAll);
    ASSERT_EQ(progress.size(), 3u);
    // Progress is the finished share of the list in percent: 1 of 3 is 33.3, 2 of 3 is 66.7.
    EXPECT_NEAR(progress[0], 33.3f, 0.05f);
    EXPECT_NEAR(progress[1], 66.7f, 0.05f);
    EXPECT_FLOAT_EQ(progress[2], 100.0f);
    EXPECT_EQ(loadAll, 1);
    EXPECT_EQ(group->ContentCount(), 3u);
    EXPECT_NE(Pool()->GetObject<GameObject>(GroupKey::Characters, "Medic"), nullptr);

    // A finished group answers at once without loading again.
    group->InitializeContent();
    // The completion arrives inside the call, before a frame runs. Callers must therefore attach
    // their handler before asking.
    EXPECT_EQ(loadAll, 2);
    runtime.RunFrames(3);
    EXPECT_EQ(progress.size(), 3u);
}

TEST_F(PoolWrapperTest, AGroupAskedAgainWhileLoadingCompletesOnceAndNeverCountsPastItsList) {
    WriteList("Characters", "Characters/Soldier\nCharacters/Medic\n");
    ResourceGroup* group = Pool()->Item(GroupKey::Characters);
    int loadAll = 0;
    group->OnLoadAll += [&] { ++loadAll; };
    group->InitializeContent();
    group->InitializeContent();  // before any entry finished
    runtime.Step();
    runtime.RunFrames(5);
    // The second request joins the load in progress: one completion, and a counter of 2 for the
    // two lines, not 4.
    EXPECT_EQ(loadAll, 1);
    EXPECT_EQ(group->counter(), 2);
    EXPECT_EQ(group->ContentCount(), 2u);
}

TEST_F(PoolWrapperTest, EmptyMissingAndBrokenListsStillComplete) {
    std::vector<float> progress;
    int loadAll = 0;
    Load(GroupKey::MapItems, progress, loadAll);  // no list at all
    // A missing list is logged but still completes, so code waiting on OnLoadAll is not left
    // hanging.
    EXPECT_EQ(loadAll, 1);
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error,
                     "[ResourceGroup] InitializeContent group: MapItems/_pool_wrapper not found"));

    WriteList("Tutorials", "");
    loadAll = 0;
    ResourceGroup* tutorials = Load(GroupKey::Tutorials, progress, loadAll);
    EXPECT_EQ(loadAll, 1);
    EXPECT_EQ(tutorials->counter(), 0) << "an empty list is read again next time";

    // An empty line and a path that names nothing count as finished.
    WriteList("WeaponEffects", "Characters/Soldier\n\nNowhere/thing\n");
    loadAll = 0;
    progress.clear();
    ResourceGroup* effects = Load(GroupKey::WeaponEffects, progress, loadAll);
    EXPECT_EQ(loadAll, 1);
    // All three lines count towards progress, including the empty one and the bad path, though
    // only one of them yields content.
    EXPECT_EQ(progress.size(), 3u);
    EXPECT_EQ(effects->ContentCount(), 1u);
    runtime.RunFrames(3);
    EXPECT_TRUE(log.Contains("KXM-1099 [ResourceGroup] Cannot load Nowhere/thing asset is null"));
}

TEST_F(PoolWrapperTest, SpareCopiesAreHandedOutBeforeFreshOnes) {
    PoolWrapper* pool = Pool();
    // Not in the list: found by name under the group's folder on first use.
    GameObject* fresh = pool->GetObjectInstance(GroupKey::Characters, "Soldier");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name(), "Soldier");
    EXPECT_EQ(fresh->transform()->parent(), nullptr);
    // A newly made copy gets no OnPop; that call is kept for objects that come back out of the
    // pool, as the count of 1 further down shows.
    EXPECT_EQ(fresh->GetComponent<Pooled>()->pops, 0);

    pool->AddObjectToPool(GroupKey::Characters, fresh);
    EXPECT_EQ(pool->CountInPool(GroupKey::Characters, "Soldier"), 1);
    EXPECT_EQ(fresh->GetComponent<Pooled>()->sends, 1);
    EXPECT_EQ(fresh->transform()->GetChild(0)->gameObject()->GetComponent<Pooled>()->sends, 1)
        << "inactive descendants hear it too";

    GameObject* again = pool->GetObjectInstance(GroupKey::Characters, "Soldier");
    EXPECT_EQ(again, fresh);
    // The object has to be detached from its holder when it is handed out again, otherwise it
    // would stay under the pool's own tree.
    EXPECT_EQ(again->transform()->parent(), nullptr);
    EXPECT_EQ(again->GetComponent<Pooled>()->pops, 1);
    EXPECT_EQ(pool->CountInPool(GroupKey::Characters, "Soldier"), 0);
    EXPECT_EQ(pool->GetObjectInstance(GroupKey::Characters, "Ghost"), nullptr);
    // The log variants report the outcome of the same lookup as text: "null" for an unknown name
    // and "obj" for a success.
    EXPECT_EQ(pool->GetObjectInstanceLog(GroupKey::Characters, "Ghost"), "null");
    EXPECT_EQ(pool->GetObjectInstantiateLog(GroupKey::Characters, "Soldier"), "obj");
}

TEST_F(PoolWrapperTest, PreloadMakesOnlyTheMissingCopies) {
    PoolWrapper* pool = Pool();
    pool->PreloadToPool(GroupKey::Characters, "Medic", 2);
    EXPECT_EQ(pool->CountInPool(GroupKey::Characters, "Medic"), 2);
    // The number is a target, not an amount to add: going from 2 to 5 makes three copies, and
    // asking for 1 afterwards removes none.
    pool->PreloadToPool(GroupKey::Characters, "Medic", 5);
    EXPECT_EQ(pool->CountInPool(GroupKey::Characters, "Medic"), 5);
    pool->PreloadToPool(GroupKey::Characters, "Medic", 1);
    EXPECT_EQ(pool->CountInPool(GroupKey::Characters, "Medic"), 5);
    // A name without a prefab leaves the count at 0 and raises no failure.
    pool->PreloadToPool(GroupKey::Characters, "Ghost", 3);
    EXPECT_EQ(pool->CountInPool(GroupKey::Characters, "Ghost"), 0);
}

TEST_F(PoolWrapperTest, ThePoolAndItsTemplatesOutliveSceneChanges) {
    engine::Scenes::Register("Next", [] {});
    PoolWrapper* pool = Pool();
    pool->PreloadToPool(GroupKey::Characters, "Sniper", 1);
    engine::Scenes::Load("Next");
    // The scene change needs a frame to go through; the checks below look at the pool after it.
    runtime.Step();
    EXPECT_EQ(PoolWrapper::Instance(), pool);
    EXPECT_EQ(pool->CountInPool(GroupKey::Characters, "Sniper"), 1);
    GameObject* copy = pool->GetObjectInstantiate(GroupKey::Characters, "Sniper");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeSelf()) << "a copy takes the template's own active state";
}

}  // namespace
