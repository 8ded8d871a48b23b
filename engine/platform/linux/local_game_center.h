#pragma once
// The iOS games bridge's calls over the local games store (linux_provider.h).
// The identity signature is the install key's Ed25519 signature over the
// player id, the app identifier, the time stamp (8 bytes, big-endian) and the
// salt; the public key URL names the key as "local-games-service:<hex>".
// Internal to engine_platform.

#include <memory>

#include "engine/platform/game_center.h"
#include "engine/platform/linux/local_games_service.h"

namespace engine::platform::detail {

class LocalGameCenter final : public GameCenter,
                              public std::enable_shared_from_this<LocalGameCenter> {
public:
    explicit LocalGameCenter(std::shared_ptr<LocalGamesStore> store);

    bool IsInitialized() const override { return initialized_; }
    void Init() override;
    bool IsPlayerAuthenticated() const override;
    std::string PlayerId() const override;
    std::string PlayerAlias() const override;
    void RetrieveIdentitySignature() override;
    void ShowMessage(std::string_view title, std::string_view text) override;

    bool IsAchievementsInfoLoaded() const override { return achievementsLoaded_; }
    void LoadAchievements() override;
    std::optional<GameCenterAchievement> GetAchievement(std::string_view id) const override;
    void ReportAchievement(std::string_view id, float percent, bool showBanner) override;
    void ShowAchievementsView() override;

    void LoadLeaderboardInfo(std::string_view id) override;
    void ReportScore(std::string_view id, int64_t score, int64_t context) override;
    void ShowLeaderboardsView() override;

private:
    // Runs `answer` on the next frame while this bridge still exists.
    void Later(std::function<void(LocalGameCenter&)> answer);

    std::shared_ptr<LocalGamesStore> store_;
    bool initialized_ = false;
    bool achievementsLoaded_ = false;
};

}  // namespace engine::platform::detail
