/*
 * Checks the clan rules that ClanUtils answers on the spot, with no request to a server. The
 * answers rest on state the tests set up first: a local player with id 42, level 10 and 100
 * trophies, the clan held by ClanMembership, and the minimum level in Configuration. Error codes,
 * text checks and rank steps are run from tables. Entry and rank rights are tested by changing
 * that state between calls, so the order of the lines inside those tests matters.
 */
#include "game/social/clan_utils.h"

#include <gtest/gtest.h>

#include <deque>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/foundation/configuration.h"
#include "game/social/clan_membership.h"
#include "tests/game/social/social_fixture.h"
#include "tests/support/fresh_engine.h"

namespace {

using ClansLogic::ClanAccessType;
using ClansLogic::ClanMember;
using ClansLogic::ClanRequestState;
using ClansLogic::ClanUtils;
using ClansLogic::MemberAccessLevel;
using C = ErrorInfo::CODE;
using S = ClanRequestState;
using L = MemberAccessLevel;

class ClanUtilsTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared and destroyed in reverse, so the clock
    // exists before the runtime takes its address and outlives it.
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    // The limits in the tests sit right next to these values: founder 42 is this player, while a
    // minimum of level 11 or of 101 trophies is one too many.
    test::ClanPlayer player{42, 10, 100};

    // The player in a clan with the given rank.
    void JoinAs(L rank) {
        nlohmann::json answer = test::ClanAnswer(7, 1, 1, 30);
        // The outer braces make an array and the next ones an object, giving a list of one member.
        // Its uid has to equal the player's id, 42, for the membership to find the player's own
        // rank in it.
        answer["m"] = {{{"uid", 42}, {"mlvl", static_cast<int32_t>(rank)}, {"n", "Me"}}};
        ClanMembership::SetClan(test::ClanFrom(answer), false);
    }
    // A clan that lives to the end of the test.
    const Clan* Ptr(Clan clan) { return &kept.emplace_back(std::move(clan)); }
    // A deque keeps its elements in place when it grows at the end, so pointers handed out by Ptr
    // stay valid. A vector could move the clans and leave earlier pointers dangling.
    std::deque<Clan> kept;

    // The minimum level and trophies stay at the Clan type's own defaults. Tests of those limits
    // set them afterwards.
    static Clan MakeClan(int32_t founder, ClanAccessType access, int32_t members,
                         int32_t maxMembers) {
        Clan clan;
        clan.ClanID = 9;
        clan.FounderID = founder;
        clan.ClanAccessType = access;
        clan.MembersCount = members;
        clan.MaxMembersCount = maxMembers;
        return clan;
    }
};

TEST_F(ClanUtilsTest, WebErrorCodesMapToOutcomes) {
    const std::pair<C, S> table[] = {
        {C::NONE, S::OK},
        {C::CLAN_NAME, S::InvalidName},
        {C::CLAN_NAME_LENGTH, S::InvalidNameLength},
        {C::CLAN_NAME_ALREADY_EXIST, S::NameAlreadyExists},
        {C::CLAN_TAG, S::InvalidTag},
        {C::CLAN_TAG_LENGTH, S::InvalidTagLength},
        {C::CLAN_TAG_ALREADY_EXIST, S::TagAlredyExists},
        {C::CLAN_USER_LVL_IS_TOO_LOW, S::NotEnoughUserLevel},
        {C::CLAN_ALREADY_IN_CLAN, S::UserIsInClanNow},
        {C::CLAN_MEMBER_MAX_COUNT, S::ClanIsFull},
        {C::CLAN_ACCESS_DISABLE, S::ClanIsClosed},
        {C::CLAN_USER_TROPHY_LESS, S::NotEnoughUserTropies},
        {C::CLAN_ALREADY_CREATE_CLAN, S::UserHaveAlreadyCreatedOneClan},
        {C::CLAN_ACCESS_DENIED, S::UnknownError},
        {C::CLAN_BLUEPRINT_REQUEST_TIMEOUT, S::UnknownError},
        {C::CLAN_BLUEPRINT_INCORRECT_COUNT, S::UnknownError},
        {C::CLAN_ACCESS_OPEN, S::UnknownError},
        {C::CLAN_ACCESS_ONLY_INVITE, S::UnknownError},
        {static_cast<C>(9999), S::UnknownError},
    };
    for (const auto& [code, state] : table)
        EXPECT_EQ(ClanUtils::ConvertErrorCodeToClanRequestState(code), state)
            << static_cast<int32_t>(code);
    // The fallback is logged with the code's name where it has one and with the bare number
    // otherwise, as for 9999. A code with a state of its own, such as CLAN_MEMBER_MAX_COUNT,
    // leaves no such line.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "Could not parse error CLAN_BLUEPRINT_INCORRECT_COUNT"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Could not parse error 9999"));
    EXPECT_FALSE(log.Contains("Could not parse error CLAN_MEMBER_MAX_COUNT"));
}

TEST_F(ClanUtilsTest, NamesTagsAndDescriptionsAreChecked) {
    struct Case {
        // The three checks share one signature, so a row can carry the check itself. The optional
        // lets a row pass a missing text, which counts as too short, just like an empty one.
        S (*rule)(const std::optional<std::string>&);
        std::optional<std::string> text;
        S expected;
    };
    // Names take 3 to 16 characters, tags 3 to 4, descriptions 10 to 500. Length is counted in
    // characters and not bytes: "ВЛК" takes six bytes in UTF-8 and still passes the tag limit of
    // 4. Ё and ё lie outside the Unicode run from А to я and are refused. A space is fine inside a
    // name but not inside a tag, and "AB C" has a permitted length, so the space alone decides.
    const Case cases[] = {
        {&ClanUtils::IsValidName, "Ab", S::InvalidNameLength},
        {&ClanUtils::IsValidName, "Abc", S::OK},
        {&ClanUtils::IsValidName, std::string(16, 'a'), S::OK},
        {&ClanUtils::IsValidName, std::string(17, 'a'), S::InvalidNameLength},
        {&ClanUtils::IsValidName, "Ab!", S::InvalidName},
        {&ClanUtils::IsValidName, "Ab Cd", S::OK},
        {&ClanUtils::IsValidName, "Волки’-_9", S::OK},
        {&ClanUtils::IsValidName, "Ёжики", S::InvalidName},
        {&ClanUtils::IsValidName, "ёжик", S::InvalidName},
        {&ClanUtils::IsValidName, std::nullopt, S::InvalidNameLength},
        {&ClanUtils::IsValidName, "", S::InvalidNameLength},
        {&ClanUtils::IsValidTag, "AB", S::InvalidTagLength},
        {&ClanUtils::IsValidTag, "ABCD", S::OK},
        {&ClanUtils::IsValidTag, "ABCDE", S::InvalidTagLength},
        {&ClanUtils::IsValidTag, "AB C", S::InvalidTag},
        {&ClanUtils::IsValidTag, "ВЛК", S::OK},
        {&ClanUtils::IsValidDesc, std::string(9, 'x'), S::InvalidDescLength},
        {&ClanUtils::IsValidDesc, std::string(10, 'x'), S::OK},
        {&ClanUtils::IsValidDesc, std::string(500, '!'), S::OK},
        {&ClanUtils::IsValidDesc, std::string(501, 'x'), S::InvalidDescLength},
        {&ClanUtils::IsValidDesc, std::nullopt, S::InvalidDescLength},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule(c.text), c.expected) << c.text.value_or("<none>");
}

TEST_F(ClanUtilsTest, EnteringAClanFollowsTheRulesInOrder) {
    Configuration::SetMinLevelToEnterClan(3);
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(nullptr), S::UnknownError);

    // The founder passes every limit, but not another access type.
    const Clan founded = MakeClan(42, ClanAccessType::Disable, 30, 30);
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(&founded), S::OK);
    // The second argument demands an access type. The clan is Disable and ByInvite is asked for,
    // so even its founder is turned down.
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(&founded, ClanAccessType::ByInvite),
              S::WrongClanAccessType);

    // With 1 of 30 places taken, the closed access is the reason for the refusal. The next clan is
    // open with 30 of 30, so there it is the count.
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(Ptr(MakeClan(1, ClanAccessType::Disable, 1, 30))),
              S::ClanIsClosed);
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(Ptr(MakeClan(1, ClanAccessType::Open, 30, 30))),
              S::ClanIsFull);
    // More members than the maximum is full too.
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(Ptr(MakeClan(1, ClanAccessType::Open, 31, 30))),
              S::ClanIsFull);

    // From here one clan is changed step by step, so that a single limit fails at a time.
    Clan open = MakeClan(1, ClanAccessType::Open, 5, 30);
    open.MinUserLevelToEnterClan = 1;
    player.SetLevel(2);  // below the configuration's minimum, above the clan's
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(&open), S::NotEnoughUserLevel);
    player.SetLevel(10);
    open.MinUserLevelToEnterClan = 11;
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(&open), S::NotEnoughUserLevel);
    // Minimums are inclusive: level 10 meets a minimum of 10 and fails one of 11. Trophies work
    // alike, with 100 against 100 and 101.
    open.MinUserLevelToEnterClan = 10;
    open.MinUserTropiesToEnterClan = 101;
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(&open), S::NotEnoughUserTropies);
    open.MinUserTropiesToEnterClan = 100;
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(&open), S::OK);
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(&open, ClanAccessType::ByInvite),
              S::WrongClanAccessType);

    // Already in a clan: refused, even for a clan the player founded.
    JoinAs(L::User);
    // This same clan gave OK before the player joined another one, so membership is tested ahead
    // of the founder's privilege. The missing clan on the next line is caught earlier still.
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(&founded), S::UserIsInClanNow);
    EXPECT_EQ(ClanUtils::CanLocalUserEnterTheClan(nullptr), S::UnknownError);
}

TEST_F(ClanUtilsTest, JoiningAsFounder) {
    EXPECT_EQ(ClanUtils::CanLocalUserJoinAsFounder(nullptr), S::UnknownError);
    EXPECT_EQ(ClanUtils::CanLocalUserJoinAsFounder(Ptr(MakeClan(1, ClanAccessType::Open, 1, 30))),
              S::UserIsNotFounder);
    // Being full stops the founder here, unlike in CanLocalUserEnterTheClan, where the founder of
    // a clan with 30 of 30 gets OK.
    EXPECT_EQ(ClanUtils::CanLocalUserJoinAsFounder(Ptr(MakeClan(42, ClanAccessType::Open, 30, 30))),
              S::ClanIsFull);
    JoinAs(L::User);  // it does not look at the player's clan
    // The clan is closed as well, so access is not part of this check either.
    EXPECT_EQ(
        ClanUtils::CanLocalUserJoinAsFounder(Ptr(MakeClan(42, ClanAccessType::Disable, 1, 30))),
        S::OK);
}

TEST_F(ClanUtilsTest, RightsFollowRanks) {
    struct Case {
        L own;
        L target;
        L newLevel;
        bool change;
        bool remove;
    };
    // An Admin may lower another Admin but not remove one, and cannot touch the Owner. Setting the
    // rank a member already has is refused, and so is an Owner raising an Admin to Owner, although
    // the Owner may remove that Admin.
    const Case cases[] = {
        {L::Admin, L::Admin, L::Moder, true, false},   {L::Admin, L::Admin, L::Admin, false, false},
        {L::Admin, L::Moder, L::User, true, true},     {L::Admin, L::Owner, L::User, false, false},
        {L::Owner, L::Admin, L::Owner, false, true},   {L::Owner, L::User, L::Admin, true, true},
        {L::Moder, L::User, L::Visitor, false, false}, {L::User, L::Visitor, L::None, false, false},
    };
    for (const Case& c : cases) {
        // Replaces the clan left by the row before, so the player's rank is the one of this row.
        JoinAs(c.own);
        const ClanMember target(5, c.target, "Other", 0, 1);
        EXPECT_EQ(ClanUtils::CanLocalUserChangeMemberAccessLevel(target, c.newLevel), c.change)
            << static_cast<int>(c.own) << " sets " << static_cast<int>(c.target) << " to "
            << static_cast<int>(c.newLevel);
        EXPECT_EQ(ClanUtils::CanLocalUserRemoveMember(target), c.remove)
            << static_cast<int>(c.own) << " removes " << static_cast<int>(c.target);
        EXPECT_EQ(ClanUtils::CanLocalUserChangeClanAccessLevel(), c.own == L::Owner);
        const auto own = ClanMembership::ClanMember();
        // Three thresholds on the ordered ranks: Moder and up handle requests, Admin and up change
        // the name or tag, and the Owner alone changes the access rules.
        EXPECT_EQ(ClanUtils::CanMemberHandleRequests(own.get()), c.own >= L::Moder);
        EXPECT_EQ(ClanUtils::CanMemberChangeClanNameOrTag(own.get()), c.own >= L::Admin);
        EXPECT_EQ(ClanUtils::CanMemberChangeClanAccessRules(own.get()), c.own == L::Owner);
    }
    // Without a clan nothing is allowed.
    ClanMembership::RemoveClan(false);
    // A Visitor stands below the ranks that could remove members above, so the refusals come from
    // the missing clan and not from the target's rank.
    const ClanMember target(5, L::Visitor, "Other", 0, 1);
    EXPECT_FALSE(ClanUtils::CanLocalUserRemoveMember(target));
    EXPECT_FALSE(ClanUtils::CanLocalUserChangeMemberAccessLevel(target, L::User));
    EXPECT_FALSE(ClanUtils::CanMemberHandleRequests(nullptr));
    EXPECT_FALSE(ClanUtils::CanMemberChangeClanNameOrTag(nullptr));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CanMemberChangeClanNameOrTag"));
}

TEST_F(ClanUtilsTest, PromotionAndDemotionSteps) {
    // None stands for "no such step" at both ends: nothing follows Owner. The two directions are
    // not mirror images, for Visitor rises to User, but User steps back to None and not to
    // Visitor.
    const std::tuple<L, L, L> table[] = {
        // level, next, previous
        {L::None, L::Visitor, L::None}, {L::Visitor, L::User, L::None},
        {L::User, L::Moder, L::None},   {L::Moder, L::Admin, L::User},
        {L::Admin, L::Owner, L::Moder}, {L::Owner, L::None, L::Admin},
    };
    for (const auto& [level, next, prev] : table) {
        EXPECT_EQ(ClanUtils::GetNextAccessLevel(level), next) << static_cast<int>(level);
        EXPECT_EQ(ClanUtils::GetPrevAccessLevel(level), prev) << static_cast<int>(level);
    }
}

}  // namespace
