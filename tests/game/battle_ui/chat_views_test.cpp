// The HUD's chat and info views: which lines show, in which words and
// colours, and that they leave the view with the lists' 10 s life.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_label.h"
#include "game/battle/battle_chat.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/battle_chat_view.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::HUD::BattleChatView;
using GameUI::HUD::BattleInfoView;
using Type = BattleChat::MessageType;
namespace rt = engine::realtime;

// Checks how chat messages and battle info become lines on the HUD. The first test needs no scene:
// it builds messages by hand and compares their text and colour with a default skin. The others'
// fixture plays through joining and spawning so that the real views exist, then feeds the static
// chat list and the info list. Labels are read back after a frame has run, and simulated time is
// run on until both lists have dropped their messages.
TEST(BattleChatLines, APlayersLineNamesItsWriterAndANoticeShowsItsTextInItsColour) {
    const GameUI::HUD::BattleChatSkin skin;
    const struct {
        Type type;
        const char* user;
        const char* text;
        const char* shown;
        const glm::vec4* colour;
    } cases[] = {
        {Type::PUBLIC, "ann", "hi", "ann: hi", &skin.publicColor},
        {Type::TEAM, "ann", "left", "ann: left", &skin.teamColor},
        {Type::PUBLIC, "", "no writer", "no writer", &skin.publicColor},
        {Type::LEAVE, "ann", "Player ann has fled out the battle",
         "Player ann has fled out the battle", &skin.noticeColor},
        {Type::JOINED, "bob", "Player bob has joined the battle",
         "Player bob has joined the battle", &skin.noticeColor},
        {Type::SYSTEM, "", "Round over", "Round over", &skin.systemColor},
        {Type::ACHIEVEMENT, "", "Player bob complete", "Player bob complete", &skin.systemColor},
    };
    for (const auto& c : cases) {
        const BattleChat::ChatMessage line(c.user, c.text, c.type, 0);
        // A writer's name is put in front only for player messages that have one: "ann" and "hi"
        // give "ann: hi", while an empty name leaves no stray colon. The LEAVE and JOINED rows
        // carry a name too, yet show their text alone because it already names the player.
        EXPECT_EQ(BattleChatView::LineText(line), c.shown) << c.text;
        EXPECT_EQ(skin.ColorOf(c.type), *c.colour) << c.text;
    }
}

class ChatViewsTest : public test::BattleUiTest {
protected:
    // Its assertions end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE;
    // otherwise a test would go on with null views.
    void InBattle() {
        EnterRoom(2);
        GameStateArrived();
        ASSERT_TRUE(Until([&] { return IsShown(PopupType::SwitchTeamPopup); }));
        ASSERT_NE(TapIn(PopupType::SwitchTeamPopup, "BtnBlue"), nullptr);
        ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
        hud->SetPlayerState(State::DeadReady);
        SpawnMe(2);
        ASSERT_TRUE(root->HUD()->HudObject()->activeSelf());
        // Adds a score entry only if the spawn left none, so the local user is not entered twice.
        if (!roster->GameScore()->GetScore(test::kMyUser))
            roster->GameScore()->AddUser(test::kMyUser, "me", 1, false, 2, {}, 0, "");
        engine::Transform* t = root->HUD()->HudObject()->transform();
        chat = t->Find("BattleChat")->gameObject()->GetComponent<BattleChatView>();
        info = t->Find("BattleInfo")->gameObject()->GetComponent<BattleInfoView>();
        ASSERT_NE(chat, nullptr);
        ASSERT_NE(info, nullptr);
    }
    // Joins the active labels in the order of `_lines`, so two lines read "a|b" and a view with no
    // active label gives an empty string. Hidden labels are skipped because they may still hold
    // old text.
    template <class View>
    static std::string Shown(View* view) {
        std::string out;
        for (const auto& line : view->_lines)
            if (line->gameObject()->activeSelf())
                out += (out.empty() ? "" : "|") + line->text();
        return out;
    }
    static rt::Table Revenge(int32_t by, int32_t on) {
        return rt::Table{{int32_t{1}, int32_t{3}}, {int32_t{2}, by}, {int32_t{3}, on}};
    }

    BattleChatView* chat = nullptr;
    BattleInfoView* info = nullptr;
};

TEST_F(ChatViewsTest, TheNewestLinesShowAtTheBottomAndLeaveWithTheirLife) {
    ASSERT_NO_FATAL_FAILURE(InBattle());
    // The comparison below is exact, so the shared list has to start empty.
    BattleChat::RemoveAll();
    // More lines than the view has: the newest fill it, the newest last.
    const size_t room = chat->_lines.size();
    std::string expected;
    for (size_t i = 0; i < room + 2; ++i) {
        const std::string text = "line " + std::to_string(i);
        BattleChat::OnMessage(rt::Table{{uint8_t{77}, text}, {uint8_t{85}, "ann"}}, false);
        if (i >= 2)
            expected += (expected.empty() ? "" : "|") + ("ann: " + text);
    }
    runtime.RunFrames(1);
    EXPECT_EQ(Shown(chat), expected);

    // The info line: revenges and dominations in their words.
    BattleInfo::Instance()->AddMessage(Revenge(502, test::kMyUser));
    // Must be fatal, since back() on an empty list is undefined.
    ASSERT_FALSE(BattleInfo::Instance()->Messages().empty());
    const std::string revenge = BattleInfo::Instance()->Messages().back().text;
    EXPECT_NE(revenge.find("two"), std::string::npos) << revenge;
    EXPECT_NE(revenge.find("me"), std::string::npos) << revenge;
    runtime.RunFrames(1);
    EXPECT_EQ(Shown(info), revenge);

    // Both views empty once their lines are 10 s old, not before.
    const double made = engine::Time::time();
    ASSERT_TRUE(Until([&] { return Shown(chat).empty() && Shown(info).empty(); }));
    // The revenge line was added one frame before `made` was read, so the measured wait may fall
    // one frame short of the full life: about 9.98 s for a life of 10 s.
    EXPECT_GE(engine::Time::time() - made, BattleInfo::msg_aliveTime - 1.0 / 60.0);
    EXPECT_TRUE(BattleChat::Messages().empty());
    EXPECT_TRUE(BattleInfo::Instance()->Messages().empty());
}

}  // namespace
