/*
 * Keeps the backend's per-user state in one SQLite database: wallets, chests, items, names, clans,
 * credentials, friend links and more. Open must succeed first; it makes the tables, checks the
 * file and attaches the change hook. After that a call takes the one recursive mutex, prepares a
 * Statement, binds its values, steps it and turns the columns into plain structs. Writes that must
 * stand or fall together run in a transaction, and nested ones become savepoints on the same
 * connection. SQL errors come out as std::runtime_error, while a missing row is an ordinary
 * result.
 */
#include "backend/store/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <tuple>

#include "engine/core/log.h"
#include "engine/device/private_files.h"

namespace backend {
namespace {

// Runs at every open, so each statement has to be harmless on a file that already has the tables.
// IF NOT EXISTS also means that a column added here does not reach a table made earlier. The
// primary keys matter to the writers below: INSERT OR REPLACE, INSERT OR IGNORE and ON CONFLICT
// all depend on them to recognise an existing row.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS wallets (
  user_id INTEGER PRIMARY KEY, money INTEGER NOT NULL, gems INTEGER NOT NULL, exp INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS chests (
  user_id INTEGER NOT NULL, slot INTEGER NOT NULL, chest_id INTEGER NOT NULL,
  rolls_left INTEGER NOT NULL, open_time INTEGER NOT NULL, result TEXT NOT NULL,
  PRIMARY KEY (user_id, slot));
CREATE TABLE IF NOT EXISTS game_events (
  seq INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, id INTEGER NOT NULL,
  type INTEGER NOT NULL, level INTEGER NOT NULL, vcur INTEGER NOT NULL, rcur INTEGER NOT NULL,
  day INTEGER NOT NULL, chest_id INTEGER NOT NULL, chest_slot INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS contracts (
  user_id INTEGER PRIMARY KEY, id1 INTEGER NOT NULL, id2 INTEGER NOT NULL, id3 INTEGER NOT NULL,
  next_time INTEGER NOT NULL, allow_cancel INTEGER NOT NULL, completed INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS inventories (user_id INTEGER PRIMARY KEY);
CREATE TABLE IF NOT EXISTS owned_items (
  user_id INTEGER NOT NULL, kind TEXT NOT NULL, item_id INTEGER NOT NULL,
  count INTEGER NOT NULL, end_time INTEGER NOT NULL, upgrade_id INTEGER NOT NULL,
  s1 INTEGER NOT NULL, s2 INTEGER NOT NULL, s3 INTEGER NOT NULL,
  s4 INTEGER NOT NULL, s5 INTEGER NOT NULL, s6 INTEGER NOT NULL,
  PRIMARY KEY (user_id, kind, item_id));
CREATE TABLE IF NOT EXISTS player_names (user_id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS player_names_by_name ON player_names (name);
CREATE TABLE IF NOT EXISTS clans (id INTEGER PRIMARY KEY, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS clan_players (user_id INTEGER PRIMARY KEY, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS achievements (
  user_id INTEGER NOT NULL, template_id INTEGER NOT NULL, value INTEGER NOT NULL,
  complete INTEGER NOT NULL, taken INTEGER NOT NULL, PRIMARY KEY (user_id, template_id));
CREATE TABLE IF NOT EXISTS statistics (user_id INTEGER PRIMARY KEY, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS applied_saves (
  user_id INTEGER NOT NULL, save_key TEXT NOT NULL, PRIMARY KEY (user_id, save_key));
)";

// [SECTION] equipment / profile: their tables.
constexpr const char* kEquipmentSchema = R"(
CREATE TABLE IF NOT EXISTS equipment (
  user_id INTEGER NOT NULL, family TEXT NOT NULL, slot INTEGER NOT NULL, item_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, family, slot));
CREATE TABLE IF NOT EXISTS profiles (
  user_id INTEGER PRIMARY KEY, level INTEGER NOT NULL, trophies INTEGER NOT NULL,
  premium_end INTEGER NOT NULL);
)";

// [SECTION] accounts: their tables. The counter keeps the next user id, so
// an id is never given twice.
constexpr const char* kAccountSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
  user_id INTEGER PRIMARY KEY, name TEXT NOT NULL, player_id TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS accounts_by_player ON accounts (player_id) WHERE player_id <> '';
CREATE TABLE IF NOT EXISTS credentials (
  reguid TEXT PRIMARY KEY, user_id INTEGER NOT NULL, token_hash TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS credentials_by_user ON credentials (user_id);
CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS ad_places (
  user_id INTEGER NOT NULL, place INTEGER NOT NULL, day INTEGER NOT NULL,
  finished INTEGER NOT NULL, granted INTEGER NOT NULL, PRIMARY KEY (user_id, place));
)";

// [SECTION] abilities: their table.
constexpr const char* kAbilitySchema = R"(
CREATE TABLE IF NOT EXISTS abilities (
  user_id INTEGER NOT NULL, ability_id INTEGER NOT NULL, level INTEGER NOT NULL,
  PRIMARY KEY (user_id, ability_id));
)";

// [SECTION] friends: their table, one row per side of a link.
constexpr const char* kFriendSchema = R"(
CREATE TABLE IF NOT EXISTS friend_links (
  user_id INTEGER NOT NULL, other_id INTEGER NOT NULL, state INTEGER NOT NULL,
  since INTEGER NOT NULL, PRIMARY KEY (user_id, other_id));
)";

// One prepared statement, finalised when it goes.
class Statement {
public:
    // If the SQL does not compile, SQLite leaves the handle null, so throwing here leaks nothing
    // although the destructor will not run.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("[Store] ") + sqlite3_errmsg(db));
    }
    // Statements have to be gone before the connection is closed, since sqlite3_close refuses
    // while one is alive. Keeping them as locals inside each method ensures that order.
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalise the same handle a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read by Int and Text count from 0. Returning the
    // statement lets binds be chained up to Step.
    Statement& Bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away before Step. The
    // length is passed explicitly, so the text does not end at an embedded zero byte.
    Statement& Bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True means a row is ready to read, false that the statement has finished. An INSERT, UPDATE
    // or DELETE does all its work in the first call and returns false, so false is no failure;
    // errors such as a broken constraint or a lock that stayed busy throw.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(std::string("[Store] ") +
                                     sqlite3_errmsg(sqlite3_db_handle(stmt_)));
        return rc == SQLITE_ROW;
    }
    // Meaningful only after Step has returned true. The value is 64 bits wide; callers narrow it
    // to the field's type.
    int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string Text(int col) const {
        // The text is fetched before its length, because sqlite3_column_bytes must count the bytes
        // of the converted text. A NULL column gives a null pointer and becomes an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Reads by position: slot, chest_id, rolls_left, open_time, result. The SELECT lists in Chests and
// ChestInSlot must keep this order.
OwnedChest ChestFromRow(const Statement& s) {
    return {static_cast<int32_t>(s.Int(0)), static_cast<int32_t>(s.Int(1)),
            static_cast<int32_t>(s.Int(2)), s.Int(3), s.Text(4)};
}

}  // namespace

// The state behind Store. The mutex guards the connection, the transaction depth and the hook
// together, so none of them is touched without it.
struct Store::Impl {
    // Recursive: the calls inside a transaction run on the thread that holds it.
    mutable std::recursive_mutex mutex;
    // Null until Open succeeds, and null again after an Open that fails.
    sqlite3* db = nullptr;
    int depth = 0;  // open transactions of the thread holding the mutex
    // SQLite holds the address of this member while a hook is installed, so it must stay in place
    // for as long as the connection is open.
    std::function<void()> changeHook;
    // The body runs before the members are destroyed, so the connection is closed while the hook
    // it points to still exists.
    ~Impl() {
        if (db)
            sqlite3_close(db);
    }
};

namespace {

// Self must be the address of a std::function<void()>, since the callback casts it back to exactly
// that. The hook learns that some row changed, not which one. It runs in the middle of the writing
// statement, with the store's mutex held and before any commit, so it must not use the connection
// itself, and a change it was told of may still be rolled back.
void InstallChangeHook(sqlite3* db, const std::function<void()>& hook, void* self) {
    if (!db)
        return;
    // An empty function would throw when called from inside SQLite, so the callback is removed
    // instead.
    if (!hook) {
        sqlite3_update_hook(db, nullptr, nullptr);
        return;
    }
    sqlite3_update_hook(
        db,
        [](void* impl, int, const char*, const char*, sqlite3_int64) {
            static_cast<std::function<void()>*>(impl)->operator()();
        },
        self);
}

}  // namespace

// Makes only the state; there is no connection until Open.
Store::Store() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can delete Impl only where the type is complete.
Store::~Store() = default;

namespace {

// Opens the file (or memory) and makes the schema; the SQLite result code
// of what failed, with the reason.
int OpenDatabase(const std::string& name, sqlite3** db, std::string& why) {
    // A failed open usually still yields a handle, which carries the error code and which the
    // caller has to close. A null handle means that SQLite could not even allocate one, hence
    // SQLITE_NOMEM.
    if (sqlite3_open_v2(name.c_str(), db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        why = "cannot open the state store " + name;
        return *db ? sqlite3_errcode(*db) : SQLITE_NOMEM;
    }
    // Two programs may share the file (a backend and a client's own).
    sqlite3_busy_timeout(*db, 5000);
    for (const char* schema :
         {kSchema, kEquipmentSchema, kAbilitySchema, kAccountSchema, kFriendSchema}) {
        // SQLite reads the file lazily, so a file that is no database usually passes the open
        // above and is found out here, by the first statement that needs its contents.
        if (sqlite3_exec(*db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            why = std::string("the state store's schema: ") + sqlite3_errmsg(*db);
            return sqlite3_errcode(*db);
        }
    }
    // A sound database answers with a single row "ok"; otherwise the rows describe problems, of
    // which the first is reported. The statement is a local, so it is finalised before the caller
    // may close the connection.
    Statement check(*db, "PRAGMA quick_check");
    if (!check.Step() || check.Text(0) != "ok") {
        why = "the state store is damaged: " + check.Text(0);
        return SQLITE_CORRUPT;
    }
    return SQLITE_OK;
}

}  // namespace

// Opens the store at this path, or in memory when the path is empty, and drops an earlier
// connection first. A damaged file is set aside and the open tried once more with a new one. On
// false the store is closed, and the reason is written to error if the caller gave one.
bool Store::Open(const std::filesystem::path& file, std::string* error) {
    std::lock_guard lock(impl_->mutex);
    auto close = [&] {
        if (impl_->db) {
            sqlite3_close(impl_->db);
            impl_->db = nullptr;
        }
    };
    // Every failure leaves through here, so a half-opened handle is closed and never stays in
    // impl_->db.
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        close();
        return false;
    };
    // Reopening ends the earlier connection; a store that was in memory loses its contents.
    close();
    std::string name = ":memory:";
    if (!file.empty()) {
        std::error_code ec;
        if (file.has_parent_path()) {
            // The error code overload keeps this from throwing; if the folder is missing
            // afterwards, the open below reports it. The folder's rights are then set to owner
            // only, even if it existed before, so the store needs a folder that other users do not
            // have to enter.
            std::filesystem::create_directories(file.parent_path(), ec);
            ::chmod(file.parent_path().c_str(), 0700);
        }
        name = file.string();
    }
    std::string why;
    int rc = SQLITE_OK;
    // The std::runtime_error caught here comes from the Statement used for the integrity check. It
    // is treated as damage, so it leads to the same recovery as a bad check result.
    try {
        rc = OpenDatabase(name, &impl_->db, why);
    } catch (const std::runtime_error& e) {
        why = e.what();
        rc = SQLITE_CORRUPT;
    }
    // SQLite's extended codes keep the basic code in the low byte. For example
    // SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, which is SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    // Only these two codes condemn the file. A failure such as missing rights or a busy lock says
    // nothing about the contents, so the file stays where it is and Open fails.
    if (rc != SQLITE_OK && !file.empty() &&
        (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)) {
        // A damaged file would stop every later start: it is kept aside for
        // inspection and the backend starts afresh, as the client's own
        // stores do.
        close();
        // SQLite finds a rollback journal by the database's name plus this suffix. It belongs to
        // the damaged file, so it is moved as well and is not taken for the journal of the new
        // file under the same name. The suffix is added with +=, as / would make it a path
        // component.
        std::filesystem::path journal = file;
        journal += "-journal";
        std::error_code ec;
        if (std::filesystem::exists(journal, ec))
            engine::files::MoveAside(journal);
        const auto aside = engine::files::MoveAside(file);
        // Without the move, a second attempt would only meet the same damaged file, so Open gives
        // up and names both problems.
        if (!aside)
            return fail(why + "; it cannot be moved aside");
        engine::Log::Error("[Store] {} ({}); moved aside to {}; starting empty", why, name,
                           aside->string());
        // The name is free now, so this creates an empty database with the full schema. There is
        // no third attempt: a failure here goes on to the check below.
        try {
            rc = OpenDatabase(name, &impl_->db, why);
        } catch (const std::runtime_error& e) {
            why = e.what();
            rc = SQLITE_CORRUPT;
        }
    }
    if (rc != SQLITE_OK)
        return fail(why);
    // Makes the file readable and writable by its owner alone. It is repeated at each open, so a
    // file whose rights were widened is narrowed again.
    if (!file.empty())
        ::chmod(name.c_str(), 0600);
    // A hook belongs to one connection. Installing it here covers a hook that was set before Open
    // as well as one carried over from an earlier connection.
    InstallChangeHook(impl_->db, impl_->changeHook, &impl_->changeHook);
    return true;
}

bool Store::IsOpen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->db != nullptr;
}

// [SECTION] transactions

namespace {

// For SQL that returns no rows and takes no parameters.
void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("[Store] ") + sqlite3_errmsg(db));
}

}  // namespace

// Lets a caller keep other threads out across several calls, such as a read followed by a write
// that depends on it. The same thread can go on using the store because the mutex is recursive.
// The lock must be released by the thread that took it, and before the Store is destroyed. It
// gives no rollback; that needs a transaction.
std::unique_lock<std::recursive_mutex> Store::Hold() const {
    return std::unique_lock(impl_->mutex);
}

// Runs body with the mutex held, then commits; if body throws, its changes are undone and the
// exception goes on to the caller. With one call inside another, the outer one begins at depth 0
// and raises it to 1, and the inner one sees 1, sets a savepoint and raises it to 2. Only the call
// that found 0 commits.
void Store::RunTransaction(const std::function<void()>& body) {
    std::lock_guard lock(impl_->mutex);
    sqlite3* db = impl_->db;
    if (!db)
        throw std::runtime_error("[Store] not open");
    // Inner transactions are savepoints: one that fails undoes only itself,
    // and nothing is kept before the outermost commits.
    const bool outer = impl_->depth == 0;
    // IMMEDIATE takes the write lock at the start, so what body reads cannot be changed by another
    // program before it writes. Savepoints may all share one name, because SQLite resolves it to
    // the innermost. The depth is raised only after this succeeds, so a failed begin leaves it
    // right.
    Exec(db, outer ? "BEGIN IMMEDIATE" : "SAVEPOINT inner");
    ++impl_->depth;
    try {
        body();
    } catch (...) {
        // The rollback calls below do not throw, so the exception that body raised is the one that
        // reaches the caller.
        --impl_->depth;
        if (outer) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; the RELEASE
            // takes it off, so the next "inner" refers to the right level.
            sqlite3_exec(db, "ROLLBACK TO inner", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "RELEASE inner", nullptr, nullptr, nullptr);
        }
        throw;
    }
    // Lowered before the release or commit, so the depth is already correct if either of them
    // throws.
    --impl_->depth;
    if (!outer) {
        Exec(db, "RELEASE inner");
        return;
    }
    // A commit can fail, for instance while another program is still reading, and then leaves the
    // transaction open. It is rolled back so that the next BEGIN can work. The message is copied
    // first because the rollback would overwrite it.
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw std::runtime_error("[Store] " + why);
    }
}

// Tells whether the calling thread is inside a transaction. Another thread waits at the mutex
// until the transaction has ended, and so never sees its depth.
bool Store::InTransaction() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->depth > 0;
}

// May be called before Open, which installs the stored hook later; an empty function removes it.
// It must not be called from inside the hook, as that would replace the function while it runs.
void Store::SetChangeHook(std::function<void()> hook) {
    std::lock_guard lock(impl_->mutex);
    impl_->changeHook = std::move(hook);
    InstallChangeHook(impl_->db, impl_->changeHook, &impl_->changeHook);
}

// [SECTION] accounts and credentials

uint32_t Store::NewUserId(uint32_t atLeast) {
    // Reading the counter, looking for a free id and storing the next one form a single
    // transaction, so two callers cannot be given the same id. With the counter at 100 and ids 100
    // and 101 in use, this returns 102 and stores 103. atLeast counts only while no counter is
    // stored.
    return Transaction([&] {
        Statement counter(impl_->db, "SELECT value FROM counters WHERE name = 'next_user_id'");
        // The counter, once set, rules (tests may set it lower).
        int64_t id = counter.Step() ? counter.Int(0) : atLeast;
        // Three tables are asked because they are filled separately: CreateAccount writes a wallet
        // and no accounts row, and a name can be set for a user who has neither.
        auto taken = [&](int64_t candidate) {
            for (const char* sql : {"SELECT 1 FROM accounts WHERE user_id = ?",
                                    "SELECT 1 FROM wallets WHERE user_id = ?",
                                    "SELECT 1 FROM player_names WHERE user_id = ?"}) {
                Statement s(impl_->db, sql);
                if (s.Bind(1, candidate).Step())
                    return true;
            }
            return false;
        };
        while (taken(id))
            ++id;
        // The search runs in 64 bits, so it cannot wrap round to 0. The highest id given out is
        // 4294967294; beyond that the throw leaves the counter unchanged.
        if (id >= int64_t{UINT32_MAX})
            throw std::runtime_error("[Store] no user ids left");
        Statement next(impl_->db,
                       "INSERT OR REPLACE INTO counters (name, value) VALUES ('next_user_id', ?)");
        next.Bind(1, id + 1).Step();
        return static_cast<uint32_t>(id);
    });
}

// Sets where the next search begins. Ids in use are still skipped, so a lower value cannot hand
// out one that is taken.
void Store::SetNextUserId(uint32_t userId) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT OR REPLACE INTO counters (name, value) VALUES ('next_user_id', ?)");
    s.Bind(1, userId).Step();
}

namespace {

// Expects the columns user_id, name, player_id in this order.
StoredAccount AccountFromRow(const Statement& s) {
    return {static_cast<uint32_t>(s.Int(0)), s.Text(1), s.Text(2)};
}

}  // namespace

// Returns false and changes nothing if the user id exists or another account has the same player
// id. Accounts with an empty player id do not clash, since the unique index leaves them out.
bool Store::AddAccount(const StoredAccount& account) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT OR IGNORE INTO accounts (user_id, name, player_id) VALUES (?, ?, ?)");
    s.Bind(1, account.userId).Bind(2, account.name).Bind(3, account.playerId).Step();
    // The count is that of the connection's latest write, so the mutex must still be held from the
    // Step to this point.
    return sqlite3_changes(impl_->db) == 1;
}

std::optional<StoredAccount> Store::FindAccount(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT user_id, name, player_id FROM accounts WHERE user_id = ?");
    if (!s.Bind(1, userId).Step())
        return std::nullopt;
    return AccountFromRow(s);
}

// An empty player id stands for "not linked" and can occur in many rows, so it is never looked up;
// otherwise it would find some unrelated account.
std::optional<StoredAccount> Store::FindAccountByPlayerId(const std::string& playerId) const {
    if (playerId.empty())
        return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT user_id, name, player_id FROM accounts WHERE player_id = ?");
    if (!s.Bind(1, playerId).Step())
        return std::nullopt;
    return AccountFromRow(s);
}

size_t Store::AccountCount() const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT COUNT(*) FROM accounts");
    return s.Step() ? static_cast<size_t>(s.Int(0)) : 0;
}

// Links only an account that has no player id yet, so an existing link is not overwritten here.
// False covers an empty id, an unknown user, an account already linked (even to this same id) and
// an id that belongs to another account; for the last, OR IGNORE turns the index clash into zero
// changed rows.
bool Store::LinkPlayerId(uint32_t userId, const std::string& playerId) {
    if (playerId.empty())
        return false;
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "UPDATE OR IGNORE accounts SET player_id = ? WHERE user_id = ? AND player_id = ''");
    s.Bind(1, playerId).Bind(2, userId).Step();
    return sqlite3_changes(impl_->db) == 1;
}

// A user may have several credentials, but a reguid belongs to one row. If it is known already,
// the old row stays and the result is false.
bool Store::AddCredential(const StoredCredential& credential) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT OR IGNORE INTO credentials (reguid, user_id, token_hash) VALUES (?, ?, ?)");
    s.Bind(1, credential.reguid).Bind(2, credential.userId).Bind(3, credential.tokenHash).Step();
    return sqlite3_changes(impl_->db) == 1;
}

std::optional<StoredCredential> Store::FindCredential(const std::string& reguid) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT reguid, user_id, token_hash FROM credentials WHERE reguid = ?");
    if (!s.Bind(1, reguid).Step())
        return std::nullopt;
    return StoredCredential{s.Text(0), static_cast<uint32_t>(s.Int(1)), s.Text(2)};
}

// Takes the credential with the lowest rowid, which is the one added first. The table's key is
// text, so SQLite keeps a separate rowid that grows as rows are added.
std::optional<StoredCredential> Store::FirstCredential(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT reguid, user_id, token_hash FROM credentials WHERE user_id = ? "
                "ORDER BY rowid LIMIT 1");
    if (!s.Bind(1, userId).Step())
        return std::nullopt;
    return StoredCredential{s.Text(0), static_cast<uint32_t>(s.Int(1)), s.Text(2)};
}

// Looks at wallets, not at accounts: it turns true once CreateAccount or another wallet write has
// run. AddAccount alone does not make it true.
bool Store::HasAccount(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT 1 FROM wallets WHERE user_id = ?");
    return s.Bind(1, userId).Step();
}

// The wallet row doubles as the mark that the user was set up. Calling this again changes neither
// wallet nor chests, and since both are written in one transaction, a failure cannot leave the
// mark without its chests.
void Store::CreateAccount(uint32_t userId, const Wallet& wallet,
                          const std::vector<OwnedChest>& chests) {
    Transaction([&] {
        Statement s(
            impl_->db,
            "INSERT OR IGNORE INTO wallets (user_id, money, gems, exp) VALUES (?, ?, ?, ?)");
        s.Bind(1, userId).Bind(2, wallet.money).Bind(3, wallet.gems).Bind(4, wallet.exp).Step();
        if (sqlite3_changes(impl_->db) == 0)
            return;  // made before: its chests may have changed since
        for (const OwnedChest& chest : chests)
            PutChest(userId, chest);
    });
}

// An unknown user gets a default Wallet; HasAccount tells that case from a stored one.
Wallet Store::GetWallet(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT money, gems, exp FROM wallets WHERE user_id = ?");
    if (!s.Bind(1, userId).Step())
        return {};
    return {s.Int(0), s.Int(1), s.Int(2)};
}

// Stores the amounts as given rather than adding to them, so a caller that changes a balance has
// to keep the read and this write together with Hold or a transaction. For a user without a wallet
// it creates one, after which CreateAccount does nothing for that user.
void Store::SetWallet(uint32_t userId, const Wallet& wallet) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT INTO wallets (user_id, money, gems, exp) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(user_id) DO UPDATE SET money = excluded.money, gems = excluded.gems, "
                "exp = excluded.exp");
    s.Bind(1, userId).Bind(2, wallet.money).Bind(3, wallet.gems).Bind(4, wallet.exp).Step();
}

std::vector<OwnedChest> Store::Chests(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT slot, chest_id, rolls_left, open_time, result FROM chests WHERE user_id = "
                "? ORDER BY slot");
    s.Bind(1, userId);
    std::vector<OwnedChest> out;
    while (s.Step())
        out.push_back(ChestFromRow(s));
    return out;
}

std::optional<OwnedChest> Store::ChestInSlot(uint32_t userId, int32_t slot) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT slot, chest_id, rolls_left, open_time, result FROM chests WHERE user_id = "
                "? AND slot = ?");
    if (!s.Bind(1, userId).Bind(2, slot).Step())
        return std::nullopt;
    return ChestFromRow(s);
}

// The key is user and slot, so a chest already in the slot is replaced as a whole.
void Store::PutChest(uint32_t userId, const OwnedChest& c) {
    std::lock_guard lock(impl_->mutex);
    Statement s(
        impl_->db,
        "INSERT OR REPLACE INTO chests (user_id, slot, chest_id, rolls_left, open_time, result) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    s.Bind(1, userId)
        .Bind(2, c.slot)
        .Bind(3, c.chestId)
        .Bind(4, c.rollsLeft)
        .Bind(5, c.openTime)
        .Bind(6, c.result);
    s.Step();
}

// An empty slot is no error; nothing is deleted.
void Store::RemoveChest(uint32_t userId, int32_t slot) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "DELETE FROM chests WHERE user_id = ? AND slot = ?");
    s.Bind(1, userId).Bind(2, slot).Step();
}

// [SECTION] game events

std::vector<StoredGameEvent> Store::GameEvents(uint32_t userId) const {
    // Ordered by seq, which SQLite assigns on insert, so events come back in the order they were
    // added.
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT id, type, level, vcur, rcur, day, chest_id, chest_slot FROM game_events "
                "WHERE user_id = ? ORDER BY seq");
    s.Bind(1, userId);
    std::vector<StoredGameEvent> out;
    while (s.Step()) {
        auto at = [&s](int col) { return static_cast<int32_t>(s.Int(col)); };
        // The values fill StoredGameEvent by position, so the column list above has to follow the
        // order of its fields.
        out.push_back({at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)});
    }
    return out;
}

// There is no unique key besides seq, so adding the same event twice keeps two rows.
void Store::AddGameEvent(uint32_t userId, const StoredGameEvent& e) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT INTO game_events (user_id, id, type, level, vcur, rcur, day, chest_id, "
                "chest_slot) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, userId)
        .Bind(2, e.id)
        .Bind(3, e.type)
        .Bind(4, e.level)
        .Bind(5, e.vcur)
        .Bind(6, e.rcur)
        .Bind(7, e.day)
        .Bind(8, e.chestId)
        .Bind(9, e.chestSlot);
    s.Step();
}

// Deletes every row of the user with this id and type, including repeats, because seq is not part
// of the condition.
void Store::RemoveGameEvent(uint32_t userId, int32_t id, int32_t type) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "DELETE FROM game_events WHERE user_id = ? AND id = ? AND type = ?");
    s.Bind(1, userId).Bind(2, id).Bind(3, type).Step();
}

// [SECTION] contracts

std::optional<StoredContracts> Store::Contracts(uint32_t userId) const {
    // No value means that PutContracts has not yet stored anything for this user, which differs
    // from a stored row whose ids are 0.
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT id1, id2, id3, next_time, allow_cancel, completed FROM contracts WHERE "
                "user_id = ?");
    if (!s.Bind(1, userId).Step())
        return std::nullopt;
    StoredContracts c;
    for (int i = 0; i < 3; ++i)
        c.ids[i] = static_cast<int32_t>(s.Int(i));
    c.nextTime = s.Int(3);
    c.allowCancel = s.Int(4) != 0;
    c.completed = static_cast<int32_t>(s.Int(5));
    return c;
}

// The user has a single row, so all three ids and the other fields are replaced together; pass the
// complete record.
void Store::PutContracts(uint32_t userId, const StoredContracts& c) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT OR REPLACE INTO contracts (user_id, id1, id2, id3, next_time, "
                "allow_cancel, completed) VALUES (?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, userId)
        .Bind(2, c.ids[0])
        .Bind(3, c.ids[1])
        .Bind(4, c.ids[2])
        .Bind(5, c.nextTime)
        .Bind(6, c.allowCancel ? 1 : 0)
        .Bind(7, c.completed);
    s.Step();
}

// [SECTION] inventory

namespace {

// OwnedFromRow reads these by position, so a change to this list has to be made there too.
constexpr const char* kOwnedColumns =
    "kind, item_id, count, end_time, upgrade_id, s1, s2, s3, s4, s5, s6";

OwnedItem OwnedFromRow(const Statement& s) {
    OwnedItem item;
    item.kind = s.Text(0);
    item.itemId = static_cast<int32_t>(s.Int(1));
    item.count = static_cast<int32_t>(s.Int(2));
    item.endTime = s.Int(3);
    item.upgradeId = static_cast<int32_t>(s.Int(4));
    // The columns s1 to s6 stand at positions 5 to 10, so parts[0] comes from column 5 and
    // parts[5] from column 10.
    for (int i = 0; i < 6; ++i)
        item.parts[i] = static_cast<int32_t>(s.Int(5 + i));
    return item;
}

// Replacing deletes the old row and inserts a new one with a new rowid. As OwnedItems sorts by
// rowid, a rewritten item moves to the end: after A, B, C are stored, storing A again gives B, C,
// A. The caller holds the mutex.
void InsertOwned(sqlite3* db, uint32_t userId, const OwnedItem& item) {
    Statement s(db,
                "INSERT OR REPLACE INTO owned_items (user_id, kind, item_id, count, end_time, "
                "upgrade_id, s1, s2, s3, s4, s5, s6) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, userId)
        .Bind(2, item.kind)
        .Bind(3, item.itemId)
        .Bind(4, item.count)
        .Bind(5, item.endTime)
        .Bind(6, item.upgradeId);
    // Six values precede the parts, so they take parameters 7 to 12.
    for (int i = 0; i < 6; ++i)
        s.Bind(7 + i, item.parts[i]);
    s.Step();
}

}  // namespace

// The mark has its own table, so a user whose items have all been removed still counts as having
// an inventory and is not given the starting items again.
bool Store::HasInventory(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT 1 FROM inventories WHERE user_id = ?");
    return s.Bind(1, userId).Step();
}

// Sets the mark and stores the starting items in one transaction, and does nothing if the mark is
// there. PutOwnedItem does not set the mark, so items stored before this call stay, unless one in
// the list has the same kind and id and replaces them.
void Store::CreateInventory(uint32_t userId, const std::vector<OwnedItem>& items) {
    std::lock_guard lock(impl_->mutex);
    Transaction([&] {
        Statement mark(impl_->db, "INSERT OR IGNORE INTO inventories (user_id) VALUES (?)");
        mark.Bind(1, userId).Step();
        if (sqlite3_changes(impl_->db) == 0)
            return;  // seeded before
        for (const OwnedItem& item : items)
            InsertOwned(impl_->db, userId, item);
    });
}

std::vector<OwnedItem> Store::OwnedItems(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    // The joined SQL is a temporary that lives until the constructor has returned. That is long
    // enough, as the statement is compiled there and the pointer is not kept.
    Statement s(impl_->db, (std::string("SELECT ") + kOwnedColumns +
                            " FROM owned_items WHERE user_id = ? ORDER BY rowid")
                               .c_str());
    s.Bind(1, userId);
    std::vector<OwnedItem> out;
    while (s.Step())
        out.push_back(OwnedFromRow(s));
    return out;
}

std::optional<OwnedItem> Store::FindOwnedItem(uint32_t userId, const std::string& kind,
                                              int32_t itemId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, (std::string("SELECT ") + kOwnedColumns +
                            " FROM owned_items WHERE user_id = ? AND kind = ? AND item_id = ?")
                               .c_str());
    if (!s.Bind(1, userId).Bind(2, kind).Bind(3, itemId).Step())
        return std::nullopt;
    return OwnedFromRow(s);
}

void Store::PutOwnedItem(uint32_t userId, const OwnedItem& item) {
    std::lock_guard lock(impl_->mutex);
    InsertOwned(impl_->db, userId, item);
}

void Store::RemoveOwnedItem(uint32_t userId, const std::string& kind, int32_t itemId) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "DELETE FROM owned_items WHERE user_id = ? AND kind = ? AND item_id = ?");
    s.Bind(1, userId).Bind(2, kind).Bind(3, itemId).Step();
}

// [SECTION] player names

std::optional<std::string> Store::PlayerName(uint32_t userId) const {
    // Reads player_names, which is kept apart from the name column in accounts.
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT name FROM player_names WHERE user_id = ?");
    if (!s.Bind(1, userId).Step())
        return std::nullopt;
    return s.Text(0);
}

// Compares exactly, so "Bob" does not find "bob". The prefix search below uses LIKE, which ignores
// case for ASCII letters.
std::optional<uint32_t> Store::FindPlayerByName(const std::string& name) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT user_id FROM player_names WHERE name = ?");
    if (!s.Bind(1, name).Step())
        return std::nullopt;
    return static_cast<uint32_t>(s.Int(0));
}

std::vector<std::pair<uint32_t, std::string>> Store::FindPlayersByNamePrefix(
    const std::string& prefix, int32_t limit) const {
    // In LIKE, % and _ are wildcards, so they and the escape character itself get a backslash. The
    // prefix a_b becomes a\_b%, which finds "a_bc" but not "axbc". An empty prefix becomes % and
    // matches every name, up to the limit.
    std::string pattern;
    for (char c : prefix) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT user_id, name FROM player_names WHERE name LIKE ? ESCAPE '\\' "
                "ORDER BY name LIMIT ?");
    s.Bind(1, pattern).Bind(2, limit);
    std::vector<std::pair<uint32_t, std::string>> out;
    while (s.Step())
        out.emplace_back(static_cast<uint32_t>(s.Int(0)), s.Text(1));
    return out;
}

// The conflict clause covers only the user's own row. A name held by another user breaks the
// unique index and makes Step throw, so callers should expect that or look the name up first under
// Hold.
void Store::SetPlayerName(uint32_t userId, const std::string& name) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT INTO player_names (user_id, name) VALUES (?, ?) "
                "ON CONFLICT(user_id) DO UPDATE SET name = excluded.name");
    s.Bind(1, userId).Bind(2, name).Step();
}

// Stores the new name and the new balance together. If the name belongs to someone else, the first
// statement throws and the wallet stays as it was.
void Store::SetPlayerNameAndWallet(uint32_t userId, const std::string& name, const Wallet& wallet) {
    std::lock_guard lock(impl_->mutex);
    Transaction([&] {
        Statement n(impl_->db,
                    "INSERT INTO player_names (user_id, name) VALUES (?, ?) "
                    "ON CONFLICT(user_id) DO UPDATE SET name = excluded.name");
        n.Bind(1, userId).Bind(2, name).Step();
        Statement w(impl_->db,
                    "INSERT INTO wallets (user_id, money, gems, exp) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT(user_id) DO UPDATE SET money = excluded.money, "
                    "gems = excluded.gems, exp = excluded.exp");
        w.Bind(1, userId).Bind(2, wallet.money).Bind(3, wallet.gems).Bind(4, wallet.exp).Step();
    });
}

// [SECTION] clans

namespace {

// The SQL must select an integer first and a text second.
std::vector<std::pair<int64_t, std::string>> Rows(sqlite3* db, const char* sql) {
    Statement s(db, sql);
    std::vector<std::pair<int64_t, std::string>> out;
    while (s.Step())
        out.emplace_back(s.Int(0), s.Text(1));
    return out;
}

// The SQL must take the id as parameter 1 and the text as parameter 2.
void Put(sqlite3* db, const char* sql, int64_t id, const std::string& body) {
    Statement s(db, sql);
    s.Bind(1, id).Bind(2, body).Step();
}

}  // namespace

// The bodies come back just as PutClan received them; the store does not look inside.
std::vector<std::pair<int64_t, std::string>> Store::Clans() const {
    std::lock_guard lock(impl_->mutex);
    return Rows(impl_->db, "SELECT id, body FROM clans ORDER BY id");
}

void Store::PutClan(int32_t clanId, const std::string& body) {
    std::lock_guard lock(impl_->mutex);
    Put(impl_->db, "INSERT OR REPLACE INTO clans (id, body) VALUES (?, ?)", clanId, body);
}

// Deletes the clan's row alone. Rows in clan_players are not touched, so the caller has to update
// the members itself.
void Store::RemoveClan(int32_t clanId) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "DELETE FROM clans WHERE id = ?");
    s.Bind(1, clanId).Step();
}

std::vector<std::pair<int64_t, std::string>> Store::ClanPlayers() const {
    std::lock_guard lock(impl_->mutex);
    return Rows(impl_->db, "SELECT user_id, body FROM clan_players ORDER BY user_id");
}

void Store::PutClanPlayer(uint32_t userId, const std::string& body) {
    std::lock_guard lock(impl_->mutex);
    Put(impl_->db, "INSERT OR REPLACE INTO clan_players (user_id, body) VALUES (?, ?)", userId,
        body);
}

// [SECTION] achievements

std::vector<AchievementProgress> Store::Achievements(uint32_t userId) const {
    // Lists only achievements that have a stored row; the flags are kept as 0 or 1 and become bool
    // again here.
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT template_id, value, complete, taken FROM achievements WHERE user_id = ? "
                "ORDER BY template_id");
    s.Bind(1, userId);
    std::vector<AchievementProgress> out;
    while (s.Step())
        out.push_back({static_cast<int32_t>(s.Int(0)), static_cast<int32_t>(s.Int(1)),
                       s.Int(2) != 0, s.Int(3) != 0});
    return out;
}

std::optional<AchievementProgress> Store::Achievement(uint32_t userId, int32_t templateId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT template_id, value, complete, taken FROM achievements WHERE user_id = ? "
                "AND template_id = ?");
    s.Bind(1, userId).Bind(2, templateId);
    if (!s.Step())
        return std::nullopt;
    return AchievementProgress{static_cast<int32_t>(s.Int(0)), static_cast<int32_t>(s.Int(1)),
                               s.Int(2) != 0, s.Int(3) != 0};
}

// Writes value and both flags as given, replacing the row. Nothing is added up or carried over, so
// the caller passes the full new progress.
void Store::PutAchievement(uint32_t userId, const AchievementProgress& progress) {
    std::lock_guard lock(impl_->mutex);
    Statement s(
        impl_->db,
        "INSERT OR REPLACE INTO achievements (user_id, template_id, value, complete, taken) "
        "VALUES (?, ?, ?, ?, ?)");
    s.Bind(1, userId)
        .Bind(2, progress.templateId)
        .Bind(3, progress.value)
        .Bind(4, progress.complete ? 1 : 0)
        .Bind(5, progress.taken ? 1 : 0)
        .Step();
}

// [SECTION] statistics

std::optional<std::string> Store::Statistics(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT body FROM statistics WHERE user_id = ?");
    s.Bind(1, userId);
    if (!s.Step())
        return std::nullopt;
    return s.Text(0);
}

// Replaces the whole text; earlier statistics are not merged in.
void Store::PutStatistics(uint32_t userId, const std::string& body) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "INSERT OR REPLACE INTO statistics (user_id, body) VALUES (?, ?)");
    s.Bind(1, userId).Bind(2, body).Step();
}

// Returns true the first time a key is seen for this user and false from then on, so a save that
// arrives twice can be applied once. Call it in the same transaction as the save's own writes: if
// those fail, the mark is undone too and the save can be tried again.
bool Store::MarkSaveApplied(uint32_t userId, const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "INSERT OR IGNORE INTO applied_saves (user_id, save_key) VALUES (?, ?)");
    s.Bind(1, userId).Bind(2, key).Step();
    return sqlite3_changes(impl_->db) == 1;
}

// [SECTION] equipment

bool Store::HasEquipment(uint32_t userId) const {
    // Any one row is enough, whatever its family.
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT 1 FROM equipment WHERE user_id = ? LIMIT 1");
    return s.Bind(1, userId).Step();
}

std::vector<EquippedItem> Store::Equipment(uint32_t userId) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT family, slot, item_id FROM equipment WHERE user_id = ? "
                "ORDER BY family, slot");
    s.Bind(1, userId);
    std::vector<EquippedItem> out;
    while (s.Step())
        out.push_back({s.Text(0), static_cast<int32_t>(s.Int(1)), static_cast<int32_t>(s.Int(2))});
    return out;
}

// Each pair is a slot and an item id. Slots that are not listed keep their item, and if a slot
// appears twice the later pair wins. With an empty list nothing is written, so HasEquipment does
// not change.
void Store::SetEquipment(uint32_t userId, const std::string& family,
                         const std::vector<std::pair<int32_t, int32_t>>& slotsAndIds) {
    std::lock_guard lock(impl_->mutex);
    Transaction([&] {
        for (const auto& [slot, itemId] : slotsAndIds) {
            Statement s(
                impl_->db,
                "INSERT INTO equipment (user_id, family, slot, item_id) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(user_id, family, slot) DO UPDATE SET item_id = excluded.item_id");
            s.Bind(1, userId).Bind(2, family).Bind(3, slot).Bind(4, itemId).Step();
        }
    });
}

// [SECTION] profile

ProfileRecord Store::Profile(uint32_t userId) const {
    // A user without a stored profile gets a default ProfileRecord, so the caller cannot tell it
    // from a saved one with the same values.
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT level, trophies, premium_end FROM profiles WHERE user_id = ?");
    if (!s.Bind(1, userId).Step())
        return {};
    return {static_cast<int32_t>(s.Int(0)), static_cast<int32_t>(s.Int(1)), s.Int(2)};
}

void Store::SetProfile(uint32_t userId, const ProfileRecord& profile) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT INTO profiles (user_id, level, trophies, premium_end) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(user_id) DO UPDATE SET level = excluded.level, "
                "trophies = excluded.trophies, premium_end = excluded.premium_end");
    s.Bind(1, userId)
        .Bind(2, profile.level)
        .Bind(3, profile.trophies)
        .Bind(4, profile.premiumEnd)
        .Step();
}

// [SECTION] abilities

std::map<int32_t, int32_t> Store::AbilityLevels(uint32_t userId) const {
    // An ability with no row is absent from the map, which is not the same as level 0. No ORDER BY
    // is needed, as the map sorts by id.
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db, "SELECT ability_id, level FROM abilities WHERE user_id = ?");
    s.Bind(1, userId);
    std::map<int32_t, int32_t> levels;
    while (s.Step())
        levels[static_cast<int32_t>(s.Int(0))] = static_cast<int32_t>(s.Int(1));
    return levels;
}

// Stores the level and the balance in one transaction, so neither is saved without the other. Both
// are final values, worked out by the caller.
void Store::SetAbilityLevelAndWallet(uint32_t userId, int32_t abilityId, int32_t level,
                                     const Wallet& wallet) {
    std::lock_guard lock(impl_->mutex);
    Transaction([&] {
        Statement a(impl_->db,
                    "INSERT INTO abilities (user_id, ability_id, level) VALUES (?, ?, ?) "
                    "ON CONFLICT(user_id, ability_id) DO UPDATE SET level = excluded.level");
        a.Bind(1, userId).Bind(2, abilityId).Bind(3, level).Step();
        Statement w(impl_->db,
                    "INSERT INTO wallets (user_id, money, gems, exp) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT(user_id) DO UPDATE SET money = excluded.money, "
                    "gems = excluded.gems, exp = excluded.exp");
        w.Bind(1, userId).Bind(2, wallet.money).Bind(3, wallet.gems).Bind(4, wallet.exp).Step();
    });
}

// [SECTION] ad videos

AdPlaceDay Store::AdPlace(uint32_t userId, int32_t place) const {
    // Each place has one row holding the last day written, not a history. The day is not compared
    // with today here, so the caller must decide whether the counts still apply. Without a row it
    // returns a default AdPlaceDay.
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "SELECT day, finished, granted FROM ad_places WHERE user_id = ? AND place = ?");
    if (!s.Bind(1, userId).Bind(2, place).Step())
        return {};
    return {s.Int(0), static_cast<int32_t>(s.Int(1)), static_cast<int32_t>(s.Int(2))};
}

// Overwrites the row for the place, so writing a new day discards the counts of the one before.
void Store::PutAdPlace(uint32_t userId, int32_t place, const AdPlaceDay& value) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "INSERT OR REPLACE INTO ad_places (user_id, place, day, finished, granted) "
                "VALUES (?, ?, ?, ?, ?)");
    s.Bind(1, userId)
        .Bind(2, place)
        .Bind(3, value.day)
        .Bind(4, value.finished)
        .Bind(5, value.granted)
        .Step();
}

// [SECTION] friends

std::vector<FriendLink> Store::FriendLinks(uint32_t userId) const {
    // Reads the links from this user's side; the state in the other user's row may differ.
    std::lock_guard lock(impl_->mutex);
    Statement s(
        impl_->db,
        "SELECT other_id, state, since FROM friend_links WHERE user_id = ? ORDER BY other_id");
    s.Bind(1, userId);
    std::vector<FriendLink> links;
    while (s.Step())
        links.push_back(
            {static_cast<uint32_t>(s.Int(0)), static_cast<int32_t>(s.Int(1)), s.Int(2)});
    return links;
}

// The order of the ids matters: swapping them reads the other side's state.
std::optional<FriendLink> Store::FriendLinkOf(uint32_t userId, uint32_t other) const {
    std::lock_guard lock(impl_->mutex);
    Statement s(
        impl_->db,
        "SELECT other_id, state, since FROM friend_links WHERE user_id = ? AND other_id = ?");
    if (!s.Bind(1, userId).Bind(2, other).Step())
        return std::nullopt;
    return FriendLink{static_cast<uint32_t>(s.Int(0)), static_cast<int32_t>(s.Int(1)), s.Int(2)};
}

// Writes both sides in one transaction, so a link is never left half made. For users 7 and 9 with
// states 1 and 2, it stores (7, 9, 1) and (9, 7, 2), both with the same since. If both ids are
// equal, the two writes hit one row and otherState remains.
void Store::SetFriendLink(uint32_t userId, uint32_t other, int32_t state, int32_t otherState,
                          int64_t since) {
    Transaction([&] {
        for (const auto& [a, b, st] :
             {std::tuple{userId, other, state}, std::tuple{other, userId, otherState}}) {
            Statement s(impl_->db,
                        "INSERT INTO friend_links (user_id, other_id, state, since) "
                        "VALUES (?, ?, ?, ?) ON CONFLICT(user_id, other_id) DO UPDATE SET "
                        "state = excluded.state, since = excluded.since");
            s.Bind(1, a).Bind(2, b).Bind(3, st).Bind(4, since).Step();
        }
    });
}

// Removes both sides, whichever user is named first. One DELETE is atomic by itself, so no
// transaction is needed, and a missing link is no error.
void Store::RemoveFriendLink(uint32_t userId, uint32_t other) {
    std::lock_guard lock(impl_->mutex);
    Statement s(impl_->db,
                "DELETE FROM friend_links WHERE (user_id = ? AND other_id = ?) OR "
                "(user_id = ? AND other_id = ?)");
    s.Bind(1, userId).Bind(2, other).Bind(3, other).Bind(4, userId).Step();
}

}  // namespace backend
