/*
 * Builds a clan's summary or full model from the web API's records and keeps the full model
 * current. Single changes come through the add, remove and donation methods; a whole new answer is
 * built into a second model and folded in with UpdateInfo. Records are held by shared pointer and
 * known ones are updated in place, so a pointer handed out earlier follows its record while the
 * model keeps it. Members and blueprint requests are keyed by user id; entrance requests sit in a
 * plain list.
 */
#include "game/social/clan.h"

#include <algorithm>

#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"

using game::FormatComposite;
namespace Ev = Torva::Network::Netlink::Clan::Event;

// [SECTION] Clan

Clan::Clan(const GameLogic::JSON::JSON_Clan& data)
    : ClanID(data.cid),
      FounderID(data.fid),
      FounderName(data.fn),
      ClanLevel(data.l),
      ClanAccessType(static_cast<ClansLogic::ClanAccessType>(data.a)),
      MinUserLevelToEnterClan(data.alvl),
      MinUserTropiesToEnterClan(data.atr),
      MembersCount(data.mcnt),
      MaxMembersCount(data.macnt),
      ClanTropiesCount(data.tr),
      Name(data.n),
      Desc(data.d),
      Tag(data.t),
      TagColor(data.tc) {}

std::optional<std::string> Clan::FormClanNameWithTag(const std::string& clanTag,
                                                     const std::string& clanName) {
    if (clanTag.empty() && clanName.empty())
        return std::nullopt;
    if (clanTag.empty())
        return clanName;
    // A tag without a name also lands here and keeps the space: tag "ABC" and an empty name give
    // "[ABC] ".
    return FormatComposite("[{0}] {1}", clanTag, clanName);
}

void Clan::UpdateNameAndTag(std::string name, std::string tag) {
    Name = std::move(name);
    Tag = std::move(tag);
}

void Clan::ChangeClanAccessLevel(const Ev::EvChangeAccess& data) {
    ClanAccessType = static_cast<ClansLogic::ClanAccessType>(data.AccessType);
    MinUserLevelToEnterClan = data.AccessLevel;
    MinUserTropiesToEnterClan = data.AccessTrophy;
}

// Negative puts this clan first: 300 trophies against 200 gives -1. Comparing instead of
// subtracting cannot overflow.
int32_t Clan::CompareTo(const Clan& other) const {
    if (ClanTropiesCount > other.ClanTropiesCount)
        return -1;
    return ClanTropiesCount < other.ClanTropiesCount ? 1 : 0;
}

std::string Clan::ToString() const {
    return FormatComposite("[Clan] ID={0}, Name={1}, Tag={2}, TagColor={3}, FounderID={4}", ClanID,
                           Name, Tag, TagColor, FounderID);
}

// [SECTION] ClanExtended: building

ClanExtended::ClanExtended(const GameLogic::JSON::JSON_Clan& data) : Clan(data) {}

// An answer without the clan record still builds: the base takes a default record, so the id and
// figures are 0.
ClanExtended::ClanExtended(const GameLogic::JSON::JSON_ClanExtended& data)
    : Clan(data.i.value_or(GameLogic::JSON::JSON_Clan{})) {
    // A repeated member or requester id keeps its first entry.
    for (const auto& m : data.m)
        _members.emplace(m.uid, std::make_shared<ClansLogic::ClanMember>(m));
    for (const auto& r : data.inv)
        _requests.push_back(std::make_shared<ClansLogic::ClanRequest>(r));
    for (const auto& b : data.br)
        _bpRequests.emplace(b.uid, std::make_shared<ClansLogic::ClanBlueprintRequest>(b));
    // The record holds the end of the wait as a unix time, while the model stores the seconds
    // left: an end at 1000 read at 940 gives 60, read at 1010 gives 0. Without the record the
    // counts stay 0 and there is no duration.
    if (data.ui) {
        UsedInvitations = data.ui->u;
        MaxInvitations = data.ui->m;
        // A wait already over gives an ended duration, which the ticker refuses.
        _duration =
            std::make_shared<Duration>(std::max<int64_t>(0, data.ui->t - UnixTime::CurrentTime()));
    }
    LastUpdateTime = UnixTime::CurrentTime();
}

// [SECTION] ClanExtended: collections

ClanExtended::Members& ClanExtended::GetMembers() {
    // The guard ends with the return and does not cover the caller's use of the reference. Methods
    // here can therefore call a getter repeatedly; std::mutex must not be locked again by the
    // thread that holds it.
    std::lock_guard lock(_membersLock);
    return _members;
}

ClanExtended::Requests& ClanExtended::GetRequests() {
    std::lock_guard lock(_clanRequestsLock);
    return _requests;
}

ClanExtended::BlueprintRequests& ClanExtended::BlueprintsRequests() {
    std::lock_guard lock(_bpRequestsLock);
    return _bpRequests;
}

ClanExtended::Feed<ClansLogic::ClanChatMessage>& ClanExtended::ChatMessages() {
    std::lock_guard lock(_chatMsgLock);
    return _chatMsgs;
}

ClanExtended::Feed<ClansLogic::ClanMemberRemovedEvent>& ClanExtended::MemberRemovedEvents() {
    std::lock_guard lock(_membersremovedLock);
    return _memberRemovedEvents;
}

ClanExtended::Feed<ClansLogic::ClanMemberLeftEvent>& ClanExtended::MemberLeftEvents() {
    std::lock_guard lock(_membersLeftLock);
    return _memberLeftEvents;
}

ClanExtended::Feed<ClansLogic::ClanInvitationAcceptedEvent>&
ClanExtended::InvitationAcceptedEvents() {
    std::lock_guard lock(_invitationAcceptedLock);
    return _invitationAcceptedEvents;
}

template <class T>
void ClanExtended::Append(Feed<T>& feed, std::mutex& lock, std::shared_ptr<T> entry) {
    std::lock_guard guard(lock);
    // Making room before the push holds the limit: at 200 entries the oldest goes and the new one
    // makes 200 again.
    if (feed.size() >= MAX_FEED_ENTRIES)
        feed.pop_front();
    feed.push_back(std::move(entry));
}

void ClanExtended::AddChatMessage(std::shared_ptr<ClansLogic::ClanChatMessage> message) {
    Append(_chatMsgs, _chatMsgLock, std::move(message));
}

void ClanExtended::AddMemberRemovedEvent(
    std::shared_ptr<ClansLogic::ClanMemberRemovedEvent> entry) {
    Append(_memberRemovedEvents, _membersremovedLock, std::move(entry));
}

void ClanExtended::AddMemberLeftEvent(std::shared_ptr<ClansLogic::ClanMemberLeftEvent> entry) {
    Append(_memberLeftEvents, _membersLeftLock, std::move(entry));
}

void ClanExtended::AddInvitationAcceptedEvent(
    std::shared_ptr<ClansLogic::ClanInvitationAcceptedEvent> entry) {
    Append(_invitationAcceptedEvents, _invitationAcceptedLock, std::move(entry));
}

// [SECTION] ClanExtended: members and requests

ClanExtended::MemberPtr ClanExtended::GetMember(int32_t memberID) {
    auto& members = GetMembers();
    const auto it = members.find(memberID);
    return it != members.end() ? it->second : nullptr;
}

ClanExtended::MemberPtr ClanExtended::AddMember(const Ev::IClanMemberInfoContainer& data) {
    auto& members = GetMembers();
    // Refusing a known id first keeps a repeated join from counting the member and the trophies
    // twice.
    if (members.contains(data.MemberID))
        return nullptr;
    auto member = std::make_shared<ClansLogic::ClanMember>(data);
    members.emplace(member->UserID, member);
    ClanTropiesCount += member->UserTropies;
    MembersCount += 1;
    return member;
}

ClanExtended::MemberPtr ClanExtended::RemoveMember(int32_t memberID) {
    auto& members = GetMembers();
    const auto it = members.find(memberID);
    if (it == members.end())
        return nullptr;
    // This copy keeps the record alive past the erase; its trophies are still needed below and the
    // caller receives it.
    MemberPtr member = it->second;
    members.erase(it);
    // The leaving member's open blueprint request goes too; erasing an id that has none does
    // nothing.
    BlueprintsRequests().erase(memberID);
    ClanTropiesCount -= member->UserTropies;
    MembersCount -= 1;
    return member;
}

ClanExtended::BlueprintRequestPtr ClanExtended::AddBlueprintRequest(
    const Ev::EvBlueprintRequest& requestData) {
    auto& requests = BlueprintsRequests();
    // Indexing creates an empty pointer for a user without a request, which is how the test below
    // tells a first request from a repeated one. Each user has one slot, so a repeated request
    // overwrites the existing record.
    auto& slot = requests[requestData.UserID];
    if (slot)
        slot->ReplaceRequest(requestData);
    else
        slot = std::make_shared<ClansLogic::ClanBlueprintRequest>(requestData);
    return slot;
}

ClanExtended::BlueprintRequestPtr ClanExtended::ProcessBlueprintDonation(
    const ClansLogic::ClanBlueprintDonation& donation) {
    auto& requests = BlueprintsRequests();
    // The map is keyed by user id but a donation names the request, so the entries are searched
    // one by one.
    const auto it = std::find_if(requests.begin(), requests.end(), [&](const auto& entry) {
        return entry.second->RequestID == donation.RequestID;
    });
    if (it == requests.end()) {
        ExceptionAnalytic::Instance()->AddException(
            "[ClanExtended.ProcessBlueprintDonation(...)] Cant find request! donation={0}",
            donation.ToString());
        return nullptr;
    }
    BlueprintRequestPtr request = it->second;
    // Applied before the check, since this donation may complete the request. The pointer copied
    // above outlives the erase, so the caller still gets the finished record.
    request->ProcessDonation(donation);
    if (request->IsRequestDone())
        requests.erase(it);
    return request;
}

ClanExtended::BlueprintRequestPtr ClanExtended::GetBlueprintRequest(int32_t requestID) {
    for (const auto& [user, request] : BlueprintsRequests())
        if (request->RequestID == requestID)
            return request;
    return nullptr;
}

// [SECTION] ClanExtended: merging

void ClanExtended::UpdateInfo(ClanExtended& ce) {
    if (ce.ClanID != ClanID)
        return;
    FounderID = ce.FounderID;
    FounderName = ce.FounderName;
    ClanLevel = ce.ClanLevel;
    ClanAccessType = ce.ClanAccessType;
    MinUserLevelToEnterClan = ce.MinUserLevelToEnterClan;
    MinUserTropiesToEnterClan = ce.MinUserTropiesToEnterClan;
    // The count and trophy total come from the answer, replacing whatever AddMember and
    // RemoveMember have added up since the last one.
    MembersCount = ce.MembersCount;
    MaxMembersCount = ce.MaxMembersCount;
    ClanTropiesCount = ce.ClanTropiesCount;
    Name = ce.Name;
    Desc = ce.Desc;
    Tag = ce.Tag;
    TagColor = ce.TagColor;

    // Members by user id: the new ones join, the known ones take the fresh
    // data but keep their online state, the missing ones go silently.
    auto& members = GetMembers();
    const auto& fresh = ce.GetMembers();
    // try_emplace leaves known ids alone, so their own records survive to be updated. With members
    // 1 and 2 and fresh ones 2 and 3, this pass gives 1, 2, 3; the next drops 1, updates 2 and
    // leaves 3.
    for (const auto& [id, member] : fresh)
        members.try_emplace(id, member);
    for (auto it = members.begin(); it != members.end();) {
        const auto f = fresh.find(it->first);
        if (f == fresh.end()) {
            it = members.erase(it);
            continue;
        }
        // A member who has just joined shares the fresh model's record, so there is nothing to
        // copy.
        if (f->second != it->second)
            it->second->UpdateMember(*f->second);
        ++it;
    }

    // Entrance requests by the player who would enter.
    auto& requests = GetRequests();
    const auto& freshRequests = ce.GetRequests();
    auto matchIn = [](const Requests& list, int32_t invited) {
        return std::find_if(list.begin(), list.end(),
                            [&](const RequestPtr& r) { return r->InvitedUserID == invited; });
    };
    // Going from the back, an erase shifts only entries already checked. The unsigned index is
    // tested before it is lowered: three entries visit 2, 1, 0 and an empty list visits none.
    for (size_t i = requests.size(); i-- > 0;)
        if (matchIn(freshRequests, requests[i]->InvitedUserID) == freshRequests.end())
            requests.erase(requests.begin() + static_cast<std::ptrdiff_t>(i));
    for (const RequestPtr& r : freshRequests) {
        // Looked up again for each entry, because push_back can invalidate earlier iterators.
        // Known requests keep their place and new ones go to the end.
        const auto own = matchIn(requests, r->InvitedUserID);
        if (own == requests.end())
            requests.push_back(r);
        else if (*own != r)
            (*own)->UpdateRequest(*r);
    }

    // Blueprint requests by the requesting member.
    auto& bp = BlueprintsRequests();
    const auto& freshBp = ce.BlueprintsRequests();
    // Stale requests go first and new ones are added after the loop, so it visits only those this
    // model already had.
    for (auto it = bp.begin(); it != bp.end();) {
        const auto f = freshBp.find(it->first);
        if (f == freshBp.end()) {
            it = bp.erase(it);
            continue;
        }
        if (f->second != it->second)
            it->second->ReplaceRequest(*f->second);
        ++it;
    }
    for (const auto& [id, request] : freshBp)
        bp.try_emplace(id, request);

    UsedInvitations = ce.UsedInvitations;
    MaxInvitations = ce.MaxInvitations;
    // The seconds left go into a Duration of this model's own, so the two models do not share one
    // countdown. With 45 left it gets a new one of 45; with none left it gets null, where the
    // constructor would store one of 0.
    const auto& freshWait = ce.GetDuration();
    if (freshWait)
        freshWait->Calc();
    _duration = freshWait && freshWait->TotalSec() > 0
                    ? std::make_shared<Duration>(freshWait->TotalSec())
                    : nullptr;
    // The fresh model's build time, not the time of this merge: a blueprint event that came
    // between the two is not in the merged data and must still count as newer.
    LastUpdateTime = ce.LastUpdateTime;
}

std::string ClanExtended::ToString() const {
    return FormatComposite(
        "[ClanExtended] base={0}, Members.Count={1}, Requests.Count={2}, BlueprintsRequests={3}, "
        "UsedInvitations={4}, MaxInvitations={5}, Blueprint request time={6}, LastUpdateTime={7}, "
        "ChatMessages.Count={8}, InvitationAcceptedEvents.Count={9}, MemberLeftEvents.Count={10}, "
        "MemberRemovedEvents.Count={11}",
        Clan::ToString(), _members.size(), _requests.size(), _bpRequests.size(), UsedInvitations,
        MaxInvitations, _duration ? std::to_string(_duration->TotalSec()) : std::string("null"),
        LastUpdateTime, _chatMsgs.size(), _invitationAcceptedEvents.size(),
        _memberLeftEvents.size(), _memberRemovedEvents.size());
}
