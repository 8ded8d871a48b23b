#pragma once
// The local backend's state in SQLite: per account, its balances and the
// chests it owns by slot; and the clans. A file when the backend runs as a program or in
// the client (a second run finds the same state), in memory for tests.
// Every value reaches SQL through bound parameters. Safe from any thread.
//
//   backend::Store store;
//   store.Open("/path/state.sqlite", &error);   // or store.Open({}, &error)
//   store.PutChest(user, {.slot = 1, .chestId = 3});

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace backend {

struct OwnedChest {
    int32_t slot = 0;
    int32_t chestId = 0;
    int32_t rollsLeft = 0;
    int64_t openTime = 0;  // unix seconds the unlock ends; 0: not started
    std::string result;    // the drop list as a JSON array text; empty: not drawn
};

struct Wallet {
    int64_t money = 0;
    int64_t gems = 0;
    int64_t exp = 0;
};

// One achievement level's progress as the servers count it.
struct AchievementProgress {
    int32_t templateId = 0;
    int32_t value = 0;
    bool complete = false;
    bool taken = false;  // the reward was claimed
};

class Store {
public:
    Store();
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // An empty path keeps the state in memory. The file's folder is made
    // (owner-only) when missing. False (with the reason) when it cannot be
    // opened.
    bool Open(const std::filesystem::path& file, std::string* error = nullptr);
    bool IsOpen() const;

    // [SECTION] accounts
    // Whether the account has state yet; the first call for an account
    // gives it the starting wallet and chests.
    bool HasAccount(uint32_t userId) const;
    void CreateAccount(uint32_t userId, const Wallet& wallet,
                       const std::vector<OwnedChest>& chests);

    // [SECTION] balances
    Wallet GetWallet(uint32_t userId) const;
    void SetWallet(uint32_t userId, const Wallet& wallet);

    // [SECTION] chests
    std::vector<OwnedChest> Chests(uint32_t userId) const;
    std::optional<OwnedChest> ChestInSlot(uint32_t userId, int32_t slot) const;
    void PutChest(uint32_t userId, const OwnedChest& chest);
    void RemoveChest(uint32_t userId, int32_t slot);

    // [SECTION] clans: each clan and each player's clan figures as a JSON
    // text, written and read whole by the clan page.
    std::vector<std::pair<int64_t, std::string>> Clans() const;
    void PutClan(int32_t clanId, const std::string& body);
    void RemoveClan(int32_t clanId);
    std::vector<std::pair<int64_t, std::string>> ClanPlayers() const;
    void PutClanPlayer(uint32_t userId, const std::string& body);

    // [SECTION] achievements: each level's progress, by template id
    std::vector<AchievementProgress> Achievements(uint32_t userId) const;
    std::optional<AchievementProgress> Achievement(uint32_t userId, int32_t templateId) const;
    void PutAchievement(uint32_t userId, const AchievementProgress& progress);

    // [SECTION] statistics: each player's statistics and rating figures as a
    // JSON text, written and read whole by the statistics page.
    std::optional<std::string> Statistics(uint32_t userId) const;
    void PutStatistics(uint32_t userId, const std::string& body);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
