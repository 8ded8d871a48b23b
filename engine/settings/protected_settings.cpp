/*
 * Encrypts and decrypts the values of the protected store with libsodium's secretbox, under a key
 * kept in a file of the settings folder. Open comes first: it loads the key, or moves an unusable
 * key file aside and writes a fresh key, and only then sets haveKey_, which Seal and Unseal both
 * check. Seal packs type, key name and payload into one plain text and encrypts it; Unseal
 * decrypts and hands the result to Parse, which checks the layout and the key name. Close wipes
 * the key, so both calls fail until the next Open.
 */
#include "engine/settings/protected_settings.h"

#include <sodium.h>

#include <array>
#include <bit>
#include <cstring>

#include "engine/core/log.h"
#include "engine/device/private_files.h"
#include "engine/settings/settings.h"
#include "engine/settings/settings_stores.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kKeyFileName = "protected.key";
// Stored form: version byte, nonce, then the secretbox of
// (type byte, key length as 4 bytes little-endian, key, payload).
constexpr unsigned char kFormatVersion = 1;
// 1 + 24 = 25 bytes; the ciphertext starts at this offset.
constexpr size_t kHeader = 1 + crypto_secretbox_NONCEBYTES;

// Writes byte by byte, so the stored form does not depend on the machine's byte order: 258 becomes
// 02 01 00 00.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// The caller must have checked that four bytes are readable. Widening before the shift keeps a
// high top byte out of the sign bit of an int.
uint32_t GetU32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

class SecretBoxCodec final : public detail::KvCodec {
public:
    explicit SecretBoxCodec(std::string tag) : tag_(std::move(tag)) {}
    ~SecretBoxCodec() override { Close(); }

    bool Open(const fs::path& folder) override {
        // Drops the key of an earlier folder, so a failed Open leaves none in use.
        Close();
        if (sodium_init() < 0) {
            Log::Error("{} the crypto library cannot start", tag_);
            return false;
        }
        const fs::path file = folder / kKeyFileName;
        std::error_code ec;
        // Does not follow links, so a symbolic link in the key's place is moved aside too, not
        // read through.
        const auto status = fs::symlink_status(file, ec);
        if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
            // A folder (or anything else) in the key's place holds no key.
            auto aside = files::MoveAside(file);
            Log::Error(
                "{} the key file {} is not a file; it was moved aside{}; values sealed under "
                "the old key read as absent",
                tag_, file.string(), aside ? " to " + aside->string() : std::string(" (failed)"));
            if (!aside)
                return false;
        }
        if (auto bytes = files::ReadWholeFile(file)) {
            // Only the exact key length counts as a key; a file cut to 31 bytes takes the path
            // below.
            if (bytes->size() == key_.size()) {
                files::EnsurePrivateFile(file);  // tightens a key file left too open
                std::memcpy(key_.data(), bytes->data(), key_.size());
                sodium_memzero(bytes->data(), bytes->size());
                haveKey_ = true;
                return true;
            }
            sodium_memzero(bytes->data(), bytes->size());
            auto aside = files::MoveAside(file);
            Log::Error(
                "{} the key file {} is unusable and was moved aside{}; values sealed "
                "under it read as absent",
                tag_, file.string(), aside ? "" : " (failed)");
            // Stopping here keeps the new key from being written over a file that could not be
            // moved.
            if (!aside)
                return false;
        }
        crypto_secretbox_keygen(key_.data());
        std::string bytes(reinterpret_cast<const char*>(key_.data()), key_.size());
        // The key reaches the disk before haveKey_ is set, so nothing is sealed under a key the
        // next run could not load.
        std::string error = files::WritePrivateFile(file, bytes);
        sodium_memzero(bytes.data(), bytes.size());
        if (!error.empty()) {
            Log::Error("{} cannot keep a key ({}); protected values cannot be saved", tag_, error);
            Close();
            return false;
        }
        haveKey_ = true;
        return true;
    }

    void Close() override {
        sodium_memzero(key_.data(), key_.size());
        haveKey_ = false;
    }

    bool Seal(std::string_view key, const detail::KvValue& value, std::string& out) override {
        if (!haveKey_)
            return false;
        std::string plain;
        plain.push_back(static_cast<char>(value.type));
        // The length marks where the key ends; without it key "ab" with text "c" would pack like
        // key "a" with text "bc".
        PutU32(plain, static_cast<uint32_t>(key.size()));
        plain.append(key);
        switch (value.type) {
            case detail::KvType::Int:
                PutU32(plain, static_cast<uint32_t>(value.i));
                break;
            case detail::KvType::Float:
                // Keeps the exact bits, so negative zero and NaN survive the round trip.
                PutU32(plain, std::bit_cast<uint32_t>(value.f));
                break;
            case detail::KvType::String:
                plain.append(value.s);
                break;
        }
        // An Int under the key "hp" packs to 1 + 4 + 2 + 4 = 11 bytes and is stored as 25 + 16 +
        // 11 = 52.
        out.assign(kHeader + crypto_secretbox_MACBYTES + plain.size(), '\0');
        auto* o = reinterpret_cast<unsigned char*>(out.data());
        o[0] = kFormatVersion;
        // A secretbox nonce must not repeat under one key, so every call draws a new one; sealing
        // the same value twice gives different bytes.
        randombytes_buf(o + 1, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(o + kHeader, reinterpret_cast<const unsigned char*>(plain.data()),
                              plain.size(), o + 1, key_.data());
        sodium_memzero(plain.data(), plain.size());
        return true;
    }

    bool Unseal(std::string_view key, std::string_view stored, detail::KvValue& out) override {
        // The size check comes before stored[0] is read and keeps the subtraction for `plain`
        // below from wrapping.
        if (!haveKey_ || stored.size() < kHeader + crypto_secretbox_MACBYTES ||
            static_cast<unsigned char>(stored[0]) != kFormatVersion) {
            return false;
        }
        const auto* s = reinterpret_cast<const unsigned char*>(stored.data());
        std::string plain(stored.size() - kHeader - crypto_secretbox_MACBYTES, '\0');
        auto* p = reinterpret_cast<unsigned char*>(plain.data());
        // Fails when the authentication tag does not match, as for changed bytes or another key;
        // Parse then never runs and `out` keeps its old content.
        bool ok = crypto_secretbox_open_easy(p, s + kHeader, stored.size() - kHeader, s + 1,
                                             key_.data()) == 0;
        ok = ok && Parse(key, plain, out);
        sodium_memzero(plain.data(), plain.size());
        return ok;
    }

private:
    static bool Parse(std::string_view key, std::string_view plain, detail::KvValue& out) {
        if (plain.size() < 5)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(plain.data());
        const uint32_t keyLength = GetU32(p + 1);
        if (keyLength > plain.size() - 5 || plain.substr(5, keyLength) != key)
            return false;
        const std::string_view payload = plain.substr(5 + keyLength);
        const auto* q = reinterpret_cast<const unsigned char*>(payload.data());
        switch (static_cast<detail::KvType>(p[0])) {
            case detail::KvType::Int:
                if (payload.size() != 4)
                    return false;
                out = {detail::KvType::Int, static_cast<int32_t>(GetU32(q)), 0.0f, {}};
                return true;
            case detail::KvType::Float:
                if (payload.size() != 4)
                    return false;
                out = {detail::KvType::Float, 0, std::bit_cast<float>(GetU32(q)), {}};
                return true;
            case detail::KvType::String:
                // Text takes whatever remains, so an empty payload is a present, empty string.
                out = {detail::KvType::String, 0, 0.0f, std::string(payload)};
                return true;
        }
        // Reached when the type byte is none of the known kinds.
        return false;
    }

    std::string tag_;
    std::array<unsigned char, crypto_secretbox_KEYBYTES> key_{};
    // While false, the content of key_ must not be used.
    bool haveKey_ = false;
};

}  // namespace

namespace detail {
std::unique_ptr<KvCodec> MakeSecretBoxCodec(std::string tag) {
    return std::make_unique<SecretBoxCodec>(std::move(tag));
}
}  // namespace detail

// Follows the folder configured at the time of the call; it neither creates nor checks the file.
fs::path ProtectedSettings::KeyFilePath() {
    return Settings::Folder() / kKeyFileName;
}

}  // namespace engine
