#pragma once
// The clan rules the client applies itself before it sends an action, and
// the clan windows use to show their buttons: who may handle requests,
// remove members, change levels and the clan's rules; whether the player
// may enter or join a clan; name, tag and description checks; promotion
// and demotion steps; and the web API's clan error codes as outcomes. The
// web API applies its own rules as well.

#include <optional>
#include <string>

#include "game/foundation/error_info.h"
#include "game/social/clan.h"
#include "game/social/clan_enums.h"
#include "game/social/clan_records.h"

namespace ClansLogic {

class ClanUtils {
public:
    // [SECTION] Rights by rank; a missing member has none.
    static bool CanMemberHandleRequests(const ClanMember* m);
    static bool CanMemberChangeClanNameOrTag(const ClanMember* m);
    static bool CanMemberChangeClanAccessRules(const ClanMember* m);
    // The player's own record decides; false without one.
    static bool CanLocalUserRemoveMember(const ClanMember& member);
    static bool CanLocalUserChangeMemberAccessLevel(const ClanMember& member,
                                                    MemberAccessLevel newLevel);
    static bool CanLocalUserChangeClanAccessLevel();

    // [SECTION] Entering.
    static ClanRequestState CanLocalUserEnterTheClan(const Clan* clan);
    static ClanRequestState CanLocalUserEnterTheClan(const Clan* clan, ClanAccessType accessType);
    static ClanRequestState CanLocalUserJoinAsFounder(const Clan* clan);

    // [SECTION] Texts; lengths count UTF-16 units. None is an empty text.
    static ClanRequestState IsValidName(const std::optional<std::string>& name);
    static ClanRequestState IsValidTag(const std::optional<std::string>& tag);
    static ClanRequestState IsValidDesc(const std::optional<std::string>& desc);

    // [SECTION] Promotion and demotion: None when there is no step.
    static MemberAccessLevel GetNextAccessLevel(MemberAccessLevel level);
    static MemberAccessLevel GetPrevAccessLevel(MemberAccessLevel level);

    // [SECTION] The web API's codes; an unknown code is UnknownError with an
    // error-log line.
    static ClanRequestState ConvertErrorCodeToClanRequestState(ErrorInfo::CODE code);
};

}  // namespace ClansLogic
