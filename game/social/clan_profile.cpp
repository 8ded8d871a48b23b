/*
 * Answers the clan code's questions about the local player from LocalUser, with Auth as the
 * fallback for the id, and weighs a clan price against both balances.
 */
#include "game/social/clan_profile.h"

#include "game/net/auth.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"

// Until the profile has loaded, the account of the web sign-in (the same one).
int32_t ClanProfile::UserID() {
    if (const int32_t id = LocalUser::UserID())
        return id;
    return static_cast<int32_t>(Auth::UserID());
}

int16_t ClanProfile::Level() {
    return LocalUser::Level();
}

int32_t ClanProfile::Trophies() {
    return LocalUser::Trophies();
}

bool ClanProfile::CanBuyCheck(const std::optional<Configuration::JSON_ClanActionCost>& cost,
                              bool showPopup) {
    if (!cost)
        return true;
    // Tested apart from the gems because the popup is told which balance fell short; when both do,
    // it gets true, for money.
    const bool lowMoney = LocalUser::Money() < cost->vcur;
    if (!lowMoney && LocalUser::Gems() >= cost->rcur)
        return true;
    if (showPopup)
        if (auto* popups = GameUI::PopupManager::Instance())
            popups->ShowNoMoneyPopup(lowMoney, true);
    return false;
}
