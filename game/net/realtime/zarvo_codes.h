/*
 * Names the numbers that messages carry, with separate enums for operations, events, return codes
 * and table keys. A number has a meaning only within its own enum: 253 is RaiseEvent as an
 * operation but PropertiesChanged as an event. The general event codes come from one macro list
 * that feeds both the enum here and the switch in ZarvoEventCodeName, so names and numbers cannot
 * drift apart; the other enums are written out by hand. A received byte cast to one of these enums
 * need not match a member, so code that switches on it must allow for unnamed numbers.
 */
#pragma once
// The code tables every realtime connection shares: operation, event and
// return codes and the one-byte keys of value tables. The numbers are the
// servers' and travel on the wire; keys of a value table are sent as bytes.
// The tables of the game-logic server are in game_logic_codes.h.

#include <cstdint>
#include <string>

// Every event code, in declaration order: X(name, number).
#define ZARVO_EVENT_CODES(X)     \
    X(Joined, 255)               \
    X(Leave, 254)                \
    X(PropertiesChanged, 253)    \
    X(RoomList, 252)             \
    X(RoomListUpdate, 251)       \
    X(BattleMessage, 156)        \
    X(Chat, 155)                 \
    X(JoinRoomSettings, 107)     \
    X(ActorLeft, 106)            \
    X(ActorJoined, 105)          \
    X(Disconnected, 104)         \
    X(GameJoined, 103)           \
    X(LobbyJoined, 102)          \
    X(Connected, 101)            \
    X(SpawnRequest, 100)         \
    X(Move, 99)                  \
    X(ChangeWeapon, 98)          \
    X(Shot, 97)                  \
    X(ReloadWeapon, 96)          \
    X(KillPlayer, 95)            \
    X(SpawnItem, 94)             \
    X(PickItem, 93)              \
    X(TimeOver, 92)              \
    X(NewGame, 91)               \
    X(UpdateScore, 90)           \
    X(UpdateFlag, 89)            \
    X(UpdateControlPoint, 88)    \
    X(Enhancer, 87)              \
    X(UpdatePlayerEnergy, 85)    \
    X(GameStateRequest, 84)      \
    X(ServerActorCount, 83)      \
    X(ServerConnectionError, 82) \
    X(CampaignEvent, 81)         \
    X(NotificationEvent, 80)     \
    X(BaseEnter, 79)             \
    X(EscortMachineEvent, 78)    \
    X(AnimationEvent, 77)        \
    X(Achievement, 76)           \
    X(UserCloneAlert, 75)        \
    X(Impact, 74)                \
    X(UpdateZombie, 73)          \
    X(Synchronize, 72)           \
    X(Console, 71)               \
    X(Kick, 70)                  \
    X(PlayerDataReady, 67)       \
    X(ServerError, 66)           \
    X(PingRequest, 64)           \
    X(PlayerPickWeapon, 63)      \
    X(PlayerDropWeapon, 62)      \
    X(RemoveDropWeapon, 61)      \
    X(LaunchGrenade, 60)         \
    X(SpawnZombie, 59)           \
    X(SpecialShot, 58)           \
    X(None, 0)

// Operation codes form their own number space and must not be compared with event codes. Join and
// Leave happen to line up with the events Joined and Leave at 255 and 254, but 251 is
// GetProperties here and RoomListUpdate there. The numbers are not contiguous, since 250 has no
// member.
enum class ZarvoOperationCode : uint8_t {
    Join = 255,
    Leave = 254,
    RaiseEvent = 253,
    SetProperties = 252,
    GetProperties = 251,
    Ping = 249,
    ChangeGroups = 248,
    CreateGame = 227,
};

// Built from ZARVO_EVENT_CODES, so a new event is added to that list and nowhere else. Each number
// may appear there only once: the name switch makes a case label from every entry, and two equal
// labels do not compile. Numbers such as 86, 69, 68 and 65 have no member, and a value cast from
// one of them is turned into digits by ZarvoEventCodeName.
enum class ZarvoEventCode : uint8_t {
// Turns an entry such as X(Joined, 255) into the enumerator "Joined = 255,". The helper is
// undefined right after use so that it does not leak into the files that include this header.
#define ZARVO_EVENT_MEMBER(name, number) name = number,
    ZARVO_EVENT_CODES(ZARVO_EVENT_MEMBER)
#undef ZARVO_EVENT_MEMBER
};

// The member's name; its number as text when it has none.
std::string ZarvoEventCodeName(ZarvoEventCode code);

// Signed and two bytes wide, unlike the one-byte enums around it, because its members are
// negative. Reading such a code through an unsigned byte would turn -1 into 255 and match no
// member. The values from -4 to -10 have no name, and neither has zero, so a switch over this enum
// needs a path for numbers outside it.
enum class BattleReturnCode : int16_t {
    Error = -1,
    InvalidAuth = -2,
    ActorCount = -3,
    MaxPlayers = -11,
    InvalidPassword = -12,
    MapNotAllowed = -13,
    DBException = -14,
    UserAlreadyJoined = -15,
    PlayerIsKicked = -16,
    GameLogicError = -17,
};

// Many of these numbers also occur in ZarvoGameKeys with another meaning: 100 is JoinRoomSettings
// here and Health there, 81 is Ping here and WeaponMaxAmmo there. Even equal names can differ in
// number, as TauntID is 55 here and 9 there. A key must therefore be taken from the enum that
// belongs to the table being read or written; the byte alone does not tell which one that is.
enum class ZarvoParameterKeys : uint8_t {
    AuthName = 242,
    AuthID = 241,
    AuthKey = 240,
    Team = 239,
    RewardData = 103,
    PlayerLevel = 102,
    RewardChests = 101,
    JoinRoomSettings = 100,
    JoinRoomActors = 99,
    ActorData = 98,
    ActorID = 97,
    ActorInfo = 96,
    StartTime = 95,
    TargetID = 94,
    EnergyDamage = 93,
    HealthDamage = 92,
    WeaponType = 91,
    RewardActors = 90,
    RewardBank = 89,
    PlayerScores = 88,
    TeamScores = 87,
    Targets = 86,
    FlagEventType = 85,
    FlagData = 84,
    ControlPointEventType = 83,
    ControlPointData = 82,
    Ping = 81,
    Items = 80,
    Flags = 79,
    ControlPoints = 78,
    Pause = 77,
    GameState = 76,
    ServerActorCount = 75,
    PlayerItemData = 74,
    ItemTimeStamp = 73,
    CampaignEventType = 72,
    CampaignAction = 71,
    CampaignActors = 70,
    CampaignProgress = 69,
    TargetTypeDescriptor = 68,
    CampaignWaveIndex = 67,
    CampaignWaveActorCount = 66,
    NotificationType = 65,
    ExperienceActors = 64,
    EscortEventType = 63,
    EscortEventData = 62,
    EscortMachines = 61,
    AnimationState = 60,
    AnimationKey = 59,
    TimeStamp = 58,
    PlayerAnimationData = 57,
    WeaponIndex = 56,
    TauntID = 55,
    Point = 54,
    Lag = 53,
    ImpactType = 52,
    ZombieMode = 51,
    TotalTeamWin = 50,
    LSTCCounter1 = 49,
    LSTCCounter2 = 48,
    KillAssist = 47,
    Arguments = 46,
    Index = 45,
    KillType = 33,
    UniqueID = 32,
    ServerLogic = 31,
    ServerActorCountMax = 28,
    ServerMemory = 27,
    ServerCPU = 26,
    ShotAssistConfig = 25,
    PlayerPickData = 24,
    DropData = 23,
};

// ShipName and ScoreAddCHest share 91, as the servers have it.
enum class ZarvoGameKeys : uint8_t {
    // Before a key is added, its number has to be checked against the whole list, because the
    // compiler accepts two enumerators with the same value without complaint.
    GameLogicInit = 243,
    UserName = 242,
    Team = 239,
    Position = 238,
    Transform = 237,
    AirAccelerationCoefficient = 121,
    Decceration = 120,
    Acceleration = 119,
    ShotForce = 118,
    Grenades = 117,
    Stunning = 116,
    Trop = 115,
    TodayExp = 114,
    UserUID = 113,
    UserSType = 112,
    ClanEnhancers = 111,
    Inventory = 110,
    AdidionalValues = 109,
    Enhancers = 108,
    ScoreExp2Clan = 107,
    Taunts = 106,
    UserBanNotice = 105,
    UserStats = 104,
    Abilities = 103,
    ScoreExp = 102,
    IsAlive = 101,
    Health = 100,
    Energy = 99,
    MaxEnergy = 98,
    ShipTypeID = 97,
    PaintID = 96,
    Speed = 95,
    Weapons = 94,
    ShipID = 93,
    Jump = 92,
    // The two names compare equal, so a switch can have a case for only one of them, and a key
    // byte of 91 does not show which is meant; the reader has to know that from the table it came
    // in.
    ShipName = 91,
    ScoreAddCHest = 91,
    WeaponTypeID = 89,
    WeaponDamage = 88,
    WeaponMinDamage = 87,
    WeaponVelocity = 86,
    WeaponRadius = 85,
    WeaponAngle = 84,
    WeaponRapidity = 83,
    WeaponReloadTime = 82,
    WeaponMaxAmmo = 81,
    WeaponMaxAmmoReserve = 80,
    WeaponLife = 79,
    WeaponSlotID = 78,
    Exp = 77,
    Level = 76,
    ItemID = 75,
    ItemOwnerID = 74,
    ItemType = 73,
    ItemSubType = 72,
    ItemTransform = 71,
    ItemValue = 70,
    ScoreKill = 69,
    ScoreDeath = 68,
    ScorePoint = 67,
    ScoreReward = 66,
    FlagTransform = 65,
    FlagTeam = 64,
    FlagBearer = 63,
    FlagState = 62,
    ControlPointIndex = 61,
    ControlPointTeam = 60,
    ControlPointState = 59,
    ControlPointProgress = 58,
    EnhancerID = 57,
    EnhancerName = 56,
    EnhancerCount = 55,
    EnhancerValues = 54,
    OldEnhancers = 53,
    EnhancerValueKey = 52,
    EnhancerValueType = 51,
    EnhancerValueValue = 50,
    EnhancerReloadTime = 49,
    EnhancerSlotID = 48,
    Ammo = 47,
    Modules = 46,
    ModuleID = 45,
    ModuleName = 44,
    ModuleItemID = 43,
    ModuleValueKey = 42,
    ModuleValueValue = 41,
    ModuleValueType = 40,
    ModuleValueModuleType = 39,
    ModuleValueWeaponType = 38,
    ModuleValues = 37,
    Premium = 36,
    KillDomination = 35,
    KillRevenge = 34,
    // Keeps 33 occupied, so the number is not free for a new key.
    E__m__p__t__y = 33,
    ScoreDominations = 32,
    EnhancerRevert = 31,
    Wears = 30,
    WearSystemName = 29,
    CampaignActionType = 27,
    CampaignActionID = 26,
    CampaignActionLaunchTime = 25,
    CampaignActionLandingTime = 24,
    CampaignActionTrajectoryIndex = 23,
    PaintName = 22,
    PaintItemID = 21,
    PaintValueKey = 20,
    PaintValueValue = 19,
    PaintValueType = 18,
    PaintValueWeaponType = 17,
    PaintValues = 16,
    Paint = 15,
    WeaponCrit = 14,
    Index = 13,
    State = 12,
    Progress = 11,
    ZombieType = 10,
    TauntID = 9,
    ClanID = 8,
    ClanExpKoef = 7,
    ClanTag = 6,
    ClanArmId = 5,
    IsGuest = 4,
    CrouchSpeed = 3,
    RunSpeed = 2,
    StrafeCoefficient = 1,
};

// No key 10.
enum class ZarvoTransformKeys : uint8_t {
    X = 1,
    Y = 2,
    Z = 3,
    RotationX = 4,
    RotationY = 5,
    RotationZ = 6,
    Rot = 7,
    Timestamp = 8,
    LandingTimestamp = 9,
    Position = 11,
    Rotation = 12,
    Target = 13,
    Start = 14,
    Trajectory = 15,
    Launch = 16,
    TargetType = 17,
    CriticalHit = 18,
    NormalX = 19,
    NormalY = 20,
    NormalZ = 21,
    PPosition = 22,
};

// Parameter keys with a numbering of their own, descending from 230 to 191 without 193, plus
// ServerActorCountMax at 28, the number it also has in ZarvoParameterKeys. Other shared names do
// not match in that way: ServerMemory is 200 here and 27 there, ServerCPU 201 here and 26 there.
// ParameterKey in operations.h differs as well, as 195 is GLCPULoad here and RAMLoad there.
enum class ZarvoMasterParameterCode : uint8_t {
    Address = 230,
    PeerCount = 229,
    GameCount = 228,
    MasterPeerCount = 227,
    GameId = 226,
    UserId = 225,
    ApplicationId = 224,
    Position = 223,
    GameList = 222,
    Secret = 221,
    AppVersion = 220,
    NodeId = 219,
    Info = 218,
    ServerList = 217,
    ServerName = 216,
    ServerIP = 215,
    ServerPeerCount = 214,
    MasterEventData = 213,
    UserName = 212,
    UserStatus = 211,
    UserServerIP = 210,
    UserRoom = 209,
    UserState = 208,
    TargetID = 207,
    UserExp = 206,
    UserLevel = 205,
    UserLvlMin = 204,
    UserLvlMax = 203,
    ServerPing = 202,
    ServerCPU = 201,
    ServerMemory = 200,
    ServerLag = 199,
    ServerDisconnectConnect = 198,
    ConsoleData = 197,
    GLServerLoad = 196,
    GLCPULoad = 195,
    GLRAMLoad = 194,
    UserDate = 192,
    UserMapSystemName = 191,
    ServerActorCountMax = 28,
};

// Event codes apart from ZarvoEventCode: Chat is 217 here and 155 there, Console 208 here and 71
// there. The numbers also coincide with parameter codes, since 217 is ServerList in
// ZarvoMasterParameterCode while the event ServerList is 223. ZarvoEventCodeName knows none of
// these members and would give only digits for their numbers. 218 has no member.
enum class MasterEventCode : uint8_t {
    FriendList = 224,
    ServerList = 223,
    FriendRequest = 222,
    FriendConfirm = 221,
    FriendDecline = 220,
    FriendRemove = 219,
    Chat = 217,
    FriendListRefresh = 216,
    JoinRoom = 215,
    ChatList = 214,
    UserJoinLobby = 213,
    UserLeaveLobby = 212,
    UserUpdateGameState = 211,
    ServerListRefresh = 210,
    Clan = 209,
    Console = 208,
    RandomRoomRequest = 207,
    ServerStateRequest = 206,
};
