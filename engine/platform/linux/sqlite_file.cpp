/*
 * Keeps one SQLite connection and runs SQL text with typed parameters on it. Opening prepares a
 * private folder and file, connects and applies the schema; if that fails, the file is moved aside
 * and opening is tried once more. Run goes through Query, which has Prepare compile and bind the
 * statement, steps through its rows and finalizes it. A null `db_` means not open, and statements
 * then return false without running. A SqlRow only looks at the statement's current row, so use it
 * inside the callback and copy out what must last.
 */
#include "engine/platform/linux/sqlite_file.h"

#include <sqlite3.h>

#include "engine/core/log.h"
#include "engine/device/private_files.h"

namespace engine::platform::detail {

int64_t SqlRow::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqlRow::Real(int column) const {
    return sqlite3_column_double(statement_, column);
}

// A NULL column becomes an empty string. The length is asked for after the text, so it matches the
// UTF-8 form just fetched and keeps any embedded zero bytes.
std::string SqlRow::Text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
}

SqliteFile::SqliteFile(std::string tag, std::filesystem::path path, std::string schema)
    : tag_(std::move(tag)), path_(std::move(path)), schema_(std::move(schema)) {}

SqliteFile::~SqliteFile() {
    if (db_)
        sqlite3_close(db_);
}

// Each failing path leaves `db_` null, which is what Open and Prepare test.
bool SqliteFile::TryOpen() {
    if (auto error = files::EnsurePrivateFolder(path_.parent_path()); !error.empty()) {
        Log::Error("{} cannot use {}: {}", tag_, path_.parent_path().string(), error);
        return false;
    }
    if (auto error = files::EnsurePrivateFile(path_); !error.empty()) {
        Log::Error("{} cannot use {}: {}", tag_, path_.string(), error);
        return false;
    }
    // SQLITE_OPEN_CREATE is not given, so the file must already exist from the step above. A
    // failed open can still hand back a connection, so it has to be closed as well.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Waits up to 200 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 200);
    char* message = nullptr;
    // SQLite reads the file lazily, so one that is not a database is usually noticed here and not
    // at the open call.
    if (sqlite3_exec(db_, schema_.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        Log::Error("{} {} is not usable: {}", tag_, path_.string(), message ? message : "?");
        sqlite3_free(message);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool SqliteFile::Open() {
    if (db_)
        return true;
    if (TryOpen())
        return true;
    // Not a database of ours: keep it for inspection and start afresh.
    std::error_code ec;
    // With no file at the path there is nothing to move, and a second try would gain nothing.
    if (!std::filesystem::exists(path_, ec) || !files::MoveAside(path_))
        return false;
    Log::Error("{} moved an unreadable {} aside", tag_, path_.filename().string());
    return TryOpen();
}

// The caller owns the returned statement and must finalize it; null means not open or not
// compiled.
sqlite3_stmt* SqliteFile::Prepare(std::string_view sql,
                                  std::initializer_list<SqlValue> parameters) {
    if (!db_)
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        Log::Error("{} statement failed: {}", tag_, sqlite3_errmsg(db_));
        return nullptr;
    }
    // SQLite numbers parameters from 1. Text is bound as SQLITE_TRANSIENT, so SQLite takes its own
    // copy and the parameter list need not outlive this call.
    int index = 1;
    for (const SqlValue& p : parameters) {
        if (const auto* i = std::get_if<int64_t>(&p))
            sqlite3_bind_int64(statement, index, *i);
        else if (const auto* d = std::get_if<double>(&p))
            sqlite3_bind_double(statement, index, *d);
        else if (const auto* s = std::get_if<std::string>(&p))
            sqlite3_bind_text(statement, index, s->data(), static_cast<int>(s->size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(statement, index);
        ++index;
    }
    return statement;
}

bool SqliteFile::Run(std::string_view sql, std::initializer_list<SqlValue> parameters) {
    return Query(sql, parameters, nullptr);
}

// `row` may be empty, as it is when Run calls. Rows handed out before a failure are not taken
// back, so a false result can follow some callbacks.
bool SqliteFile::Query(std::string_view sql, std::initializer_list<SqlValue> parameters,
                       const std::function<void(const SqlRow&)>& row) {
    sqlite3_stmt* statement = Prepare(sql, parameters);
    if (!statement)
        return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (row)
            row(SqlRow(statement));
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        Log::Error("{} statement failed: {}", tag_, sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return ok;
}

// Counts the latest INSERT, UPDATE or DELETE; a SELECT in between does not reset it.
int64_t SqliteFile::Changes() const {
    return db_ ? sqlite3_changes64(db_) : 0;
}

}  // namespace engine::platform::detail
