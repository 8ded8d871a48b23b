/*
 * Checks how a contract's conditions are unpacked from one decimal number, how those conditions
 * are matched against a battle's events, and how the player's three contract ids are packed into
 * one integer. Pack builds the codes the tests feed to Quest, whose constructor does the decoding.
 * Most tests need no engine or catalogue; the upgraded weapon tests load a shop catalogue first,
 * because matching then follows its upgrade chains.
 */
#include "game/progression/quest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/progression/quests_data.h"
#include "game/shop/shop_manager.h"
#include "tests/game/shop/shop_fixture.h"

namespace {

using namespace Quests;

// Each field has fixed decimal digits, from the right: mode 2, zone 2, extra 2, number 4, kind 2,
// then the type. Pack(1, 7, 12, 3, 16, 4) gives 1070012031604. Nothing is checked here, so a field
// too wide for its digits would spill into the next one.
int64_t Pack(int type, int kind, int number, int extra, int zone, int mode) {
    return type * 1'000'000'000'000LL + kind * 10'000'000'000LL + number * 1'000'000LL +
           extra * 10'000LL + zone * 100LL + mode;
}

TEST(QuestCodeTest, BlocksPackedThenDecodedComeBackInTheirFields) {
    struct Case {
        int type, kind, number, extra, zone, mode;
    };
    // The last case fills every field to its limit, so a decoder that takes a digit too many or
    // too few would show; its type reads no field but the mode.
    const Case cases[] = {
        {1, 7, 12, 3, 16, 4},  // kill with a weapon on a map, hit zone and mode
        {4, 2, 1, 5, 32, 64},  // zombie kill: the number is the team
        {3, 3, 5, 1, 0, 0},    // buy, an upgrade
        {5, 9, 300, 1, 0, 2},  // use, within one round
        {2, 0, 5, 0, 0, 8},    // game mode, control point result
        {255, 99, 9999, 99, 99, 99},
    };
    for (const auto& c : cases) {
        const int64_t code = Pack(c.type, c.kind, c.number, c.extra, c.zone, c.mode);
        const Quest q(7, code, 0, 3, DescriptionTerm(7), QuestRewardType::NONE, 0);
        SCOPED_TRACE(code);
        EXPECT_EQ(static_cast<int>(q.Type), c.type);
        EXPECT_EQ(q.GameMode, c.mode);
        // The type decides what the shared digits mean; fields that do not belong to the type must
        // stay 0. The same four digits are a weapon for type 1, a team for type 4 and an item for
        // types 3 and 5.
        const bool kills = c.type == 1 || c.type == 4;
        const bool items = c.type == 3 || c.type == 5;
        EXPECT_EQ(q.WeaponType, kills ? c.kind : 0);
        EXPECT_EQ(q.WeaponID, c.type == 1 ? c.number : 0);
        EXPECT_EQ(q.TeamNum, c.type == 4 ? c.number : 0);
        EXPECT_EQ(q.MapID, kills ? c.extra : 0);
        EXPECT_EQ(q.EnemyBodyPart, kills ? c.zone : 0);
        EXPECT_EQ(q.ItemType, items ? c.kind : 0);
        EXPECT_EQ(q.ItemID, items ? c.number : 0);
        EXPECT_EQ(static_cast<int>(q.Additional), c.type == 3 ? c.extra : 0);
        EXPECT_EQ(static_cast<int>(q.SpendTypesRules), c.type == 5 ? c.extra : 0);
        EXPECT_EQ(static_cast<int>(q.GameType), c.type == 2 ? (c.number & 0xFF) : 0);
    }
}

TEST(QuestCodeTest, ZeroCodeIsANoneContractWithNoConditions) {
    // An all-zero code is valid and is not refused as an error.
    const Quest q(TUTORIAL_ID, 0, 0, 1, DescriptionTerm(250), QuestRewardType::NONE, 0);
    EXPECT_EQ(q.Type, QuestType::None);
    EXPECT_EQ(q.GameMode, 0);
    EXPECT_EQ(q.Description, "DailyContract/DC250");
    EXPECT_FALSE(q.AllowCancel);
}

TEST(QuestCodeTest, CodeTextsThatCannotBeDecodedAreRefused) {
    // Refused are empty text, letters, a sign, trailing characters, a type of 256 (one above the
    // highest, 255) and a number too large for 64 bits. The last one too has to throw
    // invalid_argument, not out_of_range.
    for (const char* text : {"", "abc", "-5", "12x", "256000000000000", "99999999999999999999"})
        EXPECT_THROW(Quest::ParseCodeId(text), std::invalid_argument) << text;
    EXPECT_EQ(Quest::ParseCodeId("1070012031604"), 1070012031604);
    // The constructor refuses a negative code itself, without going through ParseCodeId.
    EXPECT_THROW(Quest(1, -1, 0, 1, "", QuestRewardType::NONE, 0), std::invalid_argument);
}

TEST(QuestRulesTest, ConditionRules) {
    // The mode is a set of bits: 6 is 2 + 4, so modes 2 and 4 match and 1 does not.
    const Quest modes(1, Pack(2, 0, 4, 0, 0, 6), 0, 1, "", QuestRewardType::NONE, 0);
    EXPECT_TRUE(modes.CompareGameMode(2));
    EXPECT_TRUE(modes.CompareGameMode(4));
    EXPECT_FALSE(modes.CompareGameMode(1));
    EXPECT_TRUE(modes.CompareGameType(QuestGameType::CatchFlag));
    EXPECT_FALSE(modes.CompareGameType(QuestGameType::ControllPoint));

    // Decodes to weapon kind 7, weapon 12, map 3, hit zone 16 and mode 4. CompareWeapon needs both
    // kind and weapon to match.
    const Quest kill(2, 1070012031604, 0, 5, "", QuestRewardType::NONE, 0);
    EXPECT_TRUE(kill.CompareWeapon(7, 12));
    EXPECT_FALSE(kill.CompareWeapon(6, 12));
    EXPECT_FALSE(kill.CompareWeaponID(13));  // no catalogue says 13 is a version of 12
    EXPECT_TRUE(kill.CompareEnemyBodyPart(HitZone::ENGINE));
    EXPECT_FALSE(kill.CompareEnemyBodyPart(HitZone::CABIN));
    EXPECT_TRUE(kill.CompareMapID(3));
    EXPECT_FALSE(kill.CompareMapID(4));

    // A condition of 0 sets no limit, so any weapon, map or mode counts.
    const Quest any(3, Pack(1, 0, 0, 0, 0, 0), 0, 5, "", QuestRewardType::NONE, 0);
    EXPECT_TRUE(any.CompareWeapon(9, 77));
    EXPECT_TRUE(any.CompareMapID(8));
    EXPECT_TRUE(any.CompareGameMode(64));
}

TEST(QuestRulesTest, ProgressAndReplaceability) {
    // The target is 3, so a value of 2 is not yet complete.
    Quest q(249, 0, 0, 3, "", QuestRewardType::CONTRACT_REWARD_VCUR, 100);
    EXPECT_TRUE(q.AllowCancel);
    q.AddValue(2);
    EXPECT_FALSE(q.IsCompleted());
    // Copies the contract with a progress of its own; 5 is past the target of 3, and the original
    // stays at 2.
    const Quest copy(q, 5);
    EXPECT_TRUE(copy.IsCompleted());
    EXPECT_EQ(q.CurrentValue(), 2);
    // Ids from 250 up to 255 are tested at both ends and cannot be replaced, while 249 above can.
    for (int16_t id : {250, 255})
        EXPECT_FALSE(Quest(id, 0, 0, 1, "", {}, 0).AllowCancel);
    // Id 0 marks a contract whose reward has been taken, and it may be replaced.
    const Quest taken(0, 0, 0, 1, "", {}, 0);
    EXPECT_TRUE(taken.AllowCancel);
    EXPECT_TRUE(taken.IsRewardTaken());
}

TEST(QuestsDataTest, PackedIdsRoundTrip) {
    const int ids[][3] = {{0, 0, 10}, {250, 1, 255}, {17, 42, 0}};
    for (const auto& t : ids) {
        GameLogic::JSON::JSON_LocalUserQuestsData wire;
        // One byte per id, the first in the lowest: 250, 1 and 255 give 250 + 256 + 16711680 =
        // 16712186. The ids at 0 and 255 show that no byte leaks into its neighbour.
        wire.c = t[0] | (t[1] << 8) | (t[2] << 16);
        wire.nT = 1'700'000'000;
        wire.cqNum = 2;
        const Quests::DecodedQuestsData decoded{Quests::QuestsCodedData(wire)};
        EXPECT_EQ(decoded.QuestID_1, t[0]);
        EXPECT_EQ(decoded.QuestID_2, t[1]);
        EXPECT_EQ(decoded.QuestID_3, t[2]);
        EXPECT_EQ(decoded.TimeWhenCanCancelOrGetNewQuest, 1'700'000'000);
        EXPECT_EQ(decoded.CompletedQuestsCount, 2);
    }
}

TEST(QuestsDataTest, EqualityIgnoresTheCompletedCount) {
    const engine::json::Context ctx("test");
    const auto a = GameLogic::JSON::JSON_LocalUserQuestsData::Read(
        nlohmann::json::parse(R"({"c":10,"nT":5,"ac":true,"cqNum":1})"), ctx);
    auto b = a;
    b.cqNum = 3;
    EXPECT_TRUE(Quests::QuestsCodedData(a) == Quests::QuestsCodedData(b));
    // The completed count still differs, so it is the changed flag that makes the two unequal.
    b.ac = false;
    EXPECT_FALSE(Quests::QuestsCodedData(a) == Quests::QuestsCodedData(b));
}

TEST(QuestsDataTest, AnswerRecordsKeepAChestInSlotZero) {
    const engine::json::Context ctx("test");
    // The code 258 is 2 + 1 * 256, that is ids 2, 1 and 0. Slot 0 has to be told apart from a
    // missing reward, which is why `rD` is optional and stays empty for an empty object.
    const auto update = GameLogic::JSON::JSON_QuestsUpdate::Read(
        nlohmann::json::parse(R"({"result":{"c":258},"rD":{"sl":0,"i":4}})"), ctx);
    ASSERT_TRUE(update.rD.has_value());
    EXPECT_EQ(update.rD->sl, 0);
    EXPECT_EQ(update.rD->i, 4);
    ASSERT_TRUE(update.result.has_value());
    EXPECT_EQ(update.result->c, 258);
    EXPECT_FALSE(
        GameLogic::JSON::JSON_QuestsUpdate::Read(nlohmann::json::parse("{}"), ctx).rD.has_value());
    EXPECT_THROW(GameLogic::JSON::JSON_QuestBase::Read(nlohmann::json::parse(R"({"i":"x"})"), ctx),
                 engine::json::Error);
}

// A kill with an upgraded version of the contract's weapon counts; a lower
// version, another chain's weapon or a chain broken by a disabled level
// does not. The catalogue's first chain: weapons 10, 11 and 12.
class QuestUpgradedWeaponTest : public test::ShopTest {
protected:
    // Loads the catalogue again with the second level of the first chain switched on or off. The
    // flag is set either way, so a case does not depend on the one before it. A fatal assertion in
    // here ends only this function, not the calling test.
    void Load(bool secondLevelEnabled) {
        backend::Json answer = ShopAnswerJson();
        // By reference, so that the change lands in the answer that is loaded below.
        for (auto& level : answer["upg"]["weap"])
            if (level["u_id"] == 1 && level["lvl"] == 2)
                level["ena"] = secondLevelEnabled;
        ShopManager::Instance()->Clear();
        ASSERT_TRUE(ShopManager::Instance()->OnLoadItems(answer.dump()));
    }
    // The other conditions are 0 and match anything, so the result depends on the two weapon ids
    // and the loaded catalogue alone.
    static bool Counts(int16_t wanted, int16_t reported) {
        const Quest kill(2, Pack(1, 0, wanted, 0, 0, 0), 0, 5, "", QuestRewardType::NONE, 0);
        return kill.CompareWeaponID(reported);
    }
};

TEST_F(QuestUpgradedWeaponTest, UpgradedVersionsOfTheContractsWeaponCount) {
    ASSERT_TRUE(started);
    SignIn();
    struct Case {
        bool secondLevelEnabled;
        int16_t wanted, reported;
        bool counts;
    } cases[] = {
        {true, 10, 11, true},                           // one level up
        {true, 10, 12, true},                           // two levels up
        {true, 11, 12, true},   {true, 12, 10, false},  // a lower version
        {true, 11, 10, false},  {true, 10, 13, false},  // the next chain's first weapon
        {true, 10, 999, false},                         // no such weapon
        {false, 10, 12, false},                         // the chain is broken between them
        {false, 10, 11, false},                         // the reported level itself is disabled
    };
    for (const Case& c : cases) {
        Load(c.secondLevelEnabled);
        EXPECT_EQ(Counts(c.wanted, c.reported), c.counts)
            << c.wanted << " <- " << c.reported << (c.secondLevelEnabled ? "" : " (disabled)");
    }
}

}  // namespace
