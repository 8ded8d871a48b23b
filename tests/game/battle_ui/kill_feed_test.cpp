// The HUD's kill feed follows the round's frag list: lines for each frag the
// score model adds, in its order, with names, icon and colours, and gone as
// soon as the model drops their frag or the kill table is hidden.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_table.h"
#include "game/battle/game_score.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/kill_feed.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::FragListItem;
using GameUI::FragListPanel;
using Type = FragKill::FragType;

class KillFeedTest : public test::BattleUiTest {
protected:
    FragListPanel* feed = nullptr;

    void Enter(uint8_t mode, int16_t team) {
        EnterRoom(mode);
        GameStateArrived();
        runtime.RunFrames(1);
        if (team != 0) {
            ASSERT_TRUE(Until([&] { return IsShown(PopupType::SwitchTeamPopup); }));
            ASSERT_NE(TapIn(PopupType::SwitchTeamPopup, team == 2 ? "BtnBlue" : "BtnRed"), nullptr);
            ASSERT_TRUE(Until([&] { return IsShown(PopupType::RespawnPopup); }));
        }
        hud->SetPlayerState(State::DeadReady);
        SpawnMe(team);
        engine::GameObject* table = nullptr;
        ASSERT_TRUE(Until([&] {
            table = root->HUD()->KillTableObject();
            return table && table->activeInHierarchy();
        }));
        feed = table->GetComponent<FragListPanel>();
        ASSERT_NE(feed, nullptr);
    }
    static FragPtr Frag(int32_t killer, int32_t killerTeam, int32_t killed, int32_t killedTeam,
                        int32_t weaponId = 3, PlayerHitZone zone = PlayerHitZone::BASE,
                        Type type = Type::None) {
        return std::make_shared<FragKill>(killer, "k" + std::to_string(killer), "", killerTeam,
                                          killed, "v" + std::to_string(killed), "", killedTeam,
                                          weaponId, WeaponType::MACHINE_GUN, "Rifle", zone, 100, 0,
                                          type, 3);
    }
    static std::string Name(const engine::Ref<GameUI::FragListItemNameLabel>& label) {
        return label->gameObject()->activeSelf() ? label->_label->text() : "-";
    }
    static std::string Middle(FragListItem* line) {
        if (line->_helpLabel->gameObject()->activeSelf())
            return "help";
        return line->_sprite->spriteName();
    }
};

TEST_F(KillFeedTest, LinesShowNamesIconsAndTeamColours) {
    ASSERT_NO_FATAL_FAILURE(Enter(2, 2));
    GameScore* score = roster->GameScore();
    struct Case {
        FragPtr frag;
        std::string killer, middle, victim;
    };
    FragPtr assisted = Frag(test::kMyUser, 2, 502, 1, 3, PlayerHitZone::BASE, Type::Assist);
    assisted->SetAssistant(503, "helper", "", 2);
    const Case cases[] = {
        {Frag(502, 1, test::kMyUser, 2, 3, PlayerHitZone::CABIN), "k502", "Killicons_headshot",
         "v501"},
        {Frag(test::kMyUser, 2, 502, 1, 3, PlayerHitZone::ENGINE), "k501", "Killicons_nuts",
         "v502"},
        {Frag(502, 1, 502, 1), "k502", "Killicons_suicide", "-"},
        {Frag(502, 1, test::kMyUser, 2, -1), "k502", "Killicons_suicide", "v501"},
    };
    for (const Case& c : cases) {
        score->ClearFrags();
        feed->Clear();
        score->AddFrag(c.frag);
        const auto lines = feed->Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->Frag(), c.frag);
        EXPECT_EQ(Name(lines[0]->_killerLabel), c.killer);
        EXPECT_EQ(Middle(lines[0]), c.middle) << c.killer;
        EXPECT_EQ(Name(lines[0]->_victimLabel), c.victim);
    }
    // A weapon without its icon in the atlas shows the suicide icon (the
    // battle keeps the engine log off, so its error line is not seen here).
    feed->Clear();
    score->AddFrag(Frag(502, 1, test::kMyUser, 2));
    ASSERT_EQ(feed->Lines().size(), 1u);
    EXPECT_EQ(Middle(feed->Lines()[0]), "Killicons_suicide");
    // The local player's name takes the own colour, others their team's.
    FragListItem* line = feed->Lines()[0];
    EXPECT_EQ(line->_killerLabel->_label->color(), feed->RedTeamColor);
    EXPECT_EQ(line->_victimLabel->_label->color(), feed->SelfKillCollor);

    // An assisted kill: the kill line, then the assistant naming the killer.
    feed->Clear();
    score->AddFrag(assisted);
    const auto lines = feed->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Name(lines[0]->_killerLabel), "k501");
    EXPECT_EQ(Name(lines[0]->_victimLabel), "v502");
    EXPECT_EQ(Name(lines[1]->_killerLabel), "helper");
    EXPECT_EQ(Middle(lines[1]), "help");
    EXPECT_EQ(Name(lines[1]->_victimLabel), "k501");
    EXPECT_EQ(lines[1]->_killerLabel->_label->color(), feed->BlueTeamColor);
    // Lines are laid out in the order they came.
    EXPECT_LT(lines[0]->transform()->GetSiblingIndex(), lines[1]->transform()->GetSiblingIndex());
}

TEST_F(KillFeedTest, DeathmatchNamesShareOneColourButTheLocalPlayers) {
    ASSERT_NO_FATAL_FAILURE(Enter(1, 0));
    roster->GameScore()->AddFrag(Frag(502, 0, test::kMyUser, 0));
    ASSERT_EQ(feed->Lines().size(), 1u);
    FragListItem* line = feed->Lines()[0];
    EXPECT_EQ(line->_killerLabel->_label->color(), feed->DeathMatchColor);
    EXPECT_EQ(line->_victimLabel->_label->color(), feed->SelfKillCollor);
}

TEST_F(KillFeedTest, TheFeedMirrorsTheModelsDropsAndEmptiesWhenHidden) {
    ASSERT_NO_FATAL_FAILURE(Enter(2, 2));
    GameScore* score = roster->GameScore();
    for (int i = 0; i < 3; ++i)
        score->AddFrag(Frag(502, 1, 600 + i, 2));
    ASSERT_EQ(feed->Lines().size(), 3u);
    // Three lines and an assisted kill: five, the most the feed holds.
    FragPtr assisted = Frag(502, 1, 610, 2, 3, PlayerHitZone::BASE, Type::Assist);
    assisted->SetAssistant(503, "helper", "", 1);
    score->AddFrag(assisted);
    EXPECT_EQ(feed->Lines().size(), 5u);
    // The next kill first drops the soonest to expire: the model's list and
    // the feed stay the same frags.
    FragPtr oldest = feed->Lines()[0]->Frag();
    score->AddFrag(Frag(502, 1, 620, 2));
    const auto lines = feed->Lines();
    std::vector<FragPtr> shown;
    for (FragListItem* l : lines)
        shown.push_back(l->Frag());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), oldest), 0);
    std::vector<FragPtr> model = score->Frags();
    std::sort(model.begin(), model.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, model);
    // Line objects are reused, never more than the feed ever showed.
    size_t objects = 0;
    for (size_t i = 0; i < feed->table->transform()->childCount(); ++i)
        objects += feed->table->transform()->GetChild(i)->gameObject()->GetComponent<FragListItem>()
                       ? 1
                       : 0;
    EXPECT_LE(objects, 6u);

    // Hidden and shown again: empty until the next kill.
    root->HUD()->HideKillTable();
    root->HUD()->ShowKillTable();
    EXPECT_TRUE(feed->Lines().empty());
    score->AddFrag(Frag(502, 1, 630, 2));
    EXPECT_EQ(feed->Lines().size(), 1u);
}

}  // namespace
