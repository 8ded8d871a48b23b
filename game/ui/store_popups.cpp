/*
 * Opens a store page when a popup's button is clicked, then destroys the popup. Both pages share
 * one link prefix and differ only in the encoded application identifier.
 */
#include "game/ui/store_popups.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/device/device.h"
#include "engine/http/form.h"
#include "game/foundation/static_and_const_items.h"

namespace GameUI {

std::string StorePageUrl(const std::string& appIdentifier) {
    return StaticAndConstItems::GoogleStoreGameLink() + engine::http::FormEncode(appIdentifier);
}

void UpdateGamePopup::OnProceedBtnClicked() {
    engine::Application::OpenURL(StorePageUrl(engine::Device::AppIdentifier()));
    Destroy();
}

void BannerVarnPopup::OnOkBtnClicked() {
    const std::string& id = StaticAndConstItems::AdvertisedGameIdentifier();
    // With no identifier there is no page to open, so this only logs; the popup still closes
    // below.
    if (id.empty()) {
        engine::Log::Warning("[BannerVarnPopup] no advertised game is configured");
    } else {
        engine::Application::OpenURL(StorePageUrl(id));
    }
    Destroy();
}

}  // namespace GameUI
