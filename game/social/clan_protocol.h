#pragma once
// The clan server's protocol, client side: operation and event codes, the
// one-byte keys of its tables, and the records decoded from its events and
// from the two operation answers the client uses.
//
// An event carries the code of the operation whose effect it announces. A
// record is built from the event's table: integers must be exactly 32-bit
// and the time exactly 64-bit; a needed key that is missing or holds a value
// of another type is a ClanProtocolError, and the event is dropped.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/realtime/value.h"

namespace Torva::Network::Netlink::Clan {

enum class OperationCode : uint8_t {
    Join = 255,
    AddInvite = 254,
    AcceptInvite = 253,
    DeclineInvite = 252,
    Remove = 251,
    ChangeMemberLevel = 250,
    Leave = 249,
    ChangeNameTag = 248,
    ChangeDescription = 247,
    BlueprintRequest = 246,
    BlueprintDonate = 245,
    ChangeAccess = 244,
    GetStates = 202,
    ChangeState = 201,
    ChatMsg = 200,
    UnJoin = 100,
    GCCollect = 11,
    DebugStats = 10,
    DebugerLaunch = 9,
    DebugDisconnect = 8,
    ServerRebooting = 1,
};

// The member name; the number for a code that is no member.
std::string ToString(OperationCode code);

enum class ParameterCode : uint8_t {
    AuthID = 241,
    AuthKey = 240,
    Time = 239,
    UserLevel = 104,
    AccessTrophy = 103,
    AccessLevel = 102,
    AccessType = 101,
    Message = 100,
    Description = 99,
    Name = 98,
    Tag = 97,
    BPId = 96,
    BPRequestId = 95,
    BPMaxCount = 94,
    BPCount = 93,
    MemberId = 92,
    MemberLevel = 91,
    Trophy = 90,
    InvitedId = 89,
    InviterId = 88,
    RoomId = 10,
    ServerIpV4 = 9,
    Players = 8,
    Signature = 2,
    ClanId = 1,
};

// A table that lacks a needed key or holds a value of another type there.
class ClanProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// [SECTION] Reading a table.
namespace detail {
int32_t ReadInt(const engine::realtime::Table& table, ParameterCode key);
int64_t ReadLong(const engine::realtime::Table& table, ParameterCode key);
std::string ReadText(const engine::realtime::Table& table, ParameterCode key);
// Present or not; a value of another type is still an error.
std::optional<int32_t> ReadOptionalInt(const engine::realtime::Table& table, ParameterCode key);
std::optional<std::string> ReadOptionalText(const engine::realtime::Table& table,
                                            ParameterCode key);
}  // namespace detail

// The base of every event record: the user the event comes from or is
// about (241) and the event's server time in unix seconds (239).
class EventBase {
public:
    explicit EventBase(const engine::realtime::Table& table);
    EventBase(int32_t userId, int64_t time) : UserID(userId), Time(time) {}
    virtual ~EventBase() = default;

    int32_t UserID = 0;
    int64_t Time = 0;

    // "[EventBase: UserID={0} Time={1}]"
    std::string BaseText() const;
    virtual std::string ToString() const { return BaseText(); }
};

namespace Event {

// What the join and accept events tell about a whole member, in the order
// the clan model reads it.
struct IClanMemberInfoContainer {
    std::string Name;
    int32_t MemberID = 0;
    int32_t Trophies = 0;
    int32_t MemberLevel = 0;
    int64_t EventTime = 0;
    int32_t UserLevel = 0;
};

// 255: user UserID joined the clan's relay (every member does after
// connecting); each own key is read only when present. MemberID is UserID,
// EventTime is Time.
class EvJoin : public EventBase, public IClanMemberInfoContainer {
public:
    explicit EvJoin(const engine::realtime::Table& table);
    EvJoin(int32_t userId, int64_t time);
    int32_t ClanID = 0;
    std::string ToString() const override;
};

// 254: user InvitedId asked to enter the clan; UserID sent the request.
class EvAddInvite : public EventBase {
public:
    explicit EvAddInvite(const engine::realtime::Table& table);
    EvAddInvite(int32_t userId, int64_t time) : EventBase(userId, time) {}
    int32_t InvitedId = 0;
    int32_t Trophy = 0;
    std::string Name;
    std::string ToString() const override;
};

// 253: the request of MemberID (key 89) was accepted by UserID; EventTime is
// Time.
class EvAcceptInvite : public EventBase, public IClanMemberInfoContainer {
public:
    explicit EvAcceptInvite(const engine::realtime::Table& table);
    EvAcceptInvite(int32_t userId, int64_t time);
    std::string ToString() const override;
};

// 252: the request of InvitedId recorded with inviter InviterId was declined.
class EvDeclineInvite : public EventBase {
public:
    explicit EvDeclineInvite(const engine::realtime::Table& table);
    int32_t InviterId = 0;
    int32_t InvitedId = 0;
    std::string ToString() const override;
};

// 251: member MemberId, named Name, was removed by UserID.
class EvRemove : public EventBase {
public:
    explicit EvRemove(const engine::realtime::Table& table);
    EvRemove(int32_t userId, int64_t time) : EventBase(userId, time) {}
    int32_t MemberId = 0;
    std::string Name;
    std::string ToString() const override;
};

// 250: member MemberId now has member level MemberLevel.
class EvChangeMemberLevel : public EventBase {
public:
    explicit EvChangeMemberLevel(const engine::realtime::Table& table);
    int32_t MemberId = 0;
    int32_t MemberLevel = 0;
    std::string ToString() const override;
};

// 249: member UserID, named Name, left the clan.
class EvLeave : public EventBase {
public:
    explicit EvLeave(const engine::realtime::Table& table);
    EvLeave(int32_t userId, int64_t time) : EventBase(userId, time) {}
    std::string Name;
    std::string ToString() const override;
};

// 248: the clan's new name and tag.
class EvChangeNameTag : public EventBase {
public:
    explicit EvChangeNameTag(const engine::realtime::Table& table);
    std::string Name;
    std::string Tag;
    std::string ToString() const override;
};

// 247: the clan's new description.
class EvChangeDescription : public EventBase {
public:
    explicit EvChangeDescription(const engine::realtime::Table& table);
    std::string Description;
    std::string ToString() const override;
};

// 246: member UserID asks for up to MaxCount blueprints of BlueprintId.
class EvBlueprintRequest : public EventBase {
public:
    explicit EvBlueprintRequest(const engine::realtime::Table& table);
    EvBlueprintRequest(int32_t userId, int64_t time) : EventBase(userId, time) {}
    int32_t RequestId = 0;
    int32_t BlueprintId = 0;
    int32_t MaxCount = 0;
    std::string ToString() const override;
};

// 245: member UserID donated Count blueprints to request RequestId.
class EvDonateBlueprint : public EventBase {
public:
    explicit EvDonateBlueprint(const engine::realtime::Table& table);
    EvDonateBlueprint(int32_t userId, int64_t time) : EventBase(userId, time) {}
    int32_t RequestId = 0;
    int32_t Count = 0;
    std::string ToString() const override;
};

// 244: the clan's new access type and entry limits.
class EvChangeAccess : public EventBase {
public:
    explicit EvChangeAccess(const engine::realtime::Table& table);
    EvChangeAccess(int32_t userId, int64_t time) : EventBase(userId, time) {}
    int32_t AccessType = 0;
    int32_t AccessLevel = 0;
    int32_t AccessTrophy = 0;
    std::string ToString() const override;
};

// 201: member UserID is online and in that battle room on that server (0 and
// 0: in the menu).
class EvChangeState : public EventBase {
public:
    explicit EvChangeState(const engine::realtime::Table& table);
    int32_t RoomId = 0;
    int32_t ServerIpV4 = 0;
    std::string ToString() const override;
};

// 200: a chat line of member UserID sent at Time.
class EvChatMessage : public EventBase {
public:
    explicit EvChatMessage(const engine::realtime::Table& table);
    EvChatMessage(int32_t userId, int64_t time) : EventBase(userId, time) {}
    std::string Message;
    std::string ToString() const override;
};

// 100: member UserID went offline.
class EvUnjoin : public EventBase {
public:
    explicit EvUnjoin(const engine::realtime::Table& table) : EventBase(table) {}
    std::string ToString() const override;
};

}  // namespace Event

namespace Operations {

// One online member of the states answer; each key is optional.
class GetStatesItemResponse {
public:
    explicit GetStatesItemResponse(const engine::realtime::Table& table);
    GetStatesItemResponse(int32_t memberId, int32_t roomId, int32_t serverIpv4)
        : RoomId(roomId), ServerIpv4(serverIpv4), MemberId(memberId) {}
    int32_t RoomId = 0;
    int32_t ServerIpv4 = 0;
    int32_t MemberId = 0;
    std::string ToString() const;
};

// The answer to GetStates: one item per table of the array under key 8, in
// array order; empty without key 8. Key 8 that is not an array of
// byte-keyed tables is a ClanProtocolError.
class GetStatesResponse {
public:
    explicit GetStatesResponse(const engine::realtime::Table& table);
    std::vector<GetStatesItemResponse> States;
    std::string ToString() const;
};

// The answer telling the player that a clan accepted their entrance request.
class LocalUserJoinRequestAcceptedResponse {
public:
    explicit LocalUserJoinRequestAcceptedResponse(const engine::realtime::Table& table);
    int32_t ClanID = 0;
    std::string ToString() const;
};

}  // namespace Operations

}  // namespace Torva::Network::Netlink::Clan
