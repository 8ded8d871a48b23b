// [SECTION] store        the player, the signing key, achievements, scores
// [SECTION] service      the sign-in client and the bridge over the store

#include "engine/platform/linux/local_games_service.h"

#include <sodium.h>

#include <cstdlib>

#include "engine/core/hex.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/linux/games_definitions.h"
#include "engine/platform/local_auth_code.h"
#include "engine/platform/services.h"
#include "engine/resources/resources.h"
#include "engine/settings/protected_settings.h"

namespace engine::platform::detail {
namespace {

constexpr std::string_view kTag = "[LocalGamesService]";
// The install's signing key, in the protected store: it is what proves the
// player to a game server.
constexpr std::string_view kSigningKey = "LocalGamesService.signingKey";

// The CHECK on `slot` holds the player table to one row, which is what lets sign-in upsert on that
// key. Scores are keyed by board and player together, so a player has one row per board. The
// inserts name no columns, so their value lists must follow the column order given here.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS player(
  slot INTEGER PRIMARY KEY CHECK (slot = 0),
  id TEXT NOT NULL, name TEXT NOT NULL, signed_in INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS achievements(
  id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL,
  type INTEGER NOT NULL, total_steps INTEGER NOT NULL, current_steps REAL NOT NULL,
  state INTEGER NOT NULL, icon TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS leaderboards(
  id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS scores(
  leaderboard_id TEXT NOT NULL, player_id TEXT NOT NULL, score INTEGER NOT NULL,
  submitted_at INTEGER NOT NULL, PRIMARY KEY (leaderboard_id, player_id));
)";

int64_t NowUnixSeconds() {
    return (Time::utcNowTicks() - kUnixEpochTicks) / kTicksPerSecond;
}

// An unset USER and an empty one both give "Player".
std::string DefaultPlayerName() {
    const char* user = std::getenv("USER");
    return user && *user ? std::string(user) : std::string("Player");
}

// The indexes follow the column order of kAchievementColumns; a column added or moved there has to
// be moved here too.
PlatformAchievement AchievementOf(const SqlRow& row) {
    PlatformAchievement a;
    a.id = row.Text(0);
    a.name = row.Text(1);
    a.description = row.Text(2);
    a.type = static_cast<int32_t>(row.Int(3));
    a.totalSteps = static_cast<int32_t>(row.Int(4));
    a.currentSteps = static_cast<float>(row.Real(5));
    a.state = static_cast<int32_t>(row.Int(6));
    a.icon = row.Text(7);
    return a;
}

constexpr std::string_view kAchievementColumns =
    "SELECT id, name, description, type, total_steps, current_steps, state, icon "
    "FROM achievements";

// Unlock writes 0. Any number other than 0 and 2 reads as revealed, so an unfamiliar state still
// gets a name.
const char* StateName(int32_t state) {
    switch (state) {
        case 0:
            return "unlocked";
        case 2:
            return "hidden";
        default:
            return "revealed";
    }
}

}  // namespace

// [SECTION] store

LocalGamesStore::LocalGamesStore(std::filesystem::path file, std::string playerName,
                                 std::string definitionsAsset)
    : db_(std::string(kTag), std::move(file), kSchema),
      playerName_(playerName.empty() ? DefaultPlayerName() : std::move(playerName)),
      definitionsAsset_(std::move(definitionsAsset)) {}

// The first call does the work and later calls only report whether the database is open. The flag
// is set before the attempt, so a store that failed to open stays unusable for the life of this
// object instead of being tried again on each call.
bool LocalGamesStore::Open() {
    if (opened_)
        return db_.IsOpen();
    opened_ = true;
    if (!db_.Open())
        return false;
    TakeDefinitions();
    return true;
}

// Runs once, from Open, after the database is ready. No asset name, an asset that does not load,
// or one that does not parse leaves the tables as they were. Nothing is deleted here: an entry
// dropped from the definitions keeps its row.
void LocalGamesStore::TakeDefinitions() {
    if (definitionsAsset_.empty())
        return;
    auto asset = Resources::LoadText(definitionsAsset_);
    if (!asset)
        return;
    std::string why;
    auto definitions = ReadGamesDefinitions(asset->text(), &why);
    if (!definitions) {
        Log::Error("{} {} is unreadable: {}", kTag, definitionsAsset_, why);
        return;
    }
    // New entries come in; the player's progress on known ones stays.
    for (const PlatformAchievement& a : definitions->achievements) {
        // A new row starts with 0 current steps. For a known id only the name, description and
        // icon are refreshed; type, total steps and state keep their stored values. An achievement
        // already unlocked (state 0) therefore stays unlocked when the definitions list it with
        // state 1.
        db_.Run(
            "INSERT INTO achievements VALUES (?, ?, ?, ?, ?, 0, ?, ?) ON CONFLICT(id) DO UPDATE "
            "SET name = excluded.name, description = excluded.description, icon = excluded.icon",
            {a.id, a.name, a.description, int64_t{a.type}, int64_t{a.totalSteps}, int64_t{a.state},
             a.icon});
    }
    for (const PlatformLeaderboard& l : definitions->leaderboards) {
        db_.Run(
            "INSERT INTO leaderboards VALUES (?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
            "name = excluded.name, description = excluded.description",
            {l.id, l.name, l.description});
    }
}

// Reads the key as 128 hex digits from the protected settings; a text of another length or with a
// non-hex digit counts as no key. With `create` false nothing is written and the answer is then
// empty; with `create` true a new key replaces whatever was stored. The caller gets a raw copy of
// the secret and should wipe it after use.
std::optional<std::array<uint8_t, 64>> LocalGamesStore::SigningKey(bool create) {
    std::array<uint8_t, 64> key{};
    std::string stored = ProtectedSettings::GetString(kSigningKey);
    if (stored.size() == 2 * key.size()) {
        bool ok = true;
        // Two digits make one byte, high half first: "3f" gives hi 3 and lo 15, and 3 << 4 | 15 is
        // 63. A bad digit clears `ok`, which ends the loop and keeps the half-filled key from
        // being returned.
        for (size_t i = 0; i < key.size() && ok; ++i) {
            const int hi = HexDigitValue(stored[2 * i]);
            const int lo = HexDigitValue(stored[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            key[i] = static_cast<uint8_t>(hi << 4 | lo);
        }
        // The hex text is the secret as well, so it is wiped whether or not it parsed.
        sodium_memzero(stored.data(), stored.size());
        if (ok)
            return key;
    }
    if (!create)
        return std::nullopt;
    // sodium_init returns 1 when the library was already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        return std::nullopt;
    std::array<uint8_t, 32> publicKey{};
    // libsodium's 64-byte secret key carries the public key in its second half. Storing the secret
    // alone is enough, and the other methods take the public half back out of it.
    crypto_sign_keypair(publicKey.data(), key.data());
    std::string hex(2 * key.size(), '0');
    // The call also writes a terminating zero: 64 bytes need 128 digits plus 1. That last zero
    // lands on the string's own terminator, hence the size plus one.
    sodium_bin2hex(hex.data(), hex.size() + 1, key.data(), key.size());
    ProtectedSettings::SetString(kSigningKey, hex);
    sodium_memzero(hex.data(), hex.size());
    ProtectedSettings::Save();
    return key;
}

// Needs both the flag in the player row and a readable key. If the key is gone the player counts
// as signed out even though the row still says 1, until SignIn makes a new key. A missing row also
// means signed out.
bool LocalGamesStore::SignedIn() {
    if (!Open())
        return false;
    bool signedIn = false;
    db_.Query("SELECT signed_in FROM player WHERE slot = 0", {},
              [&](const SqlRow& row) { signedIn = row.Int(0) != 0; });
    return signedIn && SigningKey(false).has_value();
}

// The player id is computed from the public key, so the same key leads back to the same player.
// This is the one place that asks SigningKey to create a key.
bool LocalGamesStore::SignIn() {
    if (!Open())
        return false;
    auto key = SigningKey(true);
    if (!key)
        return false;
    std::array<uint8_t, 32> publicKey{};
    crypto_sign_ed25519_sk_to_pk(publicKey.data(), key->data());
    // The secret is wiped as soon as the public half is out; the steps below need only the id.
    sodium_memzero(key->data(), key->size());
    // In the upsert below, the SET expressions see the row as it was before the update, so
    // `player.id` is still the old id when the name is chosen. The same id keeps the stored name;
    // a different id takes playerName_.
    const std::string id = LocalPlayerId(publicKey);
    // A new key (the protected store was wiped) is a new player.
    return db_.Run(
        "INSERT INTO player VALUES (0, ?, ?, 1) ON CONFLICT(slot) DO UPDATE SET signed_in = 1, "
        "name = CASE WHEN player.id = excluded.id THEN player.name ELSE excluded.name END, "
        "id = excluded.id",
        {id, playerName_});
}

// Only the flag is cleared. The key, id, name and scores stay, so the next sign-in with that key
// resumes the same player.
void LocalGamesStore::SignOut() {
    if (Open())
        db_.Run("UPDATE player SET signed_in = 0");
}

std::optional<GamesUser> LocalGamesStore::Player() {
    if (!SignedIn())
        return std::nullopt;
    std::optional<GamesUser> user;
    db_.Query("SELECT id, name FROM player WHERE slot = 0", {}, [&](const SqlRow& row) {
        user = GamesUser{row.Text(0), row.Text(1)};
    });
    return user;
}

// SignedIn has already opened the store and found a key, but the key is fetched again because that
// check keeps no copy. The current time is passed in on each call, so a code belongs to its
// moment.
std::string LocalGamesStore::NewAuthCode() {
    if (!SignedIn())
        return {};
    auto key = SigningKey(false);
    if (!key)
        return {};
    std::string code = SignLocalAuthCode(*key, NowUnixSeconds());
    sodium_memzero(key->data(), key->size());
    return code;
}

// `publicKey` is written only on the path that returns a signature; on an empty result it keeps
// what the caller had in it. The signature is detached, so it does not contain the message.
std::optional<std::array<uint8_t, 64>> LocalGamesStore::Sign(std::string_view message,
                                                             std::array<uint8_t, 32>& publicKey) {
    if (!SignedIn())
        return std::nullopt;
    auto key = SigningKey(false);
    if (!key)
        return std::nullopt;
    std::array<uint8_t, 64> signature{};
    crypto_sign_ed25519_sk_to_pk(publicKey.data(), key->data());
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         key->data());
    sodium_memzero(key->data(), key->size());
    return signature;
}

std::vector<PlatformAchievement> LocalGamesStore::Achievements() {
    std::vector<PlatformAchievement> out;
    if (Open())
        db_.Query(std::string(kAchievementColumns) + " ORDER BY id", {},
                  [&](const SqlRow& row) { out.push_back(AchievementOf(row)); });
    return out;
}

std::optional<PlatformAchievement> LocalGamesStore::Achievement(std::string_view id) {
    std::optional<PlatformAchievement> out;
    if (Open())
        db_.Query(std::string(kAchievementColumns) + " WHERE id = ?", {std::string(id)},
                  [&](const SqlRow& row) { out = AchievementOf(row); });
    return out;
}

// SQLite counts the rows an UPDATE matched, even if their values do not change. Unlocking twice
// therefore returns true both times, and false means an unknown id or a failed statement.
bool LocalGamesStore::Unlock(std::string_view id) {
    if (!Open() || !db_.Run("UPDATE achievements SET state = 0, current_steps = total_steps "
                            "WHERE id = ?",
                            {std::string(id)}))
        return false;
    return db_.Changes() > 0;
}

// The `state != 0` condition keeps a late, lower report from undoing an unlock. For an achievement
// already unlocked, a report of 40 matches no row and returns false, while a report of 100 goes
// through Unlock and returns true.
bool LocalGamesStore::Report(std::string_view id, float percent) {
    if (percent >= 100.0f)
        return Unlock(id);
    if (!Open() || !db_.Run("UPDATE achievements SET current_steps = ? WHERE id = ? AND state != 0",
                            {static_cast<double>(percent), std::string(id)}))
        return false;
    return db_.Changes() > 0;
}

std::vector<PlatformLeaderboard> LocalGamesStore::Leaderboards() {
    std::vector<PlatformLeaderboard> out;
    if (Open())
        db_.Query("SELECT id, name, description FROM leaderboards ORDER BY id", {},
                  [&](const SqlRow& row) {
                      out.push_back({row.Text(0), row.Text(1), row.Text(2)});
                  });
    return out;
}

std::optional<PlatformLeaderboard> LocalGamesStore::Leaderboard(std::string_view id) {
    std::optional<PlatformLeaderboard> out;
    if (Open())
        db_.Query("SELECT id, name, description FROM leaderboards WHERE id = ?", {std::string(id)},
                  [&](const SqlRow& row) {
                      out = {row.Text(0), row.Text(1), row.Text(2)};
                  });
    return out;
}

// The scores table has no foreign key, so the board is looked up first to keep out rows for
// unknown boards. The result says that the statement ran, not that the score rose: with 500
// stored, 300 leaves score and time untouched and still returns true, while 700 replaces both.
bool LocalGamesStore::Submit(std::string_view leaderboardId, int64_t score) {
    auto player = Player();
    if (!player || !Leaderboard(leaderboardId))
        return false;
    return db_.Run(
        "INSERT INTO scores VALUES (?, ?, ?, ?) ON CONFLICT(leaderboard_id, player_id) DO "
        "UPDATE SET score = excluded.score, submitted_at = excluded.submitted_at "
        "WHERE excluded.score > scores.score",
        {std::string(leaderboardId), player->id, score, NowUnixSeconds()});
}

// Empty when no player is signed in or the player has no score on the board, which callers can
// tell apart from a score of 0. Player() opens the store, so no separate Open is needed.
std::optional<int64_t> LocalGamesStore::BestScore(std::string_view leaderboardId) {
    auto player = Player();
    std::optional<int64_t> best;
    if (player)
        db_.Query("SELECT score FROM scores WHERE leaderboard_id = ? AND player_id = ?",
                  {std::string(leaderboardId), player->id},
                  [&](const SqlRow& row) { best = row.Int(0); });
    return best;
}

// [SECTION] service

LocalGamesService::LocalGamesService(std::shared_ptr<LocalGamesStore> store)
    : store_(std::move(store)) {}

void LocalGamesService::Debug(std::string_view text) const {
    if (config_.debugLogging)
        Log::Info("{} {}", kTag, text);
}

void LocalGamesService::Configure(const GamesServiceConfig& config) {
    config_ = config;
    Debug("configured");
}

bool LocalGamesService::IsAuthenticated() const {
    return store_->SignedIn();
}

// The deferred call holds the store and not the service, so the sign-in still runs and `done` is
// still answered if the service is destroyed meanwhile. `done` may be empty.
void LocalGamesService::Authenticate(std::function<void(bool)> done) {
    Debug("sign-in asked");
    Services::Later([store = store_, done = std::move(done)] {
        const bool ok = store->SignIn();
        if (!ok)
            Log::Error("{} sign-in failed: the store cannot be used", kTag);
        if (done)
            done(ok);
    });
}

std::optional<GamesUser> LocalGamesService::LocalUser() const {
    return store_->Player();
}

// Empty unless the configuration asks for auth codes, and also empty while no player is signed in.
std::string LocalGamesService::GetServerAuthCode() {
    return config_.requestServerAuthCode ? store_->NewAuthCode() : std::string();
}

// `reauthenticate` signs in only when no player is signed in; a current player is left alone. If
// there is still no player afterwards, `done` receives an empty string.
void LocalGamesService::GetAnotherServerAuthCode(bool reauthenticate,
                                                 std::function<void(std::string)> done) {
    Services::Later([store = store_, reauthenticate, done = std::move(done)] {
        if (reauthenticate && !store->SignedIn())
            store->SignIn();
        if (done)
            done(store->NewAuthCode());
    });
}

void LocalGamesService::SignOut() {
    store_->SignOut();
    Debug("signed out");
}

void LocalGamesService::ClearDefaultAccount() {
    // The install has one account: forgetting it as the default means the
    // next sign-in is asked for again.
    store_->SignOut();
    Debug("default account forgotten");
}

void LocalGamesService::SetGravityForPopups(int32_t gravity) {
    Debug("pop-ups at gravity " + std::to_string(gravity));
}

GamesConnectionState LocalGamesService::ConnectionState() const {
    // The local service has no connection of its own: it is there while
    // the player is signed in.
    return store_->SignedIn() ? GamesConnectionState::Connected
                              : GamesConnectionState::Disconnected;
}

// The answer goes through the service's own AchievementsLoaded, so a weak reference is held and
// nothing happens once the service is gone. Otherwise AchievementsLoaded is called on failure too,
// with code 1 and an empty list.
void LocalGamesService::LoadAchievements() {
    Services::Later([weak = weak_from_this(), store = store_] {
        auto self = weak.lock();
        if (!self)
            return;
        AchievementsLoadResult r;
        r.result = store->Open() ? BridgeResult{true, 0, "OK"}
                                 : BridgeResult{false, 1, "the store cannot be used"};
        if (r.result.success)
            r.achievements = store->Achievements();
        self->AchievementsLoaded(r);
    });
}

std::optional<PlatformAchievement> LocalGamesService::GetAchievement(std::string_view id) const {
    return store_->Achievement(id);
}

// Unlock gives the same false for an unknown id and for a store that failed, so the warning covers
// both.
void LocalGamesService::UnlockAchievement(std::string_view id) {
    if (!store_->Unlock(id))
        Log::Warning("{} no achievement \"{}\" to unlock", kTag, id);
}

// The view is a set of log lines, one per achievement in id order.
void LocalGamesService::ShowAchievementsView() {
    for (const PlatformAchievement& a : store_->Achievements())
        Log::Info("{} achievement {} \"{}\": {}", kTag, a.id, a.name, StateName(a.state));
}

// Follows the same path as LoadAchievements: weak service, shared store, and one
// LeaderboardsLoaded call for success or failure.
void LocalGamesService::LoadLeaderboards() {
    Services::Later([weak = weak_from_this(), store = store_] {
        auto self = weak.lock();
        if (!self)
            return;
        LeaderboardsLoadResult r;
        r.result = store->Open() ? BridgeResult{true, 0, "OK"}
                                 : BridgeResult{false, 1, "the store cannot be used"};
        if (r.result.success)
            r.leaderboards = store->Leaderboards();
        self->LeaderboardsLoaded(r);
    });
}

// A score below the best one is not warned about, because Submit returns true for it.
void LocalGamesService::SubmitScore(std::string_view leaderboardId, int64_t score) {
    if (!store_->Submit(leaderboardId, score))
        Log::Warning("{} score for \"{}\" not kept: no such board or no player", kTag,
                     leaderboardId);
}

// Boards are listed even when signed out; BestScore is then empty, so each reads "no score".
void LocalGamesService::ShowLeaderboardsView() {
    for (const PlatformLeaderboard& l : store_->Leaderboards()) {
        auto best = store_->BestScore(l.id);
        Log::Info("{} leaderboard {} \"{}\": {}", kTag, l.id, l.name,
                  best ? std::to_string(*best) : std::string("no score"));
    }
}

}  // namespace engine::platform::detail
