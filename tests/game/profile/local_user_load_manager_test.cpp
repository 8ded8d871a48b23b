/*
 * Feeds server answers to the load manager of LocalUser and checks which parts of the player's
 * state they change. FullAnswer supplies a valid answer that tests edit before Full turns it back
 * into text and passes it to OnRefresh, so parsing is covered as well. The fixture listens to both
 * outcomes: it counts completed loads and unpacks the exception that comes with a failed one. The
 * tests compare a full load, which replaces slots and announces itself, with a lite one, which
 * updates values quietly, and follow invalid answers and server events.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <any>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/net/auth_exception.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/local_user_load_manager.h"
#include "game/profile/weapon_slot.h"
#include "tests/support/fresh_engine.h"

namespace {

using nlohmann::json;

// Parsed anew on each call, so a test can change its copy without touching another's. The fourth
// weapon id is above 32767 on purpose, since a signed 16-bit field could not hold it.
json FullAnswer() {
    return json::parse(R"({
        "result": true, "page": "pl", "code": 0,
        "info": {"u_id": 100001, "un": "Ann", "fname": "Ann Full", "lvl": 4, "trop": 7,
                 "vcur": 500, "rcur": 20, "pE": 0, "exp": {"cur": 120, "min": 100, "max": 200}},
        "weap": {"id1": 22, "id2": 0, "id3": 0, "id4": 40000, "id5": 0, "id6": 0, "id7": 0},
        "taun": {"i0": 0, "i1": 0, "i2": 0},
        "gr": {"g1": 1, "g2": 0, "g3": 0},
        "bo": {"b1": 1, "b2": 0},
        "sh": {"ch": [3, 4]},
        "dcont": {"c": 1, "nT": 5, "l": 0, "cqNum": 2, "ac": false},
        "evs": [],
        "conf": {"mdr": {"t": 1}}
    })");
}

class LoadManagerTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the subscriptions are made on the engine
    // state that the fixture has just set up.
    LoadManagerTest() {
        loadedSub = LocalUser::LoadManager().OnLoadData.Subscribe([this] { ++loaded; });
        errorSub = LocalUser::LoadManager().OnLoadError.Subscribe(
            [this](const std::any& e, ErrorLauncherTypes kind, int32_t) {
                errorKind = kind;
                try {
                    // The event carries an exception pointer inside std::any, and rethrowing is
                    // how the typed text and code are reached. Another content type, or an
                    // exception that is not an AuthException, would escape this handler.
                    std::rethrow_exception(std::any_cast<std::exception_ptr>(e));
                } catch (const AuthException& ex) {
                    errorText = ex.what();
                    errorCode = ex.Code();
                }
            });
    }

    void Full(const json& answer) {
        LocalUser::LoadManager().OnRefresh(answer.dump(), "page=pl&act=i");
    }

    test::FreshEngine fresh;
    engine::LogCapture log;
    int loaded = 0;
    ErrorLauncherTypes errorKind = ErrorLauncherTypes::None;
    std::string errorText;
    ErrorInfo::CODE errorCode{};
    // Declared last and therefore destroyed first: the callbacks write to the members above and
    // must be gone before those are.
    engine::Subscription loadedSub, errorSub;
};

TEST_F(LoadManagerTest, FullLoadFillsValuesSlotsRightsAndChests) {
    int exp = 0, money = 0, gems = 0, level = 0, name = 0;
    engine::Subscriptions subs;
    subs += LocalUser::UserExpChanged().Subscribe([&] { ++exp; });
    subs += LocalUser::MoneyAmountChanged().Subscribe([&] { ++money; });
    subs += LocalUser::GemsAmountChanged().Subscribe([&] { ++gems; });
    subs += LocalUser::UserLevelChanged().Subscribe([&] { ++level; });
    subs += LocalUser::UserNameChanged().Subscribe([&] { ++name; });
    Full(FullAnswer());
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(LocalUser::UserID(), 100001);
    EXPECT_EQ(*LocalUser::Name(), "Ann");
    EXPECT_EQ(LocalUser::FullName(), "Ann Full");
    EXPECT_EQ(LocalUser::Level(), 4);
    EXPECT_EQ(LocalUser::Trophies(), 7);
    EXPECT_EQ(LocalUser::MaxExp(), 200);
    // One load raises the experience event twice; the four others come to four raises together.
    EXPECT_EQ(exp, 2);
    EXPECT_EQ(money + gems + level + name, 4);
    ASSERT_TRUE(LocalUser::WeaponSlot());
    EXPECT_EQ(LocalUser::WeaponSlot()->WeaponID(1), 22);
    EXPECT_EQ(LocalUser::WeaponSlot()->WeaponID(4), 40000);  // not cut to 16 bits
    ASSERT_TRUE(LocalUser::GrenadeSlot());
    ASSERT_TRUE(LocalUser::BoosterSlot());
    ASSERT_TRUE(LocalUser::TauntSlot());
    EXPECT_EQ(*LocalUser::Instance()->ChestsToBuy(), (std::vector<int32_t>{3, 4}));
    // The right comes from "t" under "conf" and "mdr"; the other rights are absent there and stay
    // off.
    EXPECT_TRUE(LocalUser::GetPermission().Tester());
    EXPECT_FALSE(LocalUser::GetPermission().Admin());
    EXPECT_TRUE(log.Contains("Permision: [Permission: Admin=False"));

    // A second load replaces the slots; "sh" without "ch" keeps the chests.
    const auto firstSlot = LocalUser::WeaponSlot();
    json again = FullAnswer();
    again["sh"] = json::object();
    Full(again);
    // Both answers carry the same ids, so this compares the slot objects and not their contents.
    // Code that holds on to a slot across a full load keeps an outdated one.
    EXPECT_NE(LocalUser::WeaponSlot(), firstSlot);
    EXPECT_EQ(*LocalUser::Instance()->ChestsToBuy(), (std::vector<int32_t>{3, 4}));
}

TEST_F(LoadManagerTest, PremiumCountsFromTheServerClock) {
    json answer = FullAnswer();
    // An end time equal to the present moment has already run out: the remaining time must be
    // above zero.
    answer["info"]["pE"] = UnixTime::CurrentTime();
    Full(answer);
    EXPECT_FALSE(LocalUser::Instance()->HavePremium());
    answer["info"]["pE"] = UnixTime::CurrentTime() + 3600;
    Full(answer);
    ASSERT_TRUE(LocalUser::PremiumData()->GetDuration());
    // The clock may tick between writing the answer and reading the time left, hence the tolerance
    // of one second.
    EXPECT_NEAR(LocalUser::PremiumData()->GetDuration()->TotalSec(), 3600, 1);
}

TEST_F(LoadManagerTest, EscapedQuoteInANameStaysInTheName) {
    const std::string text =
        R"({"result":true,"info":{"u_id":5,"un":"Bo\u0022b\u00e9","lvl":1,"vcur":0,"rcur":0,"pE":0,"exp":{"cur":0,"min":0,"max":1}},"dcont":{}})";
    LocalUser::LoadManager().OnRefresh(text, "page=pl&act=i");
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(*LocalUser::Name(), "Bo\"b\xc3\xa9");
}

TEST_F(LoadManagerTest, InvalidAnswersFailTheLoadWithoutTheSession) {
    // Each answer fails at a different step: a refused result, a result that is text and not a
    // boolean, no "info", an "info" lacking values, and text that is no JSON.
    const std::vector<std::string> answers = {
        R"({"result":false,"info":{}})",
        R"({"result":"true","info":{}})",
        R"({"result":true})",
        R"({"result":true,"info":{"u_id":5}})",  // required values missing
        "not json",
    };
    for (const std::string& a : answers) {
        // Cleared for each answer, otherwise the kind left by the previous failure would satisfy
        // the check.
        errorKind = ErrorLauncherTypes::None;
        LocalUser::LoadManager().OnRefresh(a, "page=pl&act=i&v=1&w=1&t=1");
        EXPECT_EQ(errorKind, ErrorLauncherTypes::LocalUser) << a;
        EXPECT_EQ(errorCode, ErrorInfo::CODE::SERVER_UNKNOWN_ERROR);
        EXPECT_EQ(errorText, "LocalUser not init: " + a + " Url:page=pl&act=i&v=1&w=1&t=1");
    }
    EXPECT_EQ(loaded, 0);
    // The fourth answer does carry a user id of 5, so the values must all be read before the first
    // one is stored.
    EXPECT_EQ(LocalUser::UserID(), 0);  // nothing half-applied
}

TEST_F(LoadManagerTest, LiteLoadRefreshesValuesOnly) {
    Full(FullAnswer());
    const auto slot = LocalUser::WeaponSlot();
    json lite = FullAnswer();
    lite["info"]["vcur"] = 900;
    // Changed together with the money to show the difference: the new amount is taken, the emptied
    // weapon slot is ignored.
    lite["weap"]["id1"] = 0;
    lite.erase("sh");
    LocalUser::LoadManager().OnRefreshLite(lite.dump());
    EXPECT_EQ(LocalUser::Money(), 900);
    EXPECT_EQ(LocalUser::WeaponSlot(), slot);
    EXPECT_EQ(LocalUser::WeaponSlot()->WeaponID(1), 22);
    // The single count is from the full load; a lite one does not raise OnLoadData.
    EXPECT_EQ(loaded, 1);
    LocalUser::LoadManager().OnRefreshLite(R"({"result":false})");
    EXPECT_EQ(LocalUser::Money(), 900);
    // A failed lite load is silent: no error event, and the earlier values stay.
    EXPECT_EQ(errorKind, ErrorLauncherTypes::None);
}

TEST_F(LoadManagerTest, ServerEventsByTypeAndMissingContracts) {
    std::vector<int32_t> queued;
    // The hook is shared state and its callback refers to a local vector, so it is cleared again
    // before that vector goes out of scope.
    LocalUserLoadHooks::GameEventSlot() = [&](int32_t type, const json&) {
        queued.push_back(type);
    };
    json answer = FullAnswer();
    // Type "16" is accepted as text and 10 as a number. The "x" is reported, while 12, the null
    // and the empty object are passed over without a report.
    answer["evs"] = json::parse(R"([{"et":"16","i":1},{"et":"x"},{"et":12},null,{"et":10},{}])");
    answer.erase("dcont");
    // Taken as a baseline just before the load, so the check counts only what the load itself
    // reports.
    const size_t before = ExceptionAnalytic::Instance()->PendingCount();
    Full(answer);
    LocalUserLoadHooks::GameEventSlot() = nullptr;
    EXPECT_EQ(queued, (std::vector<int32_t>{16, 10}));
    // The unreadable type and the missing contracts are reported; the load completes.
    EXPECT_EQ(ExceptionAnalytic::Instance()->PendingCount(), before + 2);
    EXPECT_EQ(loaded, 1);
}

}  // namespace
