#pragma once
// The error codes the whole client shares. The numbers travel on the wire
// (the "code" of a failed web answer, realtime errors) and are fixed; each
// member's name is the tail of the error popup's term keys
// ("ErrorsInfoTitles/" + name), so the names keep their exact spelling,
// misspellings and mixed case included. A code read from an answer is kept
// as a plain int32_t when the enumeration does not name it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// <netdb.h> defines TRY_AGAIN as a macro, and libcurl and socket code pull
// it in. This is the one place it is dropped; game code never includes
// those headers, so the member below stays usable everywhere.
#ifdef TRY_AGAIN
#undef TRY_AGAIN
#endif

// Every member, in declaration order: X(name, number).
#define ERROR_INFO_CODES(X)                            \
    X(NONE, 0)                                         \
    X(SERVER_MAINTENANCE, 50)                          \
    X(TRY_AGAIN, 55)                                   \
    X(NEED_UPDATE, 60)                                 \
    X(SYSTEM_ERROR, 100)                               \
    X(MISSING_MONEY, 101)                              \
    X(MISSING_MONEY_TREASURY, 102)                     \
    X(CHEST_NOT_FOUND, 200)                            \
    X(CHEST_NOT_OPENED_YET, 201)                       \
    X(CHEST_IS_LOCKED, 202)                            \
    X(CHEST_RESULT_IS_NULL, 203)                       \
    X(CHEST_UNKOWN_DROP_TYPE, 204)                     \
    X(CHEST_DROP_ADD_ERROR_VCUR, 220)                  \
    X(CHEST_DROP_ADD_ERROR_RCUR, 221)                  \
    X(CHEST_DROP_ADD_ERROR_EXP, 222)                   \
    X(CHEST_DROP_ADD_ERROR_ENHANCER, 223)              \
    X(CHEST_DROP_ADD_ERROR_TAUNT, 224)                 \
    X(CHEST_DROP_ADD_ERROR_BLUEPRINT_WEAR, 225)        \
    X(CHEST_DROP_ADD_ERROR_BLUEPRINT_WEAPON, 226)      \
    X(CHEST_INCORRECT_SLOT, 227)                       \
    X(CHEST_UNKOWN_CHEST_TYPE, 228)                    \
    X(CHEST_ALREADY_BUYED, 229)                        \
    X(CHEST_ALREADY_OPENED, 230)                       \
    X(CHEST_REROLL_LIMIT, 231)                         \
    X(USER_NAME_INVALID, 300)                          \
    X(USER_NAME_LEN, 301)                              \
    X(USER_NAME_EXISTS, 302)                           \
    X(CLAN_NAME, 350)                                  \
    X(CLAN_NAME_LENGTH, 351)                           \
    X(CLAN_NAME_ALREADY_EXIST, 352)                    \
    X(CLAN_TAG, 353)                                   \
    X(CLAN_TAG_LENGTH, 354)                            \
    X(CLAN_TAG_ALREADY_EXIST, 355)                     \
    X(CLAN_USER_LVL_IS_TOO_LOW, 356)                   \
    X(CLAN_ALREADY_IN_CLAN, 357)                       \
    X(CLAN_MEMBER_MAX_COUNT, 358)                      \
    X(CLAN_ACCESS_DENIED, 360)                         \
    X(CLAN_ACCESS_DISABLE, 361)                        \
    X(CLAN_BLUEPRINT_REQUEST_TIMEOUT, 362)             \
    X(CLAN_BLUEPRINT_INCORRECT_COUNT, 363)             \
    X(CLAN_ACCESS_OPEN, 364)                           \
    X(CLAN_ACCESS_ONLY_INVITE, 365)                    \
    X(CLAN_USER_TROPHY_LESS, 366)                      \
    X(CLAN_ALREADY_CREATE_CLAN, 367)                   \
    X(GAME_MODE_LOW_LEVEL, 400)                        \
    X(INACTION_DISCONNECT, 401)                        \
    X(CANT_LEAVE_TUTORIAL, 402)                        \
    X(QUALITY_WARNING, 501)                            \
    X(FRIEND_ROOM_CONNECT, 1024)                       \
    X(LIST_ROOM_IS_EMPTY, 1025)                        \
    X(SERVER_DISCONNECTED, 1026)                       \
    X(SERVER_CONNECTION_ERROR, 1027)                   \
    X(ROOM_IS_FULL, 1028)                              \
    X(SERVERS_IS_DOWN, 1029)                           \
    X(SERVER_NOT_RESPOND, 1030)                        \
    X(SERVER_CONNECTION_LOST_ERROR_105, 1031)          \
    X(SERVER_HIGH_PING, 1032)                          \
    X(SERVER_AFK, 1033)                                \
    X(SERVER_INVALID_PASSWORD, 1036)                   \
    X(SERVER_MAP_NOT_ALLOWED, 1037)                    \
    X(SERVER_NOT_ALLOWED, 1038)                        \
    X(NO_AVAILABLE_SERVERS, 1039)                      \
    X(SERVER_PLAYER_KICKED, 1040)                      \
    X(YOUR_LEVEL_IS_TOO_LOW_FOR_GM, 1096)              \
    X(YOUR_LEVEL_IS_TOO_HIGH_FOR_GM, 1097)             \
    X(YOUR_LEVEL_IS_TOO_LOW, 1098)                     \
    X(YOUR_LEVEL_IS_TOO_HIGH, 1099)                    \
    X(YOUR_LEVEL_IS_NOT_ENOUGH, 1104)                  \
    X(NO_NETWORK_CONNECTION, 1100)                     \
    X(NO_GOOGLE_CONNECTION, 1101)                      \
    X(SERVER_UNKNOWN_ERROR, 1102)                      \
    X(SERVER_SERVERLOGIC_ERROR, 1103)                  \
    X(GM_AUTH, 1105)                                   \
    X(GM_DATAREAD, 1106)                               \
    X(GM_DATABROKEN, 1107)                             \
    X(GM_SAVE, 1108)                                   \
    X(GM_MULTIJOIN, 1109)                              \
    X(GM_QueueNoConnectionToGL, 1110)                  \
    X(GM_InitNoConnectionToGL, 1111)                   \
    X(GM_InitSendNoConnectionToGL, 1112)               \
    X(GM_SaveNoConnectionToGL, 1113)                   \
    X(GM_OperationTimeOut, 1114)                       \
    X(GM_InitNoConnectionToPlayer, 1115)               \
    X(GM_SaveNoConnectionToPlayer, 1116)               \
    X(GM_PlayerDataReadError, 1117)                    \
    X(GM_GLPlayerAuthNoConnectionToPlayer, 1118)       \
    X(GM_GLPlayerAuthError, 1119)                      \
    X(GM_GLPlayerAuthIncorrect, 1120)                  \
    X(GM_GLPlayerDataReadNoConnectionToPlayer, 1121)   \
    X(GM_GLPlayerOnDataReadNoConnectionToPlayer, 1122) \
    X(GM_GLPlayerDataReadError, 1123)                  \
    X(GM_GLPlayerDataReadDataBroken, 1124)             \
    X(GM_GLPlayerSaveNoConnectionToPlayer, 1125)       \
    X(GM_GLPlayerSaveError, 1126)                      \
    X(GM_GLPlayerSaveNoData, 1127)                     \
    X(GM_GLPlayerSaveAuthInvalid, 1128)                \
    X(GM_GLPlayerMultijoinError, 1129)                 \
    X(GM_SaveOperationTimeOut, 1130)                   \
    X(GM_DataReadOperationTimeOut, 1131)               \
    X(GM_AuthOperationTimeOut, 1132)                   \
    X(GM_OperationIsNotRegistered, 1133)               \
    X(GM_OperationDoesNotPair, 1134)                   \
    X(MAP_IS_DISABLED, 5000)                           \
    X(MAP_CANT_BE_FOUND, 5001)

class ErrorInfo {
public:
    enum class CODE : int32_t {
#define ERROR_INFO_MEMBER(name, number) name = number,
        ERROR_INFO_CODES(ERROR_INFO_MEMBER)
#undef ERROR_INFO_MEMBER
    };

    // The kind of operation a failure belongs to.
    enum class TYPE : int32_t {
        NONE = 0,
        BUY_WEAR = 1,
        BUY_WEAPON = 2,
        BUY_ABILITY = 3,
        SERVER_CONNECT = 4,
        BUY_STAT_CLEAR = 5,
        BUY_OTHER = 6,
        CLAN_JOIN = 7,
    };
};

class ErrorInfoHelper {
public:
    // The member's name exactly as declared ("SERVER_MAINTENANCE" for 50);
    // nothing for a number the enumeration does not hold, in which case
    // callers use their bare term prefix.
    static std::optional<std::string_view> GetLocalizationTerm(ErrorInfo::CODE code);
    static std::optional<std::string_view> GetLocalizationTerm(int32_t code);
    // The member's name, or the number as text when no member has it (the
    // way an enumeration value prints).
    static std::string Name(ErrorInfo::CODE code);
};
