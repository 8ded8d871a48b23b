/*
 * Checks the player's state that LocalUser keeps behind static methods: its setters, the events
 * they raise, and the return to empty values. EventCounts subscribes to the change events so that
 * a test can compare raises with calls. Changes arrive by several routes, namely direct setters,
 * the gains announced through ProfileChanges, shop costs and parsed JSON records, and the tests
 * read the result back through the same static getters. Because that state is shared, each test
 * runs with a FreshEngine of its own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/settings/settings.h"
#include "game/net/profile_changes.h"
#include "game/profile/local_user.h"
#include "tests/support/fresh_engine.h"

namespace {

// Counts every raise of the nine change events.
struct EventCounts {
    int money = 0, gems = 0, quests = 0, exp = 0, level = 0, trophies = 0, name = 0, clanSet = 0,
        clanRemoved = 0;
    // Declared after the counters, so the subscriptions end before the numbers they write to.
    engine::Subscriptions subs;
    // The callbacks hold this object's address, so it has to stay where it was built while they
    // are subscribed.
    EventCounts() {
        subs += LocalUser::MoneyAmountChanged().Subscribe([this] { ++money; });
        subs += LocalUser::GemsAmountChanged().Subscribe([this] { ++gems; });
        subs += LocalUser::OnCodedQuestsDataUpdated().Subscribe([this] { ++quests; });
        subs += LocalUser::UserExpChanged().Subscribe([this] { ++exp; });
        subs += LocalUser::UserLevelChanged().Subscribe([this] { ++level; });
        subs += LocalUser::UserTrophiesChanged().Subscribe([this] { ++trophies; });
        subs += LocalUser::UserNameChanged().Subscribe([this] { ++name; });
        subs += LocalUser::OnClanHasBeenSetEvent().Subscribe([this] { ++clanSet; });
        subs += LocalUser::OnClanHasBeenRemovedEvent().Subscribe([this] { ++clanRemoved; });
    }
};

class LocalUserTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(LocalUserTest, SettersRaiseOnEverySetButTrophiesOnlyOnChange) {
    EventCounts counts;
    LocalUser::SetMoney(10);
    // Setting the same amount again is still announced, which gives the count of 2 below.
    // Listeners cannot take a raise as proof of a change.
    LocalUser::SetMoney(10);
    LocalUser::SetGems(3);
    LocalUser::SetLevel(4);
    LocalUser::SetExp(7);
    LocalUser::SetName("Ann");
    LocalUser::SetTrophies(0);  // unchanged from the fresh 0
    LocalUser::SetTrophies(5);
    LocalUser::SetTrophies(5);
    LocalUser::SetMinExp(1);
    LocalUser::SetUserID(9);
    EXPECT_EQ(counts.money, 2);
    EXPECT_EQ(counts.gems, 1);
    EXPECT_EQ(counts.level, 1);
    // Setting the lower experience bound adds no raise here; only the current experience does.
    EXPECT_EQ(counts.exp, 1);
    EXPECT_EQ(counts.name, 1);
    EXPECT_EQ(counts.trophies, 1);
    EXPECT_EQ(LocalUser::Money(), 10);
    EXPECT_EQ(LocalUser::Trophies(), 5);
    EXPECT_EQ(*LocalUser::Name(), "Ann");
}

// A server's gain added to a figure near its top holds the figure there: 500
// money plus the largest gain is the most money there can be, not a debt.
TEST_F(LocalUserTest, ServerGainsHoldTheFiguresAtTheirTop) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    LocalUser::SetMoney(500);
    LocalUser::SetGems(10);
    // One below the top, so a gain of 2 passes it by exactly one.
    LocalUser::SetExp(kMax - 1);
    // The level is held at the 16-bit top: 32760 + 100 would be 32860, above 32767.
    LocalUser::SetLevel(32760);
    ProfileChanges::OnMoneyAdded()(kMax);
    ProfileChanges::OnGemsAdded()(kMax);
    ProfileChanges::OnExpAdded()(2);
    ProfileChanges::OnLevelAdded()(int16_t{100});
    EXPECT_EQ(LocalUser::Money(), kMax);
    EXPECT_EQ(LocalUser::Gems(), kMax);
    EXPECT_EQ(LocalUser::Exp(), kMax);
    EXPECT_EQ(LocalUser::Level(), std::numeric_limits<int16_t>::max());
    ProfileChanges::OnMoneyAdded()(-600);
    // A loss is a negative gain and counts from the held figure; the surplus cut off earlier is
    // not remembered.
    EXPECT_EQ(LocalUser::Money(), kMax - 600);
}

TEST_F(LocalUserTest, PermissionRecords) {
    struct Case {
        const char* record;
        bool admin, password, kick, guest, tester;
    };
    // Only the number 1 grants a right: 2 and the text "1" do not, while 1.0 does. Admin includes
    // the others even where the record sets them to 0, as the first case shows.
    const std::vector<Case> cases = {
        {R"({"a":1,"p":0,"k":0,"g":0,"t":0})", true, true, true, true, true},
        {R"({"p":1,"k":2})", false, true, false, false, false},
        {R"({"a":2,"g":1,"t":1})", false, false, false, true, true},
        {R"({"p":"1","t":1.0})", false, false, false, false, true},
        {R"({})", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const auto node = nlohmann::json::parse(c.record);
        Permission p(&node);
        SCOPED_TRACE(c.record);
        EXPECT_EQ(p.Admin(), c.admin);
        EXPECT_EQ(p.Password(), c.password);
        EXPECT_EQ(p.Kick(), c.kick);
        EXPECT_EQ(p.Guest(), c.guest);
        EXPECT_EQ(p.Tester(), c.tester);
    }
    // A missing record is allowed and grants nothing. The expected text is compared whole,
    // including the absent comma before Tester.
    Permission none(nullptr);
    EXPECT_EQ(none.ToString(),
              "[Permission: Admin=False, Password=False, Kick=False, Guest=False Tester=False]");
}

TEST_F(LocalUserTest, ShopCostsUseOnlyThePermanentTermAndMayGoNegative) {
    LocalUser::SetMoney(100);
    LocalUser::SetGems(5);
    // Prices for limited periods alone leave the permanent term unset, so nothing is taken from
    // either balance.
    ShopCost timedOnly;
    timedOnly.SetTime1VCost(40);
    timedOnly.SetTime7RCost(2);
    LocalUser::SubShopCost(timedOnly);
    EXPECT_EQ(LocalUser::Money(), 100);
    EXPECT_EQ(LocalUser::Gems(), 5);

    // Takes 150 money and 1 gem: 100 - 150 = -50 and 5 - 1 = 4. The balance is not checked or held
    // at zero, so a caller has to ask beforehand whether the player can pay.
    LocalUser::SubShopCost(ShopCost(150, 1));
    EXPECT_EQ(LocalUser::Money(), -50);
    EXPECT_EQ(LocalUser::Gems(), 4);
    LocalUser::GaveShopCost(ShopCost(50, 6));
    EXPECT_EQ(LocalUser::Money(), 0);
    EXPECT_EQ(LocalUser::Gems(), 10);
    // The amounts are unsigned but the balance is signed: 0 - 3 must come out as -3 and not wrap.
    LocalUser::SubShopCost(3u, 4u);
    EXPECT_EQ(LocalUser::Money(), -3);
    EXPECT_EQ(LocalUser::Gems(), 6);
}

TEST_F(LocalUserTest, ChestsToBuyFollowTheShopRecord) {
    const auto shop = nlohmann::json::parse(R"({"ch":[3,5]})");
    LocalUser::ParseChestsToBuy(&shop);
    ASSERT_TRUE(LocalUser::Instance()->ChestsToBuy());
    EXPECT_EQ(*LocalUser::Instance()->ChestsToBuy(), (std::vector<int32_t>{3, 5}));
    // A null record clears the list altogether, leaving it absent and not merely empty.
    LocalUser::ParseChestsToBuy(nullptr);
    EXPECT_FALSE(LocalUser::Instance()->ChestsToBuy());
}

TEST_F(LocalUserTest, CreatedClanMarkerIsPerUserAndCleanDropsThePlayersOwn) {
    LocalUser::SetUserID(11);
    LocalUser::SetHaveUserCreatedClan(true);
    LocalUser::SetUserID(12);
    // Changing the user id is enough to switch markers, since the id is part of the settings key.
    EXPECT_FALSE(LocalUser::HaveUserCreatedClan());
    LocalUser::SetHaveUserCreatedClan(true);
    LocalUser::SetUserID(11);
    EXPECT_TRUE(LocalUser::HaveUserCreatedClan());

    // The marker's key needs the current id, 11, so Clean has to remove it before it resets the id
    // to 0. The marker of user 12 is not touched.
    LocalUser::Clean();
    EXPECT_FALSE(engine::Settings::HasKey("HAVE_USER_CREATED_CLAN_KEY_11"));
    EXPECT_TRUE(engine::Settings::HasKey("HAVE_USER_CREATED_CLAN_KEY_12"));
}

TEST_F(LocalUserTest, CleanResetsValuesWithoutEvents) {
    LocalUser::SetMoney(5);
    LocalUser::SetName("Bo");
    LocalUser::SetUserID(3);
    LocalUser::SetNeedLiteRefresh(true);
    LocalUser::PremiumData()->SetDuration(std::make_shared<Duration>(60));
    EXPECT_TRUE(LocalUser::Instance()->HavePremium());
    const auto rights = nlohmann::json::parse(R"({"a":1})");
    LocalUser::MutablePermission().Update(&rights);

    // Created after the values are filled in, so the raises of those setters are not counted
    // against Clean.
    EventCounts counts;
    LocalUser::Clean();
    EXPECT_EQ(counts.money + counts.name + counts.clanRemoved, 0);
    EXPECT_EQ(LocalUser::Money(), 0);
    EXPECT_EQ(LocalUser::UserID(), 0);
    // The name is optional, and the "?" tells the two cases apart: after Clean it is present and
    // empty, not unset.
    EXPECT_EQ(LocalUser::Name().value_or("?"), "");
    EXPECT_FALSE(LocalUser::NeedLiteRefresh());
    EXPECT_FALSE(LocalUser::Instance()->HavePremium());
    EXPECT_FALSE(LocalUser::GetPermission().Admin());
    EXPECT_EQ(LocalUser::ClanMember(), nullptr);
}

TEST_F(LocalUserTest, RemoveClanWithoutClanChangesNothing) {
    EventCounts counts;
    LocalUser::RemoveClan(true);
    EXPECT_EQ(counts.clanRemoved, 0);
    // The time of the last clan change stays at 0 as well, so a removal that did nothing leaves no
    // trace there.
    EXPECT_EQ(LocalUser::LastClanChangingTime(), 0);
    // A null clan is answered with a log line and no exception.
    LocalUser::SetClan(nullptr, true);
    EXPECT_TRUE(log.Contains("[LocalUser.SetClan(...)] Argument is null"));
}

}  // namespace
