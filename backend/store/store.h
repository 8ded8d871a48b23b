#pragma once
// The local backend's state in SQLite: per account, its balances, the
// chests it owns by slot, its pending game events and today's contracts;
// and the clans. A file when the backend runs as a program or in
// the client (a second run finds the same state), in memory for tests.
// Every value reaches SQL through bound parameters. Safe from any thread.
//
//   backend::Store store;
//   store.Open("/path/state.sqlite", &error);   // or store.Open({}, &error)
//   store.PutChest(user, {.slot = 1, .chestId = 3});

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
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

struct StoredGameEvent {
    int32_t id = 0;
    int32_t type = 0;
    int32_t level = 0;
    int32_t vcur = 0;
    int32_t rcur = 0;
    int32_t day = 0;
    int32_t chestId = 0;
    int32_t chestSlot = 0;
};

// Today's three contract places (0: empty), the time from which they may be
// replaced or new ones come, the replace-now flag and today's claims.
struct StoredContracts {
    int32_t ids[3] = {0, 0, 0};
    int64_t nextTime = 0;
    bool allowCancel = false;
    int32_t completed = 0;
};

// One owned thing of an account's inventory, by kind ("we" weapons, "wr"
// wears, "ta" taunts, "en" enhancers, "wep" weapon parts, "gr" grenades,
// "bo" boosters, "bp" blueprints: the inventory answer's keys).
struct OwnedItem {
    std::string kind;
    int32_t itemId = 0;
    int32_t count = 0;    // grenades, boosters, blueprints
    int64_t endTime = 0;  // unix seconds a timed item runs out; 0: permanent
    int32_t upgradeId = 0;
    int32_t parts[6] = {};  // a weapon's part ids in its six part slots
};

// One worn or equipped thing of an account: the family ("view", "weap",
// "taun", "gr", "bo"), the slot within it and the item id (0: empty).
struct EquippedItem {
    std::string family;
    int32_t slot = 0;
    int32_t itemId = 0;
};

// One friendship or pending friend request as one account sees it: the
// other account, the state (1 friends, 2 this account asked, 3 the other
// asked) and since when (unix seconds).
struct FriendLink {
    uint32_t other = 0;
    int32_t state = 0;
    int64_t since = 0;
};

// The profile figures an account has beside its wallet.
struct ProfileRecord {
    int32_t level = 1;
    int32_t trophies = 0;
    int64_t premiumEnd = 0;  // unix seconds; 0: never had premium
};

// The experience at which a level starts: each level needs 500 more than
// the one before.
inline int32_t LevelStartExp(int32_t level) {
    const int64_t n = std::max(level, 1) - 1;
    return static_cast<int32_t>(std::min<int64_t>(250 * n * (n + 1), INT32_MAX));
}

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

// An account of the web API, its platform games-service link (empty: a
// guest) and its device credentials: each a uid and only the token's SHA-256.
struct StoredAccount {
    uint32_t userId = 0;
    std::string name;
    std::string playerId;
};
struct StoredCredential {
    std::string reguid;
    uint32_t userId = 0;
    std::string tokenHash;
};

// One account's rewarded videos of one ad place on one day (days since the
// epoch, UTC): those the ad network reported finished and those rewarded.
struct AdPlaceDay {
    int64_t day = 0;
    int32_t finished = 0;
    int32_t granted = 0;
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

    // [SECTION] transactions
    // Runs `body` as one transaction and returns what it returns. Every store
    // call `body` makes (on this thread) reads and writes one state that no
    // other call changes meanwhile: other threads wait, another process
    // sharing the file waits for the write lock. Nothing of it is kept when
    // `body` throws or the process dies before the end. A web action that
    // checks state and then changes it does both inside one of these.
    // Transactions nest: an inner one that throws undoes only its own part.
    //
    //   store.Transaction([&] {
    //       Wallet w = store.GetWallet(user);
    //       if (w.gems < price) return false;
    //       w.gems -= price;
    //       store.SetWallet(user, w);
    //       store.RemoveChest(user, slot);
    //       return true;
    //   });
    template <class F>
    auto Transaction(F&& body) -> decltype(body()) {
        using R = decltype(body());
        if constexpr (std::is_void_v<R>) {
            RunTransaction([&] { body(); });
        } else {
            std::optional<R> result;
            RunTransaction([&] { result.emplace(body()); });
            return std::move(*result);
        }
    }
    // True on the thread inside Transaction.
    bool InTransaction() const;
    // The lock every store call and transaction takes, for a service whose
    // own lock must come after it (see ServiceLock).
    std::unique_lock<std::recursive_mutex> Hold() const;
    // Fault injection for tests: called at every row the store writes,
    // before the write is kept (a test may end the process there).
    void SetChangeHook(std::function<void()> hook);

    // [SECTION] accounts and credentials
    // A user id never handed out before, with no state of any account:
    // `atLeast` or above on a new store, then each call a higher one, in this
    // run or the next.
    uint32_t NewUserId(uint32_t atLeast);
    // Lets NewUserId start from `userId` (tests pick ids); ids in use are
    // still skipped.
    void SetNextUserId(uint32_t userId);
    // False when the id or the player id is taken (nothing is written then).
    bool AddAccount(const StoredAccount& account);
    std::optional<StoredAccount> FindAccount(uint32_t userId) const;
    std::optional<StoredAccount> FindAccountByPlayerId(const std::string& playerId) const;
    size_t AccountCount() const;
    // Links a guest account; false when the account is unknown, linked
    // already or the player id belongs to another account.
    bool LinkPlayerId(uint32_t userId, const std::string& playerId);
    // False when the uid is taken.
    bool AddCredential(const StoredCredential& credential);
    std::optional<StoredCredential> FindCredential(const std::string& reguid) const;
    // The account's first credential.
    std::optional<StoredCredential> FirstCredential(uint32_t userId) const;

    // [SECTION] account state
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

    // [SECTION] game events, oldest first
    std::vector<StoredGameEvent> GameEvents(uint32_t userId) const;
    void AddGameEvent(uint32_t userId, const StoredGameEvent& event);
    void RemoveGameEvent(uint32_t userId, int32_t id, int32_t type);

    // [SECTION] contracts
    std::optional<StoredContracts> Contracts(uint32_t userId) const;
    void PutContracts(uint32_t userId, const StoredContracts& contracts);
    // [SECTION] inventory: the owned items of each account; the first
    // call of CreateInventory for an account seeds it, later ones do nothing.
    bool HasInventory(uint32_t userId) const;
    void CreateInventory(uint32_t userId, const std::vector<OwnedItem>& items);
    std::vector<OwnedItem> OwnedItems(uint32_t userId) const;
    std::optional<OwnedItem> FindOwnedItem(uint32_t userId, const std::string& kind,
                                           int32_t itemId) const;
    // Adds the item or replaces the account's one of that kind and id.
    void PutOwnedItem(uint32_t userId, const OwnedItem& item);
    void RemoveOwnedItem(uint32_t userId, const std::string& kind, int32_t itemId);

    // [SECTION] player names: the name an account chose; nothing before one.
    std::optional<std::string> PlayerName(uint32_t userId) const;
    // The account holding that exact name, if any.
    std::optional<uint32_t> FindPlayerByName(const std::string& name) const;
    // Up to `limit` accounts whose names begin with `prefix` (wildcards in it
    // are plain characters), by name.
    std::vector<std::pair<uint32_t, std::string>> FindPlayersByNamePrefix(const std::string& prefix,
                                                                          int32_t limit) const;
    // Both throw std::runtime_error when another account holds the name.
    void SetPlayerName(uint32_t userId, const std::string& name);
    // A paid rename: the name and the charged wallet in one transaction.
    void SetPlayerNameAndWallet(uint32_t userId, const std::string& name, const Wallet& wallet);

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
    // Notes that the battle save of this key reached the account; false when
    // it had already (a replay, which must not count twice).
    bool MarkSaveApplied(uint32_t userId, const std::string& key);
    // [SECTION] equipment: what each account wears and has in its slots.
    bool HasEquipment(uint32_t userId) const;
    std::vector<EquippedItem> Equipment(uint32_t userId) const;
    // Replaces the given slots of one family together (one transaction).
    void SetEquipment(uint32_t userId, const std::string& family,
                      const std::vector<std::pair<int32_t, int32_t>>& slotsAndIds);

    // [SECTION] profile: level, trophies and premium; defaults before any write.
    ProfileRecord Profile(uint32_t userId) const;
    void SetProfile(uint32_t userId, const ProfileRecord& profile);

    // [SECTION] abilities: the owned level of each ability.
    std::map<int32_t, int32_t> AbilityLevels(uint32_t userId) const;
    // A bought level and the balances after its price, together.
    void SetAbilityLevelAndWallet(uint32_t userId, int32_t abilityId, int32_t level,
                                  const Wallet& wallet);

    // [SECTION] ad videos
    AdPlaceDay AdPlace(uint32_t userId, int32_t place) const;
    void PutAdPlace(uint32_t userId, int32_t place, const AdPlaceDay& value);

    // [SECTION] friends: both sides of a link are written and removed together.
    std::vector<FriendLink> FriendLinks(uint32_t userId) const;
    std::optional<FriendLink> FriendLinkOf(uint32_t userId, uint32_t other) const;
    void SetFriendLink(uint32_t userId, uint32_t other, int32_t state, int32_t otherState,
                       int64_t since);
    void RemoveFriendLink(uint32_t userId, uint32_t other);

private:
    void RunTransaction(const std::function<void()>& body);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
