#pragma once
// Keys shared by the operations of every realtime server, the keys of a
// room's game properties, and the record of a lobby or room join answer.

#include <cstdint>
#include <string>

#include "engine/realtime/message.h"

namespace Torva::Network::Netlink::Operations {

// One-byte parameter keys; the join answers read their state through JoinState.
struct ParameterKey {
    static constexpr uint8_t UserID = 1;
    static constexpr uint8_t UserAuthKey = 2;
    static constexpr uint8_t JoinState = 3;
    static constexpr uint8_t PeerCount = 194;
    static constexpr uint8_t RAMLoad = 195;
    static constexpr uint8_t CPULoad = 196;
    static constexpr uint8_t ConsoleData = 197;
    static constexpr uint8_t GameLogicPort = 198;
    static constexpr uint8_t GameLogicIP = 199;
    static constexpr uint8_t GameLogicAddress = 200;
    static constexpr uint8_t OperationType = 201;
    static constexpr uint8_t ErrorCode = 202;
    static constexpr uint8_t CannonTowersDestroyed = 203;
    static constexpr uint8_t MageTowersDestroyed = 204;
    static constexpr uint8_t CardsUsed = 205;
    static constexpr uint8_t BattleID = 206;
    static constexpr uint8_t IsWinner = 207;
    static constexpr uint8_t Flush = 243;
    static constexpr uint8_t Code = 244;
    static constexpr uint8_t Data = 245;
    static constexpr uint8_t Cache = 247;
    static constexpr uint8_t GameProperties = 248;
    static constexpr uint8_t PlayerProperties = 249;
    static constexpr uint8_t Broadcast = 250;
    static constexpr uint8_t Properties = 251;
    static constexpr uint8_t Players = 252;
    static constexpr uint8_t RoomId = 255;
};

// Keys of a room's game properties table: written when a room is created,
// read from a joined room.
enum class GameParameter : uint8_t {
    ROOM_NAME = 1,
    ROOM_ID = 2,
    TIME_LIMIT = 3,
    FRAG_LIMIT = 4,
    FRIENDLY_FIRE = 5,
    LVL_MIN = 6,
    LVL_MAX = 7,
    GAME_MODE = 8,
    MAP = 9,
    MAX_USERS = 10,
    GUEST_MODE = 11,
    PASSWORD = 12,
    USER_LEVEL = 13,
    START_TIME = 20,
    GAME_PARAM = 50,
    REMOTE_ANIMATION_SEND = 51,
    REMOTE_ANIMATION_RECEIVE = 52,
    TRANSFORM_PER_SECOND = 53,
    TCP_TRANSPORT_PER_SECOND = 54,
    INTERPOLATION_MODE = 55,
    ENABLE_JUMP = 56,
    ENABLE_CROUCH = 57,
    ENABLE_RADAR = 58,
    ENABLE_GATES = 59,
    DESTROY_GEOMETRY = 60,
    RESPAWN_NORMAL = 61,
    RESPAWN_PREMIUM = 62,
    EXP_PREMIUM_KOEF = 63,
    POINT_PREMIUM_KOEF = 64,
    REWARDS = 65,
    PREMIUM_KOEF_VCUR = 66,
    Zombie_Type_Settings = 68,
    Zombie_Mode = 69,
    Zombie_Health = 70,
    Zombie_Damage = 71,
    Zombie_Range = 72,
    Zombie_Angle = 73,
    Zombie_Rapidity = 74,
    Zombie_Speed_Multiplier = 75,
    Zombie_Jump_Height = 76,
    Zombie_Stunning = 77,
    Zombie_Shot_Force_Multiplier = 78,
    Zombie_Shot_Force = 79,
    Zombie_Type = 80,
    Zombie_Min_Players = 85,
    Zombie_Wait_Infection = 86,
    Zombie_Wait_Players = 87,
    Zombie_Rage_Time = 90,
    Zombie_Rage_Speed_Multiplier = 91,
    Zombie_Rage_Timeout = 92,
    Zombie_Jump_Timeout = 93,
    Grenade_Angle = 94,
    RESPAWN_SHIELD = 95,
    RESPAWN_SHIELD_DEATHMATCH = 96,
};

enum class JoinResponseState : uint8_t { None = 0, InProgress = 1, Valid = 2, InValid = 3 };

// A join answer: its state is parameter JoinState when the answer holds it
// as a byte, else None.
class JoinResponce {
public:
    explicit JoinResponce(const engine::realtime::OperationResponse& response);
    virtual ~JoinResponce() = default;

    JoinResponseState State() const { return state; }
    // "[JoinResponce] State:{0}"
    virtual std::string ToString() const;

    JoinResponseState state = JoinResponseState::None;
};

}  // namespace Torva::Network::Netlink::Operations

namespace Torva::Network::Netlink::GM::Operations {

// The game-logic lobby join's record; it adds nothing.
class JoinResponce : public Netlink::Operations::JoinResponce {
public:
    using Netlink::Operations::JoinResponce::JoinResponce;
};

}  // namespace Torva::Network::Netlink::GM::Operations
