#pragma once
// The small records of the clan model: members, entrance requests,
// blueprint requests with their donations, and the entries of the clan
// feed (chat lines, members who joined, left or were removed). Each is
// built from the full clan's web answer or from one clan event, and updated
// in place by later events. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "game/profile/blueprint.h"
#include "game/social/clan_enums.h"
#include "game/social/clan_json.h"
#include "game/social/clan_protocol.h"
#include "game/social/user_status.h"

namespace ClansLogic {

namespace Ev = Torva::Network::Netlink::Clan::Event;

class ClanMember {
public:
    explicit ClanMember(const GameLogic::JSON::JSON_ClanMember& data);
    ClanMember(int32_t userId, MemberAccessLevel memberAccess, std::string name,
               int32_t userTropies, int32_t userLevel);
    explicit ClanMember(const Ev::IClanMemberInfoContainer& data);

    int32_t UserID = 0;
    MemberAccessLevel MemberAccess = MemberAccessLevel::None;
    std::string Name;
    int32_t UserTropies = 0;
    int32_t UserLevel = 0;
    uint32_t RoomID = 0;
    uint32_t ServerIPV4 = 0;

    bool IsOnline() const { return _online; }
    // Offline when not connected; Fighting when in a room on a server.
    UserStatus Status() const;
    // By trophies, fewer first: -1, 0 or 1.
    int32_t CompareTo(const ClanMember& other) const;

    void ChangeMemberAccess(MemberAccessLevel level) { MemberAccess = level; }
    // Only for the same user: rank, name, trophies and level; the online
    // state, room and server stay.
    void UpdateMember(const ClanMember& other);
    // Only for the same user.
    void UpdateState(int32_t userId, bool online, uint32_t roomId, uint32_t serverIpv4);

    std::string ToString() const;

private:
    bool _online = false;
};

// An entrance request, identified by the player who would enter.
class ClanRequest {
public:
    explicit ClanRequest(const GameLogic::JSON::JSON_ClanRequest& data);
    ClanRequest(int32_t invitedUserId, int32_t inviterId, std::string userName, int32_t userTropies,
                int32_t userLevel, int64_t requestTime);
    explicit ClanRequest(const Ev::EvAddInvite& data);

    int32_t InvitedUserID = 0;
    int32_t InviterID = 0;
    int64_t RequestTime = 0;
    std::string UserName;
    int32_t UserTropies = 0;
    int32_t UserLevel = 0;  // -1 when the source gives none

    // Everything but the invited user.
    void UpdateRequest(const ClanRequest& other);
    void UpdateRequest(const Ev::EvAddInvite& data);
};

class ClanBlueprintDonation {
public:
    explicit ClanBlueprintDonation(const Ev::EvDonateBlueprint& data);
    ClanBlueprintDonation(int32_t donatorUserId, int32_t requestId, int32_t donatedCount)
        : DonatorUserID(donatorUserId), RequestID(requestId), DonatedBPCount(donatedCount) {}

    int32_t DonatorUserID = 0;
    int32_t RequestID = 0;
    int32_t DonatedBPCount = 0;

    bool IsDonatorALocalUser() const;
    std::string ToString() const;
};

// One member's open request for blueprints of one kind. It follows the
// player's count of the requested catalogue blueprint.
class ClanBlueprintRequest {
public:
    explicit ClanBlueprintRequest(const GameLogic::JSON::JSON_BlueprintRequests& data);
    ClanBlueprintRequest(int32_t requestId, int32_t userId, int32_t blueprintId,
                         int32_t donatedByLocalUser, int32_t currentCount, int32_t maxCount,
                         int64_t requestTime);
    explicit ClanBlueprintRequest(const Ev::EvBlueprintRequest& data);
    ClanBlueprintRequest(const ClanBlueprintRequest&) = delete;
    ClanBlueprintRequest& operator=(const ClanBlueprintRequest&) = delete;

    // Raised when the player's count of the requested blueprint changes.
    engine::Event<> OnBlueprintCountChangedEvent;

    int32_t UserID = 0;
    int32_t DonatedByLocalUser = 0;
    int32_t RequestID = 0;
    int32_t CurrentCount = 0;
    int32_t MaxCount = 0;
    int64_t RequestTime = 0;

    int32_t BlueprintID() const { return _bpID; }
    // Done once as many blueprints as asked for (or more) have been given.
    bool IsRequestDone() const { return CurrentCount >= MaxCount; }
    bool IsLocalUserRequest() const;
    // The catalogue's blueprint; asked while there is none, the catalogue is
    // looked at again.
    std::shared_ptr<Blueprint> BlueprintModel();

    // Only for the same member; another blueprint moves the count
    // subscription to it.
    void ReplaceRequest(const ClanBlueprintRequest& other);
    void ReplaceRequest(const Ev::EvBlueprintRequest& data);
    void ReplaceRequest(int32_t userId, int32_t blueprintId, int32_t requestId,
                        int32_t donatedByLocalUser, int32_t currentCount, int32_t maxCount,
                        int64_t requestTime);
    // Only a donation to this request counts.
    void ProcessDonation(const ClanBlueprintDonation& donation);

    std::string ToString();

private:
    void LookUpModel();

    int32_t _bpID = 0;
    std::shared_ptr<Blueprint> _bpModel;
    engine::Subscription _countSubscription;
};

class ClanChatMessage {
public:
    ClanChatMessage(const Ev::EvChatMessage& data, std::string senderName);

    int32_t SenderID = 0;
    std::string SenderName;
    std::string MessageText;  // as the sender wrote it
    int64_t MessageTime = 0;

    // The text cut to 15 characters when it has 16 or more.
    std::string ToString() const;
};

class ClanInvitationAcceptedEvent {
public:
    explicit ClanInvitationAcceptedEvent(const Ev::IClanMemberInfoContainer& data);
    int32_t InvitedUserID = 0;
    std::string InvitedUserName;
    int32_t InvitedUserTropies = 0;
    int64_t Time = 0;
};

class ClanMemberLeftEvent {
public:
    explicit ClanMemberLeftEvent(const Ev::EvLeave& data);
    int32_t LeftUserID = 0;
    std::string LeftMemberName;
    int64_t Time = 0;
};

class ClanMemberRemovedEvent {
public:
    ClanMemberRemovedEvent(const Ev::EvRemove& data, std::optional<std::string> removerName);
    int32_t RemovedMemberID = 0;
    std::string RemovedMemberName;
    int32_t RemoverID = 0;
    std::optional<std::string> RemoverName;  // none when the remover is no member
    int64_t Time = 0;
};

}  // namespace ClansLogic
