/*
 * Answers questions about clan rules without changing any clan state. Rights compare the numeric
 * values of the access levels, so the order of the enum decides who stands above whom. The checks
 * on entering read the player's id, level and trophies and return the first obstacle they meet, so
 * the order of the tests decides which reason is reported. Texts are checked for length first and
 * characters second, and web error codes go through a table with a logged fallback.
 */
#include "game/social/clan_utils.h"

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/regex/regex.h"
#include "game/foundation/configuration.h"
#include "game/social/clan_membership.h"
#include "game/social/clan_profile.h"

namespace ClansLogic {
namespace {

int32_t Rank(MemberAccessLevel level) {
    return static_cast<int32_t>(level);
}

bool Above(MemberAccessLevel level, MemberAccessLevel than) {
    return Rank(level) > Rank(than);
}

// Latin and Cyrillic letters (not ё and Ё), digits, the right single
// quotation mark, hyphen-minus and underscore; names also take the blank.
const engine::Regex& NamePattern() {
    // Anchored at both ends, so one foreign character fails the whole name. The tag pattern
    // differs just in leaving out the blank.
    static const engine::Regex pattern("^[a-zA-Z\u0430-\u044F\u0410-\u042F0-9\u2019\\-_ ]{3,}$");
    return pattern;
}

const engine::Regex& TagPattern() {
    static const engine::Regex pattern("^[a-zA-Z\u0430-\u044F\u0410-\u042F0-9\u2019\\-_]{3,}$");
    return pattern;
}

// Counts UTF-16 units rather than bytes: four Cyrillic letters take 8 bytes in UTF-8 but count as
// 4, so they still fit a tag.
size_t Length(const std::optional<std::string>& text) {
    return text ? engine::utf8::Utf16Length(*text) : 0;
}

ClanRequestState CheckText(const std::optional<std::string>& text, size_t min, size_t max,
                           ClanRequestState badLength, const engine::Regex* pattern,
                           ClanRequestState badText) {
    const size_t length = Length(text);
    // A missing text has length 0 and leaves here, so the dereference below is reached only with a
    // value. A tag of five units gets the length error even when its characters are wrong as well.
    if (length == 0 || length < min || length > max)
        return badLength;
    if (pattern && !pattern->IsMatch(*text))
        return badText;
    return ClanRequestState::OK;
}

}  // namespace

// [SECTION] Rights by rank

bool ClanUtils::CanMemberHandleRequests(const ClanMember* m) {
    // Null gives false without a log line, while the two checks below also log an error.
    return m && Above(m->MemberAccess, MemberAccessLevel::User);
}

bool ClanUtils::CanMemberChangeClanNameOrTag(const ClanMember* m) {
    if (!m) {
        engine::Log::Error(
            "[ClanUtils.CanMemberChangeClanNameOrTag(ClanMember)] Argument is null. m=");
        return false;
    }
    return Above(m->MemberAccess, MemberAccessLevel::Moder);
}

bool ClanUtils::CanMemberChangeClanAccessRules(const ClanMember* m) {
    if (!m) {
        engine::Log::Error(
            "[ClanUtils.CanMemberChangeClanAccessRules(ClanMember)] Argument is null. m=");
        return false;
    }
    return m->MemberAccess == MemberAccessLevel::Owner;
}

bool ClanUtils::CanLocalUserRemoveMember(const ClanMember& member) {
    const auto own = ClanMembership::ClanMember();
    if (!own)
        return false;
    // The comparison with the target is strict, so a member of equal rank cannot be removed, and
    // neither can the player's own record.
    return Above(own->MemberAccess, MemberAccessLevel::Moder) &&
           Rank(member.MemberAccess) < Rank(own->MemberAccess);
}

bool ClanUtils::CanLocalUserChangeMemberAccessLevel(const ClanMember& member,
                                                    MemberAccessLevel newLevel) {
    const auto own = ClanMembership::ClanMember();
    // Owner cannot be given away through this check, whoever asks, not even by the owner.
    if (!own || newLevel == MemberAccessLevel::Owner)
        return false;
    // Equal ranks pass this test. An Admin may therefore change another Admin, but the last test
    // limits the new level to one below Admin.
    if (Rank(own->MemberAccess) < Rank(member.MemberAccess))
        return false;
    if (own->MemberAccess == MemberAccessLevel::Owner)
        return true;
    return own->MemberAccess == MemberAccessLevel::Admin &&
           Rank(newLevel) < Rank(MemberAccessLevel::Admin);
}

bool ClanUtils::CanLocalUserChangeClanAccessLevel() {
    const auto own = ClanMembership::ClanMember();
    return own && own->MemberAccess == MemberAccessLevel::Owner;
}

// [SECTION] Entering

ClanRequestState ClanUtils::CanLocalUserEnterTheClan(const Clan* clan) {
    if (!clan)
        return ClanRequestState::UnknownError;
    // Tested before the founder's exemption, so a founder who is in a clan at the moment is
    // refused too.
    if (ClanMembership::Clan())
        return ClanRequestState::UserIsInClanNow;
    // The founder skips the tests for a closed clan, a full clan, level and trophies.
    if (clan->FounderID == ClanProfile::UserID())
        return ClanRequestState::OK;
    if (clan->ClanAccessType == ClanAccessType::Disable)
        return ClanRequestState::ClanIsClosed;
    if (clan->IsFull())
        return ClanRequestState::ClanIsFull;
    const int32_t level = ClanProfile::Level();
    // Both minimums apply, so the higher one decides: with 5 from the configuration and 8 from the
    // clan, level 7 is refused.
    if (level < Configuration::MinLevelToEnterClan() || level < clan->MinUserLevelToEnterClan)
        return ClanRequestState::NotEnoughUserLevel;
    if (ClanProfile::Trophies() < clan->MinUserTropiesToEnterClan)
        return ClanRequestState::NotEnoughUserTropies;
    return ClanRequestState::OK;
}

ClanRequestState ClanUtils::CanLocalUserEnterTheClan(const Clan* clan, ClanAccessType accessType) {
    const ClanRequestState state = CanLocalUserEnterTheClan(clan);
    // A null clan has returned UnknownError by now, so clan may be dereferenced below. The access
    // type has to match for the founder as well.
    if (state != ClanRequestState::OK)
        return state;
    return clan->ClanAccessType == accessType ? ClanRequestState::OK
                                              : ClanRequestState::WrongClanAccessType;
}

ClanRequestState ClanUtils::CanLocalUserJoinAsFounder(const Clan* clan) {
    if (!clan)
        return ClanRequestState::UnknownError;
    // Unlike the general entry check, this one does test a founder for a full clan, but leaves
    // current membership and the access type aside.
    if (clan->FounderID != ClanProfile::UserID())
        return ClanRequestState::UserIsNotFounder;
    return clan->IsFull() ? ClanRequestState::ClanIsFull : ClanRequestState::OK;
}

// [SECTION] Texts

ClanRequestState ClanUtils::IsValidName(const std::optional<std::string>& name) {
    return CheckText(name, 3, 16, ClanRequestState::InvalidNameLength, &NamePattern(),
                     ClanRequestState::InvalidName);
}

ClanRequestState ClanUtils::IsValidTag(const std::optional<std::string>& tag) {
    return CheckText(tag, 3, 4, ClanRequestState::InvalidTagLength, &TagPattern(),
                     ClanRequestState::InvalidTag);
}

ClanRequestState ClanUtils::IsValidDesc(const std::optional<std::string>& desc) {
    // Without a pattern only the length of 10 to 500 units counts, and the last argument is not
    // used.
    return CheckText(desc, 10, 500, ClanRequestState::InvalidDescLength, nullptr,
                     ClanRequestState::OK);
}

// [SECTION] Promotion and demotion

MemberAccessLevel ClanUtils::GetNextAccessLevel(MemberAccessLevel level) {
    // Relies on the levels having consecutive values. One step up from Owner passes the top and
    // gives None.
    const int32_t next = Rank(level) + 1;
    return next <= Rank(MemberAccessLevel::Owner) ? static_cast<MemberAccessLevel>(next)
                                                  : MemberAccessLevel::None;
}

MemberAccessLevel ClanUtils::GetPrevAccessLevel(MemberAccessLevel level) {
    const int32_t prev = Rank(level) - 1;
    // The comparison is strict, so Visitor is not returned: stepping down from the level just
    // above it gives None.
    return prev > Rank(MemberAccessLevel::Visitor) ? static_cast<MemberAccessLevel>(prev)
                                                   : MemberAccessLevel::None;
}

// [SECTION] Error mapping

ClanRequestState ClanUtils::ConvertErrorCodeToClanRequestState(ErrorInfo::CODE code) {
    using C = ErrorInfo::CODE;
    struct Row {
        C code;
        ClanRequestState state;
    };
    static constexpr Row kTable[] = {
        {C::NONE, ClanRequestState::OK},
        {C::CLAN_NAME, ClanRequestState::InvalidName},
        {C::CLAN_NAME_LENGTH, ClanRequestState::InvalidNameLength},
        {C::CLAN_NAME_ALREADY_EXIST, ClanRequestState::NameAlreadyExists},
        {C::CLAN_TAG, ClanRequestState::InvalidTag},
        {C::CLAN_TAG_LENGTH, ClanRequestState::InvalidTagLength},
        {C::CLAN_TAG_ALREADY_EXIST, ClanRequestState::TagAlredyExists},
        {C::CLAN_USER_LVL_IS_TOO_LOW, ClanRequestState::NotEnoughUserLevel},
        {C::CLAN_ALREADY_IN_CLAN, ClanRequestState::UserIsInClanNow},
        {C::CLAN_MEMBER_MAX_COUNT, ClanRequestState::ClanIsFull},
        {C::CLAN_ACCESS_DISABLE, ClanRequestState::ClanIsClosed},
        {C::CLAN_USER_TROPHY_LESS, ClanRequestState::NotEnoughUserTropies},
        {C::CLAN_ALREADY_CREATE_CLAN, ClanRequestState::UserHaveAlreadyCreatedOneClan},
    };
    // NONE has a row of its own, so a success code gives OK and does not reach the error log
    // below.
    for (const Row& row : kTable)
        if (row.code == code)
            return row.state;
    const auto name = ErrorInfoHelper::GetLocalizationTerm(code);
    engine::Log::Error("Could not parse error {}",
                       name ? std::string(*name) : std::to_string(static_cast<int32_t>(code)));
    return ClanRequestState::UnknownError;
}

}  // namespace ClansLogic
