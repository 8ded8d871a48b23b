/*
 * Tests how abilities are built from a catalogue and a list of owned levels, how their value texts
 * are read, and how a purchase changes client and backend. InitBaseList must come before Init,
 * which matches the owned levels against the catalogue and produces the shown list and the
 * player's own list. The first fixture feeds JSON made in the test; the second signs in to a local
 * backend and takes the catalogue and owned levels from there, so that purchases are charged on
 * both sides.
 */
#include "game/profile/ability_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/net/auth.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"
#include "game/ui/popup_type.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_client_driver.h"

namespace {

using GameLogic::Ability::Ability;
using GameLogic::Ability::AbilityValues;
using GameLogic::Ability::ValueType;
using KXItemData::EstimateType;

// Makes one catalogue record with a price of 100 per level, so the cost read back also tells which
// level a record is.
nlohmann::json Level(uint32_t id, int level, const std::string& v = "") {
    return {{"i", id}, {"l", level}, {"v", v}, {"ena", 1}, {"sc", {{"tPv", 100 * level}}}};
}

// "<id>:<level>[*][><next level>]" for each record.
std::vector<std::string> Describe(const std::vector<AbilityManager::AbilityPtr>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) {
        std::string s = std::to_string(a->AbilityID()) + ":" + std::to_string(a->Level());
        if (a->IsBuyed())
            s += "*";
        // Only the level directly after is written, so 5:2*>3 means that level 2 of ability 5 is
        // owned and linked to level 3.
        if (a->NextLevel)
            s += ">" + std::to_string(a->NextLevel->Level());
        out.push_back(s);
    }
    return out;
}

class AbilityTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    // Bound after fresh is built, so the reference belongs to the new engine's instance.
    AbilityManager& abilities = *AbilityManager::Instance();
};

TEST_F(AbilityTest, TheShownListHoldsOwnedLevelsAndFirstLevelsLinkedToTheirNext) {
    struct Case {
        const char* name;
        nlohmann::json catalogue;
        nlohmann::json owned;
        std::vector<std::string> shown, mine;
    };
    // An owned ability shows its owned level, and any other shows its first level. In the first
    // case 5 is owned at level 2 and links to 3, while 6 is offered at level 1. In the second,
    // level 4 is not in the catalogue, so ability 5 is not shown at all, not even at level 1. In
    // the third, level 6 exists but an owned level 5 gets no link to it.
    const Case cases[] = {
        {"owned level 2 of 5",
         {Level(6, 2), Level(5, 3), Level(5, 1), Level(6, 1), Level(5, 2)},
         nlohmann::json::parse(R"([{"i":5,"l":2}])"),
         {"5:2*>3", "6:1>2"},
         {"5:2*>3"}},
        {"an owned level the catalogue lacks",
         {Level(5, 1), Level(5, 2), Level(5, 3)},
         nlohmann::json::parse(R"([{"i":5,"l":4}])"),
         {},
         {}},
        {"no next level above level 4",
         {Level(5, 4), Level(5, 5), Level(5, 6)},
         nlohmann::json::parse(R"([{"i":5,"l":5}])"),
         {"5:5*"},
         {"5:5*"}},
        {"nothing owned", {Level(2, 2), Level(2, 1)}, nlohmann::json::array(), {"2:1>2"}, {}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case counts both calls together, so loading the catalogue and
        // then the owned list must announce the data once, not twice.
        test::EventRecorder done(abilities.OnLoadData);
        abilities.InitBaseList(c.catalogue);
        abilities.Init(c.owned);
        EXPECT_EQ(done.count(), 1u) << c.name;
        EXPECT_EQ(Describe(abilities.ShowedList()), c.shown) << c.name;
        EXPECT_EQ(Describe(abilities.LocalUserAbilities()), c.mine) << c.name;
    }
    // The base list is still that of the last case, which gave level 2 before level 1. Level 1
    // comes first here, as its description key and its cost of 100 show, so the list is sorted on
    // loading.
    const auto& level = *abilities.BaseList().front();
    EXPECT_EQ(level.Name(), "Abilities/ability_name_2");
    EXPECT_EQ(level.Description(), "Abilities/ability_desc_2_1");
    EXPECT_EQ(level.IcoFileName(), "GUI/Icons/Ability/ability_2");
    EXPECT_EQ(level.Cost().TimePVCost(), 100u);
}

TEST_F(AbilityTest, LevelValuesAreTextsInAnArrayOfObjects) {
    struct Case {
        const char* v;
        std::vector<std::tuple<EstimateType, ValueType, int32_t>> values;
        bool logged;
    };
    // The text of t gives the kind, 1 for points and 2 for percent, and the other member gives the
    // type and amount. A number in place of a text reads as 0, an entry that is not an object is
    // skipped, and an unknown name such as Wam keeps its amount with type None. Text that breaks
    // off keeps the entries read before the break and is logged, as is a top level that is not an
    // array. An empty text gives no values and no log line.
    const Case cases[] = {
        {R"([{"t":"1","cspd":"15"}])",
         {{EstimateType::Point, ValueType::CharacterSpeed, 15}},
         false},
        {R"([{"t":"1","cspd":15}])", {{EstimateType::Point, ValueType::CharacterSpeed, 0}}, false},
        {R"([{"t":"2","wam":"10"},7,{"t":"1","Wam":"3"}])",
         {{EstimateType::Percent, ValueType::WeaponAmmo, 10},
          {EstimateType::Point, ValueType::None, 3}},
         false},
        // The last member after "t" names the value.
        {R"([{"cdef":"1","t":"1","cheal":"4"}])",
         {{EstimateType::Point, ValueType::CharacterHealth, 4}},
         false},
        {"", {}, false},
        {R"([{"t":"2","wrap":"5"},{"t":)",
         {{EstimateType::Percent, ValueType::WeaponRapidity, 5}},
         true},
        {R"({"cdef":2})", {}, true},
    };
    for (const Case& c : cases) {
        log.Clear();
        const AbilityValues values(c.v);
        std::vector<std::tuple<EstimateType, ValueType, int32_t>> read;
        for (const auto& v : values.ValuesList())
            read.emplace_back(v.EstimateType(), v.ValueType(), v.Value());
        EXPECT_EQ(read, c.values) << c.v;
        EXPECT_EQ(
            log.Contains("[AbilityValues] Serialize Exception AbilityValues Deserialize value:"),
            c.logged)
            << c.v;
    }
    // A value without "t" or without its value member fails the base lists.
    for (const char* v : {R"([{"wam":"10"}])", R"([{"t":"1"}])", R"([{"t":"1","wam":""}])"}) {
        // These texts are valid JSON, so they are not merely logged as broken text is: the
        // exception leaves the constructor and also passes through InitBaseList, so one bad record
        // fails the whole catalogue.
        EXPECT_ANY_THROW(AbilityValues{v}) << v;
        EXPECT_ANY_THROW(abilities.InitBaseList(nlohmann::json::array({Level(1, 1, v)}))) << v;
    }
    // An empty catalogue counts as an error, whereas an empty owned list is a normal state.
    EXPECT_THROW(abilities.InitBaseList(nlohmann::json::array()), std::runtime_error);
}

TEST_F(AbilityTest, ABadOwnedListIsALoadFailureOfTheAbilityKind) {
    abilities.InitBaseList(nlohmann::json::array({Level(5, 1)}));
    std::vector<std::string> errors;
    auto sub =
        abilities.OnLoadError.Subscribe([&](const std::any& e, ErrorLauncherTypes kind, int32_t) {
            EXPECT_EQ(kind, ErrorLauncherTypes::Ability);
            // The event carries the exception as an exception_ptr inside an any, so it has to be
            // rethrown to get at its text.
            try {
                std::rethrow_exception(std::any_cast<std::exception_ptr>(e));
            } catch (const std::exception& ex) {
                errors.push_back(ex.what());
            }
        });
    // The first list names ability 5 twice and the second has a text as its id. Init reports both
    // through the event and lets no exception reach the caller.
    abilities.Init(nlohmann::json::parse(R"([{"i":5,"l":1},{"i":5,"l":2}])"));
    abilities.Init(nlohmann::json::parse(R"([{"i":"five","l":1}])"));
    ASSERT_EQ(errors.size(), 2u);
    // rfind with position 0 tests only the start of the message. The exception's own text after
    // ExceptionMsg= is left open because it can vary.
    EXPECT_EQ(errors[0].rfind(
                  "[AbilityManager] OnAbility not init: [{\"i\":5,\"l\":1},{\"i\":5,\"l\":2}]. "
                  "ExceptionMsg=",
                  0),
              0u);
}

TEST_F(AbilityTest, TheAmmunitionAbilityRaisesTheWeaponsTotal) {
    EXPECT_EQ(abilities.AmmoAbilityValue(), std::nullopt);
    abilities.InitBaseList(
        {Level(7, 1, R"([{"t":"2","wam":"20"}])"), Level(6, 1, R"([{"t":"2","wacc":"9"}])")});
    // Ability 7 is in the catalogue with its ammunition value but is not owned here, so it must
    // not count. Only the second owned list, which replaces this one, brings in the 20.
    abilities.Init(nlohmann::json::parse(R"([{"i":6,"l":1}])"));
    EXPECT_EQ(abilities.AmmoAbilityValue(), std::nullopt);
    abilities.Init(nlohmann::json::parse(R"([{"i":7,"l":1}])"));
    EXPECT_EQ(abilities.AmmoAbilityValue(), 20);
}

// Purchases against the local backend.
class AbilityBuyTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};
    AbilityManager& abilities = *AbilityManager::Instance();

    // Signing in comes first because the owned list and the wallet are kept by user id. The
    // backend's wallet and the client's money are then both set to 5000, since a purchase is
    // checked on both sides. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(server.started);
        test::EventRecorder valid(Auth::OnValid());
        Auth::Check();
        ASSERT_TRUE(web.Drive([&] { return !valid.empty(); }));
        user = Auth::UserID();
        const auto base = server.local.Api().Catalogue().Get(backend::CatalogueKind::Base);
        abilities.InitBaseList(base.at("abil"));
        abilities.Init(server.local.Api().Abilities().Owned(user));
        server.local.Api().State().SetWallet(user, {5000, 10, 0});
        LocalUser::SetMoney(5000);
    }
    // Looks an ability up in the current shown list and gives null if it is not there. Call it
    // again after a purchase, because the shown level changes.
    AbilityManager::AbilityPtr Shown(uint32_t id) const {
        for (const auto& a : abilities.ShowedList())
            if (a->AbilityID() == id)
                return a;
        return nullptr;
    }
    uint32_t user = 0;
};

TEST_F(AbilityBuyTest, ABoughtLevelIsChargedOwnedAndShownWithItsNext) {
    std::vector<AbilityManager::AbilityPtr> bought;
    auto sub = AbilityManager::OnBuyAbility().Subscribe(
        [&](const AbilityManager::AbilityPtr& a) { bought.push_back(a); });
    std::vector<std::pair<uint32_t, int16_t>> analytics;
    AbilityManager::BuyAnalyticsSlot() = [&](uint32_t id, int16_t level) {
        analytics.emplace_back(id, level);
    };

    const auto first = Shown(3);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Level(), 1);
    abilities.Buy(first);
    ASSERT_TRUE(web.Drive([&] { return bought.size() == 1; }));
    // Read before the second purchase, so exactly one request is expected, carrying the ability's
    // id.
    const auto calls = web.Calls("buy", "babil");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].target.find("&id=3"), std::string::npos);
    EXPECT_EQ(LocalUser::Money(), 5000 - 1500);
    EXPECT_EQ(Describe({bought[0]}), std::vector<std::string>{"3:1*>2"});
    EXPECT_EQ(server.local.Api().Abilities().Owned(user),
              nlohmann::json::parse(R"([{"i":3,"l":1}])"));
    // The backend must hold the same 3500 as the client, 5000 less the 1500 for level 1.
    EXPECT_EQ(server.local.Api().State().GetWallet(user).money, 3500);

    // The next level is reached through the link of the level just bought. It costs 3000, which
    // takes 3500 down to 500.
    abilities.Buy(Shown(3)->NextLevel);
    ASSERT_TRUE(web.Drive([&] { return bought.size() == 2; }));
    EXPECT_EQ(Describe({Shown(3)}), std::vector<std::string>{"3:2*>3"});
    // Compares pointers, not contents: the event hands over the very object that the shown list
    // now holds.
    EXPECT_EQ(bought[1], Shown(3));
    EXPECT_EQ(LocalUser::Money(), 500);
    EXPECT_EQ(analytics, (std::vector<std::pair<uint32_t, int16_t>>{{3, 1}, {3, 2}}));
}

TEST_F(AbilityBuyTest, NotEnoughCurrencyShowsTheNoMoneyPopupAndChangesNothing) {
    // Both balances are lowered to 100, so client and backend agree that the money is not enough.
    server.local.Api().State().SetWallet(user, {100, 0, 0});
    LocalUser::SetMoney(100);
    int boughtCount = 0;
    auto sub = AbilityManager::OnBuyAbility().Subscribe([&](const auto&) { ++boughtCount; });
    abilities.Buy(Shown(1));
    ASSERT_TRUE(web.Drive(
        [&] { return GameUI::PopupManager::Instance()->IsContained(PopupType::PromptPopup); }));
    // One more second lets any late answer arrive before the checks that nothing was bought,
    // charged or added to the owned list.
    web.Advance(1.0);
    EXPECT_EQ(boughtCount, 0);
    EXPECT_EQ(LocalUser::Money(), 100);
    EXPECT_FALSE(Shown(1)->IsBuyed());
    EXPECT_EQ(server.local.Api().Abilities().Owned(user), nlohmann::json::array());
}

}  // namespace
