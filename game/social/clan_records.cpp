/*
 * Keeps the client's records of clan members, entry requests, blueprint requests and feed entries.
 * Members and both kinds of request are built from loaded JSON or from a server event, and newer
 * data is later merged into the existing object by the update, replace and donation methods. Feed
 * entries are built from events and copy what they show. A blueprint request also holds a shared
 * model from ShopManager and a subscription to its count, which must be changed together.
 * ClanProfile supplies the player's id wherever a record asks whether it is the local user's.
 */
#include "game/social/clan_records.h"

#include "engine/core/utf8.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/utils.h"
#include "game/shop/shop_manager.h"
#include "game/social/clan_profile.h"

namespace ClansLogic {

using game::FormatComposite;

// [SECTION] ClanMember

ClanMember::ClanMember(const GameLogic::JSON::JSON_ClanMember& data)
    : ClanMember(data.uid, static_cast<MemberAccessLevel>(data.mlvl), data.n, data.utr, data.ul) {}

ClanMember::ClanMember(int32_t userId, MemberAccessLevel memberAccess, std::string name,
                       int32_t userTropies, int32_t userLevel)
    : UserID(userId),
      MemberAccess(memberAccess),
      Name(std::move(name)),
      UserTropies(userTropies),
      UserLevel(userLevel) {}

// Takes the container rather than an event, so EvJoin and EvAcceptInvite both fit.
ClanMember::ClanMember(const Ev::IClanMemberInfoContainer& data)
    : ClanMember(data.MemberID, static_cast<MemberAccessLevel>(data.MemberLevel), data.Name,
                 data.Trophies, data.UserLevel) {}

UserStatus ClanMember::Status() const {
    if (!_online)
        return UserStatus::Offline;
    // Both numbers must be set: room 5 with server 0 is still Online, not Fighting.
    return RoomID != 0 && ServerIPV4 != 0 ? UserStatus::Fighting : UserStatus::Online;
}

// Orders by trophies alone: 300 against 200 gives 1. A result of 0 means equal trophies, not the
// same member. Comparing instead of subtracting cannot overflow.
int32_t ClanMember::CompareTo(const ClanMember& other) const {
    if (UserTropies < other.UserTropies)
        return -1;
    return UserTropies > other.UserTropies ? 1 : 0;
}

void ClanMember::UpdateMember(const ClanMember& other) {
    // Data of another user is ignored. Online flag, room and server are deliberately not copied
    // below, so refreshing the profile data leaves Status() as it was.
    if (other.UserID != UserID)
        return;
    MemberAccess = other.MemberAccess;
    Name = other.Name;
    UserTropies = other.UserTropies;
    UserLevel = other.UserLevel;
}

void ClanMember::UpdateState(int32_t userId, bool online, uint32_t roomId, uint32_t serverIpv4) {
    if (userId != UserID)
        return;
    // The three values are replaced as a set. Status() looks at the online flag first, so room
    // numbers passed along with false have no effect on it.
    _online = online;
    RoomID = roomId;
    ServerIPV4 = serverIpv4;
}

std::string ClanMember::ToString() const {
    // The free ToString needs its namespace here, because inside the class the plain name finds
    // the member function, which takes no argument.
    return FormatComposite(
        "[ClanMember] UserID={0}, MemberAccess={1}, Name={2}, UserTropies={3}, UserLevel={4}, "
        "RoomID={5}, ServerIPV4={6}",
        UserID, ClansLogic::ToString(MemberAccess), Name, UserTropies, UserLevel, RoomID,
        ServerIPV4);
}

// [SECTION] ClanRequest

ClanRequest::ClanRequest(const GameLogic::JSON::JSON_ClanRequest& data)
    : ClanRequest(data.uid, data.iuid, data.n, data.tr, data.l, data.d) {}

ClanRequest::ClanRequest(int32_t invitedUserId, int32_t inviterId, std::string userName,
                         int32_t userTropies, int32_t userLevel, int64_t requestTime)
    : InvitedUserID(invitedUserId),
      InviterID(inviterId),
      RequestTime(requestTime),
      UserName(std::move(userName)),
      UserTropies(userTropies),
      UserLevel(userLevel) {}

// The event's sender becomes the inviter. The event carries no user level, so -1 marks it as
// unknown.
ClanRequest::ClanRequest(const Ev::EvAddInvite& data)
    : ClanRequest(data.InvitedId, data.UserID, data.Name, data.Trophy, -1, data.Time) {}

// InvitedUserID is neither compared nor changed, so the caller must already have picked the record
// of the right player.
void ClanRequest::UpdateRequest(const ClanRequest& other) {
    InviterID = other.InviterID;
    UserName = other.UserName;
    UserTropies = other.UserTropies;
    UserLevel = other.UserLevel;
    RequestTime = other.RequestTime;
}

void ClanRequest::UpdateRequest(const Ev::EvAddInvite& data) {
    InviterID = data.UserID;
    UserName = data.Name;
    UserTropies = data.Trophy;
    // A level known from the JSON is given up here: a request loaded with level 12 holds -1 after
    // the event.
    UserLevel = -1;
    RequestTime = data.Time;
}

// [SECTION] ClanBlueprintDonation

ClanBlueprintDonation::ClanBlueprintDonation(const Ev::EvDonateBlueprint& data)
    : ClanBlueprintDonation(data.UserID, data.RequestId, data.Count) {}

// The id is asked for on each call and not stored, so the answer follows the current sign-in.
bool ClanBlueprintDonation::IsDonatorALocalUser() const {
    return DonatorUserID == ClanProfile::UserID();
}

std::string ClanBlueprintDonation::ToString() const {
    return FormatComposite(
        "[ClanBlueprintDonation] DonatorUserID={0}, RequestID={1}, DonatedBPCount={2}, "
        "IsDonatorALocalUser={3}",
        DonatorUserID, RequestID, DonatedBPCount, IsDonatorALocalUser());
}

// [SECTION] ClanBlueprintRequest

ClanBlueprintRequest::ClanBlueprintRequest(const GameLogic::JSON::JSON_BlueprintRequests& data)
    : UserID(data.uid),
      DonatedByLocalUser(data.uc),
      RequestID(data.i),
      CurrentCount(data.c),
      MaxCount(data.mc),
      RequestTime(data.d),
      _bpID(data.bid) {
    // Id 0 is taken as no blueprint, so the shop is not asked for it.
    if (_bpID != 0)
        LookUpModel();
}

ClanBlueprintRequest::ClanBlueprintRequest(int32_t requestId, int32_t userId, int32_t blueprintId,
                                           int32_t donatedByLocalUser, int32_t currentCount,
                                           int32_t maxCount, int64_t requestTime)
    : UserID(userId),
      DonatedByLocalUser(donatedByLocalUser),
      RequestID(requestId),
      CurrentCount(currentCount),
      MaxCount(maxCount),
      RequestTime(requestTime),
      _bpID(blueprintId) {
    if (_bpID != 0)
        LookUpModel();
}

ClanBlueprintRequest::ClanBlueprintRequest(const Ev::EvBlueprintRequest& data)
    : UserID(data.UserID),
      RequestID(data.RequestId),
      MaxCount(data.MaxCount),
      RequestTime(data.Time),
      _bpID(data.BlueprintId) {
    if (_bpID != 0)
        LookUpModel();
}

bool ClanBlueprintRequest::IsLocalUserRequest() const {
    return UserID == ClanProfile::UserID();
}

std::shared_ptr<Blueprint> ClanBlueprintRequest::BlueprintModel() {
    // Looks again on each call while there is no model, so a blueprint that the shop did not have
    // at construction can still be picked up later. The result may be null, and callers must test
    // it as ToString does.
    if (!_bpModel)
        LookUpModel();
    return _bpModel;
}

void ClanBlueprintRequest::LookUpModel() {
    // The old subscription is dropped before the model it belongs to is replaced. If the shop
    // knows no such blueprint, the record ends with neither a model nor a subscription.
    _countSubscription.Reset();
    _bpModel = ShopManager::Instance()->GetBlueprintByID(_bpID);
    if (!_bpModel)
        return;
    // The callback holds the bare address of this record, so the record must not move or be
    // destroyed while the subscription is live.
    _countSubscription =
        _bpModel->OnCurrentCountUpdatedEvent.Subscribe([this] { OnBlueprintCountChangedEvent(); });
}

void ClanBlueprintRequest::ReplaceRequest(const ClanBlueprintRequest& other) {
    ReplaceRequest(other.UserID, other._bpID, other.RequestID, other.DonatedByLocalUser,
                   other.CurrentCount, other.MaxCount, other.RequestTime);
}

void ClanBlueprintRequest::ReplaceRequest(const Ev::EvBlueprintRequest& data) {
    // A fresh request has no donations yet and the event carries no counts, hence the two zeros.
    ReplaceRequest(data.UserID, data.BlueprintId, data.RequestId, 0, 0, data.MaxCount, data.Time);
}

void ClanBlueprintRequest::ReplaceRequest(int32_t userId, int32_t blueprintId, int32_t requestId,
                                          int32_t donatedByLocalUser, int32_t currentCount,
                                          int32_t maxCount, int64_t requestTime) {
    // The match is on the user, not on the request id, so a player's new request takes over the
    // record of their previous one.
    if (userId != UserID)
        return;
    // With the same blueprint the model and its subscription are kept and only the numbers change.
    // Otherwise both are cleared before the id changes, so the old model is never paired with the
    // new id.
    if (blueprintId != _bpID) {
        _countSubscription.Reset();
        _bpModel.reset();
        _bpID = blueprintId;
        LookUpModel();
    }
    DonatedByLocalUser = donatedByLocalUser;
    RequestID = requestId;
    CurrentCount = currentCount;
    MaxCount = maxCount;
    RequestTime = requestTime;
}

void ClanBlueprintRequest::ProcessDonation(const ClanBlueprintDonation& donation) {
    if (donation.RequestID != RequestID)
        return;
    // Adds to the totals, so each donation must be passed in once. With 3 collected, 1 of them
    // from the local player, a local donation of 2 gives 5 and 3.
    CurrentCount += donation.DonatedBPCount;
    if (donation.IsDonatorALocalUser())
        DonatedByLocalUser += donation.DonatedBPCount;
}

std::string ClanBlueprintRequest::ToString() {
    // This call may look up the model and subscribe to it, which is why the method is not const.
    const auto model = BlueprintModel();
    return FormatComposite(
        "[ClanBlueprintRequest] UserID={0}, DonatedByLocalUser={1}, RequestID={2}, "
        "CurrentCount={3}, MaxCount={4}, RequestTime={5}, IsLocalUserRequest={6}, "
        "IsRequestDone={7}, BlueprintModel={8}",
        UserID, DonatedByLocalUser, RequestID, CurrentCount, MaxCount, RequestTime,
        IsLocalUserRequest(), IsRequestDone(), model ? model->ToString() : std::string("null"));
}

// [SECTION] Feed entries

ClanChatMessage::ClanChatMessage(const Ev::EvChatMessage& data, std::string senderName)
    : SenderID(data.UserID),
      SenderName(std::move(senderName)),
      MessageText(data.Message),
      MessageTime(data.Time) {}

std::string ClanChatMessage::ToString() const {
    constexpr size_t kShown = 15;
    // The limit is inclusive and counted by utf8::Count, not in bytes: a text of 15 is printed
    // whole, one of 16 is cut to 15 and marked.
    if (engine::utf8::Count(MessageText) <= kShown) {
        return FormatComposite(
            "[ClanChatMessage] SenderID={0}, SenderName={1}, MessageTime={2}, MessageText={3}",
            SenderID, SenderName, MessageTime, MessageText);
    }
    return FormatComposite(
        "[ClanChatMessage] SenderID={0}, SenderName={1}, MessageTime={2}, "
        "MessageText={3}...<truncated>",
        SenderID, SenderName, MessageTime, Utils::Truncate(MessageText, kShown));
}

// Time comes from EventTime, because the container does not have the base's Time; EvAcceptInvite
// sets both to the same value.
ClanInvitationAcceptedEvent::ClanInvitationAcceptedEvent(const Ev::IClanMemberInfoContainer& data)
    : InvitedUserID(data.MemberID),
      InvitedUserName(data.Name),
      InvitedUserTropies(data.Trophies),
      Time(data.EventTime) {}

ClanMemberLeftEvent::ClanMemberLeftEvent(const Ev::EvLeave& data)
    : LeftUserID(data.UserID), LeftMemberName(data.Name), Time(data.Time) {}

// The event names the removed member but gives only the id of the remover, so the caller supplies
// that name, or nullopt when it has none.
ClanMemberRemovedEvent::ClanMemberRemovedEvent(const Ev::EvRemove& data,
                                               std::optional<std::string> removerName)
    : RemovedMemberID(data.MemberId),
      RemovedMemberName(data.Name),
      RemoverID(data.UserID),
      RemoverName(std::move(removerName)),
      Time(data.Time) {}

}  // namespace ClansLogic
