// The battle settings window edits the create-room tab's setting.

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_tools.h"
#include "game/matchmaking/battle_settings_window.h"
#include "tests/game/matchmaking/matchmaking_fixture.h"

namespace {

using engine::GameObject;
using engine::ui::UITools;
using GameUI::BattleSettingsWindow;
using GameUI::Additional::ComplexUIToggle;
using GameUI::Additional::UIToggle;

// Builds the window's widgets in code and opens it over a catalogue of one map, so the choices on
// offer are known exactly.
class BattleSettingsWindowTest : public test::MatchmakingTest {
protected:
    BattleSettingsWindowTest() {
        // The map's three player counts, 4, 8 and 12, become choices 0, 1 and 2 in the test below.
        Catalogue().InitBaseList(nlohmann::json::parse(R"([
            {"i": 1, "n": "Harbour", "m": 3, "p": "4,8,12", "dp": 1, "ena": true}])"));
    }

    // Toggles and labels are appended in the same loop, so index i in the group and in the labels
    // list means the same part. The labels list belongs to the window and is only filled here.
    ComplexUIToggle* Parts(GameObject* parent, const char* name, size_t count,
                           std::vector<BattleSettingsWindow::ComplexUITogglePartLabels>& labels) {
        auto* group = UITools::AddChild(parent, name)->AddComponent<ComplexUIToggle>();
        for (size_t i = 0; i < count; ++i) {
            GameObject* part = UITools::AddChild(group->gameObject(), "Part");
            auto* toggle = part->AddComponent<UIToggle>();
            toggle->_onObj = UITools::AddChild(part, "On");
            toggle->_offObj = UITools::AddChild(part, "Off");
            group->_toggles.push_back(toggle);
            labels.push_back(
                {UITools::AddChild(part, "OnLabel")->AddComponent<engine::ui::UILabel>(),
                 UITools::AddChild(part, "OffLabel")->AddComponent<engine::ui::UILabel>()});
        }
        return group;
    }

    BattleSettingsWindow* Open(std::shared_ptr<MyRoomSetting> settings) {
        GameObject* go = GameObject::Create("BattleSettings");
        // The object stays inactive until the window's fields are wired, so nothing that runs on
        // activation can meet an empty one. Init comes after that, and one frame passes before the
        // test looks.
        go->SetActive(false);
        auto* w = go->AddComponent<BattleSettingsWindow>();
        // Six parts against the map's three counts leave three spare, which the test expects to be
        // hidden.
        w->_maxPlayersCountToggle = Parts(go, "Players", 6, w->_maxPlayersCountLabels);
        w->_roundTimeToggle = Parts(go, "Time", 3, w->_roundTimeLabels);
        w->_friendlyFireToggle = UITools::AddChild(go, "FF")->AddComponent<UIToggle>();
        w->_onlyPistolsToggle = UITools::AddChild(go, "Pistols")->AddComponent<UIToggle>();
        go->SetActive(true);
        w->Init(std::move(settings));
        runtime.Step(1.0 / 60.0);
        return w;
    }

    // Declared before the runtime, which takes its address; members are built in this order.
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(BattleSettingsWindowTest, TheMapsPlayerCountsAreOfferedAndChoicesLandInTheSetting) {
    // The test and the window share this one object, so choices made in the window can be read
    // here without any saving step.
    auto settings = std::make_shared<MyRoomSetting>(0, "");
    BattleSettingsWindow* w = Open(settings);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(w->_maxPlayersCountToggle->_toggles[i]->gameObject()->activeSelf(), i < 3) << i;
    EXPECT_EQ(w->_maxPlayersCountLabels[2]._onLabel->text(), "12");
    EXPECT_EQ(w->_roundTimeLabels[2]._offLabel->text(), "10");
    EXPECT_EQ(w->_maxPlayersCountToggle->SelectedIndex(), settings->SelectPlayerIndex());
    // Kept to prove that the click changed the value, and that 12 was not simply the starting
    // count.
    const int16_t before = settings->MaxPlayers();

    w->_maxPlayersCountToggle->_toggles[2]->OnBtnClicked();
    EXPECT_EQ(settings->SelectPlayerIndex(), 2);
    EXPECT_EQ(settings->MaxPlayers(), 12);
    EXPECT_NE(settings->MaxPlayers(), before);
    w->_roundTimeToggle->_toggles[2]->OnBtnClicked();
    EXPECT_EQ(settings->TimeLimit(), 10);
    const bool ff = settings->FriendlyFire;
    // The widget is flipped first and the window's handler is then called directly; the check is
    // against the old value, so it holds whichever way the setting started.
    w->_friendlyFireToggle->Toggle();
    w->OnFriendlyFireStateToggled();
    EXPECT_NE(settings->FriendlyFire, ff);

    // Opened again: the first duration shows, the setting keeps 10 minutes.
    engine::DestroyImmediate(w->gameObject());
    BattleSettingsWindow* again = Open(settings);
    EXPECT_EQ(again->_roundTimeToggle->SelectedIndex(), 0);
    EXPECT_EQ(settings->TimeLimit(), 10);
    // Unlike the duration, the player count is shown from the setting: choice 2, the 12 players
    // picked before.
    EXPECT_EQ(again->_maxPlayersCountToggle->SelectedIndex(), 2);
    EXPECT_EQ(again->_friendlyFireToggle->State(), settings->FriendlyFire);
}

}  // namespace
