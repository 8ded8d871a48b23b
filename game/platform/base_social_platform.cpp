/*
 * Raises the loaded events on behalf of a platform implementation and picks the implementation the
 * game uses. A dispatcher does nothing when its event has no subscribers; the factory returns one
 * shared instance per platform.
 */
#include "game/platform/base_social_platform.h"

#include "engine/device/device.h"
#include "game/platform/game_center_social_platform.h"
#include "game/platform/google_play_manager_social_platform.h"

namespace SocialPlatforms {

void BaseSocialPlatform::DispatchAchievementsLoadedEvent() {
    if (!OnAchievementsLoaded.Empty())
        OnAchievementsLoaded();
}

void BaseSocialPlatform::DispatchLeaderboardsLoaded() {
    if (!OnLeaderboardsLoaded.Empty())
        OnLeaderboardsLoaded();
}

BaseSocialPlatform* SocialPlatformFactory::Get() {
    if (engine::Device::GetPlatform() == engine::Platform::iOS)
        return GameCenterSocialPlatform::Instance();
    return GooglePlayManagerSocialPlatform::Instance();
}

}  // namespace SocialPlatforms
