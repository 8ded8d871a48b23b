#pragma once
// The local games service of the Linux provider (linux_provider.h): the
// sign-in client and the achievements and leaderboards bridge over one
// store. Internal to engine_platform.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/games_service.h"
#include "engine/platform/linux/sqlite_file.h"

namespace engine::platform::detail {

class LocalGamesStore {
public:
    LocalGamesStore(std::filesystem::path file, std::string playerName,
                    std::string definitionsAsset);

    // Opens the store and takes in the definitions; false when unusable.
    bool Open();

    // [SECTION] The player.
    bool SignedIn();
    // Makes the install's player when there is none, and signs it in.
    bool SignIn();
    void SignOut();
    std::optional<GamesUser> Player();
    // A fresh code of the signed-in player; empty when none is signed in.
    std::string NewAuthCode();
    // The install key's signature of `message`, with the key's public half;
    // nothing while no player is signed in.
    std::optional<std::array<uint8_t, 64>> Sign(std::string_view message,
                                                std::array<uint8_t, 32>& publicKey);

    // [SECTION] Achievements and leaderboards.
    std::vector<PlatformAchievement> Achievements();
    std::optional<PlatformAchievement> Achievement(std::string_view id);
    bool Unlock(std::string_view id);
    // Sets the achievement's progress (0-100 percent), unlocking it at 100.
    bool Report(std::string_view id, float percent);
    std::vector<PlatformLeaderboard> Leaderboards();
    std::optional<PlatformLeaderboard> Leaderboard(std::string_view id);
    // Keeps the player's best score; false for an unknown board.
    bool Submit(std::string_view leaderboardId, int64_t score);
    std::optional<int64_t> BestScore(std::string_view leaderboardId);

    const std::filesystem::path& Path() const { return db_.Path(); }

private:
    std::optional<std::array<uint8_t, 64>> SigningKey(bool create);
    void TakeDefinitions();

    SqliteFile db_;
    std::string playerName_;
    std::string definitionsAsset_;
    bool opened_ = false;
};

class LocalGamesService final : public GamesService,
                                public GamesBridge,
                                public std::enable_shared_from_this<LocalGamesService> {
public:
    explicit LocalGamesService(std::shared_ptr<LocalGamesStore> store);

    // [SECTION] GamesService
    void Configure(const GamesServiceConfig& config) override;
    void Activate() override { active_ = true; }
    bool IsActivePlatform() const override { return active_; }
    bool IsAuthenticated() const override;
    void Authenticate(std::function<void(bool)> done) override;
    std::optional<GamesUser> LocalUser() const override;
    std::string GetServerAuthCode() override;
    void GetAnotherServerAuthCode(bool reauthenticate,
                                  std::function<void(std::string)> done) override;
    void SignOut() override;
    void ClearDefaultAccount() override;
    void SetGravityForPopups(int32_t gravity) override;

    // [SECTION] GamesBridge
    GamesConnectionState ConnectionState() const override;
    int32_t ServicesStatus() const override { return kGamesServicesAvailable; }
    void LoadAchievements() override;
    std::optional<PlatformAchievement> GetAchievement(std::string_view id) const override;
    void UnlockAchievement(std::string_view id) override;
    void ShowAchievementsView() override;
    void LoadLeaderboards() override;
    void SubmitScore(std::string_view leaderboardId, int64_t score) override;
    void ShowLeaderboardsView() override;

private:
    void Debug(std::string_view text) const;

    std::shared_ptr<LocalGamesStore> store_;
    GamesServiceConfig config_;
    bool active_ = false;
};

}  // namespace engine::platform::detail
