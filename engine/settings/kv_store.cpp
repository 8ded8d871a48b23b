// Sections: [sqlite] statement helpers; [open] opening, loading and moving a
// bad file aside; [api] the store's calls.

#include "engine/settings/kv_store.h"

#include <sqlite3.h>

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "engine/core/log.h"
#include "engine/device/private_files.h"

namespace engine::detail {
namespace fs = std::filesystem;

namespace {

// [SECTION] sqlite

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID";
// A sealed value is stored with this type; its real type is inside the seal.
constexpr int kSealedType = 0;
// How long a file that another process holds is waited for, per attempt.
constexpr int kBusyWaitMs = 200;
// Waits of kBusyWaitMs for a file in use when a store first opens.
constexpr int kOpenAttempts = 10;

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { Finalize(); }
    bool Prepare(sqlite3* db, const char* sql) {
        Finalize();
        return sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK;
    }
    void Finalize() {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A float that SQLite cannot keep as a REAL (NaN) is stored as its bits,
// little-endian, in a blob.
std::array<char, sizeof(uint32_t)> FloatBits(float f) {
    const auto bits = std::bit_cast<uint32_t>(f);
    std::array<char, sizeof(uint32_t)> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(bits >> (8 * i));
    return out;
}

float FloatFromBits(std::string_view bytes) {
    uint32_t bits = 0;
    for (size_t i = 0; i < sizeof(uint32_t); ++i)
        bits |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return std::bit_cast<float>(bits);
}

}  // namespace

struct KvStore::Impl {
    std::string tag;
    std::string fileName;
    std::function<fs::path()> folder;
    std::unique_ptr<KvCodec> codec;

    mutable std::mutex mutex;
    bool opened = false;
    fs::path path;
    sqlite3* db = nullptr;  // null: this run keeps values in memory only
    Statement upsert, remove, removeAll;
    std::map<std::string, KvValue, std::less<>> values;
    std::set<std::string, std::less<>> dirty;  // set or deleted since the last Save
    bool clearAll = false;                     // DeleteAll since the last Save
    bool retryOpen = false;                    // the file was in use or would not open
    // The file's values were loaded (or it was new). Until then a value set
    // this run is set blind: the file's own value of that key wins when it
    // is read at last, so nothing stored (credentials) is written over
    // unseen.
    bool read = false;
    std::set<std::string, std::less<>> setUnread;
    std::chrono::steady_clock::time_point lastTry{};

    // [SECTION] open

    enum class Opened {
        Yes,
        InUse,       // locked by another process: left as it is
        Unreadable,  // not a database, or not one of ours: moved aside
        Failed,      // cannot be opened at all: left as it is
    };

    void EnsureOpen() {
        if (opened)
            return;
        opened = true;
        const fs::path dir = folder();
        path = dir / fileName;
        if (std::string error = files::EnsurePrivateFolder(dir); !error.empty()) {
            Log::Error("{} cannot use the folder {} ({}); values last for this run only", tag,
                       dir.string(), error);
            return;
        }
        if (codec && !codec->Open(dir)) {
            Log::Error("{} no usable key; stored values read as absent", tag);
        }
        // A lock another process holds briefly (its Save) is waited out here,
        // so the first reads find the stored values.
        for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
            TryOpen();
            if (db || lastReport != Opened::InUse)
                break;
        }
    }

    // Every use of a store whose file was in use tries it again, one busy
    // wait at a time, so the values are read once the lock is gone rather
    // than at the next Save.
    void RetryIfUnread() {
        if (db || !retryOpen || read)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastTry < std::chrono::milliseconds(kBusyWaitMs))
            return;
        TryOpen();
    }

    // Marks a key changed; changed before the file was read, it yields to
    // the file's value.
    void MarkDirty(std::string_view key) {
        dirty.emplace(key);
        if (!read)
            setUnread.emplace(key);
    }

    // Opens and loads the file. A file that is only in use, or cannot be
    // opened, is left untouched and tried again at the next Save; only one
    // that is not a readable store is moved aside for an empty one.
    void TryOpen() {
        std::string error;
        lastTry = std::chrono::steady_clock::now();
        const Opened result = OpenFile(error);
        retryOpen = false;
        if (result == Opened::Yes)
            return;
        CloseFile();
        if (result != Opened::Unreadable) {
            const bool reported = retryOpen || lastReport == result;
            retryOpen = true;
            lastReport = result;
            if (reported)
                return;
            if (result == Opened::InUse) {
                Log::Error(
                    "{} the store {} is locked by another process ({}); it is left untouched and "
                    "read again once it is free, its values winning over those set before",
                    tag, path.string(), error);
            } else {
                Log::Error(
                    "{} cannot open the store {} ({}); it is left untouched and values set now "
                    "are written once it opens",
                    tag, path.string(), error);
            }
            return;
        }
        fs::path journal = path;
        journal += "-journal";
        std::error_code ec;
        if (fs::exists(journal, ec))
            files::MoveAside(journal);
        auto aside = files::MoveAside(path);
        if (!aside) {
            Log::Error(
                "{} the store {} cannot be read ({}) nor moved aside; values last for this "
                "run only",
                tag, path.string(), error);
            return;
        }
        Log::Error("{} the store {} cannot be read ({}); moved aside to {}; starting empty", tag,
                   path.string(), error, aside->string());
        MarkRead();
        if (OpenFile(error) != Opened::Yes) {
            CloseFile();
            Log::Error("{} cannot create the store {} ({}); values last for this run only", tag,
                       path.string(), error);
        }
    }

    // Why the last call on `db` failed; `schema` for the calls that fail on a
    // database of another layout.
    Opened lastReport = Opened::Yes;

    Opened Failure(std::string& error, bool schema) {
        error = sqlite3_errmsg(db);
        switch (sqlite3_errcode(db) & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
                return Opened::InUse;
            case SQLITE_NOTADB:
            case SQLITE_CORRUPT:
                return Opened::Unreadable;
            case SQLITE_ERROR:
                return schema ? Opened::Unreadable : Opened::Failed;
            default:
                return Opened::Failed;
        }
    }

    Opened OpenFile(std::string& error) {
        if (error = files::EnsurePrivateFile(path); !error.empty())
            return Opened::Failed;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                            nullptr) != SQLITE_OK) {
            if (!db) {
                error = "out of memory";
                return Opened::Failed;
            }
            return Failure(error, false);
        }
        sqlite3_busy_timeout(db, kBusyWaitMs);
        if (!Exec(db, kSchema) ||
            !upsert.Prepare(db,
                            "INSERT OR REPLACE INTO kv (key, type, "
                            "value) VALUES (?1, ?2, ?3)") ||
            !remove.Prepare(db, "DELETE FROM kv WHERE key = ?1") ||
            !removeAll.Prepare(db, "DELETE FROM kv")) {
            return Failure(error, true);
        }
        if (Opened checked = Check(error); checked != Opened::Yes)
            return checked;
        return Load(error);
    }

    Opened Check(std::string& error) {
        Statement check;
        if (!check.Prepare(db, "PRAGMA quick_check"))
            return Failure(error, false);
        const int rc = sqlite3_step(check.stmt);
        if (rc != SQLITE_ROW)
            return Failure(error, false);
        const auto* text = sqlite3_column_text(check.stmt, 0);
        const std::string verdict = text ? reinterpret_cast<const char*>(text) : "";
        if (verdict == "ok")
            return Opened::Yes;
        error = "integrity check failed: " + verdict;
        return Opened::Unreadable;
    }

    // Loads the stored values under what this run has changed already (a
    // store opened late, after its file was in use).
    Opened Load(std::string& error) {
        Statement select;
        if (!select.Prepare(db, "SELECT key, type, value FROM kv"))
            return Failure(error, true);
        std::map<std::string, KvValue, std::less<>> stored;
        int rc;
        while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
            sqlite3_stmt* row = select.stmt;
            const auto* keyText = sqlite3_column_text(row, 0);
            std::string key(keyText ? reinterpret_cast<const char*>(keyText) : "",
                            static_cast<size_t>(sqlite3_column_bytes(row, 0)));
            const int type = sqlite3_column_int(row, 1);
            KvValue value;
            if (ReadRow(row, key, type, value))
                stored.insert_or_assign(std::move(key), value);
        }
        if (rc != SQLITE_DONE)
            return Failure(error, false);
        const bool late = !read;
        if (late && clearAll && !stored.empty()) {
            Log::Warning("{} a clear made before the store {} was read is dropped", tag,
                         path.string());
            clearAll = false;
        }
        if (clearAll) {
            MarkRead();
            return Opened::Yes;
        }
        for (auto& [key, value] : stored) {
            if (!dirty.contains(key)) {
                values.insert_or_assign(key, std::move(value));
            } else if (late && setUnread.contains(key)) {
                // Set without knowing the stored value: the stored one stays.
                Log::Warning(
                    "{} \"{}\" was set before the store {} could be read; the stored "
                    "value is kept",
                    tag, key, path.string());
                values.insert_or_assign(key, std::move(value));
                dirty.erase(key);
            }
        }
        MarkRead();
        return Opened::Yes;
    }

    void MarkRead() {
        read = true;
        setUnread.clear();
    }

    static std::string_view Bytes(sqlite3_stmt* row, int column) {
        const void* blob = sqlite3_column_blob(row, column);
        const int n = sqlite3_column_bytes(row, column);
        return blob ? std::string_view(static_cast<const char*>(blob), static_cast<size_t>(n))
                    : std::string_view();
    }

    bool ReadRow(sqlite3_stmt* row, const std::string& key, int type, KvValue& value) {
        if (codec) {
            if (type == kSealedType && codec->Unseal(key, Bytes(row, 2), value))
                return true;
            Log::Error("{} the stored value of \"{}\" cannot be decrypted; it reads as absent", tag,
                       key);
            return false;
        }
        switch (type) {
            case static_cast<int>(KvType::Int): {
                const sqlite3_int64 v = sqlite3_column_int64(row, 2);
                if (v < std::numeric_limits<int32_t>::min() ||
                    v > std::numeric_limits<int32_t>::max()) {
                    break;
                }
                value.type = KvType::Int;
                value.i = static_cast<int32_t>(v);
                return true;
            }
            case static_cast<int>(KvType::Float):
                value.type = KvType::Float;
                if (sqlite3_column_type(row, 2) == SQLITE_BLOB &&
                    sqlite3_column_bytes(row, 2) == sizeof(uint32_t)) {
                    value.f = FloatFromBits(Bytes(row, 2));
                } else {
                    value.f = static_cast<float>(sqlite3_column_double(row, 2));
                }
                return true;
            case static_cast<int>(KvType::String):
                value.type = KvType::String;
                value.s = std::string(Bytes(row, 2));
                return true;
            default:
                break;
        }
        Log::Warning("{} skipping the unreadable stored entry \"{}\"", tag, key);
        return false;
    }

    void CloseFile() {
        upsert.Finalize();
        remove.Finalize();
        removeAll.Finalize();
        if (db)
            sqlite3_close(db);
        db = nullptr;
    }

    // [SECTION] save

    bool Step(Statement& s) {
        const int rc = sqlite3_step(s.stmt);
        sqlite3_reset(s.stmt);
        sqlite3_clear_bindings(s.stmt);
        return rc == SQLITE_DONE;
    }

    bool WriteKey(const std::string& key, bool& keepDirty) {
        auto it = values.find(key);
        if (it == values.end()) {
            sqlite3_bind_text(remove.stmt, 1, key.data(), static_cast<int>(key.size()),
                              SQLITE_STATIC);
            return Step(remove);
        }
        const KvValue& v = it->second;
        sqlite3_bind_text(upsert.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        std::string sealed;
        std::array<char, sizeof(uint32_t)> floatBits{};
        if (codec) {
            if (!codec->Seal(key, v, sealed)) {
                // Never fall back to plain text; retry at the next Save.
                Log::Error("{} cannot encrypt the value of \"{}\"; it is not saved", tag, key);
                keepDirty = true;
                return true;
            }
            sqlite3_bind_int(upsert.stmt, 2, kSealedType);
            // data() of an empty string is not null, so this binds an empty blob, not NULL.
            sqlite3_bind_blob64(upsert.stmt, 3, sealed.data(), sealed.size(), SQLITE_STATIC);
        } else {
            sqlite3_bind_int(upsert.stmt, 2, static_cast<int>(v.type));
            switch (v.type) {
                case KvType::Int:
                    sqlite3_bind_int(upsert.stmt, 3, v.i);
                    break;
                case KvType::Float:
                    if (std::isnan(v.f)) {
                        // SQLite turns a NaN into NULL, which the schema
                        // refuses, and then no Save would succeed.
                        floatBits = FloatBits(v.f);
                        sqlite3_bind_blob(upsert.stmt, 3, floatBits.data(),
                                          static_cast<int>(floatBits.size()), SQLITE_STATIC);
                    } else {
                        sqlite3_bind_double(upsert.stmt, 3, v.f);
                    }
                    break;
                case KvType::String:
                    sqlite3_bind_blob64(upsert.stmt, 3, v.s.data(), v.s.size(), SQLITE_STATIC);
                    break;
            }
        }
        return Step(upsert);
    }

    bool SaveLocked() {
        EnsureOpen();
        if (dirty.empty() && !clearAll)
            return true;
        if (!db && retryOpen)
            TryOpen();
        if (!db) {
            Log::Error("{} not saved: no usable store file", tag);
            return false;
        }
        if (!Exec(db, "BEGIN IMMEDIATE")) {
            Log::Error("{} not saved: {}", tag, sqlite3_errmsg(db));
            return false;
        }
        bool ok = !clearAll || Step(removeAll);
        std::set<std::string, std::less<>> stillDirty;
        for (auto it = dirty.begin(); ok && it != dirty.end(); ++it) {
            bool keepDirty = false;
            ok = WriteKey(*it, keepDirty);
            if (keepDirty)
                stillDirty.insert(*it);
        }
        if (ok && Exec(db, "COMMIT")) {
            dirty.swap(stillDirty);
            clearAll = false;
            return true;
        }
        Log::Error("{} not saved: {}", tag, sqlite3_errmsg(db));
        Exec(db, "ROLLBACK");
        return false;
    }
};

// [SECTION] api

KvStore::KvStore(std::string tag, std::string fileName, std::function<fs::path()> folder,
                 std::unique_ptr<KvCodec> codec)
    : impl_(std::make_unique<Impl>()) {
    impl_->tag = std::move(tag);
    impl_->fileName = std::move(fileName);
    impl_->folder = std::move(folder);
    impl_->codec = std::move(codec);
}

KvStore::~KvStore() {
    Close(false);
}

std::optional<KvValue> KvStore::Get(std::string_view key, KvType type) {
    std::lock_guard lock(impl_->mutex);
    impl_->EnsureOpen();
    impl_->RetryIfUnread();
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || it->second.type != type)
        return std::nullopt;
    return it->second;
}

void KvStore::Set(std::string_view key, KvValue value) {
    std::lock_guard lock(impl_->mutex);
    impl_->EnsureOpen();
    impl_->RetryIfUnread();
    impl_->values.insert_or_assign(std::string(key), std::move(value));
    impl_->MarkDirty(key);
}

bool KvStore::Has(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    impl_->EnsureOpen();
    impl_->RetryIfUnread();
    return impl_->values.find(key) != impl_->values.end();
}

void KvStore::Delete(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    impl_->EnsureOpen();
    impl_->RetryIfUnread();
    auto it = impl_->values.find(key);
    if (it == impl_->values.end())
        return;
    impl_->values.erase(it);
    impl_->MarkDirty(key);
}

void KvStore::DeleteAll() {
    std::lock_guard lock(impl_->mutex);
    impl_->EnsureOpen();
    impl_->values.clear();
    impl_->dirty.clear();
    impl_->clearAll = true;
}

bool KvStore::Save() {
    std::lock_guard lock(impl_->mutex);
    return impl_->SaveLocked();
}

void KvStore::Close(bool save) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->opened)
        return;
    if (save)
        impl_->SaveLocked();
    impl_->CloseFile();
    if (impl_->codec)
        impl_->codec->Close();
    impl_->values.clear();
    impl_->dirty.clear();
    impl_->clearAll = false;
    impl_->retryOpen = false;
    impl_->read = false;
    impl_->setUnread.clear();
    impl_->lastReport = Impl::Opened::Yes;
    impl_->opened = false;
}

bool KvStore::IsOpen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->opened;
}

fs::path KvStore::FilePath() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->folder() / impl_->fileName;
}

}  // namespace engine::detail
