#pragma once
// The game-logic server's protocol tables: its operations and events, the
// keys of its tables, its error kinds and return codes, the change kinds of
// a change report, and the keys of the post-battle save.

#include <cstdint>
#include <string>

// The game-logic operations: X(name, number).
#define GAME_LOGIC_OPERATION_CODES(X) \
    X(Authenticate, 230)              \
    X(JoinLobby, 255)                 \
    X(LeaveLobby, 228)                \
    X(RaiseEvent, 253)                \
    X(GCCollect, 11)                  \
    X(DebugStats, 10)                 \
    X(DebugerLaunch, 9)               \
    X(DebugDisconnect, 8)

#define GAME_LOGIC_OPERATION_MEMBER(name, number) name = number,

enum class GameLogicOperationCode : uint8_t {
    GAME_LOGIC_OPERATION_CODES(GAME_LOGIC_OPERATION_MEMBER)
};

namespace Torva::Network::Netlink::GM {

// The same operations and the set-clan operation.
enum class OperationCode : uint8_t {
    GAME_LOGIC_OPERATION_CODES(GAME_LOGIC_OPERATION_MEMBER) SetClan = 100,
};

}  // namespace Torva::Network::Netlink::GM

#undef GAME_LOGIC_OPERATION_MEMBER

enum class GameLogicEventCode : uint8_t {
    OnReconnectInGame = 203,
    OnError = 204,
    OnSave = 205,
    GameChange = 206,
    Change = 207,
    Console = 208,
    Clan = 209,
    ServerListRefresh = 210,
    UserUpdateGameState = 211,
    UserLeaveLobby = 212,
    UserJoinLobby = 213,
};

enum class GameLogicClientParameterCode : uint8_t {
    PlayerAuthID = 1,
    PlayerGameName = 2,
    PlayerGameServerIP = 3,
    PlayerData = 4,
    ServerPeerCount = 6,
    ServerData = 7,
    ChangeType = 51,
    SaveResult = 52,
    ErrorType = 53,
    ErrorMessage = 54,
    Data = 213,
    Signature = 239,
    AuthID = 241,
};

enum class GameLogicErrorType : uint8_t {
    AuthError = 31,
    DataReadError = 32,
    DataBrokenError = 33,
    SaveError = 34,
    MultijoinError = 35,
};

// Forwarded by the battle server in its errors; ErrorInfo::CODE holds the
// same names with the prefix GM_ at these values plus 1108.
enum class GameLogicOperationReturnCode : uint8_t {
    None = 0,
    Success = 1,
    QueueNoConnectionToGL = 2,
    InitNoConnectionToGL = 3,
    InitSendNoConnectionToGL = 4,
    SaveNoConnectionToGL = 5,
    OperationTimeOut = 6,
    InitNoConnectionToPlayer = 7,
    SaveNoConnectionToPlayer = 8,
    PlayerDataReadError = 9,
    GLPlayerAuthNoConnectionToPlayer = 10,
    GLPlayerAuthError = 11,
    GLPlayerAuthIncorrect = 12,
    GLPlayerDataReadNoConnectionToPlayer = 13,
    GLPlayerOnDataReadNoConnectionToPlayer = 14,
    GLPlayerDataReadError = 15,
    GLPlayerDataReadDataBroken = 16,
    GLPlayerSaveNoConnectionToPlayer = 17,
    GLPlayerSaveError = 18,
    GLPlayerSaveNoData = 19,
    GLPlayerSaveAuthInvalid = 20,
    GLPlayerMultijoinError = 21,
    SaveOperationTimeOut = 22,
    DataReadOperationTimeOut = 23,
    AuthOperationTimeOut = 24,
    OperationIsNotRegistered = 25,
    OperationDoesNotPair = 26,
};

enum class GameLogicServerParameterCode : uint8_t {
    ErrorCode = 14,
    ErrorData = 15,
};

// Every change kind, in declaration order: X(name, number). There are no
// kinds 10 and 14.
#define GAME_LOGIC_CHANGE_TYPES(X) \
    X(Add2Inventory, 1)            \
    X(Weapon, 2)                   \
    X(Wear, 3)                     \
    X(Abilities, 4)                \
    X(Taunt, 5)                    \
    X(ClanNameOrTagOrArm, 6)       \
    X(ClanKoef, 7)                 \
    X(ClanMember, 8)               \
    X(ClanEnhancer, 9)             \
    X(ChangeName, 11)              \
    X(ClearStatistic, 12)          \
    X(ChestEmptySlots, 13)         \
    X(GMRequest, 15)               \
    X(Grenade, 16)                 \
    X(Booster, 17)                 \
    X(WeaponPart, 18)

enum class GameLogicChangeType : uint8_t {
#define GAME_LOGIC_CHANGE_MEMBER(name, number) name = number,
    GAME_LOGIC_CHANGE_TYPES(GAME_LOGIC_CHANGE_MEMBER)
#undef GAME_LOGIC_CHANGE_MEMBER
};

// The member's name; its number as text when it has none.
std::string GameLogicChangeTypeName(uint8_t kind);

// Keys of the post-battle save table.
struct ZarvoUserSaveKeys {
    static constexpr uint8_t MainStat = 1;
    static constexpr uint8_t MainStat_Lvl = 2;
    static constexpr uint8_t MainStat_Exp = 3;
    static constexpr uint8_t MainStat_Vcur = 4;
    static constexpr uint8_t MainStat_Rcur = 5;
    static constexpr uint8_t MainStat_PVPcur = 6;
    static constexpr uint8_t MainStat_Room = 7;
    static constexpr uint8_t StatWeaponObjList = 10;
    static constexpr uint8_t StatPlayerTotal = 11;
    static constexpr uint8_t StatGameModeObjList = 12;
    static constexpr uint8_t StatMapObjList2Save = 13;
    static constexpr uint8_t uDaily = 20;
    static constexpr uint8_t uDaily_Exp = 21;
    static constexpr uint8_t uDaily_Kills = 22;
    static constexpr uint8_t uDaily_Flag = 23;
    static constexpr uint8_t uDaily_CapturePoint = 24;
    static constexpr uint8_t uDaily_Domination = 25;
    static constexpr uint8_t uDaily_NutShot = 26;
    static constexpr uint8_t uDaily_HeadShot = 27;
    static constexpr uint8_t uDaily_KillAssist = 28;
    static constexpr uint8_t uStatRating = 30;
    static constexpr uint8_t uStatRating_ExpBef = 31;
    static constexpr uint8_t uStatRating_Lvl = 32;
    static constexpr uint8_t uStatRating_Exp = 33;
    static constexpr uint8_t uStatRating_Kill = 34;
    static constexpr uint8_t uStatRating_Death = 35;
    static constexpr uint8_t uStatRatinh_PTime = 36;
    static constexpr uint8_t uClan = 40;
    static constexpr uint8_t uClan_Cid = 41;
    static constexpr uint8_t uClan_Exp = 42;
    static constexpr uint8_t Achievement = 50;
    static constexpr uint8_t AchievementString = 51;
    static constexpr uint8_t Inventory = 80;
    static constexpr uint8_t UsedGrenades = 81;
};

// Keys of one achievement's table in a save.
struct ZarvoAchievementKey {
    static constexpr uint8_t Id = 1;
    static constexpr uint8_t Value = 2;
    static constexpr uint8_t Complete = 3;
};
