#pragma once
// What the client knows about clans. Clan is one clan's summary as the web
// API lists it; ClanExtended is the full model of one clan: its members,
// open entrance requests, open blueprint requests, the chat lines and member
// events received while the model exists, the player's invitation counts,
// the wait before the player may ask for blueprints again, and when the
// model was last built from the web API.
//
// The model raises no events: the clan session announces its changes.
// Collections are read and changed on the main thread; each has its own
// lock, held only while its reference is read. The feed lists keep the
// newest MAX_FEED_ENTRIES entries.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "game/profile/duration.h"
#include "game/social/clan_enums.h"
#include "game/social/clan_json.h"
#include "game/social/clan_protocol.h"
#include "game/social/clan_records.h"

class Clan {
public:
    Clan() = default;
    explicit Clan(const GameLogic::JSON::JSON_Clan& data);
    virtual ~Clan() = default;

    int32_t ClanID = 0;
    int32_t FounderID = 0;
    std::string FounderName;
    int32_t ClanLevel = 0;
    ClansLogic::ClanAccessType ClanAccessType = ClansLogic::ClanAccessType::Disable;
    int32_t MinUserLevelToEnterClan = 0;
    int32_t MinUserTropiesToEnterClan = 0;
    int32_t MembersCount = 0;
    int32_t MaxMembersCount = 0;
    // The model adds a joining member's trophies and takes off a leaving one's.
    int32_t ClanTropiesCount = 0;
    std::string Name;
    std::string Desc;
    std::string Tag;
    std::string TagColor;  // kept as the web API sends it

    // None when both are empty; the name alone without a tag; else
    // "[tag] name".
    static std::optional<std::string> FormClanNameWithTag(const std::string& clanTag,
                                                          const std::string& clanName);
    std::optional<std::string> ClanNameWithTag() const { return FormClanNameWithTag(Tag, Name); }
    // Full once the member count has reached the maximum.
    bool IsFull() const { return MembersCount >= MaxMembersCount; }

    void UpdateNameAndTag(std::string name, std::string tag);
    void UpdateDesc(std::string desc) { Desc = std::move(desc); }
    void ChangeClanAccessLevel(const Torva::Network::Netlink::Clan::Event::EvChangeAccess& data);
    // The clan with more trophies first; equal counts compare equal.
    int32_t CompareTo(const Clan& other) const;

    virtual std::string ToString() const;
};

class ClanExtended : public Clan, public IItemWithDuration {
public:
    static constexpr size_t MAX_FEED_ENTRIES = 200;

    using MemberPtr = std::shared_ptr<ClansLogic::ClanMember>;
    using RequestPtr = std::shared_ptr<ClansLogic::ClanRequest>;
    using BlueprintRequestPtr = std::shared_ptr<ClansLogic::ClanBlueprintRequest>;
    using Members = std::map<int32_t, MemberPtr>;
    using Requests = std::vector<RequestPtr>;
    using BlueprintRequests = std::map<int32_t, BlueprintRequestPtr>;
    template <class T>
    using Feed = std::deque<std::shared_ptr<T>>;

    // A summary: empty collections, no invitations, no wait, never updated.
    explicit ClanExtended(const GameLogic::JSON::JSON_Clan& data);
    // The clan info answer.
    explicit ClanExtended(const GameLogic::JSON::JSON_ClanExtended& data);
    ClanExtended(const ClanExtended&) = delete;
    ClanExtended& operator=(const ClanExtended&) = delete;

    // [SECTION] Collections: the collection itself.
    Members& GetMembers();
    Requests& GetRequests();
    BlueprintRequests& BlueprintsRequests();
    Feed<ClansLogic::ClanChatMessage>& ChatMessages();
    Feed<ClansLogic::ClanMemberRemovedEvent>& MemberRemovedEvents();
    Feed<ClansLogic::ClanMemberLeftEvent>& MemberLeftEvents();
    Feed<ClansLogic::ClanInvitationAcceptedEvent>& InvitationAcceptedEvents();

    // Appends to a feed list, dropping its oldest entry when it is full.
    void AddChatMessage(std::shared_ptr<ClansLogic::ClanChatMessage> message);
    void AddMemberRemovedEvent(std::shared_ptr<ClansLogic::ClanMemberRemovedEvent> entry);
    void AddMemberLeftEvent(std::shared_ptr<ClansLogic::ClanMemberLeftEvent> entry);
    void AddInvitationAcceptedEvent(std::shared_ptr<ClansLogic::ClanInvitationAcceptedEvent> entry);

    // [SECTION] Figures.
    int32_t UsedInvitations = 0;
    int32_t MaxInvitations = 0;
    // Unix seconds when the model was built from the full answer; 0 for a
    // summary. Blueprint events not later than this are already in it.
    int64_t LastUpdateTime = 0;

    // The wait before the player may ask for blueprints again; none when
    // there is none. The duration ticker counts it down.
    std::shared_ptr<Duration> GetDuration() const override { return _duration; }
    void SetDuration(std::shared_ptr<Duration> duration) override {
        _duration = std::move(duration);
    }
    int32_t ItemID() const override { return ClanID; }
    int32_t ItemIDHashCode() const override { return ClanID; }

    // [SECTION] Members and requests.
    MemberPtr GetMember(int32_t memberID);
    // None when the user already is a member.
    MemberPtr AddMember(const Torva::Network::Netlink::Clan::Event::IClanMemberInfoContainer& data);
    // None when there is no such member.
    MemberPtr RemoveMember(int32_t memberID);
    BlueprintRequestPtr AddBlueprintRequest(
        const Torva::Network::Netlink::Clan::Event::EvBlueprintRequest& requestData);
    // The request donated to, removed once done; none (with a problem
    // report) when the model holds no such request.
    BlueprintRequestPtr ProcessBlueprintDonation(const ClansLogic::ClanBlueprintDonation& donation);
    BlueprintRequestPtr GetBlueprintRequest(int32_t requestID);

    // Merges a freshly built model of the same clan; another clan's model
    // changes nothing. The feed lists stay.
    void UpdateInfo(ClanExtended& ce);

    std::string ToString() const override;

private:
    template <class T>
    void Append(Feed<T>& feed, std::mutex& lock, std::shared_ptr<T> entry);

    Members _members;
    mutable std::mutex _membersLock;
    Requests _requests;
    mutable std::mutex _clanRequestsLock;
    BlueprintRequests _bpRequests;
    mutable std::mutex _bpRequestsLock;
    Feed<ClansLogic::ClanChatMessage> _chatMsgs;
    mutable std::mutex _chatMsgLock;
    Feed<ClansLogic::ClanMemberRemovedEvent> _memberRemovedEvents;
    mutable std::mutex _membersremovedLock;
    Feed<ClansLogic::ClanMemberLeftEvent> _memberLeftEvents;
    mutable std::mutex _membersLeftLock;
    Feed<ClansLogic::ClanInvitationAcceptedEvent> _invitationAcceptedEvents;
    mutable std::mutex _invitationAcceptedLock;
    std::shared_ptr<Duration> _duration;
};
