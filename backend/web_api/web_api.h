#pragma once
// The local backend's web API routes and their state: region lookup,
// registration and sign-in with the version gate and the realtime server
// list, the checksummed catalogues, and the test controls that make calls
// fail. Seed data comes from the backend's data folder:
//
//   web_api.json       {"version": required app version, "ipv6": flag, "ipv6Host": text}
//   regions.json       {"default": region, "countries": {country code: region}}
//   accounts.json      seed accounts (accounts.h)
//   web_api.json may also hold "adRewards": {"freeGold": {"vcur": n, "rcur": n}}
//   and "contracts": {"tutorialOpen": flag, "period": seconds} (contracts.h)
//   catalogues/*.json  the catalogues (catalogues.h)
//   chest_drops.json   what chests draw, new accounts' wallet and chests (chests.h)
//   achievements.json  the achievement levels (achievements.h)
//   leagues.json       the leagues' top lists, yesterday's best, the rating (leagues.h)
//   web_api.json may also hold "clearStatsCost": the statistics reset's price
//   start_inventory.json  what a new account owns (inventory.h)
// and the asset bundles it serves from the data folder's "bundles/"
// (bundle_files.h).
//
// Account state that changes (chests, balances) is kept in the store.
//
//   backend::WebApi api;
//   api.Load(dataFolder, &error);
//   api.Register(server);
//   api.Faults().Add("auth", "au", backend::WebFault::ShortError(55));

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/abilities.h"
#include "backend/web_api/account_linking.h"
#include "backend/web_api/accounts.h"
#include "backend/web_api/achievements.h"
#include "backend/web_api/ad_rewards.h"
#include "backend/web_api/base_data.h"
#include "backend/web_api/bundle_files.h"
#include "backend/web_api/catalogues.h"
#include "backend/web_api/chests.h"
#include "backend/web_api/clans.h"
#include "backend/web_api/contracts.h"
#include "backend/web_api/equipment.h"
#include "backend/web_api/inventory.h"
#include "backend/web_api/leagues.h"
#include "backend/web_api/name_changes.h"
#include "backend/web_api/profile.h"
#include "backend/web_api/progression.h"
#include "backend/web_api/purchases.h"
#include "backend/web_api/statistics.h"
#include "backend/web_api/upgrades.h"
#include "backend/web_api/wall_uploads.h"
#include "backend/web_api/web_faults.h"

namespace backend {

// One realtime server as the sign-in answer lists it ("srvs").
struct ServerItem {
    int32_t id = 0;
    int32_t type = 0;  // game logic 1, battle 2, clan 3, master 4
    std::string host;
    std::string host6;
    int32_t tcp = 0;
    int32_t udp = 0;
};

class WebApi {
public:
    // False (with the reason, naming the file and the key) when a seed file
    // is missing, unreadable or has a member of the wrong type.
    bool Load(const std::filesystem::path& dataFolder, std::string* error);
    // Opens the state store: a file, or memory for an empty path. Until then
    // (Load's seeds included) the state is in memory.
    bool OpenStore(const std::filesystem::path& file, std::string* error);
    // Registers every route and the test controls on the server.
    void Register(WebServer& server);
    // Unix seconds now, as the answers tell the time.
    int64_t Now() const;

    void SetRealtimeServers(std::vector<ServerItem> servers);
    std::vector<ServerItem> RealtimeServers() const;

    // [SECTION] settings tests change
    void SetRequiredVersion(std::string version);
    std::string RequiredVersion() const;
    // The longest round of the backend's battles, minutes ("battles" of the
    // seed data); 0 lets each room keep the time limit it asks for.
    int16_t BattleRoundMinutes() const;
    void SetDefaultRegion(std::string region);
    void SetIPv6(bool ipv6);
    // Unix seconds the sign-in answer reports; 0: the system clock.
    void SetServerTime(uint32_t unixSeconds);

    WebFaults& Faults() { return faults_; }
    BundleFiles& Bundles() { return bundles_; }
    Catalogues& Catalogue() { return catalogues_; }
    Accounts& Account() { return accounts_; }
    AccountLinking& Linking() { return linking_; }
    AdRewards& Rewards() { return rewards_; }
    WallUploads& Uploads() { return uploads_; }
    Store& State() { return store_; }
    ChestService& Chests() { return chests_; }
    Progression& Progress() { return progression_; }
    // A save raised the account's level: the new-level events, each paying
    // the front configuration's level-up reward.
    void LevelsReached(uint32_t userId, int32_t from, int32_t to);
    backend::BaseData& BaseData() { return baseData_; }
    backend::Contracts& Contract() { return contracts_; }
    backend::Clans& Clans() { return clans_; }
    AchievementService& Achievements() { return achievements_; }
    StatisticsService& Statistics() { return statistics_; }
    LeagueService& Leagues() { return leagues_; }
    // [SECTION] inventory and names
    InventoryService& Inventory() { return inventory_; }
    NameChanges& Names() { return names_; }
    // [SECTION] profile and equipment
    EquipmentService& Equipment() { return equipment_; }
    // [SECTION] abilities
    AbilityService& Abilities() { return abilities_; }
    ProfileService& Profile() { return profile_; }

private:
    Json Region(const WebRequest& request) const;
    Json SignIn(const WebRequest& request, bool registering);
    Json CatalogueAnswer(CatalogueKind kind, const WebRequest& request) const;
    void RegisterProfile(WebServer& server);
    void RegisterRatings(WebServer& server);
    // The clan page's view of the catalogue's and the accounts' blueprints.
    Clans::Blueprints ClanBlueprints();

    WebServer* server_ = nullptr;
    // First: the services below keep their state in it.
    Store store_;
    WebFaults faults_;
    BundleFiles bundles_;
    Catalogues catalogues_;
    Accounts accounts_{store_};
    AccountLinking linking_{accounts_};
    AdRewards rewards_;
    WallUploads uploads_;
    ChestService chests_;
    Progression progression_;
    backend::BaseData baseData_;
    backend::Contracts contracts_;
    backend::Clans clans_{accounts_};
    AchievementService achievements_;
    StatisticsService statistics_;
    LeagueService leagues_;
    InventoryService inventory_;
    NameChanges names_;
    // [SECTION] profile and equipment
    EquipmentService equipment_;
    // [SECTION] abilities
    AbilityService abilities_;
    PurchaseService purchases_;
    UpgradeService upgrades_;
    ProfileService profile_;

    mutable std::mutex mutex_;
    std::string requiredVersion_;
    std::string defaultRegion_ = "EU";
    std::map<std::string, std::string, std::less<>> regionByCountry_;
    bool ipv6_ = false;
    std::string ipv6Host_ = "::1";
    int16_t battleRoundMinutes_ = 0;
    uint32_t serverTime_ = 0;
    std::vector<ServerItem> servers_;
};

}  // namespace backend
