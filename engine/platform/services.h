#pragma once
// The platform services the game reaches, one port each, from the provider
// installed for the run. The client program installs the Linux provider;
// tests install the scripted one. Until one is installed, the first use
// installs the Linux provider with its default options, so no port is ever
// missing.
//
//   engine::platform::Services::Ads().IsReady("freeGold");
//
// Providers answer on a later frame through Later, which the PollIO frame
// hook drains. Statics::ResetAll uninstalls the provider and drops the
// answers still queued. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/analytics.h"
#include "engine/platform/game_center.h"
#include "engine/platform/games_service.h"
#include "engine/platform/hosting_page.h"
#include "engine/platform/notifications.h"
#include "engine/platform/rewarded_ads.h"

namespace engine::platform {

struct Provider {
    std::string name;
    std::shared_ptr<GamesService> games;
    std::shared_ptr<GamesBridge> bridge;
    std::shared_ptr<GameCenter> gameCenter;
    std::shared_ptr<RewardedAds> ads;
    std::shared_ptr<Analytics> analytics;
    std::shared_ptr<Notifications> notifications;
    std::shared_ptr<HostingPage> page;
};

class Services {
public:
    // Every port must be set; throws std::invalid_argument otherwise.
    static void Install(Provider provider);
    static bool Installed();
    static const std::string& ProviderName();

    static GamesService& Games();
    static GamesBridge& Bridge();
    static GameCenter& GameCenterBridge();
    static RewardedAds& Ads();
    static Analytics& AnalyticsService();
    static Notifications& NotificationService();
    static HostingPage& Page();

    // Runs `answer` in the PollIO phase of the next frame (answers queued
    // while that phase runs wait for the frame after).
    static void Later(std::function<void()> answer);
    static size_t PendingAnswers();
};

}  // namespace engine::platform
