#pragma once
// The player's own clan: the one full clan model the player belongs to, or
// none. Setting a model of the same clan merges it into the current one;
// a model of another clan replaces it (and with it the old feed). The
// profile (LocalUser) holds it; this is the clan service's view of it. The
// profile's start-up answer sets a summary; the clan service sets, merges
// and drops the model. Main thread only.
//
//   ClanMembership::OnClanHasBeenSetEvent() += [] { ... };
//   ClanMembership::SetClan(clan, true);   // tells the game-logic server

#include <cstdint>
#include <memory>

#include "engine/core/event.h"
#include "game/social/clan.h"

class ClanMembership {
public:
    // None when the player is in no clan.
    static std::shared_ptr<ClanExtended> Clan();
    // The player's own member record in that clan; none without a clan or
    // without a record.
    static ClanExtended::MemberPtr ClanMember();

    // A null clan only logs an error. With `informGameLogic` a new clan is
    // reported to the game-logic server (through the clan web API).
    static void SetClan(std::shared_ptr<ClanExtended> clan, bool informGameLogic);
    static void RemoveClan(bool informGameLogic);
    // Unix seconds of the last change; 0 before the first.
    static int64_t ClanChangeTime();

    static engine::Event<>& OnClanHasBeenSetEvent();
    static engine::Event<>& OnClanHasBeenRemovedEvent();

    // The stored flag that the player has created a clan, per user id.
    static bool HaveUserCreatedClan();
    static void SetHaveUserCreatedClan(bool value);
};
