/*
 * Turns the clan enumerations into text for logs and for term keys. The term functions put a fixed
 * prefix before the ToString result, so renaming an enum member also changes its key.
 */
#include "game/social/clan_enums.h"

namespace ClansLogic {

std::string ToString(MemberAccessLevel level) {
    switch (level) {
        case MemberAccessLevel::None:
            return "None";
        case MemberAccessLevel::Visitor:
            return "Visitor";
        case MemberAccessLevel::User:
            return "User";
        case MemberAccessLevel::Moder:
            return "Moder";
        case MemberAccessLevel::Admin:
            return "Admin";
        case MemberAccessLevel::Owner:
            return "Owner";
    }
    // Reached only by a number cast to the enum without being a member: 9 gives "9".
    return std::to_string(static_cast<int32_t>(level));
}

std::string ToString(ClanAccessType type) {
    switch (type) {
        case ClanAccessType::Disable:
            return "Disable";
        case ClanAccessType::ByInvite:
            return "ByInvite";
        case ClanAccessType::Open:
            return "Open";
    }
    return std::to_string(static_cast<int32_t>(type));
}

std::string ToString(ClanRequestState state) {
    switch (state) {
// Each list entry becomes one case, so ClanIsFull returns "ClanIsFull" and a state added to the
// list needs no change here. The number is not used.
#define CLAN_REQUEST_STATE_NAME(name, value) \
    case ClanRequestState::name:             \
        return #name;
        CLAN_REQUEST_STATES(CLAN_REQUEST_STATE_NAME)
#undef CLAN_REQUEST_STATE_NAME
    }
    return std::to_string(static_cast<int32_t>(state));
}

std::string ClanRequestStateTerm(ClanRequestState state) {
    return "Clan/ClanRequestState_" + ToString(state);
}

std::string ClanAccessTypeTerm(ClanAccessType type) {
    return "Clan/ClanAccessType_" + ToString(type);
}

std::string MemberAccessLevelTerm(MemberAccessLevel level) {
    return "Clan/MemberAccessLevel_" + ToString(level);
}

}  // namespace ClansLogic
