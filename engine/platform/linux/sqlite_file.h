#pragma once
// A small SQLite file of the platform provider (the local games service, the
// reminders): owner-only, opened once, statements prepared per call. A file
// that is not a readable database is moved aside and started afresh.
// Internal to engine_platform. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::platform::detail {

using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt* statement) : statement_(statement) {}
    int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    sqlite3_stmt* statement_;
};

class SqliteFile {
public:
    // `tag` begins its log lines; `schema` runs at every open (CREATE ... IF
    // NOT EXISTS).
    SqliteFile(std::string tag, std::filesystem::path path, std::string schema);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // False (with an error-log line) when the file cannot be used; the
    // calls then do nothing and read nothing.
    bool Open();
    bool IsOpen() const { return db_ != nullptr; }
    const std::filesystem::path& Path() const { return path_; }

    // Runs one statement with its parameters; false on failure (logged).
    bool Run(std::string_view sql, std::initializer_list<SqlValue> parameters = {});
    // Runs a query and hands each row to `row`; false on failure (logged).
    bool Query(std::string_view sql, std::initializer_list<SqlValue> parameters,
               const std::function<void(const SqlRow&)>& row);
    // Rows changed by the last Run.
    int64_t Changes() const;

private:
    sqlite3_stmt* Prepare(std::string_view sql, std::initializer_list<SqlValue> parameters);
    bool TryOpen();

    std::string tag_;
    std::filesystem::path path_;
    std::string schema_;
    sqlite3* db_ = nullptr;
};

}  // namespace engine::platform::detail
