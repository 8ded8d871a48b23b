/*
 * Settles the player's clan before start-up moves on: a summary leads to one request for the full
 * clan, and a shared flag lets just the first answer set or clear the clan and continue.
 */
#include "game/social/clan_start_up_step.h"

#include <memory>
#include <utility>

#include "game/social/clan_membership.h"
#include "game/social/clans_ajax_manager.h"

void ClanStartUpStep::Run(std::function<void()> goOn) {
    ClansAjaxManager::Instance()->Init();
    const auto summary = ClanMembership::Clan();
    if (!summary) {
        ClanMembership::RemoveClan(false);
        if (goOn)
            goOn();
        return;
    }
    struct Pending {
        bool answered = false;
        std::function<void()> goOn;
    };
    // Shared by all copies of the callback, so a second call sees the flag set by the first.
    auto pending = std::make_shared<Pending>(Pending{false, std::move(goOn)});
    ClansAjaxManager::Instance()->GetClanInfo(
        summary->ClanID, [pending](ClansAjaxManager::ClanPtr clan) {
            if (std::exchange(pending->answered, true))
                return;  // a later answer of the same request
            if (clan)
                ClanMembership::SetClan(std::move(clan), false);
            else
                ClanMembership::RemoveClan(false);
            if (pending->goOn)
                pending->goOn();
        });
}
