/*
 * Turns the clan server's byte-keyed tables into typed records and renders codes and records as
 * text. A record's constructor takes the table and pulls out its keys through the Read helpers,
 * which look up the key, treat null as absent, check the exact type and return a copy. An event
 * record builds EventBase first, so the user and time are checked before the event's own keys. A
 * failed check throws ClanProtocolError out of the constructor, so a half-filled record never
 * reaches the caller. Join events and the operation answers are lenient: their own keys may be
 * absent.
 */
#include "game/social/clan_protocol.h"

#include "game/foundation/composite_format.h"

namespace Torva::Network::Netlink::Clan {

namespace rt = engine::realtime;
using game::FormatComposite;

std::string ToString(OperationCode code) {
    switch (code) {
        case OperationCode::Join:
            return "Join";
        case OperationCode::AddInvite:
            return "AddInvite";
        case OperationCode::AcceptInvite:
            return "AcceptInvite";
        case OperationCode::DeclineInvite:
            return "DeclineInvite";
        case OperationCode::Remove:
            return "Remove";
        case OperationCode::ChangeMemberLevel:
            return "ChangeMemberLevel";
        case OperationCode::Leave:
            return "Leave";
        case OperationCode::ChangeNameTag:
            return "ChangeNameTag";
        case OperationCode::ChangeDescription:
            return "ChangeDescription";
        case OperationCode::BlueprintRequest:
            return "BlueprintRequest";
        case OperationCode::BlueprintDonate:
            return "BlueprintDonate";
        case OperationCode::ChangeAccess:
            return "ChangeAccess";
        case OperationCode::GetStates:
            return "GetStates";
        case OperationCode::ChangeState:
            return "ChangeState";
        case OperationCode::ChatMsg:
            return "ChatMsg";
        case OperationCode::UnJoin:
            return "UnJoin";
        case OperationCode::GCCollect:
            return "GCCollect";
        case OperationCode::DebugStats:
            return "DebugStats";
        case OperationCode::DebugerLaunch:
            return "DebugerLaunch";
        case OperationCode::DebugDisconnect:
            return "DebugDisconnect";
        case OperationCode::ServerRebooting:
            return "ServerRebooting";
    }
    // Reached when the code was cast from a byte that names no enumerator: 7 gives "7". The switch
    // has no default, so a compiler can warn when a new enumerator is left out.
    return std::to_string(static_cast<int32_t>(code));
}

// [SECTION] Reading a table.
namespace detail {
namespace {

// A key that is present but holds null counts as absent, so both the needed and the optional
// readers can treat a null result as the single sign of a missing value.
const rt::Value* Find(const rt::Table& table, ParameterCode key) {
    const rt::Value* value = table.Find(rt::Key(static_cast<uint8_t>(key)));
    return value && !value->IsNull() ? value : nullptr;
}

[[noreturn]] void Fail(ParameterCode key, std::string_view problem) {
    // A scoped enum does not convert to a number by itself, hence the cast. A table without Name
    // gives "key 98 is missing".
    throw ClanProtocolError("key " + std::to_string(static_cast<int32_t>(key)) + " " +
                            std::string(problem));
}

template <class T>
const T& Typed(const rt::Value& value, ParameterCode key, std::string_view wanted) {
    // No conversion is tried: a 64-bit integer under Trophy fails with a text that starts "key 90
    // must be int32, not", even if its value would fit in 32 bits.
    const T* typed = value.If<T>();
    if (!typed)
        Fail(key,
             "must be " + std::string(wanted) + ", not " + std::string(rt::TypeName(value.Type())));
    return *typed;
}

template <class T>
const T& Needed(const rt::Table& table, ParameterCode key, std::string_view wanted) {
    // Absence is tested before the type, so the error text tells a missing key from one of the
    // wrong type.
    const rt::Value* value = Find(table, key);
    if (!value)
        Fail(key, "is missing");
    return Typed<T>(*value, key, wanted);
}

}  // namespace

int32_t ReadInt(const rt::Table& table, ParameterCode key) {
    return Needed<int32_t>(table, key, "int32");
}

int64_t ReadLong(const rt::Table& table, ParameterCode key) {
    return Needed<int64_t>(table, key, "int64");
}

std::string ReadText(const rt::Table& table, ParameterCode key) {
    // The reference from Needed is copied into the returned string, so a record's text does not
    // depend on the table staying alive.
    return Needed<std::string>(table, key, "a string");
}

std::optional<int32_t> ReadOptionalInt(const rt::Table& table, ParameterCode key) {
    // A null under the key also ends as nullopt, so a caller's value_or default covers null as
    // well as absence.
    const rt::Value* value = Find(table, key);
    if (!value)
        return std::nullopt;
    return Typed<int32_t>(*value, key, "int32");
}

std::optional<std::string> ReadOptionalText(const rt::Table& table, ParameterCode key) {
    const rt::Value* value = Find(table, key);
    if (!value)
        return std::nullopt;
    return Typed<std::string>(*value, key, "a string");
}

}  // namespace detail

using detail::ReadInt;
using detail::ReadLong;
using detail::ReadOptionalInt;
using detail::ReadOptionalText;
using detail::ReadText;
using P = ParameterCode;

// Members are initialised in the order they are declared, user first: a table lacking both keys is
// reported for key 241, not 239.
EventBase::EventBase(const rt::Table& table)
    : UserID(ReadInt(table, P::AuthID)), Time(ReadLong(table, P::Time)) {}

std::string EventBase::BaseText() const {
    return FormatComposite("[EventBase: UserID={0} Time={1}]", UserID, Time);
}

namespace Event {

// The member fields belong to the second base, IClanMemberInfoContainer, so they are assigned in
// the body and not in the initialiser list. A table with just keys 241 and 239 is still valid and
// gives an empty name and zeros, but a present key of the wrong type throws.
EvJoin::EvJoin(const rt::Table& table) : EventBase(table) {
    ClanID = ReadOptionalInt(table, P::ClanId).value_or(0);
    Name = ReadOptionalText(table, P::Name).value_or("");
    Trophies = ReadOptionalInt(table, P::Trophy).value_or(0);
    MemberLevel = ReadOptionalInt(table, P::MemberLevel).value_or(0);
    UserLevel = ReadOptionalInt(table, P::UserLevel).value_or(0);
    // The join is about its own sender, so the container's id and time are copied from the base.
    // Code that sees only the container, such as ClanMember's constructor, has no access to UserID
    // or Time.
    MemberID = UserID;
    EventTime = Time;
}

// Builds the record without a table. Both copies of the id and of the time are set here so that
// they agree; the other fields keep their defaults until the caller fills them.
EvJoin::EvJoin(int32_t userId, int64_t time) : EventBase(userId, time) {
    MemberID = userId;
    EventTime = time;
}

std::string EvJoin::ToString() const {
    return FormatComposite(
        "[EvJoin] ClanID={0}, Name={1}, UserLevel={2}, MemberID={3}, Trophies={4}, "
        "MemberLevel={5}, base:{6}]",
        ClanID, Name, UserLevel, MemberID, Trophies, MemberLevel, BaseText());
}

// All three own keys are needed. The event has no user level, which is why ClanRequest stores -1
// for it.
EvAddInvite::EvAddInvite(const rt::Table& table)
    : EventBase(table),
      InvitedId(ReadInt(table, P::InvitedId)),
      Trophy(ReadInt(table, P::Trophy)),
      Name(ReadText(table, P::Name)) {}

std::string EvAddInvite::ToString() const {
    return FormatComposite("[EvAddInvite: InvitedId={0}, Trophy={1}, Name={2} base:{3}]", InvitedId,
                           Trophy, Name, BaseText());
}

EvAcceptInvite::EvAcceptInvite(const rt::Table& table) : EventBase(table) {
    // Taken from key 89 and not from UserID, because the base user is the one who accepted;
    // copying UserID as EvJoin does would present the accepter as the new member. Unlike in
    // EvJoin, each own key must be present here.
    MemberID = ReadInt(table, P::InvitedId);
    Trophies = ReadInt(table, P::Trophy);
    Name = ReadText(table, P::Name);
    MemberLevel = ReadInt(table, P::MemberLevel);
    UserLevel = ReadInt(table, P::UserLevel);
    EventTime = Time;
}

// MemberID is left at 0, since userId names the accepter here; the caller has to set it before the
// record is used as a member.
EvAcceptInvite::EvAcceptInvite(int32_t userId, int64_t time) : EventBase(userId, time) {
    EventTime = time;
}

std::string EvAcceptInvite::ToString() const {
    return FormatComposite(
        "[EvAcceptInvite: MemberID={0}, Trophies={1}, Name={2} UserLevel={3}, MemberLevel={4}, "
        "base:{5}]",
        MemberID, Trophies, Name, UserLevel, MemberLevel, BaseText());
}

// InviterId comes from key 88 and InvitedId from key 89. Both are int32, so neither the compiler
// nor the type check would notice a swap.
EvDeclineInvite::EvDeclineInvite(const rt::Table& table)
    : EventBase(table),
      InviterId(ReadInt(table, P::InviterId)),
      InvitedId(ReadInt(table, P::InvitedId)) {}

std::string EvDeclineInvite::ToString() const {
    return FormatComposite("[EvDeclineInvite: InviterId={0}, InvitedId={1}, base:{2}]", InviterId,
                           InvitedId, BaseText());
}

// The name comes with the event, so ClanMemberRemovedEvent can show the removed member without a
// lookup in the member list.
EvRemove::EvRemove(const rt::Table& table)
    : EventBase(table), MemberId(ReadInt(table, P::MemberId)), Name(ReadText(table, P::Name)) {}

std::string EvRemove::ToString() const {
    return FormatComposite("[EvRemove: Name:{0} MemberId:{1} base:{2}]", Name, MemberId,
                           BaseText());
}

// The level stays a plain number and its range is not checked; only its type is.
EvChangeMemberLevel::EvChangeMemberLevel(const rt::Table& table)
    : EventBase(table),
      MemberId(ReadInt(table, P::MemberId)),
      MemberLevel(ReadInt(table, P::MemberLevel)) {}

std::string EvChangeMemberLevel::ToString() const {
    return FormatComposite("[EvChangeMemberLevel: MembertId={0}, MemberLevel={1}, base:{2}]",
                           MemberId, MemberLevel, BaseText());
}

EvLeave::EvLeave(const rt::Table& table) : EventBase(table), Name(ReadText(table, P::Name)) {}

std::string EvLeave::ToString() const {
    return FormatComposite("[EvLeave: Name:{0} base:{1}]", Name, BaseText());
}

// Both texts are needed, even when just one of them changed: a table with Name but no Tag is
// rejected. An empty string counts as present.
EvChangeNameTag::EvChangeNameTag(const rt::Table& table)
    : EventBase(table), Name(ReadText(table, P::Name)), Tag(ReadText(table, P::Tag)) {}

std::string EvChangeNameTag::ToString() const {
    return FormatComposite("[EvChangeNameTag: Name={0}, Tag={1}, base:{2}]", Name, Tag, BaseText());
}

EvChangeDescription::EvChangeDescription(const rt::Table& table)
    : EventBase(table), Description(ReadText(table, P::Description)) {}

std::string EvChangeDescription::ToString() const {
    return FormatComposite("[EvChangeDescription: Description={0}, base:{1}]", Description,
                           BaseText());
}

// RequestId is the number that a later EvDonateBlueprint repeats to say which request it serves.
// The player asking is the base's UserID, so no own key holds it.
EvBlueprintRequest::EvBlueprintRequest(const rt::Table& table)
    : EventBase(table),
      RequestId(ReadInt(table, P::BPRequestId)),
      BlueprintId(ReadInt(table, P::BPId)),
      MaxCount(ReadInt(table, P::BPMaxCount)) {}

std::string EvBlueprintRequest::ToString() const {
    return FormatComposite(
        "[EvBlueprintRequest: RequestId={0}, BlueprintId={1}, MaxCount={2}, base:{3}]", RequestId,
        BlueprintId, MaxCount, BaseText());
}

// Count is the size of this one donation, not a new total: ClanBlueprintRequest::ProcessDonation
// adds it to the running count.
EvDonateBlueprint::EvDonateBlueprint(const rt::Table& table)
    : EventBase(table),
      RequestId(ReadInt(table, P::BPRequestId)),
      Count(ReadInt(table, P::BPCount)) {}

std::string EvDonateBlueprint::ToString() const {
    return FormatComposite("[EvDonateBlueprint: RequestId={0}, Count={1}, base:{2}]", RequestId,
                           Count, BaseText());
}

// The three values are needed together, so the record describes the whole access setting and a
// partial change is an error.
EvChangeAccess::EvChangeAccess(const rt::Table& table)
    : EventBase(table),
      AccessType(ReadInt(table, P::AccessType)),
      AccessLevel(ReadInt(table, P::AccessLevel)),
      AccessTrophy(ReadInt(table, P::AccessTrophy)) {}

std::string EvChangeAccess::ToString() const {
    return FormatComposite(
        "[EvChangeAccess: AccessType={0}, AccessLevel={1}, AccessTrophy={2} base:{3}]", AccessType,
        AccessLevel, AccessTrophy, BaseText());
}

// Here the menu has to be stated with explicit zeros, as an absent key throws. The address is a
// signed number and may be negative; converted to the uint32_t that ClanMember::UpdateState takes,
// it keeps its bits, so -1 becomes 4294967295.
EvChangeState::EvChangeState(const rt::Table& table)
    : EventBase(table),
      RoomId(ReadInt(table, P::RoomId)),
      ServerIpV4(ReadInt(table, P::ServerIpV4)) {}

std::string EvChangeState::ToString() const {
    return FormatComposite("[EvChangeState: RoomId={0}, ServerIpV4={1}, base:{2}]", RoomId,
                           ServerIpV4, BaseText());
}

EvChatMessage::EvChatMessage(const rt::Table& table)
    : EventBase(table), Message(ReadText(table, P::Message)) {}

std::string EvChatMessage::ToString() const {
    return FormatComposite("[EvChatResponse: Message={0}, base:{1}]", Message, BaseText());
}

std::string EvUnjoin::ToString() const {
    return FormatComposite("[EvUnjoin: base:{0}]", BaseText());
}

}  // namespace Event

namespace Operations {

// An entry with just the member id gives room 0 and server 0, the pair that stands for the menu. A
// wrong type under one of these keys still throws.
GetStatesItemResponse::GetStatesItemResponse(const rt::Table& table)
    : RoomId(ReadOptionalInt(table, P::RoomId).value_or(0)),
      ServerIpv4(ReadOptionalInt(table, P::ServerIpV4).value_or(0)),
      MemberId(ReadOptionalInt(table, P::MemberId).value_or(0)) {}

std::string GetStatesItemResponse::ToString() const {
    return FormatComposite("[GetStatesItemResponse] MemberId: {0}, RoomId:{1}, ServerIpv4: {2}",
                           MemberId, RoomId, ServerIpv4);
}

GetStatesResponse::GetStatesResponse(const rt::Table& table) {
    const rt::Value* players = table.Find(rt::Key(static_cast<uint8_t>(P::Players)));
    // An absent or null list is a valid answer with nobody in it, so States stays empty and
    // nothing is thrown.
    if (!players || players->IsNull())
        return;
    const auto* items = players->If<rt::ObjectArray>();
    if (!items)
        throw ClanProtocolError("key 8 must be an array of tables, not " +
                                std::string(rt::TypeName(players->Type())));
    // One slot per item is enough: each item either becomes one state or ends the constructor with
    // an exception.
    States.reserve(items->size());
    for (const rt::Value& item : *items) {
        const auto* entry = item.If<rt::Table>();
        if (!entry)
            throw ClanProtocolError("key 8 holds " + std::string(rt::TypeName(item.Type())) +
                                    " where a table belongs");
        // The item constructor treats each key as optional, so a table keyed by strings would pass
        // through it as a member with all zeros. Checking the keys first turns that into an error;
        // an empty table still passes.
        for (const rt::TableEntry& e : *entry)
            if (!e.key.IsByte())
                throw ClanProtocolError("key 8 holds a table whose keys are not bytes");
        // If a later item is bad, the exception discards the states added so far, so the caller
        // gets the full list or none.
        States.emplace_back(*entry);
    }
}

std::string GetStatesResponse::ToString() const {
    return FormatComposite("[GetStatesResponse] States.Count={0}", States.size());
}

// A missing clan id is not an error and reads as 0, so a caller that needs the id has to test for
// 0.
LocalUserJoinRequestAcceptedResponse::LocalUserJoinRequestAcceptedResponse(const rt::Table& table)
    : ClanID(ReadOptionalInt(table, P::ClanId).value_or(0)) {}

std::string LocalUserJoinRequestAcceptedResponse::ToString() const {
    return FormatComposite("[LocalUserJoinRequestAcceptedResponse] ClanID: {0}", ClanID);
}

}  // namespace Operations

}  // namespace Torva::Network::Netlink::Clan
