#include "game/platform/platform_services.h"

#include "game/foundation/wiring.h"
#include "game/platform/achievement_helper.h"
#include "game/platform/ads_setting.h"
#include "game/platform/analytic.h"
#include "game/profile/ability_manager.h"
#include "game/profile/local_user_load_manager.h"

namespace {
// The social networks (social_nets.h) are a shell that nothing in the game
// raises. Declared here, in a file the program links, so the wiring check
// sees them although nothing in the program calls the shell.
[[maybe_unused]] const bool kDeclared[] = {
    Wiring::DeclareUnraisedEvent("SocialNetsManager::AnswerFromSocialNetRecieved", "platform"),
    Wiring::DeclareUnraisedEvent("SocialNetsManager::ShowChangeUserPopup", "platform"),
    Wiring::DeclareUnraisedEvent("SocialNetsManager::OnLogin", "platform"),
    Wiring::DeclareUnraisedEvent("SocialNetsManager::OnLogout", "platform"),
    Wiring::DeclareUnraisedEvent("SocialNetsManager::SendLogMessage", "platform"),
};
}  // namespace

void PlatformServices::Install() {
    LocalUserLoadHooks::AdsSettingsSlot() = [](const nlohmann::json& ads) {
        Torva::ADS::ADSSetting::UpdatePlayerSettingV2(ads);
    };
    AbilityManager::BuyAnalyticsSlot() = [](uint32_t abilityId, int16_t level) {
        Analytic::BuyAbility(abilityId, level);
    };
    // The shop's purchases and chest operations report to analytics.
    Analytic::Install();
    // The platform's achievements follow the model once it has loaded.
    AchievementHelper::Instance()->Init();
}
