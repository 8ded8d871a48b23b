// The battle tutorial's lessons as the program runs them on
// "Training_camp": the look lesson played by drags, the success pause and
// checker after each lesson, the gates per lesson, the developer's skip
// key, the end in the menu with the hand-over, and the settings' replay
// without it.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/tutorial_flag.h"
#include "game/menu/settings_other_tab.h"
#include "game/tutorial/battle_tutorial_manager.h"
#include "game/tutorial/battle_tutorial_steps.h"
#include "game/tutorial/tutorial_configuration.h"
#include "game/tutorial/tutorial_hud_state.h"
#include "game/tutorial/tutorial_player.h"
#include "game/tutorial/tutorial_shot_controller.h"
#include "game/tutorial/tutorial_soldier.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

using Message = GameUI::HUD::TutorialMessageType;

// The lessons run in the real client, and each test calls Start itself instead of relying on
// SetUp, because some must set the app version first. Start loads the scene, caches its parts and
// records the name of each finished lesson. The tests then play a lesson with injected touches or
// skip it with a key, and watch the HUD, the gates and the recorded names.
class BattleTutorialTest : public test::ClientSetUpTest {
protected:
    void Start(bool fromSettings = false) {
        ASSERT_TRUE(ToMenu()) << Errors();
        // The settings window's tutorial button raises its replay first.
        if (fromSettings)
            GameUI::SettingsOtherTab::OnTutorialReplay();
        // Read before the scene loads, because the tutorial changes autoaim while it runs; the
        // skip test compares with these values at the end.
        options = {OptionsManager::EnableAutoaim(), OptionsManager::EnableAutoshot()};
        engine::Scenes::Load("Training_camp");
        ASSERT_TRUE(Drive([] {
            TutorialManager* d = TutorialManager::Instance();
            return d && d->IsAssembled();
        })) << Errors();
        director = TutorialManager::Instance();
        hud = TutorialHUDManager::Instance();
        shots = TutorialShotController::Instance();
        look = TutorialPlayerManager::Instance()->LocalPlayer->SoldierCamera();
        controller = TutorialPlayerManager::Instance()->LocalPlayer->SoldierController();
        // While the event is raised CurrentTutorial is still the lesson just finished, so its name
        // is the one recorded.
        next = director->OnMoveNextTask.Subscribe(
            [this] { finished.push_back(director->CurrentTutorial()->Name()); });
    }

    // Drags on the right half, `pixels` a frame, until the view has turned
    // by `degrees` from where it was (negative: left).
    bool Turn(float degrees, float pixels, int32_t finger) {
        const float w = static_cast<float>(engine::Screen::width());
        const float h = static_cast<float>(engine::Screen::height());
        const float from = look->x;
        // Three quarters across lies in the half that turns the view; a drag begun on the left
        // would belong to the joystick.
        glm::vec2 at{w * 0.75f, h * 0.5f};
        engine::Input::InjectTouch(finger, engine::TouchPhase::Began, at);
        runtime.RunFrames(1);
        // The bound turns a view that never moves into a failed result instead of an endless loop.
        for (int i = 0; i < 2000; ++i) {
            // The sign of `degrees` picks the comparison. Steps are whole frames, so the view may
            // end a little past the goal. `pixels` needs the same sign, or the view moves away
            // from it.
            if (degrees < 0 ? look->x <= from + degrees : look->x >= from + degrees)
                break;
            at.x += pixels;
            engine::Input::InjectTouch(finger, engine::TouchPhase::Moved, at);
            runtime.RunFrames(1);
        }
        engine::Input::InjectTouch(finger, engine::TouchPhase::Ended, at);
        runtime.RunFrames(1);
        return degrees < 0 ? look->x <= from + degrees : look->x >= from + degrees;
    }

    // Down and up go into separate frames, so the press is seen before the release. The result is
    // always true and says nothing about a skip.
    bool PressP() {
        engine::Input::InjectKeyDown(engine::KeyCode::P);
        runtime.RunFrames(1);
        engine::Input::InjectKeyUp(engine::KeyCode::P);
        runtime.RunFrames(1);
        return true;
    }

    // Autoaim first, autoshot second.
    std::pair<bool, bool> options;
    TutorialManager* director = nullptr;
    TutorialHUDManager* hud = nullptr;
    TutorialShotController* shots = nullptr;
    TutorialSoldierCamera* look = nullptr;
    TutorialSoldierController* controller = nullptr;
    // Lesson names in the order they finished; its size is how the tests wait for the next one.
    std::vector<std::string> finished;
    engine::Subscription next;
};

TEST_F(BattleTutorialTest, TheLookLessonIsPlayedByDragsThenPausesWithItsChecker) {
    Start();
    EXPECT_EQ(hud->Steps(), 5);
    ASSERT_TRUE(Drive([&] { return hud->Message() == Message::OverlookTrainingMessage; }));
    // The look lesson shuts every gate and hides the other controls.
    EXPECT_FALSE(controller->MoveControllState);
    EXPECT_FALSE(shots->ShotControllState);
    EXPECT_FALSE(shots->ChangeWeaponState);
    EXPECT_FALSE(hud->Shown(TutorialControl::Joystick));
    EXPECT_TRUE(hud->Shown(TutorialControl::EdgeHelpPointer));
    EXPECT_TRUE(hud->EdgePointsLeft());
    // 30 degrees left then right is not the lesson.
    ASSERT_TRUE(Turn(-30, -60, 1));
    // From 0 the view goes to about -30 and then to +30. The left part comes first and needs 45
    // from the rightmost angle, so 30 is too little, and the 60 to the right doesn't count yet.
    ASSERT_TRUE(Turn(60, 60, 2));
    runtime.RunFrames(3);
    EXPECT_EQ(hud->Message(), Message::OverlookTrainingMessage);
    // 45 left of the rightmost angle, then 45 right of the leftmost.
    ASSERT_TRUE(Turn(-50, -60, 3));
    // The view went from about +30 to -20, which is 50 left of the rightmost angle, so the arrow
    // changes sides. The next drag brings it 50 right of the leftmost and ends the lesson.
    EXPECT_FALSE(hud->EdgePointsLeft());
    ASSERT_TRUE(Turn(50, 60, 4));
    // Done within the frames of the last drag, when the pause begins.
    const double succeeded = engine::Time::time();
    ASSERT_TRUE(Drive([&] { return hud->Message() == Message::SuccesTrainingMessage; }));
    EXPECT_TRUE(hud->CheckerShown());
    EXPECT_EQ(hud->CheckerDone(), 1);
    EXPECT_FALSE(hud->Shown(TutorialControl::EdgeHelpPointer));
    // The success message comes before the lesson counts as finished: the event is raised only
    // after the pause.
    EXPECT_TRUE(finished.empty());
    ASSERT_TRUE(runtime.RunUntil([&] { return !finished.empty(); }, 10.0));
    // The pause lasts 1.5 s. It began a few frames before the time was read, hence the 0.05 s
    // allowance.
    EXPECT_GE(engine::Time::time() - succeeded, 1.5 - 0.05);
    EXPECT_FALSE(hud->CheckerShown());
    EXPECT_EQ(finished, std::vector<std::string>{"OverlookTutorial"});
    // The walk lesson opens movement only.
    ASSERT_TRUE(Drive([&] { return hud->Message() == Message::MovingTrainingMessage; }));
    EXPECT_TRUE(controller->MoveControllState);
    EXPECT_FALSE(shots->ShotControllState);
    EXPECT_TRUE(hud->Shown(TutorialControl::Joystick));
    EXPECT_TRUE(hud->Shown(TutorialControl::JoystickHelpPointer));
    // A player's build has no skip key.
    PressP();
    // Two seconds outlast the 1.5 s success pause, so a skip that had worked would have changed
    // the message by now.
    runtime.RunFor(2.0);
    EXPECT_EQ(hud->Message(), Message::MovingTrainingMessage);
    // The walk: the joystick steered toward the marked place.
    engine::Transform* body = controller->transform();
    const glm::vec2 centre = hud->GetLeftJoystickScreenPos();
    // The HUD's value is the radius squared, so the root gives the length in pixels.
    const float ring = std::sqrt(hud->GetLeftJoystickScreenRadius());
    engine::Input::InjectTouch(9, engine::TouchPhase::Began, centre);
    runtime.RunFrames(1);
    // Ends when the second lesson is counted; the bound makes a soldier that got stuck fail at the
    // assertion below.
    for (int i = 0; i < 6000 && director->completedTaskCount() < 2; ++i) {
        glm::vec3 to = TutorialConfiguration::MOVE_TASK_POSITION - body->position();
        to.y = 0;
        // The stick works relative to the soldier, so the way to the goal is turned into its own
        // axes, afresh on each frame as it moves. Height was dropped first, so it takes no share
        // of the unit length.
        const glm::vec3 local = body->InverseTransformDirection(glm::normalize(to));
        // At 0.8 of the radius the finger stays inside the joystick's circle.
        engine::Input::InjectTouch(9, engine::TouchPhase::Moved,
                                   centre + glm::vec2(local.x, local.z) * ring * 0.8f);
        runtime.RunFrames(1);
        // After some 30 frames of steering the hint on the joystick must be gone.
        if (i == 30) {
            EXPECT_FALSE(hud->Shown(TutorialControl::JoystickHelpPointer));
        }
    }
    engine::Input::InjectTouch(9, engine::TouchPhase::Ended, centre);
    ASSERT_EQ(director->completedTaskCount(), 2) << body->position().x << " " << body->position().z;
    glm::vec3 offset = TutorialConfiguration::MOVE_TASK_POSITION - body->position();
    offset.y = 0;
    // One unit of slack allows for movement between reaching the place and this reading.
    EXPECT_LE(glm::length(offset), TutorialConfiguration::MOVE_TASK_POINTER_RADIUS + 1);
    ASSERT_TRUE(Drive([&] { return hud->Message() == Message::ShotingTrainingMessage; }));
    EXPECT_TRUE(shots->ShotControllState);
    EXPECT_TRUE(OptionsManager::EnableAutoaim());
}

TEST_F(BattleTutorialTest, ADeveloperSkipsEveryLessonInOrderToTheMenuAndTheHandOver) {
    // Set before Start, so the lessons already run under it. With this version the P key skips a
    // lesson, which the walk lesson of the first test showed it doesn't do otherwise.
    engine::Device::SetAppVersion("1.0.0d");
    Start();
    // Turned away from the player's own value, so that finding that value again at the end proves
    // it was restored.
    OptionsManager::SetEnableAutoaim(!options.first);
    const Message messages[] = {Message::OverlookTrainingMessage, Message::MovingTrainingMessage,
                                Message::ShotingTrainingMessage,
                                Message::ChangeWeaponTrainingMessage,
                                Message::ThrowGrenadeTutorial};
    struct Gates {
        bool move, shoot, change;
    };
    // One row per lesson, in the order of the messages. Movement opens with the second and
    // shooting with the third, and both stay open; switching weapons stays shut throughout.
    const Gates gates[] = {{false, false, false},
                           {true, false, false},
                           {true, true, false},
                           {true, true, false},
                           {true, true, false}};
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(Drive([&] { return hud->Message() == messages[i]; })) << i;
        EXPECT_EQ(controller->MoveControllState, gates[i].move) << i;
        EXPECT_EQ(shots->ShotControllState, gates[i].shoot) << i;
        EXPECT_EQ(shots->ChangeWeaponState, gates[i].change) << i;
        if (i == 3) {
            // The sniper rifle comes into the hand although the switching gate is shut, so this
            // change does not depend on that gate.
            EXPECT_TRUE(
                Drive([&] { return shots->CurrentWeaponType() == WeaponType::SNIPER_RIFLE; }));
            EXPECT_TRUE(hud->Shown(TutorialControl::WeaponPanel));
            EXPECT_TRUE(hud->CrosshairButtonEffect());
        }
        if (i == 4) {
            EXPECT_TRUE(hud->GrenadeButtonOn());
            EXPECT_TRUE(hud->GrenadeButtonEffect());
        }
        PressP();
        // The next lesson is looked at only after this one is recorded, so each key press skips
        // exactly one.
        ASSERT_TRUE(Drive([&] { return finished.size() == i + 1; })) << i;
    }
    EXPECT_EQ(finished,
              (std::vector<std::string>{"OverlookTutorial", "PlayerMoveTutorial", "ShotTutorial",
                                        "ChangeWeaponTutorial", "GrenadeTutorial"}));
    ASSERT_TRUE(Drive([] { return engine::Scenes::ActiveSceneName() == "Menu"; })) << Errors();
    EXPECT_FALSE(TutorialFlag::Active());
    // The player's own options are back.
    EXPECT_EQ(OptionsManager::EnableAutoaim(), options.first);
    EXPECT_EQ(OptionsManager::EnableAutoshot(), options.second);
    EXPECT_TRUE(TutorialManager::showMenuTutorAfter());
}

TEST_F(BattleTutorialTest, AReplayFromTheSettingsEndsInTheMenuWithoutTheHandOver) {
    engine::Device::SetAppVersion("1.0.0d");
    Start(true);
    for (size_t i = 0; i < 5; ++i) {
        // No lesson is current until the first has begun, and a key press before that would have
        // nothing to skip.
        ASSERT_TRUE(Drive([&] { return director->CurrentTutorial() != nullptr; })) << i;
        PressP();
        ASSERT_TRUE(Drive([&] { return finished.size() == i + 1; })) << i;
    }
    ASSERT_TRUE(Drive([] { return engine::Scenes::ActiveSceneName() == "Menu"; })) << Errors();
    // It stays off for the rest of the process.
    EXPECT_FALSE(TutorialManager::showMenuTutorAfter());
    const auto lines = log.Lines();
    // The flag alone would not reveal a hand-over that was tried and found no menu tutorial, so
    // the log is searched for that message as well.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.text.find("no menu tutorial to hand over to") != std::string::npos;
    }));
}

}  // namespace
