// [SECTION] seed data     the settings, regions, accounts and catalogues
// [SECTION] routes        region, registration and sign-in, catalogues

#include "backend/web_api/web_api.h"
#include "backend/web_api/service_lock.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "engine/core/log.h"
#include "engine/json/json_read.h"

namespace backend {
namespace {

namespace json = engine::json;

constexpr int32_t kSystemError = 100;

// A seed file that must hold a JSON object.
Json ReadSeedObject(const std::filesystem::path& file) {
    // A json::Error raised here passes through to Load, which turns it into its false result.
    Json seed = json::ParseFile<Json>(file);
    json::AsObject(seed, json::Context(file.string()));
    return seed;
}

}  // namespace

// [SECTION] seed data

bool WebApi::Load(const std::filesystem::path& dataFolder, std::string* error) {
    // The caller may pass a null error, and then gets only the false.
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    try {
        const auto settingsFile = dataFolder / "web_api.json";
        const auto regionsFile = dataFolder / "regions.json";
        const Json settings = ReadSeedObject(settingsFile);
        const Json regions = ReadSeedObject(regionsFile);
        const json::Context s(settingsFile.string());
        const json::Context r(regionsFile.string());
        // Read whole before anything changes, so a bad file leaves the old values.
        std::string version = json::ReadOr(settings, "version", "", s);
        const bool ipv6 = json::ReadOr(settings, "ipv6", false, s);
        std::string ipv6Host = json::ReadOr(settings, "ipv6Host", "::1", s);
        std::string defaultRegion = json::ReadOr(regions, "default", "EU", r);
        ContractSettings contracts;
        if (const Json* c = json::ObjectOr(settings, "contracts", s)) {
            const json::Context cc = s.Member("contracts");
            // The fallback is the struct's own initial value, so ContractSettings stays the one
            // place for these defaults. The ad rewards below are read in the same way.
            contracts.tutorialOpen = json::ReadOr(*c, "tutorialOpen", contracts.tutorialOpen, cc);
            contracts.period = json::ReadOr(*c, "period", contracts.period, cc);
        }
        const int32_t clearStatsCost = json::ReadOr<int32_t>(
            settings, "clearStatsCost", StatisticsService::kDefaultResetCost, s);
        AdRewardSettings rewards;
        if (const Json* ads = json::ObjectOr(settings, "adRewards", s)) {
            const json::Context a = s.Member("adRewards");
            if (const Json* gold = json::ObjectOr(*ads, "freeGold", a)) {
                const json::Context g = a.Member("freeGold");
                rewards.freeGoldVcur = json::ReadOr(*gold, "vcur", rewards.freeGoldVcur, g);
                rewards.freeGoldRcur = json::ReadOr(*gold, "rcur", rewards.freeGoldRcur, g);
                rewards.freeGoldPerDay = json::ReadOr(*gold, "perDay", rewards.freeGoldPerDay, g);
            }
        }
        int16_t roundMinutes = 0;
        if (const Json* battles = json::ObjectOr(settings, "battles", s)) {
            const json::Context b = s.Member("battles");
            roundMinutes = json::ReadOr<int16_t>(*battles, "roundMinutes", roundMinutes, b);
            // A room's own limit is 1..60 minutes; a cap outside it is no cap.
            if (roundMinutes < 0 || roundMinutes > 60)
                b.Member("roundMinutes").Fail("is 0 (no cap) to 60 minutes");
        }
        std::map<std::string, std::string, std::less<>> byCountry;
        if (const Json* countries = json::ObjectOr(regions, "countries", r)) {
            // Each country stands alone: a bad one is skipped.
            for (const auto& [country, region] : countries->items()) {
                // The inner try keeps one bad entry from failing the load. A country skipped here
                // is missing from the map, so Region gives it the default region.
                try {
                    byCountry[country] =
                        json::As<std::string>(region, r.Member("countries").Member(country));
                } catch (const json::Error& e) {
                    engine::Log::Warning("[WebApi] skipping a country: {}", e.what());
                }
            }
        }
        // Taken only now, after the files are read, so requests do not wait on the disk and see
        // either the old fields or the new ones. It ends with the try block, before the store is
        // opened and the other seeds are loaded.
        const ServiceLock lock(store_, mutex_);
        requiredVersion_ = std::move(version);
        ipv6_ = ipv6;
        ipv6Host_ = std::move(ipv6Host);
        battleRoundMinutes_ = roundMinutes;
        defaultRegion_ = std::move(defaultRegion);
        regionByCountry_ = std::move(byCountry);
        rewards_.SetSettings(rewards);
        contracts_.SetSettings(contracts);
        // SetResetCost takes the store's lock again when the service is attached, which works
        // because that mutex is recursive. The service's own mutex is a different one from mutex_.
        statistics_.SetResetCost(clearStatsCost);
    } catch (const json::Error& e) {
        // Only json::Error becomes a false result; any other exception leaves Load.
        return fail(e.what());
    }
    // A store already opened through OpenStore is kept as it is.
    if (!store_.IsOpen() && !store_.Open({}, error))
        return false;
    // The chain stops at the first failure and the later seeds are not loaded. The settings above
    // are in force by then and are not taken back.
    return accounts_.Load(dataFolder / "accounts.json", error) &&
           catalogues_.Load(dataFolder / "catalogues", error) &&
           chests_.Load(dataFolder / "chest_drops.json", error) &&
           achievements_.Load(dataFolder / "achievements.json", error) &&
           leagues_.Load(dataFolder / "leagues.json", error) &&
           inventory_.Load(dataFolder / "start_inventory.json", error);
}

// Looks the reward up in the base catalogue on each call and passes one figure on for the whole
// step, even when from and to lie several levels apart.
void WebApi::LevelsReached(uint32_t userId, int32_t from, int32_t to) {
    // The client's own default when the base lists name none.
    constexpr int32_t kDefaultLevelUpReward = 400;
    constexpr int32_t kLevelUpRewardItem = 30;
    const int32_t reward =
        FrontConfigNumber(catalogues_.Get(CatalogueKind::Base), kLevelUpRewardItem)
            .value_or(kDefaultLevelUpReward);
    progression_.LevelsReached(userId, from, to, reward);
}

// Call it before Register, which opens a store itself when it finds none open. Accounts are seeded
// only once the store is open, and not after a failed open.
bool WebApi::OpenStore(const std::filesystem::path& file, std::string* error) {
    if (!store_.Open(file, error))
        return false;
    accounts_.Seed();
    return true;
}

// The clock handed to the services as a callback, so a time fixed with SetServerTime reaches them
// all. It locks mutex_, which is not recursive: code that already holds mutex_ must not call it.
int64_t WebApi::Now() const {
    const ServiceLock lock(store_, mutex_);
    // A fixed time does not run on; each call returns the same second until it is set again.
    if (serverTime_ != 0)
        return serverTime_;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void WebApi::SetRealtimeServers(std::vector<ServerItem> servers) {
    const ServiceLock lock(store_, mutex_);
    servers_ = std::move(servers);
}

// Returns a copy, since another thread may replace the list once the lock is gone.
std::vector<ServerItem> WebApi::RealtimeServers() const {
    const ServiceLock lock(store_, mutex_);
    return servers_;
}

// Replaces the value Load read from the settings; a later successful read of them in Load replaces
// it again.
void WebApi::SetRequiredVersion(std::string version) {
    const ServiceLock lock(store_, mutex_);
    requiredVersion_ = std::move(version);
}

std::string WebApi::RequiredVersion() const {
    const ServiceLock lock(store_, mutex_);
    return requiredVersion_;
}

int16_t WebApi::BattleRoundMinutes() const {
    // The value is 0 when no cap is set, otherwise 1 to 60.
    const ServiceLock lock(store_, mutex_);
    return battleRoundMinutes_;
}

void WebApi::SetDefaultRegion(std::string region) {
    // Countries with an entry of their own keep it; only the fallback in Region changes.
    const ServiceLock lock(store_, mutex_);
    defaultRegion_ = std::move(region);
}

void WebApi::SetIPv6(bool ipv6) {
    const ServiceLock lock(store_, mutex_);
    // Changes only the flag sent at sign-in. The IPv6 hosts in the server list are sent either
    // way.
    ipv6_ = ipv6;
}

void WebApi::SetServerTime(uint32_t unixSeconds) {
    const ServiceLock lock(store_, mutex_);
    // Setting 0 brings the system clock back.
    serverTime_ = unixSeconds;
}

// [SECTION] routes

void WebApi::Register(WebServer& server) {
    // Kept as a plain pointer, so the server must outlive its use here. Before this call it is
    // null: Region then answers an empty "url" and SignIn opens no session. The handlers below
    // capture this, so this object in turn must live as long as the server can call them.
    server_ = &server;
    server.SetInterceptor([this](const WebRequest& r) { return faults_.Take(r); });
    // Seeds only a store opened at this point; one that is already open is left alone.
    if (!store_.IsOpen() && store_.Open({}, nullptr))
        accounts_.Seed();
    // Each call checks and changes account state in one store transaction:
    // parallel calls cannot both pass a check, and a crash keeps all or none.
    server.SetActionScope(
        [this](const std::function<Json()>& handler) { return store_.Transaction(handler); });
    server.ServeFiles("bundles", [this](std::string_view name) { return bundles_.Answer(name); });
    // These calls come from clients that have no session key yet. Region only reads settings under
    // its own lock and so goes without the action scope, while the sign-in calls can create
    // accounts and keep it.
    const RouteOptions open{.needsSession = false};
    const RouteOptions openReadOnly{.needsSession = false, .oneAction = false};
    server.RegisterRoute(
        "account", "region", [this](const WebRequest& r) { return Region(r); }, openReadOnly);
    server.RegisterRoute(
        "auth", "reg", [this](const WebRequest& r) { return SignIn(r, true); }, open);
    server.RegisterRoute(
        "auth", "au", [this](const WebRequest& r) { return SignIn(r, false); }, open);
    server.RegisterRoute("account", "cg", [this](const WebRequest& r) { return linking_.Link(r); });
    server.RegisterRoute("account", "cgc",
                         [this](const WebRequest& r) { return linking_.LinkGameCenter(r); });
    server.RegisterRoute("ads", "fg", [this](const WebRequest& r) { return rewards_.FreeGold(r); });
    server.RegisterRoute("ads", "ct",
                         [this](const WebRequest& r) { return rewards_.ChestTime(r); });
    server.RegisterRoute("ads", "sv",
                         [this](const WebRequest& r) { return rewards_.LeaveBattle(r); });
    server.RegisterFileRoute(
        WallUploads::PATH, [this](const std::vector<UploadedFile>& f) { return uploads_.Take(f); });
    // Each catalogue kind gets its own act under "shop". The handler captures kind by value,
    // because the loop variable is gone by the time a request arrives.
    for (CatalogueKind kind : kCatalogueKinds) {
        server.RegisterRoute("shop", std::string(CatalogueAct(kind)),
                             [this, kind](const WebRequest& r) { return CatalogueAnswer(kind, r); },
                             {.oneAction = false});
    }
    // The services get the clock and the account set-up as callbacks, so they need not know this
    // class and read the current state at each call.
    chests_.Register(server, catalogues_, store_, [this] { return Now(); });
    progression_.Attach(store_, [this](uint32_t userId) { chests_.EnsureAccount(userId); });
    progression_.Register(server);
    baseData_.Register(
        server,
        {.achievements = [this](uint32_t userId) { return achievements_.UserAchievements(userId); },
         .abilities = [this](uint32_t userId) { return abilities_.Owned(userId); }});
    contracts_.Attach(
        store_, catalogues_, [this](uint32_t userId) { chests_.EnsureAccount(userId); },
        [this] { return Now(); });
    contracts_.Register(server);
    // The "ads" routes that use rewards_ are registered further up, so this and the clock must be
    // in place before the server takes its first request.
    rewards_.Attach(store_, [this](uint32_t userId) { chests_.EnsureAccount(userId); });
    rewards_.SetClock([this] { return Now(); });
    clans_.Attach(store_);
    clans_.AttachBlueprints(ClanBlueprints());
    // The rules are worked out from the base catalogue each time they are asked for, not stored
    // once at set-up.
    clans_.SetRules([this] { return backend::ClanRulesOf(catalogues_.Get(CatalogueKind::Base)); });
    clans_.Register(server);

    // [SECTION] inventory and names
    inventory_.Register(server, store_, chests_, [this] { return Now(); });
    names_.Register(server, store_, catalogues_, chests_, [this] { return Now(); });
    RegisterProfile(server);
    // [SECTION] abilities
    abilities_.Register(server, store_, catalogues_,
                        [this](uint32_t userId) { chests_.EnsureAccount(userId); });
    // [SECTION] purchases with in-game currency
    const PurchaseService::Parts paying{
        .store = &store_,
        .catalogues = &catalogues_,
        .chests = &chests_,
        .baseData = &baseData_,
        .ensureInventory = [this](uint32_t userId) { inventory_.EnsureInventory(userId); },
        .now = [this] { return Now(); }};
    // Purchases and upgrades get the same parts, so they charge the same wallets and read the same
    // shop and clock.
    purchases_.Register(server, paying);
    // upgrades, crafting and blueprint sale
    upgrades_.Register(server, paying);
    RegisterRatings(server);
}

// [SECTION] clan blueprints

Clans::Blueprints WebApi::ClanBlueprints() {
    // Gives the clans three functions for blueprint stacks: whether an id exists in the shop, how
    // many a player has, and the move of some from one player to another. The stacks are the same
    // "bp" items that crafting and selling use.
    Clans::Blueprints b;
    b.known = [this](int32_t id) {
        // The local copy must outlive the iterators taken from it below. A shop without a proper
        // "bp" list knows no blueprints.
        const Json shop = catalogues_.Get(CatalogueKind::Shop);
        const auto list = shop.find("bp");
        if (list == shop.end() || !list->is_object())
            return false;
        const auto items = list->find("items");
        if (items == list->end() || !items->is_array())
            return false;
        return std::any_of(items->begin(), items->end(), [&](const Json& record) {
            return record.is_object() && record.value("i", -1) == id;
        });
    };
    b.count = [this](uint32_t userId, int32_t id) {
        // Comes before the lookup, so that the starting blueprints of a player whose inventory is
        // not set up yet are counted too.
        inventory_.EnsureInventory(userId);
        const auto item = store_.FindOwnedItem(userId, "bp", id);
        return item ? item->count : 0;
    };
    // Does not check that the giver has enough; the caller has to ask count first. With 5 on one
    // side and 2 on the other, a move of 3 leaves 2 and 5. The two writes belong together, and for
    // a web call the action scope set in Register puts them in one transaction.
    b.move = [this](uint32_t from, uint32_t to, int32_t id, int32_t count) {
        inventory_.EnsureInventory(from);
        inventory_.EnsureInventory(to);
        OwnedItem given = store_.FindOwnedItem(from, "bp", id).value_or(OwnedItem{"bp", id});
        given.count -= count;
        if (given.count > 0)
            store_.PutOwnedItem(from, given);
        else
            store_.RemoveOwnedItem(from, "bp", id);
        // Read after the giver's stack is written. If both ids name the same player, this sees the
        // reduced stack: 5 less 3 is stored as 2, then grows back to 5.
        OwnedItem taken = store_.FindOwnedItem(to, "bp", id).value_or(OwnedItem{"bp", id});
        taken.count += count;
        store_.PutOwnedItem(to, taken);
    };
    return b;
}

// [SECTION] achievements, statistics and leagues

void WebApi::RegisterRatings(WebServer& server) {
    // Reads the level at the moment of the call, so the services that share it do not work with an
    // old one.
    auto level = [this](uint32_t userId) { return store_.Profile(userId).level; };
    achievements_.Attach(store_, chests_, level);
    achievements_.Register(server);
    statistics_.Attach(store_, accounts_, chests_, level);
    // Makes the answer show what the player wears now in place of the "weap" and "view" kept in
    // the statistics record.
    statistics_.SetEquipmentSource([this](uint32_t userId) { return equipment_.Members(userId); });
    statistics_.Register(server);
    leagues_.Attach(accounts_, statistics_, level,
                    [this](uint32_t userId) { return store_.Profile(userId).trophies; });
    leagues_.Register(server);
    // One page and act for two answers: another player's statistics name
    // the player ("ui", or a social "uid"); the profile load names nobody.
    server.RegisterRoute("pl", "i", [this](const WebRequest& r) {
        // The test is for a filled parameter, not for a valid one: a "ui" that names nobody ends
        // in View's refusal and not in the caller's own profile.
        if (!r.Query("ui").empty() || !r.Query("uid").empty())
            return statistics_.View(r);
        return profile_.Answer(r);
    });
}

// [SECTION] profile and equipment

void WebApi::RegisterProfile(WebServer& server) {
    // Equipment gets two functions over the store: one tells how many of an item a player can use,
    // the other writes a weapon's six parts.
    equipment_.Attach(
        store_,
        [this](uint32_t userId, std::string_view kind, int32_t id) -> std::optional<int32_t> {
            inventory_.EnsureInventory(userId);
            auto item = store_.FindOwnedItem(userId, std::string(kind), id);
            // A timed item that ran out is owned no longer.
            if (!item || (item->endTime != 0 && item->endTime <= Now()))
                return std::nullopt;
            const bool counted = kind == "gr" || kind == "bo";
            // A "gr" or "bo" stack of 7 gives 7; any other kind gives 1 whatever its count says.
            // An item not owned gives no value at all, which is not the same as 0.
            return counted ? item->count : 1;
        },
        [this](uint32_t userId, int32_t weaponId, const std::array<int32_t, 6>& parts) {
            inventory_.EnsureInventory(userId);
            auto weapon = store_.FindOwnedItem(userId, "we", weaponId);
            // False means the weapon is not owned, and nothing is written.
            if (!weapon)
                return false;
            // Fills the local copy, so the put below is what stores the parts. The stored array
            // must have room for all six.
            std::copy(parts.begin(), parts.end(), weapon->parts);
            store_.PutOwnedItem(userId, *weapon);
            return true;
        });
    equipment_.Register(server);
    ProfileService::Sources sources;
    sources.name = [this](uint32_t userId) {
        // A name the player chose wins over the account's own; with neither, the name is empty.
        if (auto chosen = store_.PlayerName(userId))
            return *chosen;
        auto account = accounts_.Find(userId);
        return account ? account->name : std::string();
    };
    sources.events = [this](uint32_t userId) { return progression_.EventsJson(userId); };
    sources.contracts = [this](uint32_t userId) { return contracts_.TodayJson(userId); };
    sources.clan = [this](uint32_t userId) -> Json {
        const auto clanId = clans_.ClanOf(userId);
        // Two steps, since a clan id may be found without a clan behind it. Both cases give a JSON
        // null and not an empty object.
        const auto clan = clanId ? clans_.Find(*clanId) : std::nullopt;
        if (!clan)
            return nullptr;
        return {{"cid", clan->id},
                {"n", clan->name},
                {"t", clan->tag},
                {"tc", clan->tagColor},
                {"fid", clan->founder}};
    };
    sources.offeredChests = [this] { return chests_.Offered(); };
    // One call sets up both halves, the account through the chests and the items through the
    // inventory.
    sources.ensureAccount = [this](uint32_t userId) {
        chests_.EnsureAccount(userId);
        inventory_.EnsureInventory(userId);
    };
    sources.now = [this] { return Now(); };
    profile_.Attach(store_, equipment_, std::move(sources));
    profile_.Register(server);
}

// Answers the region for the "country" in the query, or the default when the country is absent or
// not in the map.
Json WebApi::Region(const WebRequest& request) const {
    Json answer = Envelope(true, request.page);
    {
        // The block ends the lock before the server is asked for its address, so the server is not
        // called while mutex_ is held.
        const ServiceLock lock(store_, mutex_);
        auto it = regionByCountry_.find(request.Query("country"));
        answer["region"] = it != regionByCountry_.end() ? it->second : defaultRegion_;
    }
    answer["url"] = server_ ? server_->BaseUrl() : std::string();
    return answer;
}

// Registers or signs in a device, opens a session under a new key and answers with what the client
// needs to connect. The envelope is true even for a refusal: that shows as "user_id" 0, an empty
// "key" and "error" 100.
Json WebApi::SignIn(const WebRequest& request, bool registering) {
    DeviceFields device;
    device.reguid = std::string(request.Form("data[reguid]"));
    device.regtoken = std::string(request.Form("data[regtoken]"));
    // A games id counts only with the games service's proof of it: anyone
    // can send another player's id.
    if (const std::string_view claimed = request.Form("data[playerId]"); !claimed.empty()) {
        // An id without proof does not end the call; the sign-in goes on with an empty playerId.
        device.playerId = linking_.TakeCode(request.Form("data[googleToken]"), claimed);
        if (device.playerId.empty())
            engine::Log::Info("[WebApi] an unproven games id is not linked");
    }

    Json answer = Envelope(true, request.page);
    std::optional<Accounts::Issued> issued;
    std::optional<backend::Account> account;
    if (registering) {
        issued = accounts_.Register(device);
        account = issued->account;
    } else {
        auto result = accounts_.SignInWith(device);
        // Adopted credentials count as signed in, like known ones; only Refused leaves account
        // empty.
        if (result.outcome != Accounts::SignIn::Refused)
            account = result.account;
        if (result.outcome == Accounts::SignIn::Adopted)
            engine::Log::Info("[WebApi] adopted unknown credentials as user {}",
                              result.account.userId);
    }

    // The staff's debugging sign-in names a user in its query: only a staff
    // account's own device credentials open it, and it opens that account,
    // never the one named.
    if (request.Query("debugging") == "true" &&
        (registering || !account || !accounts_.IsStaff(account->userId))) {
        engine::Log::Warning("[WebApi] a debugging sign-in without a staff credential is refused");
        // Both are cleared: without account no session opens below, and without issued the new
        // reguid and regtoken are not sent.
        account.reset();
        issued.reset();
    }

    std::string key;
    if (account) {
        // Each successful sign-in draws a new key, and the session is opened before the key goes
        // into the answer.
        key = Accounts::RandomHex(16);
        if (server_)
            server_->Sessions().Open(account->userId, key);
    }
    // Guards the settings and the server list read from here on. Accounts and sessions are dealt
    // with above, outside mutex_.
    const ServiceLock lock(store_, mutex_);
    answer["user_id"] = account ? account->userId : 0u;
    answer["key"] = key;
    answer["v"] = requiredVersion_;
    answer["error"] = account ? 0 : kSystemError;
    // Only a registration sends the credentials back; a plain sign-in answers without them.
    if (issued) {
        answer["reguid"] = issued->account.reguid;
        answer["regtoken"] = issued->regtoken;
    }
    answer["ig"] = account ? account->guest : true;
    // Worked out here and not through Now(), which would lock mutex_ a second time and block this
    // thread for good. The rule is the same: a fixed time goes before the system clock.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    answer["st"] = serverTime_ != 0 ? serverTime_ : static_cast<uint32_t>(now.count());
    answer["ipv6"] = ipv6_;
    // Starts as an array, so that with no servers the client gets an empty list and not null.
    Json srvs = Json::array();
    for (const ServerItem& s : servers_) {
        // A server without an IPv6 host of its own gets the common one from the settings.
        srvs.push_back({{"i", s.id},
                        {"t", s.type},
                        {"h", s.host},
                        {"h6", s.host6.empty() ? ipv6Host_ : s.host6},
                        {"tcp", s.tcp},
                        {"udp", s.udp}});
    }
    answer["srvs"] = std::move(srvs);
    return answer;
}

// Takes no lock here, as it uses none of the fields that mutex_ guards.
Json WebApi::CatalogueAnswer(CatalogueKind kind, const WebRequest& request) const {
    return catalogues_.Answer(kind, request.page, request.Query("crc"));
}

}  // namespace backend
