/*
 * Assembles the services for Linux and hands them to the installer as one provider. The stores go
 * under a single folder, taken from the options or else from the settings. The achievements,
 * scores and identity behind both game interfaces come from one shared store.
 */
#include "engine/platform/linux_provider.h"

#include "engine/device/device.h"
#include "engine/platform/linux/file_analytics.h"
#include "engine/platform/linux/linux_hosting_page.h"
#include "engine/platform/linux/local_ads.h"
#include "engine/platform/linux/local_game_center.h"
#include "engine/platform/linux/local_games_service.h"
#include "engine/platform/linux/stored_notifications.h"
#include "engine/settings/settings.h"

namespace engine::platform {

Provider MakeLinuxProvider(const LinuxProviderOptions& options) {
    const std::filesystem::path folder =
        options.folder.empty() ? Settings::Folder() : options.folder;
    // Shared by the games service and the Game Center below, so both work on the same data.
    auto store = std::make_shared<detail::LocalGamesStore>(
        folder / "games_service.sqlite", options.playerName, options.definitionsAsset);
    // Fills two slots of the provider, the games service and the games bridge, with one object.
    auto games = std::make_shared<detail::LocalGamesService>(store);
    auto notifications = std::make_shared<detail::StoredNotifications>(
        folder / "reminders.sqlite", options.desktopNotifications);
    // Comes after make_shared because shared_from_this works only once a shared_ptr owns the
    // object.
    notifications->Watch();
    return Provider{
        "linux",
        games,
        games,
        std::make_shared<detail::LocalGameCenter>(store),
        std::make_shared<detail::LocalAds>(options),
        std::make_shared<detail::FileAnalytics>(
            options.analyticsFile.empty() ? Device::PersistentDataPath() / "analytics.jsonl"
                                          : options.analyticsFile),
        notifications,
        std::make_shared<detail::LinuxHostingPage>(options.hostingPage, options.wallUploadUrl,
                                                   options.screenshotUploadUrl),
    };
}

void InstallLinuxProvider(const LinuxProviderOptions& options) {
    Services::Install(MakeLinuxProvider(options));
}

}  // namespace engine::platform
