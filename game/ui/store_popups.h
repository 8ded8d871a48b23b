#pragma once
// Popups that send the player to a store page: the update-required popup
// opens this app's own page, the banner popup the advertised game's.

#include "game/ui/popup_info.h"

namespace GameUI {

class UpdateGamePopup : public PopupInfo {
public:
    UpdateGamePopup() = default;
    UpdateGamePopup(const UpdateGamePopup&) = default;
    void OnProceedBtnClicked();
};

class BannerVarnPopup : public PopupInfo {
public:
    BannerVarnPopup() = default;
    BannerVarnPopup(const BannerVarnPopup&) = default;
    void OnOkBtnClicked();
};

// The store's app-details page of an application identifier.
std::string StorePageUrl(const std::string& appIdentifier);

}  // namespace GameUI
