// The HUD's reward medals and kill-streak banner as the roster's kill events
// drive them, the radar's tracking, noise and placement, the flag and
// control-point panels, and the centre message's hide callback.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/localization/localization.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_widget.h"
#include "game/battle/combat_player.h"
#include "game/battle_ui/hud_controller.h"
#include "game/battle_ui/hud_kill_reward.h"
#include "game/battle_ui/hud_manager.h"
#include "game/battle_ui/hud_mode_panels.h"
#include "game/battle_ui/hud_nameplates.h"
#include "game/battle_ui/hud_radar.h"
#include "game/battle_ui/message_table.h"
#include "game/foundation/configuration.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/ui/ui_hover.h"
#include "tests/game/battle_ui/battle_ui_fixture.h"

namespace {

using GameUI::HUDController;
using GameUI::HUDManager;
using GameUI::RewardMedalConfiguration;
using PK = ZarvoParameterKeys;
using R = ZarvoRewardType;
namespace rt = engine::realtime;

// The second player in the room, who serves as victim, killer and radar contact. The nameplate
// tests read this player's name as "two".
constexpr int32_t kOther = 2;

// The tests feed kills, shots, taunts and spawns to the roster as battle events and then read the
// HUD's panels, so they cover the route between the two as well as the panels themselves.
class HudPanelsTest : public test::BattleUiTest {
protected:
    // Goes through root on each call instead of keeping a pointer. The tests ask for it once
    // HUD()->Init() has run.
    HUDController* Ctrl() { return root->HUD()->Controller(); }
    // The local player in play in a team and the HUD up, as after the spawn.
    void InPlay(uint8_t mode = 2, bool radar = false) {
        // Order matters: the room comes first, and the radar switch is set before HUD()->Init()
        // runs, so the panels start with the value the test asked for.
        EnterRoom(mode);
        // The room's radar switch, as its settings would give it.
        Configuration::SetEnableRadar(radar);
        SpawnMe(1);
        root->HUD()->Init();
        root->StopPrefirstSequence();
        root->HUD()->ShowHUD();
        // A failed ASSERT returns from this helper only, not from the test that called it, so a
        // test goes on after such a failure. ASSERT macros also require the helper to return void.
        ASSERT_TRUE(Ctrl()->gameObject()->activeInHierarchy());
    }
    // The acting player is the killer and TargetID the victim. The kinds bytes are reward types in
    // the order they are to play: {0, 7} gives the plain kill's medal and then the KillX2 one.
    void KillOther(rt::ByteArray kinds) {
        roster->OnBattleEvent(ZarvoEventCode::KillPlayer, test::kMe,
                              rt::Table{{PK::TargetID, kOther},
                                        {PK::WeaponType, uint8_t{1}},
                                        {PK::TargetTypeDescriptor, uint8_t{0}},
                                        {PK::KillAssist, int32_t{-1}},
                                        {PK::KillType, std::move(kinds)}});
    }
    // Looks the text up by the same term the medal uses, so the tests hold for whatever wording or
    // language is loaded.
    static std::string Caption(R type) {
        return engine::Localization::GetText(RewardMedalConfiguration::GetLocalizationTerm(type));
    }
    // Engine time, which is what the panels' animations can be measured against; wall clock time
    // would not fit the frames the test runs.
    double Now() const { return engine::Time::time(); }
};

// [SECTION] Medals

TEST(RewardConfigurationTest, ReadsOnlyWellFormedEntriesAndNamesEveryType) {
    // The second text mixes bad entries with a good one: a type given as a string, a missing type,
    // a numeric name, a bare 7 and 1e30, which no int32_t can hold. Only {4, "R"} survives, so one
    // bad entry does not cost its neighbours. The later texts are wrong as a whole (data that is
    // an object, an array at the top, an unclosed array, no text) and give no entries.
    struct Case {
        const char* text;
        std::vector<std::pair<int32_t, std::string>> items;
    } cases[] = {
        {R"({"data":[{"RewardType":7,"Name":"X2"},{"RewardType":0,"Name":"K"}]})",
         {{7, "X2"}, {0, "K"}}},
        {R"({"data":[{"RewardType":"7","Name":"X2"},{"Name":"N"},{"RewardType":1,"Name":5},)"
         R"(7,{"RewardType":1e30,"Name":"big"},{"RewardType":4,"Name":"R"}]})",
         {{4, "R"}}},
        {R"({"data":{"RewardType":1}})", {}},
        {R"([{"RewardType":1,"Name":"A"}])", {}},
        {R"({"data":[{"RewardType":1,"Name":"A"})", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto items = RewardMedalConfiguration::Parse(c.text);
        // Has to be fatal: the loop below indexes both lists with the same i and would run past
        // the shorter one. The order of the entries counts too.
        ASSERT_EQ(items.size(), c.items.size()) << c.text;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].RewardType, c.items[i].first) << c.text;
            EXPECT_EQ(items[i].Name, c.items[i].second) << c.text;
        }
    }
    // Casts from raw numbers reach the same names as the enumerators, so 8 gives KillX3. A number
    // without a name, such as 36, falls back to its digits at the end of the term.
    const std::pair<R, const char*> terms[] = {
        {R::KillX2, "Battlescreens/ZarvoRewardType.KillX2"},
        {static_cast<R>(8), "Battlescreens/ZarvoRewardType.KillX3"},
        {static_cast<R>(45), "Battlescreens/ZarvoRewardType.End2stTeamWin"},
        {static_cast<R>(68), "Battlescreens/ZarvoRewardType.End5stTeamLose"},
        {static_cast<R>(36), "Battlescreens/ZarvoRewardType.36"},
    };
    for (const auto& [type, term] : terms)
        EXPECT_EQ(RewardMedalConfiguration::GetLocalizationTerm(type), term);
    // The streak terms follow the same pattern under their own prefix, with the digits as the
    // fallback for an unknown value such as 99.
    const std::pair<KillStreakType, const char*> streaks[] = {
        {KillStreakType::FirstBlood, "Battlescreens/KillStreakType.FirstBlood"},
        {KillStreakType::LeaderKiller, "Battlescreens/KillStreakType.LeaderKiller"},
        {static_cast<KillStreakType>(99), "Battlescreens/KillStreakType.99"},
    };
    for (const auto& [type, term] : streaks)
        EXPECT_EQ(GameUI::KillSteakLocalization::GetTerm(type), term);
    // The shipped configuration names the kill's icon and none for the engine kill.
    EXPECT_EQ(RewardMedalConfiguration::GetSpriteName(R::Kill), "MedalKill");
    EXPECT_EQ(RewardMedalConfiguration::GetSpriteName(R::KillEngine), "");
}

// Two medals are followed from the queue to its end. Most timing checks are lower bounds with 1e-6
// for rounding, since frames can only make a step end later than its nominal time.
TEST_F(HudPanelsTest, AKillsRewardsTypeInTheCentreRollInOneAfterAnotherAndFadeOut) {
    InPlay();
    GameUI::HUD::HUDKillReward* reward = Ctrl()->_killReward.Get();
    ASSERT_NE(reward, nullptr);
    GameUI::HUD::HUDKillRewardItem* centre = reward->rewardItem.Get();
    GameUI::HUD::HUDKillRewardRollingItem* rolling = centre->rollingItem.Get();
    const glm::vec3 rollingHome = rolling->transform()->localPosition();
    const double start = Now();
    KillOther({0, 7});
    // No frame has run since the event, so the queue starts within the event's own handling, and
    // the icon is up before the caption's letters.
    ASSERT_TRUE(reward->IsRunning());
    EXPECT_TRUE(reward->hasMedalOnCenter());
    EXPECT_TRUE(centre->gameObject()->activeSelf());
    EXPECT_EQ(centre->_graphic->spriteName(), "MedalKill");
    // The caption types itself out, one letter each 0.05 s.
    const std::string first = Caption(R::Kill);
    // With an empty caption the wait for one letter could not succeed, and first.size() - 1 would
    // wrap round to a huge unsigned number.
    ASSERT_FALSE(first.empty());
    // Catching the caption at one letter shows that it is typed out and not set whole.
    ASSERT_TRUE(Until([&] { return centre->_text->text().size() == 1; }));
    ASSERT_TRUE(Until([&] { return centre->_text->text() == first; }));
    // The first letter needs no wait, so n letters take n - 1 steps: a caption of four letters is
    // complete after 0.15 s at the earliest.
    EXPECT_GE(Now() - start, 0.05 * static_cast<double>(first.size() - 1) - 1e-6);
    // The second medal types at the rolling item's place, then rolls in.
    const std::string second = Caption(R::KillX2);
    ASSERT_TRUE(Until([&] { return rolling->gameObject()->activeSelf(); }));
    // The typing now counts one step for each letter, the last included, and a pause of 0.5 s
    // follows. For four letters that is 0.2 + 0.5 = 0.7 s from the kill.
    EXPECT_GE(Now() - start, 0.05 * static_cast<double>(first.size()) + 0.5 - 1e-6);
    EXPECT_EQ(rolling->transform()->localPosition(), rollingHome);
    ASSERT_TRUE(Until([&] { return rolling->_text->text() == second; }));
    EXPECT_EQ(rolling->_graphic->spriteName(), "MedalX2");
    // The end of the roll hands the medal over: the centre item takes the text and icon, and the
    // rolling item goes dark and back to its home place, from where the next medal would start.
    ASSERT_TRUE(Until([&] { return centre->_text->text() == second; }));
    EXPECT_FALSE(rolling->gameObject()->activeSelf());
    EXPECT_EQ(rolling->transform()->localPosition(), rollingHome);
    EXPECT_EQ(centre->_graphic->spriteName(), "MedalX2");
    // 0.5 s after the last, the centre medal fades out and the queue ends.
    const double shown = Now();
    ASSERT_TRUE(Until([&] { return !reward->IsRunning(); }));
    // The 0.5 s of waiting leave at least 0.1 s for the fade within this bound.
    EXPECT_GE(Now() - shown, 0.6 - 1e-6);
    EXPECT_FALSE(reward->hasMedalOnCenter());
    EXPECT_FALSE(centre->gameObject()->activeSelf());
}

// Hiding is tried in the middle of a roll, when the most state is in flight: two items visible,
// medals waiting and a movement under way.
TEST_F(HudPanelsTest, HidingTheHudDropsTheQueueAndRewardsWhileHiddenAreNotQueued) {
    InPlay();
    GameUI::HUD::HUDKillReward* reward = Ctrl()->_killReward.Get();
    GameUI::HUD::HUDKillRewardItem* centre = reward->rewardItem.Get();
    GameUI::HUD::HUDKillRewardRollingItem* rolling = centre->rollingItem.Get();
    const glm::vec3 home = centre->transform()->localPosition();
    // Four rewards are needed here. When the rolling item appears the second one is playing, so
    // two more still wait and the check for an empty queue after hiding has something to prove.
    KillOther({0, 7, 8, 50});
    ASSERT_TRUE(Until([&] { return rolling->gameObject()->activeSelf(); }));
    root->HUD()->HideHUD();
    EXPECT_FALSE(reward->IsRunning());
    EXPECT_EQ(reward->Queued(), 0u);
    EXPECT_FALSE(reward->hasMedalOnCenter());
    EXPECT_FALSE(centre->gameObject()->activeSelf());
    EXPECT_FALSE(rolling->gameObject()->activeSelf());
    // The roll was cut short, so the centre item has to be put back explicitly; otherwise the next
    // medal would appear off its place.
    EXPECT_EQ(centre->transform()->localPosition(), home);
    // While hidden the facade drops the rewards; shown again, nothing plays.
    root->HUD()->AddKillReward(R::KillX2);
    root->HUD()->ShowHUD();
    // A few frames give anything left over from before the hiding the chance to show itself.
    runtime.RunFrames(3);
    EXPECT_FALSE(reward->IsRunning());
    EXPECT_FALSE(centre->gameObject()->activeSelf());
}

// The first kill of the battle raises the FirstBlood banner with no extra kind in the event. The
// test then covers the three ways to show the banner: with its sequence, without it, and under a
// hidden HUD.
TEST_F(HudPanelsTest, TheKillStreakBannerShowsTheTermInItsColourAndHidesItself) {
    InPlay();
    GameUI::HUD::HUDKillStreak* banner = Ctrl()->_killStreak.Get();
    ASSERT_NE(banner, nullptr);
    KillOther({0});
    ASSERT_TRUE(banner->gameObject()->activeSelf());
    EXPECT_EQ(banner->_labelLocalization->term(), "Battlescreens/KillStreakType.FirstBlood");
    // White is the ordinary colour; the true passed as second argument further down selects gold.
    EXPECT_EQ(banner->_label->color(), glm::vec4(1.0f));
    EXPECT_TRUE(banner->IsPlaying());
    const double start = Now();
    ASSERT_TRUE(Until([&] { return !banner->gameObject()->activeSelf(); }));
    // 4 s shown and 1 s hiding with the default timings.
    EXPECT_GE(Now() - start, 5.0 - 1e-6);
    // The banner has just been through its hiding phase, so full alpha has to be set again here.
    // Without a sequence it counts as not playing, although it is visible.
    banner->ShowWithoutAnimation("Battlescreens/KillStreakType.TripleKill", true);
    EXPECT_EQ(banner->_label->color(), GameUI::HUD::HUDKillStreak::kGold);
    EXPECT_EQ(banner->_label->alpha(), 1.0f);
    EXPECT_FALSE(banner->IsPlaying());
    // Shown while the HUD is hidden: set up, but no sequence runs; hiding
    // it again later finishes the held sequence at once.
    root->HUD()->HideHUD();
    banner->Show("Battlescreens/KillStreakType.DoubleKill", false);
    // activeSelf is the banner's own flag and can be true while the hidden HUD above it keeps it
    // from being drawn.
    EXPECT_TRUE(banner->gameObject()->activeSelf());
    EXPECT_FALSE(banner->IsPlaying());
    // The HUD was already hidden when the banner was set up, so it has to be shown before a second
    // HideHUD can act on the banner and put it away.
    root->HUD()->ShowHUD();
    root->HUD()->HideHUD();
    EXPECT_FALSE(banner->gameObject()->activeSelf());
}

// The row is put together by hand, with each field wired to a component, because the test needs no
// prefab and no running battle, only Init and the labels it fills.
TEST_F(HudPanelsTest, AResultsMedalRowShowsPlainNumbersAndTheUntranslatedName) {
    engine::GameObject* row = engine::GameObject::Create("MedalRow");
    auto* medal = row->AddComponent<GameUI::MedalItem>();
    // Captures the row pointer by value and hangs each label under it. The false keeps the child's
    // local placement when it gets its parent.
    auto label = [row](const char* name) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(row->transform(), false);
        return go->AddComponent<engine::ui::UILabel>();
    };
    medal->_medalCountLabel = label("Count");
    medal->_medalMoneyLabel = label("Money");
    medal->_icon = row->AddComponent<engine::ui::UISprite>();
    auto* hover = label("Hover")->gameObject()->AddComponent<GameUI::UIHoverWithOneLabel>();
    hover->_label = hover->gameObject()->GetComponent<engine::ui::UILabel>();
    medal->_hover = hover;
    // The arguments are the count, the type and the money. The type feeds two places in different
    // forms: the icon gets the configured sprite name, while the hover gets the enumerator's name.
    medal->Init(12, R::KillX2, 1500);
    EXPECT_EQ(medal->_medalCountLabel->text(), "12");
    EXPECT_EQ(medal->_medalMoneyLabel->text(), "1500");
    EXPECT_EQ(medal->_icon->spriteName(), "MedalX2");
    EXPECT_EQ(hover->_label->text(), "KillX2");
}

// [SECTION] Radar

class RadarTest : public HudPanelsTest {
protected:
    GameUI::HUD::HUDRadarPanel* Radar() { return Ctrl()->_radar.Get(); }
    // The radar keeps its points by the target's transform, so this is the key for
    // IsContainTarget, PointOf and Remaining.
    engine::Transform* Other() { return roster->Player(kOther)->transform(); }
    // The event's table can stay empty: the radar needs to know who fired, not what the shot
    // carried.
    void Noise() { roster->OnBattleEvent(ZarvoEventCode::SpecialShot, kOther, rt::Table{}); }
};

// Being tracked and being visible are separate: the point exists as soon as the radar finds the
// player, and noise merely switches it on for a time.
TEST_F(RadarTest, ALivingPlayerIsTrackedButShowsOnlyWhileMakingNoise) {
    InPlay(2, true);
    ASSERT_NE(Radar(), nullptr);
    ASSERT_TRUE(Radar()->gameObject()->activeInHierarchy());
    ASSERT_TRUE(Until([&] { return Radar()->IsContainTarget(Other()); }));
    engine::Transform* point = Radar()->PointOf(Other());
    EXPECT_FALSE(point->gameObject()->activeSelf());
    // One target in all, so the local player gets no point on their own radar.
    EXPECT_EQ(Radar()->Targets().size(), 1u);
    const double start = Now();
    Noise();
    EXPECT_TRUE(point->gameObject()->activeSelf());
    // The countdown's first step runs as the noise starts it.
    EXPECT_NEAR(GameUI::HUD::RadarConfiguration::Remaining(Other()), 4.5f, 0.1f);
    // Three noises of about 4.5 s each would add up to 13.5 s, but the remaining time stops at 9.
    // The lower bound of 8.5 shows that further noise does extend it.
    Noise();
    Noise();
    EXPECT_LE(GameUI::HUD::RadarConfiguration::Remaining(Other()), 9.0f);
    EXPECT_GT(GameUI::HUD::RadarConfiguration::Remaining(Other()), 8.5f);
    ASSERT_TRUE(Until([&] { return !point->gameObject()->activeSelf(); }));
    // The three noises came without a frame between them, so the whole capped time runs from
    // start: about 9 s, with half a second each way for the size of the countdown's steps.
    EXPECT_GE(Now() - start, 8.5);
    EXPECT_LE(Now() - start, 9.5);
    // Death takes the point away; the radar can still make points after.
    KillOther({0});
    ASSERT_TRUE(Until([&] { return Radar()->Targets().empty(); }));
    engine::GameObject* late = engine::GameObject::Create("Late");
    Radar()->AddRadarTarget(late->transform());
    // Adding the same transform twice has to leave one point, since a second one could not be told
    // apart by its key.
    Radar()->AddRadarTarget(late->transform());
    EXPECT_EQ(Radar()->Targets().size(), 1u);
}

// Both cases arrive as the same event code, and the keys in the table tell them apart. The
// animation key is tried first, because the taunt leaves the point lit for seconds and would hide
// a wrong reaction.
TEST_F(RadarTest, ATauntIsNoiseButAnAnimationKeyIsNot) {
    InPlay(2, true);
    ASSERT_TRUE(Until([&] { return Radar()->IsContainTarget(Other()); }));
    engine::Transform* point = Radar()->PointOf(Other());
    roster->OnBattleEvent(ZarvoEventCode::AnimationEvent, kOther,
                          rt::Table{{uint8_t{58}, int64_t{1000}}, {uint8_t{59}, uint8_t{3}}});
    EXPECT_FALSE(point->gameObject()->activeSelf());
    roster->OnBattleEvent(ZarvoEventCode::AnimationEvent, kOther,
                          rt::Table{{uint8_t{55}, int32_t{2}}});
    EXPECT_TRUE(point->gameObject()->activeSelf());
    EXPECT_NEAR(GameUI::HUD::RadarConfiguration::Remaining(Other()), 4.5f, 0.1f);
}

// The radar is centred on a bare object in place of the player, so positions and turns are exact
// and no movement code interferes.
TEST_F(RadarTest, PointsTurnWithThePlayerAndStickToTheBorder) {
    InPlay(2, true);
    GameUI::HUD::HUDRadarPanel* radar = Radar();
    engine::GameObject* me = engine::GameObject::Create("Me");
    engine::GameObject* them = engine::GameObject::Create("Them");
    radar->Init(me->transform());
    radar->AddRadarTarget(them->transform());
    // The limit for both axes comes from the border's width, so the cases expect a square radar.
    const float half = static_cast<float>(radar->_bordersWidget->width()) / 2.0f;
    // World z becomes the point's y, and height is ignored. At yaw 90 the player faces +x, so a
    // target 10 to +x is straight ahead at (0, 10). Each axis is held to the border separately:
    // (1000, 1000) ends in the corner at (half, half), and (-5, 1000) keeps its -5 while y stops
    // at half.
    struct Case {
        float yaw;
        glm::vec3 at;
        glm::vec2 point;
    } cases[] = {
        {0, {0, 0, 10}, {0, 10}},       {0, {0, 0, -10}, {0, -10}},
        {0, {10, 0, 0}, {10, 0}},       {90, {10, 0, 0}, {0, 10}},
        {0, {0, 0, 1000}, {0, half}},   {0, {1000, 0, 1000}, {half, half}},
        {0, {-5, 3, 1000}, {-5, half}}, {180, {0, 0, 10}, {0, -10}},
    };
    for (const Case& c : cases) {
        // The player stands away from the origin, so a point computed from world positions instead
        // of the difference would fail. Both are placed anew for each case.
        me->transform()->SetPosition({100, 0, 100});
        me->transform()->SetRotation(glm::angleAxis(glm::radians(c.yaw), glm::vec3(0, 1, 0)));
        them->transform()->SetPosition(glm::vec3(100, 0, 100) + c.at);
        // Called directly, so the point is computed from these very positions without waiting for
        // a frame.
        radar->UpdateTargets();
        const glm::vec3 local = radar->PointOf(them->transform())->localPosition();
        EXPECT_NEAR(local.x, c.point.x, 1e-3) << c.yaw << " " << c.at.x << "," << c.at.z;
        EXPECT_NEAR(local.y, c.point.y, 1e-3) << c.yaw << " " << c.at.x << "," << c.at.z;
    }
    // Two lost in one frame, one of them the last: both go, the rest stays.
    engine::GameObject* a = engine::GameObject::Create("A");
    engine::GameObject* b = engine::GameObject::Create("B");
    radar->AddRadarTarget(a->transform());
    radar->AddRadarTarget(b->transform());
    // Compared as a difference, because the room's other player may be on the radar too.
    const size_t before = radar->Targets().size();
    engine::DestroyImmediate(a);
    engine::DestroyImmediate(b);
    // The points of destroyed objects go in this pass, which has to remove entries from the list
    // it is walking without skipping the one behind.
    radar->UpdateTargets();
    EXPECT_EQ(radar->Targets().size(), before - 2);
    EXPECT_TRUE(radar->IsContainTarget(them->transform()));
}

// The counterpart to the tests above: with the room's switch off, neither a living player nor a
// noise may put anything on the radar, even after frames have run.
TEST_F(RadarTest, AnOffRadarTakesNoTargets) {
    InPlay(2, false);
    EXPECT_FALSE(Radar()->gameObject()->activeInHierarchy());
    Noise();
    runtime.RunFrames(2);
    EXPECT_TRUE(Radar()->Targets().empty());
}

// [SECTION] Nameplates and pointers

TEST_F(HudPanelsTest, TheDominationIconFollowsTheKillsBetweenUs) {
    InPlay();
    CombatPlayer* other = roster->Player(kOther);
    // The plate hangs under the other player's own object, so it is looked up there and not in the
    // HUD.
    GameUI::EnemyInfo* plate = other->gameObject()->GetComponentInChildren<GameUI::EnemyInfo>();
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(plate->dominationIcon.Get(), nullptr);
    engine::GameObject* icon = plate->dominationIcon->gameObject();
    EXPECT_FALSE(icon->activeSelf());
    // KillOther with the roles exchanged: the other player acts and the local player is the
    // target.
    auto killMe = [&](rt::ByteArray kinds) {
        roster->OnBattleEvent(ZarvoEventCode::KillPlayer, kOther,
                              rt::Table{{PK::TargetID, test::kMe},
                                        {PK::WeaponType, uint8_t{1}},
                                        {PK::TargetTypeDescriptor, uint8_t{0}},
                                        {PK::KillAssist, int32_t{-1}},
                                        {PK::KillType, std::move(kinds)}});
    };
    // A plain kill of mine dominates nobody; his dominating kill lights it.
    killMe({0});
    EXPECT_FALSE(icon->activeSelf());
    // The first kill left the local player dead, so a spawn comes before the next one.
    SpawnMe(1);
    killMe({0, 5});
    ASSERT_TRUE(other->IsDominator());
    EXPECT_TRUE(icon->activeSelf());
    // Both have to be on for the icon to be drawn: the object's active flag and the component's
    // own enabled flag.
    EXPECT_TRUE(plate->dominationIcon->enabled());
    // His death darkens it, his spawn lights it again while he dominates.
    SpawnMe(1);
    // A plain kill ends his life but not his domination, which is why his next spawn can light the
    // icon again. The kill with kind 4 below ends the domination itself.
    KillOther({0});
    EXPECT_FALSE(icon->activeSelf());
    roster->OnBattleEvent(ZarvoEventCode::SpawnRequest, kOther,
                          rt::Table{{uint8_t{239}, int16_t{1}},
                                    {uint8_t{237}, At(5)},
                                    {uint8_t{100}, int32_t{100}},
                                    {uint8_t{99}, int32_t{50}}});
    // Confirms that the spawn took effect; otherwise a dark icon could simply mean that he is
    // still dead.
    ASSERT_FALSE(other->IsDead());
    EXPECT_TRUE(icon->activeSelf());
    // My revenge ends it.
    KillOther({0, 4});
    ASSERT_FALSE(other->IsDominator());
    EXPECT_FALSE(icon->activeSelf());
}

TEST_F(HudPanelsTest, ANameIsReadableForTeamMatesWhileAliveAndForAllWhileDead) {
    InPlay();
    CombatPlayer* other = roster->Player(kOther);
    CombatPlayer* me = roster->LocalPlayer();
    GameUI::EnemyInfo* plate = other->gameObject()->GetComponentInChildren<GameUI::EnemyInfo>();
    ASSERT_NE(plate, nullptr);
    EXPECT_TRUE(plate->Visible());
    EXPECT_EQ(plate->userName->text(), "two");
    EXPECT_FLOAT_EQ(plate->userName->characterSize(), 0.2f);
    // The local player carries no plate of their own.
    EXPECT_EQ(me->gameObject()->GetComponentInChildren<GameUI::EnemyInfo>(true), nullptr);
    // A name shows when both teams are equal and set. 0 and 0 are equal but no team, so that name
    // stays hidden, and unequal teams are tried in both directions.
    struct Case {
        int16_t mine, theirs;
        bool shown;
    } cases[] = {{1, 1, true}, {1, 2, false}, {2, 2, true}, {0, 0, false}, {2, 1, false}};
    for (const Case& c : cases) {
        me->SetTeam(c.mine);
        plate->SetTeam(c.theirs);
        // Visibility is worked out in the frame, so a change of team needs one frame before it can
        // be read.
        runtime.RunFrames(1);
        EXPECT_EQ(plate->NameShown(), c.shown) << c.mine << " " << c.theirs;
    }
    const engine::Renderer* name = plate->userName->gameObject()->GetComponent<engine::Renderer>();
    // The last case left the plate in team 1, so the first team's colour is expected: the colour
    // follows the plate's team, not the local player's, who is in 2.
    EXPECT_EQ(name->material()->GetColor("_Color"), GameUI::EnemyInfo::kTeamColours[1]);
    // Dead, the local player reads every shown name; a hidden plate stays hidden.
    roster->OnBattleEvent(ZarvoEventCode::KillPlayer, kOther,
                          rt::Table{{PK::TargetID, test::kMe},
                                    {PK::WeaponType, uint8_t{1}},
                                    {PK::TargetTypeDescriptor, uint8_t{0}},
                                    {PK::KillAssist, int32_t{-1}},
                                    {PK::KillType, rt::ByteArray{0}}});
    // The teams are still 2 and 1 from the last case, under which the name was hidden, so it is
    // the death alone that makes it readable below.
    ASSERT_TRUE(me->IsDead());
    runtime.RunFrames(1);
    EXPECT_TRUE(plate->NameShown());
    plate->Hide();
    runtime.RunFrames(1);
    EXPECT_FALSE(plate->NameShown());
    // The domination icon was taken from its "nemesis" child and starts off.
    ASSERT_NE(plate->dominationIcon.Get(), nullptr);
    EXPECT_FALSE(plate->dominationIcon->gameObject()->activeSelf());
    plate->SetDomination(true);
    EXPECT_TRUE(plate->dominationIcon->enabled());
}

// The two calculations are checked alone first, then together through a pointer built by hand and
// updated by a frame.
TEST_F(HudPanelsTest, APointerTurnsTowardsItsTargetAndThinsWithDistance) {
    // The angle is measured in the ground plane, so the 3 of height in (0, 3, 5) changes nothing.
    // Seen from the direction faced, right is negative, left is positive and straight behind is
    // 180.
    const struct {
        glm::vec3 d;
        float angle;
    } angles[] = {{{0, 3, 5}, 0}, {{5, 0, 0}, -90}, {{-5, 0, 0}, 90}, {{0, 0, -5}, 180}};
    for (const auto& c : angles)
        EXPECT_NEAR(GameUI::TargetPointer::AngleTo({0, 0, 1}, c.d), c.angle, 1e-3) << c.d.x;
    // The scale falls evenly from 0.1 at distance 0 to 0.05 at 250 and stays there: 100 gives 0.1
    // - 0.05 * 100 / 250 = 0.08.
    const std::pair<float, float> scales[] = {{0, 0.1f}, {250, 0.05f}, {1000, 0.05f}, {100, 0.08f}};
    for (const auto& [distance, scale] : scales)
        EXPECT_NEAR(GameUI::TargetPointer::PointerScale(distance), scale, 1e-6) << distance;

    engine::GameObject* me = engine::GameObject::Create("Me");
    engine::GameObject* target = engine::GameObject::Create("Target");
    engine::GameObject* arrow = engine::GameObject::Create("Arrow");
    engine::GameObject* tip = engine::GameObject::Create("Tip");
    // The renderer sits on the child, so the checks also show that the pointer finds it there and
    // applies its colour and scale to the child.
    tip->transform()->SetParent(arrow->transform(), false);
    tip->AddComponent<engine::MeshRenderer>()->SetMaterial(std::make_shared<engine::Material>());
    auto* pointer = arrow->AddComponent<GameUI::FlagPointer>();
    pointer->Me = me->transform();
    pointer->Target = target->transform();
    pointer->SetColor({1.0f, 0.5f, 0.25f, 1.0f});
    // Replaces the alpha of 1 that came with the colour and keeps red, green and blue.
    pointer->SetAlpha(0.5f);
    EXPECT_EQ(tip->GetComponent<engine::MeshRenderer>()->material()->GetColor("_TintColor"),
              glm::vec4(1.0f, 0.5f, 0.25f, 0.5f));
    me->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    target->transform()->SetPosition({0, 0, 1000});
    runtime.RunFrames(1);
    // Facing +x, a target on +z lies to the left.
    EXPECT_NEAR(pointer->angle, 90.0f, 1e-3);
    EXPECT_EQ(pointer->pointer.Get(), tip->transform());
    // The target is 1000 away, beyond 250, so the scale is at its lower limit.
    EXPECT_NEAR(tip->transform()->localScale().x, 0.05f, 1e-6);
}

// [SECTION] Mode panels

TEST_F(HudPanelsTest, TheFlagPanelShowsEachSidesStateAndOnlyInTheFlagMode) {
    InPlay(4);
    GameUI::HUD::HUDFlagCapturePanel* flags = Ctrl()->_flagPanel.Get();
    ASSERT_NE(flags, nullptr);
    EXPECT_TRUE(flags->gameObject()->activeSelf());
    // The panel of another mode has to stay off although the controller holds it.
    EXPECT_FALSE(Ctrl()->_controlPointPanel->gameObject()->activeSelf());
    using F = ScoreTeam::FlagState;
    // Both flags start at home.
    EXPECT_EQ(flags->blueTeam->Find("Home")->gameObject()->activeSelf(), true);
    EXPECT_EQ(flags->redTeam->Find("Stolen")->gameObject()->activeSelf(), false);
    // The cases build on each other, since a call changes one side and leaves the other as it was.
    // Teams 1 and 0 move blue, 2 and 3 move red: after Droped for 2, blue still shows Stolen from
    // the first case, and None for 0 clears blue while red stays OnSpot. An unknown state leaves
    // its side with no picture.
    struct Case {
        F state;
        int32_t team;
        const char* blue;
        const char* red;
    } cases[] = {
        {F::Captured, 1, "Stolen", "Home"},      {F::Droped, 2, "Stolen", "OnSpot"},
        {F::None, 0, "Home", "OnSpot"},          {F::None, 3, "Home", "Home"},
        {static_cast<F>(7), 2, "Home", nullptr},
    };
    // Joins the names of all active children, so two pictures lit at once give a joined name and
    // fail the comparison, and a side with none gives an empty text.
    auto shown = [](engine::Transform* side) -> std::string {
        std::string names;
        for (engine::Transform* child : side->children())
            if (child->gameObject()->activeSelf())
                names += child->gameObject()->name();
        return names;
    };
    for (const Case& c : cases) {
        root->HUD()->SetTeamFlagState(c.state, c.team);
        EXPECT_EQ(shown(flags->blueTeam.Get()), c.blue ? c.blue : "") << c.team;
        EXPECT_EQ(shown(flags->redTeam.Get()), c.red ? c.red : "") << c.team;
    }
}

TEST_F(HudPanelsTest, ControlPointsKeepEarlyStatesAndFillTheirRing) {
    // The steps of InPlay are spelled out here because a state has to be asked for after Init and
    // before ShowHUD.
    EnterRoom(8);
    SpawnMe(1);
    root->HUD()->Init();
    GameUI::HUD::HUDControllPointPanel* points = Ctrl()->_controlPointPanel.Get();
    ASSERT_NE(points, nullptr);
    ASSERT_TRUE(points->gameObject()->activeSelf());
    // Asked for before the panel woke: held, then applied.
    root->HUD()->ChangePointState("B", true);
    root->StopPrefirstSequence();
    root->HUD()->ShowHUD();
    GameUI::HUD::CPMSignatureController* a = points->Controller("A");
    GameUI::HUD::CPMSignatureController* b = points->Controller("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Nobody asked for A, so it stays off; only B had a state waiting.
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_TRUE(b->gameObject()->activeSelf());
    EXPECT_TRUE(b->enableState());
    root->HUD()->ChangePointState("A", true);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    // A point name the panel does not know is ignored and does not create a controller.
    root->HUD()->ChangePointState("Z", true);
    EXPECT_EQ(points->Controller("Z"), nullptr);

    // Each segment holds one child for each team, named after the team's number. Counting the
    // active ones and checking their names shows both how far the ring is filled and that no other
    // team's colour is lit.
    auto filled = [b](int32_t team) {
        int32_t count = 0;
        for (engine::Transform* seg : b->segs->children())
            for (engine::Transform* colour : seg->children())
                if (colour->gameObject()->activeSelf()) {
                    EXPECT_EQ(colour->gameObject()->name(), std::to_string(team));
                    ++count;
                }
        return count;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The ring has eight segments and counts full ones only: 0.99 * 8 = 7.92 gives 7. Values above
    // 1 are held to 8, and NaN counts as nothing. A drop from 8 to 0 shows that segments are
    // switched off again too.
    const std::pair<float, int32_t> progress[] = {{0.5f, 4}, {0.99f, 7}, {1.0f, 8},
                                                  {0.0f, 0}, {2.0f, 8},  {nan, 0}};
    for (const auto& [p, segments] : progress) {
        root->HUD()->SetPointProgress(2, "B", p);
        EXPECT_EQ(b->localProgress(), segments) << p;
        EXPECT_EQ(filled(2), segments) << p;
    }
    // The team is the index of the sign to light. A negative team falls to sign 0, and one without
    // a sign, such as 9, lights none, written here as -1.
    const std::pair<int32_t, int32_t> signs[] = {{1, 1}, {-4, 0}, {2, 2}, {9, -1}};
    for (const auto& [team, child] : signs) {
        root->HUD()->SetPointTeam("B", team);
        // The index is cast to a signed type for the comparison, so that the -1 of the last case
        // matches no child.
        for (size_t i = 0; i < b->signs->childCount(); ++i)
            EXPECT_EQ(b->signs->GetChild(i)->gameObject()->activeSelf(),
                      static_cast<int32_t>(i) == child)
                << team;
    }
    // Off again, it stays off when the HUD shows again.
    root->HUD()->ChangePointState("A", false);
    root->HUD()->HideHUD();
    root->HUD()->ShowHUD();
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_TRUE(b->gameObject()->activeSelf());
}

// [SECTION] Centre message

TEST_F(HudPanelsTest, TheCentreMessagesHideCallbackRunsOnce) {
    // Entering the room is enough: the centre message works before anyone has spawned and before
    // the HUD is shown.
    EnterRoom(2);
    HUDManager* hud = root->HUD();
    int32_t hides = 0;
    bool keep = true;
    // The first function is asked again while the message is up, and the message goes once it
    // returns false. The lambdas refer to locals of the test, so these have to outlive the
    // message.
    hud->ShowCenterMessage(
        GameUI::CenterMessageType::WaitingPlayers, [&] { return keep; }, [&] { ++hides; });
    ASSERT_TRUE(hud->IsMessagePanelActive());
    keep = false;
    ASSERT_TRUE(Until([&] { return hides == 1; }));
    // The message has already gone by its condition, so explicit hiding must not call the callback
    // again.
    hud->HideCenterMessage();
    hud->HideCenterMessage();
    EXPECT_EQ(hides, 1);
    // A conditional message replaced by another calls the old callback once.
    int32_t first = 0, second = 0;
    hud->ShowCenterMessage(
        GameUI::CenterMessageType::WaitingTeamPlayers, [] { return true; }, [&] { ++first; });
    hud->ShowCenterMessage(
        GameUI::CenterMessageType::WaitingForNewRound, [] { return true; }, [&] { ++second; });
    EXPECT_EQ(first, 1);
    // The replacement is still up, so its own callback has to wait for its own hiding.
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(hud->CenterMessagePanel()->IsVisible());
    hud->HideCenterMessage();
    // The second call finds nothing to hide. A callback is used up by its first call, so both
    // counts stay at 1.
    hud->HideCenterMessage();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(HudPanelsTest, JoinAndLeaveLinesShowInOrderOfArrivalAndLeaveAfterTheirTime) {
    InPlay();
    root->HUD()->ShowMessageTable();
    auto* table = root->HUD()->MessageTableObject()->GetComponent<GameUI::MessageTablePanel>();
    ASSERT_NE(table, nullptr);
    // The lines come from the score's own reports, so the table has to be subscribed before a user
    // is added; an earlier join would leave no line.
    ASSERT_TRUE(Until([&] { return table->IsSubscribed(); }));
    GameScore* score = roster->GameScore();
    const double start = Now();
    score->AddUser(901, "alpha", 3, false, 1, {}, 0, "");
    score->AddUser(902, "beta", 3, false, 2, {}, 0, "");
    // The entries exist as soon as AddUser returns, while their text is filled in later. That is
    // why the test waits for IsInitialized before it reads a message.
    ASSERT_EQ(table->Items().size(), 2u);
    GameUI::MessageTableItem* first = table->Items()[0].Get();
    GameUI::MessageTableItem* second = table->Items()[1].Get();
    ASSERT_NE(first, second);
    // The sibling index is the order among the table's children, so a lower one for alpha keeps
    // the lines in order of arrival.
    EXPECT_LT(first->transform()->GetSiblingIndex(), second->transform()->GetSiblingIndex());
    ASSERT_TRUE(Until([&] { return first->IsInitialized() && second->IsInitialized(); }));
    EXPECT_EQ(first->_message->text(), "alpha joined the red team");
    EXPECT_EQ(second->_message->text(), "beta joined the blue team");
    ASSERT_TRUE(Until(
        [&] { return !first->gameObject()->activeSelf() && !second->gameObject()->activeSelf(); }));
    // Both lines start together, so one span covers the two: at least 3 s on screen, with up to
    // 2.5 s more for setting up and going away.
    EXPECT_GE(Now() - start, 3.0);
    EXPECT_LE(Now() - start, 5.5);
    // A free line takes the next message.
    score->RemoveUser(901);
    ASSERT_EQ(table->Items().size(), 3u);
    EXPECT_TRUE(table->Items()[2]->gameObject()->activeSelf());
    EXPECT_EQ(table->Items()[2]->Type, GameUI::MessageTableItem::ItemType::Leave);
    ASSERT_TRUE(Until([&] { return table->Items()[2]->IsInitialized(); }));
    EXPECT_EQ(table->Items()[2]->_message->text(), "alpha left the red team");
    // Hidden, the table lets go of its lines and of the score.
    root->HUD()->HideMessageTable();
    // The lines are dropped at once and the subscription ends with them, so later changes of the
    // score do not reach a hidden table.
    EXPECT_TRUE(table->Items().empty());
    EXPECT_FALSE(table->IsSubscribed());
}

}  // namespace
