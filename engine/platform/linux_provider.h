#pragma once
// The Linux provider: real where Linux has the service, local where it does
// not.
//   games service   a local service: one player per install whose id comes
//                   from the install's signing key (kept in the protected
//                   settings), achievements, leaderboards and best scores
//                   in "games_service.sqlite" beside the settings, and
//                   signed server auth codes (local_auth_code.h);
//   Game Center     the same local service under the iOS bridge's calls;
//   ads             a local ad service: placements ready a while after
//                   start and after each show, a video that finishes, is
//                   skipped or fails after its set time;
//   analytics       events appended as JSON lines to a file of the
//                   install's data folder, and logged at debug level;
//   notifications   reminders kept in "reminders.sqlite" beside the
//                   settings and shown through the desktop's notification
//                   service when one runs on the session bus, logged
//                   otherwise, when due while the client runs;
//   hosting page    off unless switched on; then it answers the game's
//                   requests for upload addresses with the ones given.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/rewarded_ads.h"
#include "engine/platform/services.h"

namespace engine::platform {

struct LinuxProviderOptions {
    // Where the stores live; empty: the settings folder.
    std::filesystem::path folder;
    // The local player's display name; empty: the login name, else "Player".
    std::string playerName;
    // The games service's achievements and leaderboards: a text asset path
    // (games_definitions.h). Missing: none.
    std::string definitionsAsset = "platform/games_service";

    // Ads: placements offered (empty: any), seconds until a placement is
    // ready after start and after a show, the video's length and outcome.
    std::vector<std::string> adPlacements;
    double adLoadSeconds = 1.0;
    double adVideoSeconds = 5.0;
    AdShowResult adOutcome = AdShowResult::Finished;
    // The ad network's own report of every finished video (what a real one
    // sends the game's server), before the show's callback. Null: none.
    std::function<void(std::string_view placement)> adFinished;

    // Analytics: the JSON-lines file; empty: "analytics.jsonl" in the
    // install's data folder.
    std::filesystem::path analyticsFile;

    // Notifications: false keeps them off the desktop (logged only).
    bool desktopNotifications = true;

    // The hosting page: off unless switched on.
    bool hostingPage = false;
    std::string wallUploadUrl;
    std::string screenshotUploadUrl;
};

Provider MakeLinuxProvider(const LinuxProviderOptions& options);
// Makes the Linux provider and installs it.
void InstallLinuxProvider(const LinuxProviderOptions& options);

}  // namespace engine::platform
