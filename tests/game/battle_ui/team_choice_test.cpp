// The team choice's balance rule as players come and go: a side takes the
// player only while it is not full and has no more other players than the
// other side; the local player's own row never counts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/matchmaking/my_room_setting.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::SwitchTeamPopup;

class TeamChoiceTest : public test::BattleUiTest {};

TEST_F(TeamChoiceTest, TheSidesOpenAndCloseWithTheCountsAndTheTeamSize) {
    EnterRoom(2);
    GameStateArrived();
    ASSERT_TRUE(Until([&] { return IsShown(PopupType::SwitchTeamPopup); }));
    auto* popup = Shown<SwitchTeamPopup>(PopupType::SwitchTeamPopup);
    ASSERT_NE(popup, nullptr);
    runtime.RunFrames(1);
    GameScore* score = roster->GameScore();
    const int32_t size = roster->RoomSettings()->MaxPlayersTeam();
    ASSERT_GE(size, 3);
    const std::string of = "/" + std::to_string(size);

    // Each step: who comes (team > 0) or goes (team 0), then the counts and
    // which sides are open. The room starts with "two" in red.
    struct Step {
        const char* what;
        int32_t user, team;
        int32_t red, blue;
        bool redOpen, blueOpen;
    };
    const Step steps[] = {
        {"blue joins", 601, 2, 1, 1, true, true},
        {"red leads", 602, 1, 2, 1, false, true},
        {"our own row is no other player", test::kMyUser, 2, 2, 1, false, true},
        {"level again", 603, 2, 2, 2, true, true},
        {"blue leads", 604, 2, 2, 3, true, false},
        {"a leaver rebalances", 604, 0, 2, 2, true, true},
    };
    int32_t next = 700;
    auto check = [&](const char* what, int32_t red, int32_t blue, bool redOpen, bool blueOpen) {
        SCOPED_TRACE(what);
        EXPECT_EQ(popup->RedTeamCount(), red);
        EXPECT_EQ(popup->BlueTeamCount(), blue);
        EXPECT_EQ(popup->redTeamCountLabel->text(), std::to_string(red) + of);
        EXPECT_EQ(popup->blueTeamCountLabel->text(), std::to_string(blue) + of);
        EXPECT_EQ(popup->redTeamButton->isEnabled(), redOpen);
        EXPECT_EQ(popup->blueTeamButton->isEnabled(), blueOpen);
    };
    check("as the room starts", 1, 0, false, true);
    for (const Step& s : steps) {
        if (s.team > 0)
            score->AddUser(s.user, "p" + std::to_string(s.user), 1, false, s.team, {}, 0, "");
        else
            score->RemoveUser(s.user);
        check(s.what, s.red, s.blue, s.redOpen, s.blueOpen);
    }
    // Both sides fill up: a full side is closed whatever the other has.
    std::vector<int32_t> reds, blues;
    for (int32_t n = 2; n < size; ++n) {
        blues.push_back(next++);
        score->AddUser(blues.back(), "blue", 1, false, 2, {}, 0, "");
        reds.push_back(next++);
        score->AddUser(reds.back(), "red", 1, false, 1, {}, 0, "");
    }
    check("both full", size, size, false, false);
    score->RemoveUser(reds.back());
    check("red one short of a full blue", size - 1, size, true, false);
    score->RemoveUser(blues.back());
    check("both one short", size - 1, size - 1, true, true);
}

}  // namespace
