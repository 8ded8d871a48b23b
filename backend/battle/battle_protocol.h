/*
 * Names the bytes that the battle server and the client exchange, with one namespace for each kind
 * of code or table. The namespace matters as much as the number: 94 is an item spawn among the
 * events, a hit's target among the parameter keys and the weapons among the game keys. Code that
 * reads a message must first know which table it holds, then pick the constant from that
 * namespace. Changing a value here breaks the exchange unless the other side changes with it.
 */
#pragma once
// The numbers of the battle servers' protocol: operation codes, event codes
// and the one-byte keys of their tables, as the client reads and sends them.
// The same number can name different things in different tables.

#include <cstdint>

namespace backend::battle {

inline constexpr const char* kAppId = "ZarvoApplication";
// Spelled out in full rather than built from kAppId, so a change to the application name must be
// made in both strings.
inline constexpr const char* kLobbyName = "ZarvoApplication_lobby";

namespace op {
// Join and leave have the same numbers as the events ev::kJoined and ev::kLeave, so 255 alone
// doesn't tell a request from an announcement.
inline constexpr uint8_t kJoin = 255;
inline constexpr uint8_t kLeave = 254;
inline constexpr uint8_t kRaiseEvent = 253;
}  // namespace op

// Operation keys.
namespace opkey {
inline constexpr uint8_t kRoomName = 255;
inline constexpr uint8_t kActorNr = 254;
inline constexpr uint8_t kBroadcast = 250;
inline constexpr uint8_t kActorProperties = 249;
inline constexpr uint8_t kGameProperties = 248;
inline constexpr uint8_t kData = 245;
inline constexpr uint8_t kCode = 244;
// Inside opkey this byte hides the string of the same name in the enclosing namespace; code
// elsewhere must qualify the one it means.
inline constexpr uint8_t kLobbyName = 242;
}  // namespace opkey

// Return codes of failed room operations.
namespace rc {
inline constexpr int16_t kOk = 0;
// The failures are negative, so these codes need a signed type; stored in a uint8_t, -1 would turn
// into 255.
inline constexpr int16_t kError = -1;
inline constexpr int16_t kInvalidAuth = -2;
inline constexpr int16_t kMaxPlayers = -11;
inline constexpr int16_t kInvalidPassword = -12;
inline constexpr int16_t kMapNotAllowed = -13;
inline constexpr int16_t kPlayerIsKicked = -16;
}  // namespace rc

namespace ev {
inline constexpr uint8_t kSpecialShot = 58;
inline constexpr uint8_t kLaunchGrenade = 60;
inline constexpr uint8_t kRemoveDropWeapon = 61;
inline constexpr uint8_t kPlayerDropWeapon = 62;
inline constexpr uint8_t kPlayerPickWeapon = 63;
inline constexpr uint8_t kPlayerDataReady = 67;
inline constexpr uint8_t kKick = 70;
inline constexpr uint8_t kUpdateZombie = 73;
inline constexpr uint8_t kEscortMachineEvent = 78;
// The list leaves numeric order here: 88 and 89 come before 74. Look through the whole namespace
// for a clash before adding an event.
inline constexpr uint8_t kUpdateControlPoint = 88;
inline constexpr uint8_t kUpdateFlag = 89;
inline constexpr uint8_t kImpact = 74;
inline constexpr uint8_t kUserCloneAlert = 75;
inline constexpr uint8_t kAchievement = 76;
inline constexpr uint8_t kAnimationEvent = 77;
inline constexpr uint8_t kNotification = 80;
inline constexpr uint8_t kServerActorCount = 83;
inline constexpr uint8_t kGameStateRequest = 84;
inline constexpr uint8_t kUpdatePlayerEnergy = 85;
inline constexpr uint8_t kEnhancer = 87;
inline constexpr uint8_t kUpdateScore = 90;
inline constexpr uint8_t kNewGame = 91;
inline constexpr uint8_t kTimeOver = 92;
inline constexpr uint8_t kPickItem = 93;
inline constexpr uint8_t kSpawnItem = 94;
inline constexpr uint8_t kKillPlayer = 95;
inline constexpr uint8_t kReloadWeapon = 96;
inline constexpr uint8_t kShot = 97;
inline constexpr uint8_t kChangeWeapon = 98;
inline constexpr uint8_t kMove = 99;
inline constexpr uint8_t kSpawnRequest = 100;
inline constexpr uint8_t kChat = 155;
inline constexpr uint8_t kBattleMessage = 156;
inline constexpr uint8_t kRoomListUpdate = 251;
inline constexpr uint8_t kRoomList = 252;
inline constexpr uint8_t kLeave = 254;
inline constexpr uint8_t kJoined = 255;
}  // namespace ev

// Parameter keys (actor tables, snapshot, kills, rounds, actor count).
namespace key {
inline constexpr uint8_t kAuthName = 242;
inline constexpr uint8_t kAuthId = 241;
inline constexpr uint8_t kAuthKey = 240;  // the session key: connect data only
// The same number as game::kTeam, but chat::kTeam is 84 and modekey::kFlagTeam is 64, so the
// team's key depends on the table.
inline constexpr uint8_t kTeam = 239;
inline constexpr uint8_t kServerLogic = 31;
inline constexpr uint8_t kActorInfo = 96;
inline constexpr uint8_t kActorId = 97;
inline constexpr uint8_t kActorData = 98;
inline constexpr uint8_t kJoinRoomActors = 99;
inline constexpr uint8_t kItems = 80;
inline constexpr uint8_t kPlayerScores = 88;
inline constexpr uint8_t kTeamScores = 87;
inline constexpr uint8_t kRewardBank = 89;
inline constexpr uint8_t kPlayerItemData = 74;
inline constexpr uint8_t kPlayerAnimationData = 57;
inline constexpr uint8_t kPlayerPickData = 24;
inline constexpr uint8_t kPause = 77;
inline constexpr uint8_t kStartTime = 95;
inline constexpr uint8_t kDropData = 23;
// The aim assist's tuning, a table of seven floats keyed 1..7.
inline constexpr uint8_t kShotAssistConfig = 25;
// Target, weapon type, descriptor and the two damages (94, 91, 68, 92, 93) have the same numbers
// in the shot namespace. Keep both sets equal if code is to read a hit's fields with either.
inline constexpr uint8_t kTargetId = 94;
inline constexpr uint8_t kWeaponType = 91;
inline constexpr uint8_t kTargetTypeDescriptor = 68;
inline constexpr uint8_t kHealthDamage = 92;
inline constexpr uint8_t kEnergyDamage = 93;
inline constexpr uint8_t kPlayerLevel = 102;
inline constexpr uint8_t kKillAssist = 47;
inline constexpr uint8_t kPoint = 54;
inline constexpr uint8_t kKillType = 33;
inline constexpr uint8_t kTotalTeamWin = 50;
inline constexpr uint8_t kRewardData = 103;
inline constexpr uint8_t kRewardActors = 90;
inline constexpr uint8_t kExperienceActors = 64;
inline constexpr uint8_t kRewardChests = 101;
inline constexpr uint8_t kImpactType = 52;
// The actor-count answer.
inline constexpr uint8_t kServerActorCount = 75;
// The count's key is 75 while the event of the same name, ev::kServerActorCount, is 83; mixing
// them up compiles without a warning because both are uint8_t.
inline constexpr uint8_t kServerActorCountMax = 28;
inline constexpr uint8_t kLag = 53;
inline constexpr uint8_t kPing = 81;
inline constexpr uint8_t kServerCpu = 26;
inline constexpr uint8_t kServerMemory = 27;
// Animation events.
inline constexpr uint8_t kIndex = 45;
inline constexpr uint8_t kTauntId = 55;
// Not the time key of movement or shots: tf::kTimeStamp and shot::kTimestamp are 8, and
// shot::kItemTimeStamp is 73.
inline constexpr uint8_t kTimeStamp = 58;
inline constexpr uint8_t kAnimationKey = 59;
inline constexpr uint8_t kAnimationState = 60;
inline constexpr uint8_t kWeaponIndex = 56;
inline constexpr uint8_t kNotificationType = 65;
}  // namespace key

// Game keys (actor info, spawns, score rows, weapons and items in events).
namespace game {
inline constexpr uint8_t kGameLogicInit = 243;
inline constexpr uint8_t kTransform = 237;
inline constexpr uint8_t kTeam = 239;
// These are keys, not amounts: 100 is where the health is stored, not how much a player has.
inline constexpr uint8_t kHealth = 100;
inline constexpr uint8_t kEnergy = 99;
inline constexpr uint8_t kZombieType = 10;
inline constexpr uint8_t kIsAlive = 101;
inline constexpr uint8_t kWeapons = 94;
inline constexpr uint8_t kGrenades = 117;
// A player's level is 76 here but 102 as key::kPlayerLevel, and 102 in a game table is kScoreExp.
// Reading with the wrong namespace gives experience for a level.
inline constexpr uint8_t kLevel = 76;
inline constexpr uint8_t kClanTag = 6;
inline constexpr uint8_t kClanArmId = 5;
inline constexpr uint8_t kPremium = 36;
inline constexpr uint8_t kWears = 30;
inline constexpr uint8_t kIsGuest = 4;
// A player's movement on foot (floats; the stun in milliseconds).
inline constexpr uint8_t kStrafeCoefficient = 1;
inline constexpr uint8_t kRunSpeed = 2;
inline constexpr uint8_t kCrouchSpeed = 3;
inline constexpr uint8_t kJump = 92;
inline constexpr uint8_t kSpeed = 95;
inline constexpr uint8_t kStunning = 116;
inline constexpr uint8_t kAcceleration = 119;
inline constexpr uint8_t kDecceration = 120;
inline constexpr uint8_t kAirAccelerationCoefficient = 121;
// How hard each weapon type's hit pushes the player (see ShotForceTable).
inline constexpr uint8_t kShotForce = 118;
inline constexpr uint8_t kTaunts = 106;
inline constexpr uint8_t kScoreKill = 69;
inline constexpr uint8_t kScoreDeath = 68;
inline constexpr uint8_t kScorePoint = 67;
inline constexpr uint8_t kScoreDominations = 32;
inline constexpr uint8_t kScoreExp = 102;
inline constexpr uint8_t kScoreExp2Clan = 107;
inline constexpr uint8_t kScoreAddChest = 91;
inline constexpr uint8_t kTrophies = 115;
inline constexpr uint8_t kWeaponSlotId = 78;
// A weapon's type has a key for each table: 89 here, 91 in hits and shots, 98 in a dropped weapon.
// In this namespace 91 is kScoreAddChest.
inline constexpr uint8_t kWeaponTypeId = 89;
inline constexpr uint8_t kReloadLoaded = 81;
inline constexpr uint8_t kReloadReserve = 80;
inline constexpr uint8_t kItemId = 75;
inline constexpr uint8_t kItemType = 73;
inline constexpr uint8_t kItemSubType = 72;
inline constexpr uint8_t kItemTransform = 71;
inline constexpr uint8_t kItemValue = 70;
}  // namespace game

// Transform and shot tables.
namespace tf {
// The movement keys in the game namespace also use 1, 2 and 3, so a transform's fields can't be
// merged into the same table as those; one value would replace the other.
inline constexpr uint8_t kX = 1;
inline constexpr uint8_t kY = 2;
inline constexpr uint8_t kZ = 3;
inline constexpr uint8_t kRotationX = 4;
inline constexpr uint8_t kRotationY = 5;
inline constexpr uint8_t kRotationZ = 6;
inline constexpr uint8_t kRot = 7;
inline constexpr uint8_t kTimeStamp = 8;
}  // namespace tf

namespace shot {
inline constexpr uint8_t kPosition = 11;
inline constexpr uint8_t kRotation = 12;
inline constexpr uint8_t kLandingTimestamp = 9;
inline constexpr uint8_t kStart = 14;
inline constexpr uint8_t kWeaponType = 91;
inline constexpr uint8_t kTimestamp = 8;
inline constexpr uint8_t kTrajectory = 15;
inline constexpr uint8_t kLaunch = 16;
inline constexpr uint8_t kTargets = 86;
inline constexpr uint8_t kCriticalHit = 18;
inline constexpr uint8_t kPPosition = 22;
// The three normal axes run from 19 to 21 and 22 is taken by kPPosition, so the block has no room
// to grow.
inline constexpr uint8_t kNormalX = 19;
inline constexpr uint8_t kNormalY = 20;
inline constexpr uint8_t kNormalZ = 21;
inline constexpr uint8_t kTargetId = 94;
inline constexpr uint8_t kItemTimeStamp = 73;
inline constexpr uint8_t kDescriptor = 68;
inline constexpr uint8_t kHealthDamage = 92;
inline constexpr uint8_t kEnergyDamage = 93;
}  // namespace shot

// Mode tables: flags, capture points, zombies, escort machines.
namespace modekey {
// Snapshot parts.
inline constexpr uint8_t kFlags = 79;
inline constexpr uint8_t kControlPoints = 78;
inline constexpr uint8_t kZombieMode = 51;
// Numbers repeat even within this namespace: 61 is the escort part of a snapshot but the index in
// a capture point's table. The comment above each group tells which table its keys belong to.
inline constexpr uint8_t kEscortMachines = 61;
// Flag event and table.
inline constexpr uint8_t kFlagEventType = 85;
inline constexpr uint8_t kFlagData = 84;
inline constexpr uint8_t kFlagTeam = 64;
inline constexpr uint8_t kFlagTransform = 65;
// 62 and 63 are the flag's state and bearer here, but the data and type of an escort event further
// down.
inline constexpr uint8_t kFlagState = 62;
inline constexpr uint8_t kFlagBearer = 63;
inline constexpr uint8_t kPosition = 238;
// Capture point event and table.
inline constexpr uint8_t kControlPointData = 82;
inline constexpr uint8_t kPointIndex = 61;
inline constexpr uint8_t kPointState = 59;
inline constexpr uint8_t kPointProgress = 58;
inline constexpr uint8_t kPointTeam = 60;
// Zombie event (51 and 97 are parameter keys, the rest game keys).
inline constexpr uint8_t kZombiePhase = 51;
inline constexpr uint8_t kInfector = 97;
// Escort event and machine table.
inline constexpr uint8_t kEscortEventData = 62;
inline constexpr uint8_t kEscortEventType = 63;
inline constexpr uint8_t kMachineIndex = 13;
inline constexpr uint8_t kMachineState = 12;
inline constexpr uint8_t kMachineProgress = 11;
// Dropped weapons.
inline constexpr uint8_t kDropId = 55;
inline constexpr uint8_t kDropSystemName = 99;
inline constexpr uint8_t kDropWeaponType = 98;
inline constexpr uint8_t kDropPosition = 54;
// In a game table 89 is kWeaponTypeId and the slot is 78, so a dropped weapon read with the game
// keys would give its slot as its type.
inline constexpr uint8_t kDropSlot = 89;
}  // namespace modekey

// Vote kick, chat and notices.
namespace kick {
inline constexpr uint8_t kUserId = 1;
inline constexpr uint8_t kVote = 2;  // the vote in, the result out
inline constexpr uint8_t kActor = 5;
inline constexpr uint8_t kYes = 6;
inline constexpr uint8_t kNo = 7;
inline constexpr uint8_t kReason = 9;
inline constexpr uint8_t kTargetName = 10;
inline constexpr uint8_t kStarterName = 11;
inline constexpr uint8_t kReasonInstant = 4;
}  // namespace kick

namespace chat {
inline constexpr uint8_t kText = 77;
inline constexpr uint8_t kWriter = 85;
inline constexpr uint8_t kType = 80;
inline constexpr uint8_t kTeam = 84;
inline constexpr uint8_t kPublic = 253;
inline constexpr uint8_t kTeamOnly = 249;
}  // namespace chat

namespace notice {
inline constexpr uint8_t kPingOverhead = 98;
inline constexpr uint8_t kActivityIdle = 99;
// Info line codes (integer keys 1, 2, 3).
inline constexpr int32_t kDomination = 2;
// Domination comes before revenge here (2, 3), but among the rewards revenge is 4 and domination
// 5, so no fixed offset converts one to the other.
inline constexpr int32_t kRevenge = 3;
}  // namespace notice

// Game modes, one bit each.
namespace mode {
inline constexpr uint8_t kNone = 0;
// Powers of two let one byte hold a set of modes: team deathmatch and flag capture give 2 | 4 = 6.
// The seven bits add up to 127, the default of the map's spots, which therefore serve all modes. A
// new mode has only bit 128 left.
inline constexpr uint8_t kDeathmatch = 1;
inline constexpr uint8_t kTeamDeathmatch = 2;
inline constexpr uint8_t kCaptureTheFlag = 4;
inline constexpr uint8_t kControlPoints = 8;
inline constexpr uint8_t kTowerDefense = 16;
inline constexpr uint8_t kEscort = 32;
inline constexpr uint8_t kZombie = 64;
}  // namespace mode

// Kill and round reward kinds.
namespace reward {
inline constexpr uint8_t kKill = 0;
inline constexpr uint8_t kKillAssist = 1;
inline constexpr uint8_t kKillCabine = 2;
inline constexpr uint8_t kKillEngine = 3;
inline constexpr uint8_t kKillRevenge = 4;
inline constexpr uint8_t kKillDomination = 5;
inline constexpr uint8_t kKillGrenade = 6;
// A series of 2 is 7, of 5 is 10, of 25 is 14, and anything longer is 15. These nine kinds fill
// the range up to kKillX2Cabine at 16, and kKillX2Engine starts nine further on at 25, so another
// series length would run into the next block.
inline constexpr uint8_t kKillX2 = 7;  // 7..15: series of 2, 3, 4, 5, 10, 15, 20, 25, more
inline constexpr uint8_t kKillX2Cabine = 16;
inline constexpr uint8_t kKillX2Engine = 25;
inline constexpr uint8_t kEndRound = 42;
inline constexpr uint8_t kEndTeamWin = 43;
inline constexpr uint8_t kEnd1stTeamWin = 44;
inline constexpr uint8_t kKillFirstBlood = 50;
inline constexpr uint8_t kEnd1stDM = 51;
// The round-end kinds aren't contiguous: 42 to 44, then 51 and 64, with first blood at 50 between
// them. A range test would take in kills, so compare with each value.
inline constexpr uint8_t kEnd1stTeamLose = 64;
}  // namespace reward

// Hit zones of a target descriptor.
namespace zone {
inline constexpr uint8_t kBase = 0;
// The zones are 16 apart, so the low four bits are zero in all three; they are separate values to
// compare, not consecutive indexes.
inline constexpr uint8_t kEngine = 16;
inline constexpr uint8_t kCabin = 32;
}  // namespace zone

}  // namespace backend::battle
