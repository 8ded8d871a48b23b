/*
 * Calls the game's analytics functions and reads back what the scripted service received: event
 * names, parameter order, value kinds and user ids. The first entrance funnel also depends on a
 * stored setting, which outlives a restart and keeps the funnel from running twice in one
 * installation. User ids follow the account, so one test raises the sign-in event by hand.
 */
#include <gtest/gtest.h>

#include <any>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/scripted_platform.h"
#include "engine/settings/settings.h"
#include "game/net/auth.h"
#include "game/platform/analytic.h"
#include "game/platform/platform_hooks.h"
#include "game/profile/local_user.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::platform::AnalyticsEnum;
using engine::platform::AnalyticsParameters;
using Step = Analytic::FirstEntranceStep;

class AnalyticTest : public ::testing::Test {
protected:
    // Events that carry uLvl take it from the local user, so a level set here shows up as 7 in
    // what is sent.
    AnalyticTest() { LocalUser::SetLevel(7); }

    // "name:key=kind" for each event, to compare order and kinds at once.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const auto& e : platform.analytics->events) {
            std::string line = e.name;
            // Writes the kind in place of the value, so a number sent with the wrong width fails
            // the comparison even when its value is right.
            for (const auto& [key, value] : e.parameters)
                line += " " + key + "=" + std::string(engine::platform::AnalyticsValueKind(value));
            out.push_back(line);
        }
        return out;
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
};

TEST_F(AnalyticTest, TheFunnelRunsOnceFromTheFirstSceneToTheFirstBattle) {
    Analytic::AddFirstEntranceEvent(Step::PreLoadScene, "Awake");
    Analytic::AddFirstEntranceEvent(Step::FirstLoading, "LastStep ShowTutorialScene");
    Analytic::AddFirstEntranceEvent(Step::BattleTutorialStep, "OverlookStep");
    Analytic::AddFirstEntranceEvent(Step::LoadingBattle, "");
    Analytic::MapStarted("Harbour", "DEATHMATCH");
    Analytic::AddFirstEntranceEvent(Step::Complete, "Harbour");
    // The funnel was completed one line above, so this step must add nothing: six funnel calls
    // leave five FE events.
    Analytic::AddFirstEntranceEvent(Step::PreLoadScene, "Awake");

    const auto& events = platform.analytics->events;
    std::vector<std::string> steps;
    for (const auto& e : events) {
        if (e.name != "FE")
            continue;
        // An assertion, because the lines below index both parameters and would read past the end
        // of a shorter list.
        ASSERT_EQ(e.parameters.size(), 2u);
        EXPECT_EQ(e.parameters[0].first, "st");
        EXPECT_EQ(e.parameters[1].first, "vl");
        steps.push_back(std::get<std::string>(e.parameters[0].second) + ":" +
                        std::get<std::string>(e.parameters[1].second));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "PreLoadScene:Awake", "FirstLoading:LastStep ShowTutorialScene",
                         "BattleTutorialStep:OverlookStep", "LoadingBattle:", "Complete:Harbour"}));
    // Four funnel steps fill indexes 0 to 3, the map event takes 4 and the Complete step follows
    // at 5.
    EXPECT_EQ(events[4].name, "mapStarted") << "the map event comes before the funnel's end";
    EXPECT_EQ(engine::Settings::GetInt(Analytic::FIRST_ENTRANCE_PREFS_KEY), 1);

    // A restart keeps the stored settings, so the flag checked above is what silences the funnel
    // in this second run.
    fresh.Restart();  // the next run of the installation
    platform = engine::platform::ScriptedPlatform::Install();
    Analytic::AddFirstEntranceEvent(Step::PreLoadScene, "Awake");
    EXPECT_TRUE(platform.analytics->events.empty());
}

TEST_F(AnalyticTest, EventsCarryTheirKeysInOrderWithTheirKinds) {
    Analytic::BuyWeapon("ak47", 12);
    Analytic::BuyGrenades(3, 3);
    Analytic::BuyChest(AnalyticsEnum{"Chest.ChestType", "TUTORIAL", 10}, 55);
    // The arguments sit at the edge of their types: 4000000000 does not fit a signed 32-bit
    // number, whose largest value is 2147483647, and 65535 is the largest unsigned 16-bit value
    // and would turn into -1 as a signed one.
    Analytic::BuyAbility(4000000000u, 2);
    Analytic::BuyAssemblage(65535);
    Analytic::BuyPremium(2, "DAY");
    Analytic::WeaponStarted({1, 2, 3, 4, 5, 6, 7});
    Analytic::CompleteAchievement(31);
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "buyWeapon uLvl=int16 sn=text id=int32",
                          "buyGrenades id=int32 cnt=text",
                          "buyChest uLvl=int16 ct=enum id=int32",
                          "buyAbility uLvl=int16 id=uint32 lvl=int16",
                          "buyAssemblage uLvl=int16 id=uint16",
                          "buyPremium uLvl=int16 id=int32 dur=text",
                          "weaponStarted uLvl=int16 w1=int32 w2=int32 w3=int32 w4=int32 w5=int32 "
                          "w6=int32 w7=int32",
                          "completeAchievement uLvl=int16 id=int32",
                      }));
    // Events are indexed in call order: 0 is the weapon, 1 the grenades, 2 the chest. The grenade
    // count goes out as text and this event has no uLvl, so the count is parameter 1.
    const auto& grenades = platform.analytics->events[1].parameters;
    EXPECT_EQ(std::get<std::string>(grenades[1].second), "3");
    EXPECT_EQ(std::get<int16_t>(platform.analytics->events[0].parameters[0].second), 7);
    EXPECT_EQ(std::get<AnalyticsEnum>(platform.analytics->events[2].parameters[1].second).value,
              10);
}

TEST_F(AnalyticTest, TheUserIdIsSetAgainAfterTheSignIn) {
    Analytic::AddFirstEntranceEvent(Step::PreLoadScene, "Awake");  // before any account
    LocalUser::SetUserID(100001);
    // The event is raised twice for the same account to show that an unchanged id is passed on
    // again. With the "0" sent before there was an account, that makes three entries.
    Auth::OnValid()(std::any(Auth::Instance()));
    Auth::OnValid()(std::any(Auth::Instance()));
    EXPECT_EQ(platform.analytics->userIds, (std::vector<std::string>{"0", "100001", "100001"}));
}

TEST_F(AnalyticTest, ARefusalIsOnlyLogged) {
    platform.analytics->result = engine::platform::AnalyticsResult::WriteFailed;
    // The call returns nothing to its caller, so the warning is the one trace of the failure; it
    // joins the event's name and the service's result.
    Analytic::BuyTaunt(4, "WEEK");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Analytic] buyTaunt: WriteFailed"));
}

}  // namespace
