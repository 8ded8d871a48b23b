#pragma once
// The storage behind Settings and ProtectedSettings (internal to the
// settings library): an in-memory map that answers every read, written
// through to one SQLite file per store at Save, in one transaction.
//
// A store opens lazily on first use. A file that is not a readable store
// (not a database, damaged, another layout) is moved aside with an error-log
// line and the store starts empty; when even that fails the store keeps
// working in memory for the run. A file that another process holds locked,
// or that cannot be opened at all, is waited for briefly, reported and left
// untouched: the store runs in memory and tries the file again at each use
// (one short wait at a time) and at Save. A value set before the file could
// be read yields to the file's own value of that key, so a run that could
// not read the file never writes over what it holds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine::detail {

enum class KvType : uint8_t { Int = 1, Float = 2, String = 3 };

struct KvValue {
    KvType type = KvType::Int;
    int32_t i = 0;
    float f = 0;
    std::string s;
};

// Turns values into stored bytes and back; the protected store seals them.
class KvCodec {
public:
    virtual ~KvCodec() = default;
    // Called when the store opens its file in `folder`; false makes every
    // stored value unreadable and every write fail (never plain text).
    virtual bool Open(const std::filesystem::path& folder) = 0;
    virtual void Close() = 0;
    virtual bool Seal(std::string_view key, const KvValue& value, std::string& out) = 0;
    virtual bool Unseal(std::string_view key, std::string_view stored, KvValue& out) = 0;
};

class KvStore {
public:
    // `tag` begins its log lines ("[Settings]"); `fileName` is the file in
    // the folder; without a codec values are stored as typed columns. The
    // folder is asked for whenever the store opens, so after Close it
    // follows a newly configured folder.
    KvStore(std::string tag, std::string fileName, std::function<std::filesystem::path()> folder,
            std::unique_ptr<KvCodec> codec = nullptr);
    ~KvStore();
    KvStore(const KvStore&) = delete;
    KvStore& operator=(const KvStore&) = delete;

    // The value when the key holds one of this type.
    std::optional<KvValue> Get(std::string_view key, KvType type);
    void Set(std::string_view key, KvValue value);
    bool Has(std::string_view key);
    void Delete(std::string_view key);
    void DeleteAll();
    // Writes every change since the last Save; false (with an error-log
    // line) when the file could not be written; the changes stay pending.
    bool Save();
    // Saves first when asked to, then forgets everything in memory.
    void Close(bool save);
    bool IsOpen() const;
    std::filesystem::path FilePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::detail
