#pragma once
// The clan windows' two entry points with their popups: leaving a clan
// after the player confirms, and entering a clan (founder join, open join
// or entrance request) with the waiting and error popups.

#include <functional>

#include "game/social/clan.h"
#include "game/social/clan_enums.h"

class ClanManagerWrapper {
public:
    // The callback hears true only when the web API accepted the leave; the
    // clan goes when the clan server's leave event for the player arrives.
    static void LeaveClan(const Clan& clan, std::function<void(bool)> onLeaveRequestProcessed);
    static void SendEntranceRequest(
        const Clan& clan,
        std::function<void(ClansLogic::ClanRequestState)> onEnterTheClanRequestProcessed);
};
