/*
 * Checks the Animator, which plays the states of a controller read from JSON and moves between
 * them by parameters. A recording behaviour is registered under the name the arms controller asks
 * for; it passes state starts and ends through a global pointer into the fixture's list, where the
 * weapon-change test compares their order and times. Other tests step the rig by hand, read faulty
 * controllers and look for the bones and prefabs that are found by name.
 */
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animation_assets.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/json/json_read.h"
#include "engine/resources/resources.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::Animator;
using engine::AnimatorStateInfo;

// One start or end of a state, with the game time of the frame that reported it.
struct Heard {
    std::string state;
    std::string kind;
    double at;
};
// The factory that makes the behaviours takes no arguments, so they find the current test's list
// through this pointer. It is null outside a test, and notes are then dropped.
std::vector<Heard>* g_heard = nullptr;

// Stands in the arms controller's state-event slot: records what it hears.
struct RecordingBehaviour : engine::StateMachineBehaviour {
    // Keeps just the two weapon-change states, so entering and leaving Idle does not show up in
    // the list.
    void Note(const AnimatorStateInfo& info, const char* kind) {
        if (g_heard && (info.IsName("WeaponDown") || info.IsName("WeaponUp")))
            g_heard->push_back({info.IsName("WeaponDown") ? "WeaponDown" : "WeaponUp", kind,
                                engine::Time::time()});
    }
    void OnStateEnter(Animator&, const AnimatorStateInfo& i, int32_t) override { Note(i, "Start"); }
    void OnStateExit(Animator&, const AnimatorStateInfo& i, int32_t) override { Note(i, "End"); }
};

class AnimatorTest : public ::testing::Test {
protected:
    // Registers before any test builds a model. The body runs after the members are constructed,
    // so the address of the list is already valid.
    AnimatorTest() {
        engine::StateMachineBehaviours::Register(
            "AnimatorEventBehavior", [] { return std::make_unique<RecordingBehaviour>(); });
        g_heard = &heard;
    }
    // Runs before the members are destroyed, so a state ending during teardown finds null and not
    // a dead list.
    ~AnimatorTest() override { g_heard = nullptr; }

    // Runs no frame, so a test has to step the runtime or call Update itself.
    Animator* Arms() {
        engine::GameObject* o =
            engine::AnimationAssets::BuildModel("Animation/Models/FirstPersonArms");
        EXPECT_NE(o, nullptr);
        return o ? o->GetComponent<Animator>() : nullptr;
    }
    // An unknown clip is recorded as a failure and gives 0, so the caller goes on with a length it
    // can still compute with.
    float Length(Animator* a, const std::string& clip) {
        for (const auto& c : a->animationClips())
            if (c->name() == clip)
                return c->length();
        ADD_FAILURE() << "no clip " << clip;
        return 0;
    }

    test::FreshEngine fresh;
    // Declared before the runtime, which keeps its address.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    std::vector<Heard> heard;
};

TEST_F(AnimatorTest, TheArmsControllerHasTheParametersAndClipsTheWeaponAnimatorReads) {
    Animator* a = Arms();
    ASSERT_NE(a, nullptr);
    for (const char* p : {"GetWeapon", "Change", "ChangeSpeed", "IsRunning", "IsZooming", "IsShot",
                          "DeltaX", "DeltaZ"})
        EXPECT_TRUE(a->HasParameter(p)) << p;
    EXPECT_FLOAT_EQ(a->GetFloat("ChangeSpeed"), 1.0f);
    EXPECT_GT(Length(a, "WeaponDown"), 0);
    EXPECT_GT(Length(a, "WeaponUp"), 0);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // A state answers to its bare name and to the name with its layer in front.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
    EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Run"));
}

// A weapon change over `overall` seconds: lowering ends and raising starts
// at down / speed, raising ends at overall, whatever the frame length.
TEST_F(AnimatorTest, ChangePlaysDownThenUpAtChangeSpeedWithEndAndStartOnTime) {
    for (const double frame : {1.0 / 60, 1.0 / 20}) {
        SCOPED_TRACE(frame);
        // Drops what the previous frame length recorded, including anything reported while its rig
        // was destroyed.
        heard.clear();
        Animator* a = Arms();
        runtime.Step(frame);
        const float down = Length(a, "WeaponDown");
        const float up = Length(a, "WeaponUp");
        const float overall = 0.3f;
        // Chosen so that both clips together fill the given time. If they lasted 0.6 s in all, the
        // speed would be 2 and the change would take 0.3 s.
        a->SetFloat("ChangeSpeed", (down + up) / overall);
        a->SetTrigger("Change");
        // The trigger counts from the start of the frame that consumes it.
        const double start = engine::Time::time();
        // The rig is already in Idle before the trigger is used, so the condition also asks for
        // something heard; otherwise the run would end at once.
        ASSERT_TRUE(runtime.RunUntil(
            [&] { return a->GetCurrentAnimatorStateInfo(0).IsName("Idle") && !heard.empty(); }, 5,
            frame));
        ASSERT_EQ(heard.size(), 4u);
        const std::pair<const char*, const char*> order[] = {{"WeaponDown", "Start"},
                                                             {"WeaponDown", "End"},
                                                             {"WeaponUp", "Start"},
                                                             {"WeaponUp", "End"}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(heard[i].state, order[i].first) << i;
            EXPECT_EQ(heard[i].kind, order[i].second) << i;
        }
        // Lowering takes its clip length divided by the speed, and raising follows without a gap.
        const double switchAt = start + down / ((down + up) / overall);
        // Heard in the frame whose step passes the moment.
        EXPECT_GE(heard[1].at + 1e-6, switchAt);
        EXPECT_LT(heard[1].at, switchAt + frame + 1e-6);
        // The end of lowering and the start of raising are reported in the same frame, even at
        // 1/20 s.
        EXPECT_EQ(heard[2].at, heard[1].at);
        EXPECT_GE(heard[3].at + 1e-6, start + overall);
        EXPECT_LT(heard[3].at, start + overall + frame + 1e-6);
        EXPECT_FALSE(a->GetBool("Change"));  // used up
        // Keeps the old rig from running along and adding to the list in the next pass.
        engine::DestroyImmediate(a->gameObject());
    }
}

TEST_F(AnimatorTest, BoolsCrossFadeAndAManualUpdateAdvancesAtOnce) {
    Animator* a = Arms();
    runtime.Step();
    a->SetBool("IsRunning", true);
    // The cross-fade to Run is still going after 0.1 s and over after 0.2 s. Until then the target
    // is reported as the next state, not the current one.
    a->Update(0.1f);
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Run"));
    a->Update(0.1f);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    // The shot pose starts in the same update that sets it.
    a->SetBool("IsShot", true);
    // An update of zero length still evaluates the conditions, so the transition begins without
    // time passing.
    a->Update(0.0f);
    EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Shot"));
    // IsRunning is still set, so leaving the shot pose has to lead back to Run and not to Idle.
    a->SetBool("IsShot", false);
    a->Update(1.0f);
    a->Update(0.5f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
}

TEST_F(AnimatorTest, AnInactiveRigTakesNoParametersAndDoesNotMove) {
    Animator* a = Arms();
    runtime.Step();
    engine::GameObject* parent = engine::GameObject::Create("Camera");
    a->transform()->SetParent(parent->transform());
    // The rig is inactive through its parent, which counts the same as being switched off itself.
    parent->SetActive(false);
    a->SetBool("IsRunning", true);
    a->SetTrigger("Change");
    // Values set while inactive are dropped, not kept for later, so the trigger has to be set
    // again below.
    EXPECT_FALSE(a->GetBool("IsRunning"));
    EXPECT_FALSE(a->GetBool("Change"));
    a->Update(1.0f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    parent->SetActive(true);
    a->SetTrigger("Change");
    runtime.Step();
    // One frame is enough. That the rig goes to lowering, not running, also fits the lost
    // IsRunning.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("WeaponDown"));
}

struct BadController {
    const char* name;
    const char* text;
    // The place the error must name, with array positions counted from 0.
    const char* path;
};

TEST_F(AnimatorTest, AFaultyControllerIsAnErrorNamingTheMember) {
    // Every text has one fault. A missing member is named by its own path, a bad reference by the
    // member that holds it, and a repeated name by its second use, hence states[1].
    const BadController cases[] = {
        {"no layers", R"({"name":"c"})", "layers"},
        {"unknown clip",
         R"({"name":"c","layers":[{"name":"L","states":[{"name":"A","clip":"X"}]}]})",
         "layers[0].states[0].clip"},
        {"unknown target",
         R"({"name":"c","layers":[{"name":"L","states":[{"name":"A","transitions":[{"to":"B","exitTime":1}]}]}]})",
         "layers[0].states[0].transitions[0].to"},
        {"unknown parameter",
         R"({"name":"c","layers":[{"name":"L","states":[{"name":"A"}],"anyState":[{"to":"A","conditions":[{"if":"Go"}]}]}]})",
         "layers[0].anyState[0].conditions[0].if"},
        {"bool tested as a number",
         R"({"name":"c","parameters":[{"name":"B","type":"Bool"}],"layers":[{"name":"L","states":[{"name":"A","transitions":[{"to":"A","conditions":[{"greater":"B","than":1}]}]}]}]})",
         "layers[0].states[0].transitions[0].conditions[0].greater"},
        {"speed from a bool",
         R"({"name":"c","parameters":[{"name":"B","type":"Bool"}],"layers":[{"name":"L","states":[{"name":"A","speedParameter":"B"}]}]})",
         "layers[0].states[0].speedParameter"},
        {"negative length",
         R"({"name":"c","clips":[{"name":"A","length":-1}],"layers":[{"name":"L","states":[{"name":"A"}]}]})",
         "clips[0].length"},
        {"repeated state",
         R"({"name":"c","layers":[{"name":"L","states":[{"name":"A"},{"name":"A"}]}]})",
         "layers[0].states[1].name"},
    };
    for (const BadController& c : cases) {
        try {
            engine::AnimatorController::FromJsonText(c.text, "test.json");
            // Reached only when the text was accepted, which is the failure here. The case name
            // tells which one.
            ADD_FAILURE() << c.name << ": read";
        } catch (const engine::json::Error& e) {
            EXPECT_EQ(e.path(), c.path) << c.name << ": " << e.what();
            // The name given when reading is passed through, so an error can be traced to its
            // file.
            EXPECT_EQ(e.source(), "test.json");
        }
    }
}

TEST_F(AnimatorTest, TheModelsCarryTheBonesAndSourcesThePartsFindByName) {
    // Has to run first: the prefabs looked up below are the ones registered here.
    ASSERT_GE(engine::AnimationAssets::RegisterModelPrefabs(), 3u);
    for (const char* model : {"Animation/Models/Soldier", "Animation/Models/FirstPersonArms",
                              "Animation/Models/Weapon"})
        EXPECT_TRUE(engine::Resources::HasPrefab(model)) << model;
    engine::GameObject* soldier = engine::Resources::LoadPrefab("Animation/Models/Soldier");
    ASSERT_NE(soldier, nullptr);
    const std::string spine = "Bip01/Bip01 Pelvis/Bip01 Spine/Bip01 Spine1";
    // These are found by their full path from the root, so both names and nesting matter; Legs and
    // Speaker sit directly below it.
    for (const std::string& path : {spine, spine + "/Bip01 Spine2/Bip01 Spine3/Bip01 Neck",
                                    spine + "/Bip01 Spine2/Bip01 Spine3/Bip01 Neck/Bip01 Head",
                                    std::string("Legs"), std::string("Speaker")})
        EXPECT_NE(soldier->transform()->Find(path), nullptr) << path;
    for (const char* bone :
         {"Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 L Forearm", "Bip01 R Forearm",
          "Bip01 L Thigh", "Bip01 R Thigh", "Bip01 L Calf", "Bip01 R Calf", "Bip01 Spine2"}) {
        bool found = false;
        // Searches the whole tree by name, so these bones may sit at any depth.
        for (engine::Transform* t : soldier->GetComponentsInChildren<engine::Transform>(true))
            found |= t->gameObject()->name() == bone;
        EXPECT_TRUE(found) << bone;
    }
    engine::GameObject* weapon = engine::Resources::LoadPrefab("Animation/Models/Weapon");
    ASSERT_NE(weapon, nullptr);
    EXPECT_NE(weapon->transform()->Find("Target"), nullptr);
}

}  // namespace
