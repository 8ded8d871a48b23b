/*
 * Sends back-key presses, battle exits and a restart through the engine's runtime and checks which
 * popup or scene follows. Callbacks put into ServiceHooks play the battle, the adverts and the
 * hub, and write what they are told into fixture fields or test locals. The tests set the hooks
 * first, then load a scene, then step the runtime, because popups and scene changes are looked for
 * only after frames have run. A popup is answered by closing it with a result string, an advert by
 * calling the callback the hook kept.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/resources/resources.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_localize.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/dont_destroy_on_load_object.h"
#include "game/foundation/restart_steps.h"
#include "game/foundation/service_hooks.h"
#include "game/scenes/unload_battle_scene.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "tests/game/scenes/start_up_fixture.h"

namespace {

using GameUI::PopupManager;
using GameUI::PromptPopup;

// A stand-in template of the battle UI's leave popup: it only closes with
// the result a test gives.
struct LeavePopup : GameUI::PopupInfo {
    // Declaring the copy constructor stops the compiler from supplying a default one, so it is
    // asked for by name.
    LeavePopup() = default;
    LeavePopup(const LeavePopup&) = default;
};

class BackKeyTest : public test::StartUpTest {
protected:
    BackKeyTest() {
        // Both scenes are built empty, so only the scene's name separates the quit prompt from the
        // exit-to-menu prompt.
        for (const char* name : {"Menu", "harbour"})
            engine::Scenes::Register(name, [] {});
        ServiceHooks::battleLeaveRoomByUser = [this] { ++leaves; };
        CustomSceneManager::Instance();
    }
    // The step after Load lets the scene become active before a key is pressed in it.
    void In(const char* scene) {
        engine::Scenes::Load(scene);
        runtime.Step();
    }
    // Down and up go in separate frames, so a later call starts from a released key and counts as
    // a new press. The result is null when there is no popup manager, no prompt is up, or the
    // popup has another type.
    PromptPopup* PressBack() {
        engine::Input::InjectKeyDown(engine::KeyCode::Escape);
        runtime.Step();
        engine::Input::InjectKeyUp(engine::KeyCode::Escape);
        runtime.Step();
        // Asking InstanceIfExists first keeps the lookup itself from bringing a manager into
        // being.
        auto* popup = PopupManager::InstanceIfExists()
                          ? PopupManager::Instance()->GetPopupIfItContained(PopupType::PromptPopup)
                          : nullptr;
        return dynamic_cast<PromptPopup*>(popup);
    }
    std::string Message(PromptPopup* prompt) { return prompt->_msgLocLabel->term(); }
    // The result has to be in place before Destroy, as closing is what hands it on. After the step
    // the popup pointer must not be used again; fetch a new one.
    void Answer(GameUI::PopupInfo* popup, const char* result) {
        popup->SetClosingResult(result);
        popup->Destroy();
        runtime.Step();
    }
    // Both values are captured by copy because the hooks are called long after this function has
    // returned.
    void InBattle(int32_t exp, int32_t hudState) {
        ServiceHooks::battleEarnedExp = [exp] { return std::optional<int32_t>(exp); };
        ServiceHooks::battleHudState = [hudState] { return std::optional<int32_t>(hudState); };
    }
    int leaves = 0;
};

TEST_F(BackKeyTest, InTheMenuItAsksToQuitAndQuitsOnYes) {
    In("Menu");
    PromptPopup* prompt = PressBack();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(Message(prompt), "Popups/txtExitPopup");
    EXPECT_EQ(prompt->_titleLocLabel->term(), "Popups/titleAttention");
    EXPECT_EQ(prompt->_yesBtnLocLabel->term(), "Gui/btnOk");
    EXPECT_EQ(prompt->_noBtnLocLabel->term(), "Gui/btnCancel");
    // Declining must leave the game running and the key usable: the second press has to bring up a
    // new prompt.
    Answer(prompt, PromptPopup::NO_BTN_CLICKED);
    EXPECT_FALSE(runtime.quitting());

    prompt = PressBack();
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, PromptPopup::YES_BTN_CLICKED);
    EXPECT_TRUE(runtime.quitting());
    EXPECT_EQ(leaves, 0);
}

TEST_F(BackKeyTest, InABattleYesLeavesAtOnceWhenNothingIsEarnedOrTheRoundIsOver) {
    struct Case {
        const char* what;
        bool battle;
        int32_t exp;
        int32_t state;
    };
    // Either zero experience or state 3 or 4 is enough to leave without a second question. With 40
    // earned, state 3 leaves at once, while the next test's 12 earned in state 5 asks again.
    const Case cases[] = {
        {"no battle score", false, 0, 5},
        {"nothing earned yet", true, 0, 5},
        {"time over", true, 40, 3},
        {"time over, ready", true, 40, 4},
    };
    for (const Case& c : cases) {
        // The rows share one fixture, so hooks from the row before are dropped. The first row runs
        // with both unset, and its 0 and 5 are not used.
        ServiceHooks::battleEarnedExp = nullptr;
        ServiceHooks::battleHudState = nullptr;
        if (c.battle)
            InBattle(c.exp, c.state);
        leaves = 0;
        In("harbour");
        PromptPopup* prompt = PressBack();
        ASSERT_NE(prompt, nullptr) << c.what;
        EXPECT_EQ(Message(prompt), "Popups/txtExitToMenuPopup") << c.what;
        Answer(prompt, PromptPopup::YES_BTN_CLICKED);
        EXPECT_EQ(leaves, 1) << c.what;
    }
}

TEST_F(BackKeyTest, WithExperienceEarnedTheLeavePopupDecides) {
    engine::Resources::RegisterPrefab("Gui/Prefabs/Popups/LeaveBattlePopup", [] {
        engine::GameObject* go = engine::GameObject::Create("LeaveBattlePopup");
        // The template is inactive before the component is added, and its type is the one the test
        // later looks the popup up by.
        go->SetActive(false);
        go->AddComponent<LeavePopup>()->SetCurrentType(PopupType::LeaveBattlePopup);
        return go;
    });
    InBattle(12, 5);
    In("harbour");
    // The order matters: fighting on leaves the count at 0, so the "asked again first" check holds
    // in the second round too, and only then does leaving raise it to 1.
    for (const char* result : {"FightBtnClicked", "LeaveBtnClicked"}) {
        PromptPopup* prompt = PressBack();
        ASSERT_NE(prompt, nullptr);
        Answer(prompt, PromptPopup::YES_BTN_CLICKED);
        EXPECT_EQ(leaves, 0) << "asked again first";
        auto* leave = PopupManager::Instance()->GetPopupIfItContained(PopupType::LeaveBattlePopup);
        ASSERT_NE(leave, nullptr);
        Answer(leave, result);
    }
    EXPECT_EQ(leaves, 1) << "fighting on keeps the player in";
}

TEST_F(BackKeyTest, OffAndroidTheKeyDoesNothing) {
    // The platform is switched before the scene loads, so the whole run counts as non-Android.
    engine::Device::SetPlatform(engine::Platform::Linux);
    In("Menu");
    EXPECT_EQ(PressBack(), nullptr);
}

class ExitSceneTest : public test::StartUpTest {
protected:
    ExitSceneTest() {
        engine::Scenes::Register("Menu", [] { engine::GameObject::Create("MenuRoot"); });
        ServiceHooks::hubSilenceMode = [this](bool on) { silence.push_back(on); };
        // Recording the active scene's name at the moment of the event shows its timing: raised
        // too early, it would store a name other than "Menu".
        UnloadBattleScene::OnMenuSceneLoadedEvent +=
            [this] { menuEvents.push_back(engine::Scenes::ActiveSceneName()); };
    }
    // Four frames are enough for the exit either to reach the menu or to come to rest waiting for
    // an advert.
    void Exit() {
        CustomSceneManager::Instance()->LoadScene("UnloadBattleScene", nullptr, false);
        runtime.RunFrames(4);
    }
    std::vector<bool> silence;
    std::vector<std::string> menuEvents;
};

TEST_F(ExitSceneTest, WithoutAnAdvertTheExitGoesStraightToTheMenu) {
    // Logging is turned off first so that finding it on afterwards proves the exit turned it on.
    engine::Log::SetEnabled(false);
    Exit();
    EXPECT_TRUE(engine::Log::Enabled());
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
    // The braces make a one-element vector, so exactly one call, with false, is expected.
    EXPECT_EQ(silence, std::vector<bool>{false});
    EXPECT_EQ(menuEvents, std::vector<std::string>{"Menu"}) << "raised once Menu has loaded";
}

TEST_F(ExitSceneTest, AnAdvertIsWaitedForAndOnlyAFinishedOneIsRewarded) {
    struct Case {
        AdShowResult result;
        int rewards;
    };
    for (const Case& c : {Case{AdShowResult::Finished, 1}, Case{AdShowResult::Skipped, 0},
                          Case{AdShowResult::Failed, 0}}) {
        // The hooks hold references to these locals and are set anew in each pass, before Exit
        // runs, so they point at the current pass's variables.
        std::function<void(AdShowResult)> pending;
        int rewards = 0;
        ServiceHooks::adsHave = [](AdPlace place) { return place == AdPlace::LeaveBattle; };
        ServiceHooks::adsShow = [&](AdPlace, std::function<void(AdShowResult)> done) {
            // The callback is kept rather than called, which holds the exit in its own scene until
            // the test reports a result.
            pending = std::move(done);
            return true;
        };
        ServiceHooks::adsRewardLeaveBattle = [&] { ++rewards; };
        menuEvents.clear();
        Exit();
        EXPECT_EQ(engine::Scenes::ActiveSceneName(), "UnloadBattleScene");
        // Calling an empty std::function throws, so this stops the test first if no advert was
        // ever shown.
        ASSERT_TRUE(pending);
        pending(c.result);
        runtime.RunFrames(2);
        EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_EQ(menuEvents.size(), 1u);
    }
}

TEST_F(ExitSceneTest, AnAdvertThatCannotStartLeadsToTheMenuAtOnce) {
    ServiceHooks::adsHave = [](AdPlace) { return true; };
    // The callback is dropped and false returned, so no result will ever come; waiting for one
    // would hang the exit.
    ServiceHooks::adsShow = [](AdPlace, std::function<void(AdShowResult)>) { return false; };
    Exit();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "Menu");
}

using RestartWithPopupsTest = test::StartUpTest;

TEST_F(RestartWithPopupsTest, ARestartOutsideABattleLeavesNoMarkedObjectAndPopupsStillShow) {
    engine::Settings::SetInt("AgreeTerms", 1);
    engine::Settings::SetInt("MAX_ALLOW_LEVEL2", 3);
    engine::Scenes::Register("Menu", [] {});
    engine::Scenes::Load("Menu");
    runtime.Step();
    PopupManager* popups = PopupManager::Instance();
    // The Ref turns false once its object is destroyed, which the raw pointer could not show after
    // the restart.
    engine::Ref<PopupManager> old(popups);
    ASSERT_NE(popups->ShowPopup(PopupType::PromptPopup), nullptr);
    bool battleStep = false;
    // An empty optional stands for no battle running, so the step below finds no state to record.
    ServiceHooks::battleHudState = [] { return std::optional<int32_t>(); };
    RestartSteps::Set(RestartStep::Battle,
                      [&] { battleStep = ServiceHooks::battleHudState().has_value(); });

    CustomSceneManager::Instance()->RestartGame(false);
    runtime.Step();
    EXPECT_EQ(engine::Scenes::ActiveSceneName(), "FirstLoadingMain");
    EXPECT_FALSE(battleStep);
    EXPECT_FALSE(old);
    EXPECT_TRUE(engine::FindObjectsOfType<DontDestroyOnLoadObject>(true).empty());
    // The old manager is gone by now, so this Instance call has to yield a different, working one.
    EXPECT_NE(PopupManager::Instance()->ShowPopup(PopupType::PromptPopup), nullptr)
        << "the loading chain still has its popups";
}

}  // namespace
