#pragma once
// The client of the web API's clan page. Every clan action is first a web
// call: the web API decides and records it, and for a changing action its
// answer carries "req", a signed request the client relays unchanged to the
// clan server, which then tells every online member (the acting one
// included) through a clan event. Only creating and joining a clan change
// the player's clan here, from the web answer.
//
// Each action checks the client's clan rules first and refuses at once,
// sending nothing and calling nothing back. An action that sends answers
// through the callback of its kind's slot: a later call of the same action
// replaces the callback, and every answer of that kind goes to whatever the
// slot holds when it arrives. The web runner reports every failed attempt,
// so one call may report failure more than once before a success.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/profile/blueprint.h"
#include "game/social/clan.h"
#include "game/social/clan_enums.h"
#include "game/social/clan_json.h"
#include "game/social/clan_records.h"

class ClansAjaxManager {
public:
    static constexpr int32_t MIN_CLAN_NAME_LENGTH = 3;
    static constexpr int32_t MAX_CLAN_NAME_LENGTH = 16;
    static constexpr int32_t MIN_CLAN_TAG_LENGTH = 3;
    static constexpr int32_t MAX_CLAN_TAG_LENGTH = 4;
    static constexpr int32_t MIN_CLAN_DESC_LENGTH = 10;
    static constexpr int32_t MAX_CLAN_DESC_LENGTH = 500;

    using ClanPtr = std::shared_ptr<ClanExtended>;
    using StateHandler = std::function<void(ClansLogic::ClanRequestState)>;
    using BoolHandler = std::function<void(bool)>;
    using ClanHandler = std::function<void(ClanPtr)>;
    using CreationHandler = std::function<void(ClanPtr, ClansLogic::ClanRequestState)>;
    using ClansHandler = std::function<void(std::optional<std::vector<std::shared_ptr<Clan>>>)>;
    using SearchHandler = std::function<void(std::optional<std::vector<ClanPtr>>)>;
    using RequestIdHandler = std::function<void(int32_t)>;

    // Made on first use; kept for the whole run.
    static ClansAjaxManager* Instance();
    // The start-up road calls it before it loads the player's clan.
    void Init() {}

    // [SECTION] Entering and leaving.
    // The signed join of the clan's room on the clan server.
    ClansLogic::ClanRequestState JoinRoom(const Clan* clan, BoolHandler handler);
    ClansLogic::ClanRequestState JoinClanAsFounder(const Clan* clan, StateHandler handler);
    ClansLogic::ClanRequestState JoinClan(const Clan* clan, StateHandler handler);
    ClansLogic::ClanRequestState SendEnterRequest(const Clan* clan, StateHandler handler);
    // Founder join, open join or entrance request, as the clan admits.
    ClansLogic::ClanRequestState TryEnterClan(const Clan* clan, StateHandler handler);
    void LeaveClan(const Clan& clan, BoolHandler handler);
    // Whether the web API took an entrance request of the player to the
    // clan during this run (a clan's acceptance is believed only then).
    bool HasOpenEntranceRequest(int32_t clanId) const;
    void ForgetEntranceRequests();

    // [SECTION] Clans.
    void GetClansList(ClansHandler handler);
    // False for a query shorter than 3 characters.
    bool SearchClan(const std::string& query, SearchHandler handler);
    void GetClanInfo(int32_t clanID, ClanHandler handler);
    ClansLogic::ClanRequestState CreateClan(const std::string& name, const std::string& tag,
                                            const std::string& desc, CreationHandler handler);

    // [SECTION] Requests and members.
    // A full clan answers ClanIsFull through the callback at once.
    void ApproveRequest(const Clan& clan, const ClansLogic::ClanRequest& request,
                        StateHandler handler);
    void RejectRequest(const Clan& clan, const ClansLogic::ClanRequest& request,
                       BoolHandler handler);
    bool RemoveMember(const ClansLogic::ClanMember& member, const Clan& clan, BoolHandler handler);
    bool ChangeMemberAccessLevel(const ClansLogic::ClanMember& member, const Clan& clan,
                                 ClansLogic::MemberAccessLevel level, BoolHandler handler);

    // [SECTION] The clan's settings.
    ClansLogic::ClanRequestState ChangeNameAndTag(const Clan& clan, const std::string& name,
                                                  const std::string& tag, StateHandler handler);
    ClansLogic::ClanRequestState ChangeDescription(const Clan& clan, const std::string& desc,
                                                   StateHandler handler);
    bool ChangeClanAccessLevel(const Clan& clan, ClansLogic::ClanAccessType type, int32_t minLevel,
                               int32_t minTrophies, BoolHandler handler);

    // [SECTION] Blueprints.
    // False when the player owns none of the blueprint.
    bool AskBlueprints(const Clan& clan, const Blueprint& blueprint, RequestIdHandler handler);
    // False for a done request or a blueprint the player does not own.
    bool DonateBlueprints(const Clan& clan, const ClansLogic::ClanBlueprintRequest& request,
                          int32_t count, BoolHandler handler);

    // [SECTION] The game-logic server: which clan the player is in (none: 0).
    void SendSetClanToGM(const Clan* clan, BoolHandler handler);

    ClansAjaxManager();
    ~ClansAjaxManager();

    // One callback slot per action kind (the source file's table).
    struct Slots;
    Slots& GetSlots() { return *_slots; }

    void RememberEntranceRequest(int32_t clanId);

private:
    std::unique_ptr<Slots> _slots;
    std::set<int32_t> _openEntranceRequests;
};
