// Writes the fuzzer's rows into a settings file (plain or sealed store) and
// opens it through the store, as a start of the app would. Rows must read as
// what they hold or as absent, never as another type; the sealed store reads
// only what was sealed under the install's key for that very key, exactly. Then every value read,
// and the values the input sets, are saved and must read back the same from the file.

#include <sodium.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/device/private_files.h"
#include "engine/settings/kv_store.h"
#include "engine/settings/settings_stores.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/settings_values/settings_input.h"

namespace fs = std::filesystem;
using engine::detail::KvStore;
using engine::detail::KvType;
using engine::detail::KvValue;
using fuzz::settings::Kind;
using fuzz::settings::Row;

namespace {

// Made once in LLVMFuzzerInitialize and emptied before each input; both stores live in it.
fs::path g_folder;
// Seal uses this key, and each sealed input writes it to protected.key, so the two sides must keep
// sharing it.
std::array<unsigned char, crypto_secretbox_KEYBYTES> g_key;

// Reads at most eight bytes, big-endian, and ignores the rest. Short values are not sign-extended:
// a single FF is 255, and only eight of them become -1 once cast to a signed type. Empty input
// gives 0.
uint64_t Number(const std::string& bytes) {
    uint64_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 8; ++i)
        v = v << 8 | static_cast<uint8_t>(bytes[i]);
    return v;
}

// The stored form of a sealed value: version, nonce, then the box.
std::string Seal(const std::string& plain) {
    // Nothing fills the nonce after this, so it stays zero and the same plain text seals to the
    // same bytes in each run.
    std::string out(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), 0);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    o[0] = 1;
    // The call writes the authentication tag and then the ciphertext, which together fill exactly
    // what is left of the buffer.
    crypto_secretbox_easy(o + 1 + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), o + 1,
                          g_key.data());
    return out;
}

// Writes the stored rows; the rows the file took, by key (the last wins).
std::map<std::string, Row> WriteFile(const fs::path& file, const fuzz::settings::Input& in) {
    std::map<std::string, Row> stored;
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open(file.c_str(), &db) == SQLITE_OK);
    // The value column has no declared type, so SQLite keeps each value in the storage class it
    // was bound with, even where the type column disagrees. Journal and syncing are off because
    // the file is thrown away with the next input.
    FUZZ_CHECK(
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; CREATE TABLE kv (key TEXT "
                     "PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID",
                     nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    FUZZ_CHECK(
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)",
                           -1, &insert, nullptr) == SQLITE_OK);
    for (const Row& r : in.rows) {
        // Set rows never reach the file here; they go through the store once the stored rows have
        // been read.
        if (r.kind == Kind::Set)
            continue;
        // SQLITE_STATIC makes SQLite keep just the pointer, so this buffer is declared outside the
        // switch to outlive the step below.
        std::string sealed;
        // Binding by length keeps zero bytes inside a key. Parse limits keys to 255 bytes and
        // values to 65535, so the casts to int lose nothing.
        sqlite3_bind_text(insert, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, r.type);
        switch (r.kind) {
            case Kind::Integer:
                sqlite3_bind_int64(insert, 3, static_cast<sqlite3_int64>(Number(r.value)));
                break;
            case Kind::Real:
                sqlite3_bind_double(insert, 3, std::bit_cast<double>(Number(r.value)));
                break;
            case Kind::Text:
                sqlite3_bind_text(insert, 3, r.value.data(), static_cast<int>(r.value.size()),
                                  SQLITE_STATIC);
                break;
            case Kind::Blob:
                sqlite3_bind_blob(insert, 3, r.value.data(), static_cast<int>(r.value.size()),
                                  SQLITE_STATIC);
                break;
            case Kind::Null:
                sqlite3_bind_null(insert, 3);
                break;
            case Kind::Sealed:
                sealed = Seal(r.value);
                sqlite3_bind_blob(insert, 3, sealed.data(), static_cast<int>(sealed.size()),
                                  SQLITE_STATIC);
                break;
            case Kind::Set:
                break;
        }
        // NOT NULL makes SQLite refuse a null value, and a NaN too, since it binds NaN as null. A
        // refused row leaves any earlier row of that key in place, and the map does the same.
        if (sqlite3_step(insert) == SQLITE_DONE)
            stored[r.key] = r;
        // A statement must be reset before it can be bound again. Clearing the bindings also drops
        // the pointer into the sealed buffer, which dies with this iteration.
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one,
    // and the file would stay open while the store uses it.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return stored;
}

// The file names must match those LLVMFuzzerTestOneInput writes, or the store would not see the
// prepared rows.
std::unique_ptr<KvStore> OpenStore(bool sealed) {
    auto folder = [] { return g_folder; };
    if (sealed) {
        return std::make_unique<KvStore>("[Fuzz]", "protected.db", folder,
                                         engine::detail::MakeSecretBoxCodec("[Fuzz]"));
    }
    return std::make_unique<KvStore>("[Fuzz]", "settings.db", folder);
}

// Asks for the key under each type in turn. At most one may answer, and Has must agree, so a key
// that no type can read must also count as absent.
std::optional<KvValue> ReadAnyType(KvStore& store, const std::string& key) {
    std::optional<KvValue> found;
    for (KvType type : {KvType::Int, KvType::Float, KvType::String}) {
        if (auto v = store.Get(key, type)) {
            FUZZ_CHECK(!found && v->type == type);  // one type per key
            found = std::move(v);
        }
    }
    FUZZ_CHECK(found.has_value() == store.Has(key));
    return found;
}

bool Same(const KvValue& a, const KvValue& b) {
    if (a.type != b.type)
        return false;
    switch (a.type) {
        case KvType::Int:
            return a.i == b.i;
        case KvType::Float:
            // Comparing bits lets a NaN equal itself and tells 0.0 from -0.0, which a plain float
            // comparison would not.
            return std::bit_cast<uint32_t>(a.f) == std::bit_cast<uint32_t>(b.f);
        case KvType::String:
            return a.s == b.s;
    }
    return false;
}

// What a plain row whose type column matches its stored kind must read as.
std::optional<KvValue> Expected(const Row& r) {
    // An empty result from this function means no expectation, not absence: the caller then skips
    // the comparison and relies on the checks in ReadAnyType.
    if (r.type == 1 && r.kind == Kind::Integer) {
        const auto v = static_cast<int64_t>(Number(r.value));
        // 2147483648, for example, does not fit an int, so nothing is demanded of how it reads.
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return KvValue{KvType::Int, static_cast<int32_t>(v), 0, {}};
    }
    if (r.type == 2 && r.kind == Kind::Real) {
        const double d = std::bit_cast<double>(Number(r.value));
        // A double such as 0.1 has no exact float, so the store must round it to the same float
        // for Same to accept it.
        return KvValue{KvType::Float, 0, static_cast<float>(d), {}};
    }
    if (r.type == 3 && (r.kind == Kind::Text || r.kind == Kind::Blob))
        return KvValue{KvType::String, 0, 0, r.value};
    return std::nullopt;
}

// What a sealed row must read as: the value inside the seal when the seal
// names the row's own key and holds a value of its type; else absent.
std::optional<KvValue> ExpectedSealed(const Row& r) {
    const std::string& plain = r.value;
    // Five bytes are the least a sealed text can have: the type and the four-byte key length, with
    // key and payload both empty.
    if (r.type != 0 || plain.size() < 5)
        return std::nullopt;
    uint32_t keyLength = 0;
    for (int i = 0; i < 4; ++i)
        keyLength |= static_cast<uint32_t>(static_cast<uint8_t>(plain[1 + i])) << (8 * i);
    // The size check above keeps the subtraction from wrapping, whereas adding 5 to a huge
    // keyLength could wrap. The compare covers the whole of r.key, so a prefix does not pass; the
    // seed row "moved", sealed for "other", ends here as absent.
    if (keyLength > plain.size() - 5 || plain.compare(5, keyLength, r.key) != 0)
        return std::nullopt;
    const std::string payload = plain.substr(5 + keyLength);
    // Little-endian, unlike Number: the "pin" seed's payload 04 03 02 01 becomes 0x01020304.
    uint32_t bits = 0;
    for (size_t i = 0; i < payload.size() && i < 4; ++i)
        bits |= static_cast<uint32_t>(static_cast<uint8_t>(payload[i])) << (8 * i);
    switch (plain[0]) {
        case 1:
            // A number takes exactly four bytes; a shorter or longer payload makes the row absent
            // instead of being padded or cut.
            if (payload.size() != 4)
                return std::nullopt;
            return KvValue{KvType::Int, static_cast<int32_t>(bits), 0, {}};
        case 2:
            if (payload.size() != 4)
                return std::nullopt;
            return KvValue{KvType::Float, 0, std::bit_cast<float>(bits), {}};
        case 3:
            return KvValue{KvType::String, 0, 0, payload};
        default:
            return std::nullopt;
    }
}

// The remainder picks the type: 0 gives an int, 1 or -1 a float, the rest a string. Type 3 with
// "AS" thus sets the int 0x4153, which is 16723. Numbers keep the low 32 bits.
KvValue ToSet(const Row& r) {
    switch (r.type % 3) {
        case 0:
            return {KvType::Int, static_cast<int32_t>(Number(r.value)), 0, {}};
        case 1:
        // The type column is read as a signed byte, and a C++ remainder takes the sign of the
        // dividend, so -1 can occur.
        case -1:
            return {
                KvType::Float, 0, std::bit_cast<float>(static_cast<uint32_t>(Number(r.value))), {}};
        default:
            return {KvType::String, 0, 0, r.value};
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    // sodium_init returns 1 when the library is already initialised, which is fine too; only a
    // negative result is a failure.
    FUZZ_CHECK(sodium_init() >= 0);
    // The bytes run 1, 8, 15 and so on. A fixed key lets a saved input behave the same when it is
    // replayed.
    for (size_t i = 0; i < g_key.size(); ++i)
        g_key[i] = static_cast<unsigned char>(i * 7 + 1);
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // path.
    std::string pattern = (fs::temp_directory_path() / "settings-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    g_folder = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::settings::Input in =
        fuzz::settings::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::error_code ec;
    // Leftovers must go first: CREATE TABLE in WriteFile would fail on the previous input's
    // database.
    for (const auto& entry : fs::directory_iterator(g_folder))
        fs::remove_all(entry.path(), ec);
    if (in.sealed) {
        // The key is in place before the sealed store opens. An empty return counts as success.
        FUZZ_CHECK(engine::files::WritePrivateFile(
                       g_folder / "protected.key",
                       std::string_view(reinterpret_cast<const char*>(g_key.data()), g_key.size()))
                       .empty());
    }
    const fs::path file = g_folder / (in.sealed ? "protected.db" : "settings.db");
    const std::map<std::string, Row> stored = WriteFile(file, in);
    // SQLite created the file with the process's default mode; this narrows it to the owner before
    // the store opens it.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);

    // What the reopened store must hold: the values that could be read, overlaid by those the
    // input sets.
    std::map<std::string, KvValue> now;
    {
        // The inner scope destroys this store before the second one opens, so the second check
        // reads the file and not this store's memory.
        auto store = OpenStore(in.sealed);
        for (const auto& [key, row] : stored) {
            const std::optional<KvValue> read = ReadAnyType(*store, key);
            if (in.sealed) {
                // Any row that was not sealed, whatever its type column, must read as absent from
                // the sealed store.
                const auto expected = row.kind == Kind::Sealed ? ExpectedSealed(row) : std::nullopt;
                FUZZ_CHECK(read.has_value() == expected.has_value());
                FUZZ_CHECK(!read || Same(*read, *expected));
            }
            if (!in.sealed) {
                if (const auto expected = Expected(row))
                    FUZZ_CHECK(read && Same(*read, *expected));
            }
            if (read)
                now[key] = *read;
        }
        for (const Row& r : in.rows) {
            if (r.kind != Kind::Set)
                continue;
            // Sets run in input order, so for a repeated key the last one wins both here and in
            // the store.
            now[r.key] = ToSet(r);
            store->Set(r.key, now[r.key]);
        }
        // Written again, so a sealed value is sealed by the store itself.
        for (const auto& [key, value] : now)
            store->Set(key, value);
        FUZZ_CHECK(store->Save());
    }
    auto reopened = OpenStore(in.sealed);
    for (const auto& [key, value] : now) {
        const std::optional<KvValue> read = ReadAnyType(*reopened, key);
        FUZZ_CHECK(read && Same(*read, value));
    }
    // Saving must not bring back a row that could not be read, unless the input set that key
    // itself.
    for (const auto& [key, row] : stored) {
        if (!now.contains(key))
            FUZZ_CHECK(!reopened->Has(key));
    }
    return 0;
}
