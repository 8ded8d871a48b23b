#pragma once
// The clan service's enumerations: a member's rank, how a clan admits
// players, and the outcome of every clan action and check. Term keys are
// made from the member names ("Clan/ClanRequestState_" + name).

#include <cstdint>
#include <string>
#include <string_view>

namespace ClansLogic {

// Higher numbers are higher ranks; the rules compare the numbers.
enum class MemberAccessLevel : int32_t {
    None = 0,
    Visitor = 1,
    User = 2,
    Moder = 3,
    Admin = 4,
    Owner = 5
};

enum class ClanAccessType : int32_t { Disable = 0, ByInvite = 1, Open = 2 };

#define CLAN_REQUEST_STATES(X)           \
    X(OK, 0)                             \
    X(NotEnoughMoney, 1)                 \
    X(NotEnoughUserLevel, 2)             \
    X(NotEnoughUserTropies, 3)           \
    X(InvalidName, 4)                    \
    X(InvalidNameLength, 5)              \
    X(NameAlreadyExists, 6)              \
    X(InvalidTag, 7)                     \
    X(InvalidTagLength, 8)               \
    X(TagAlredyExists, 9)                \
    X(InvalidDesc, 10)                   \
    X(InvalidDescLength, 11)             \
    X(WrongClanAccessType, 12)           \
    X(ClanIsClosed, 13)                  \
    X(ClanIsFull, 14)                    \
    X(UserIsNotFounder, 15)              \
    X(UserHaveAlreadyCreatedOneClan, 16) \
    X(UserIsInClanNow, 17)               \
    X(UnknownError, 18)

enum class ClanRequestState : int32_t {
#define CLAN_REQUEST_STATE_MEMBER(name, value) name = value,
    CLAN_REQUEST_STATES(CLAN_REQUEST_STATE_MEMBER)
#undef CLAN_REQUEST_STATE_MEMBER
};

// Member names as declared; a value that is no member gives its number.
std::string ToString(MemberAccessLevel level);
std::string ToString(ClanAccessType type);
std::string ToString(ClanRequestState state);

// "Clan/ClanRequestState_" + the state's name, and the title of those messages.
inline constexpr std::string_view CLAN_REQUEST_STATE_TITLE_TERM = "Clan/ClanRequestState_Title";
std::string ClanRequestStateTerm(ClanRequestState state);
std::string ClanAccessTypeTerm(ClanAccessType type);
std::string MemberAccessLevelTerm(MemberAccessLevel level);

}  // namespace ClansLogic
