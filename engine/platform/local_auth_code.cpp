/*
 * Makes, reads and checks the signed texts that prove a local player's identity. A server auth
 * code goes from signing to text, then through parsing into fields, and verification rebuilds the
 * signed text from those fields. The identity signature takes a similar path but signs a binary
 * message instead. Parsing checks form only, so a caller must also run the matching verify
 * function before relying on the fields.
 */
#include "engine/platform/local_auth_code.h"

#include <sodium.h>

#include <charconv>
#include <mutex>

#include "engine/core/hex.h"

namespace engine::platform {
namespace {

constexpr std::string_view kPrefix = "lgs1.";

// A throw inside call_once leaves the flag unset, so the next caller tries the initialisation
// again.
void EnsureSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium cannot start");
    });
}

template <size_t N>
bool ReadHex(std::string_view text, std::array<uint8_t, N>& out) {
    // The exact length keeps the indexing below in range: a 32-byte key needs 64 digits.
    if (text.size() != 2 * N)
        return false;
    for (size_t i = 0; i < N; ++i) {
        const int hi = HexDigitValue(text[2 * i]);
        const int lo = HexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The first digit is the high half: "a5" gives 10 << 4 | 5 = 165.
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// `count` must not exceed N; a smaller one writes only the leading bytes.
template <size_t N>
std::string Hex(const std::array<uint8_t, N>& bytes, size_t count = N) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// Splits off the text up to the next dot; false when there is none.
bool Next(std::string_view& rest, std::string_view& part) {
    // Without a dot both views stay as they were. Two dots in a row give an empty part, which the
    // callers' length checks refuse.
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos)
        return false;
    part = rest.substr(0, dot);
    rest.remove_prefix(dot + 1);
    return true;
}

// Signing and verifying both build their text here, so any change to the format invalidates the
// codes already issued.
std::string SignedText(const LocalAuthCode& code) {
    return std::string(kPrefix) + Hex(code.publicKey) + "." + Hex(code.nonce) + "." +
           std::to_string(code.issuedAt);
}

}  // namespace

std::optional<LocalAuthCode> ParseLocalAuthCode(std::string_view text) {
    if (!text.starts_with(kPrefix))
        return std::nullopt;
    std::string_view rest = text.substr(kPrefix.size());
    std::string_view key, nonce, issued;
    LocalAuthCode code;
    // Takes three parts off the front; what is left in `rest` is the signature.
    if (!Next(rest, key) || !Next(rest, nonce) || !Next(rest, issued))
        return std::nullopt;
    if (!ReadHex(key, code.publicKey) || !ReadHex(nonce, code.nonce) ||
        !ReadHex(rest, code.signature))
        return std::nullopt;
    // Twelve digits fit easily in an int64_t. The minus is refused here because from_chars would
    // accept it.
    if (issued.empty() || issued.size() > 12 || issued.front() == '-')
        return std::nullopt;
    // from_chars stops quietly at the first non-digit, so "12x" yields 12 without an error; only
    // the end check rejects it.
    auto [end, ec] = std::from_chars(issued.data(), issued.data() + issued.size(), code.issuedAt);
    if (ec != std::errc() || end != issued.data() + issued.size())
        return std::nullopt;
    return code;
}

bool VerifyLocalAuthCode(const LocalAuthCode& code) {
    EnsureSodium();
    const std::string text = SignedText(code);
    return crypto_sign_verify_detached(code.signature.data(),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       text.size(), code.publicKey.data()) == 0;
}

std::optional<LocalIdentitySignature> ParseLocalIdentitySignature(std::string_view publicKeyUrl,
                                                                  std::string_view signature,
                                                                  std::string_view salt,
                                                                  std::string_view timestamp) {
    constexpr std::string_view kKeyPrefix = "local-games-service:";
    LocalIdentitySignature out;
    if (!publicKeyUrl.starts_with(kKeyPrefix) ||
        !ReadHex(publicKeyUrl.substr(kKeyPrefix.size()), out.publicKey) ||
        !ReadHex(signature, out.signature) || !ReadHex(salt, out.salt))
        return std::nullopt;
    // Fifteen digits leave room for milliseconds, where the auth code's seconds get twelve.
    if (timestamp.empty() || timestamp.size() > 15 || timestamp.front() == '-')
        return std::nullopt;
    auto [end, ec] =
        std::from_chars(timestamp.data(), timestamp.data() + timestamp.size(), out.timestamp);
    if (ec != std::errc() || end != timestamp.data() + timestamp.size())
        return std::nullopt;
    return out;
}

bool VerifyLocalIdentitySignature(const LocalIdentitySignature& signature,
                                  std::string_view playerId, std::string_view appId) {
    // Ties the claimed id to the key before the signature counts. This call also starts libsodium
    // for the verification below.
    if (LocalPlayerId(signature.publicKey) != playerId)
        return false;
    // No separator is needed: the id has just been matched, so it is 38 characters long.
    std::string message = std::string(playerId) + std::string(appId);
    // Appends the high byte first: 258 becomes six zero bytes, then 1, then 2.
    for (int shift = 56; shift >= 0; shift -= 8)
        message += static_cast<char>((signature.timestamp >> shift) & 0xff);
    message.append(signature.salt.begin(), signature.salt.end());
    return crypto_sign_verify_detached(signature.signature.data(),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), signature.publicKey.data()) == 0;
}

std::string LocalPlayerId(const std::array<uint8_t, 32>& publicKey) {
    EnsureSodium();
    std::array<uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), publicKey.data(), publicKey.size());
    // 16 of the digest's 32 bytes give the 32 hex digits.
    return "local:" + Hex(digest, 16);
}

std::string LocalAuthCodeNonce(const LocalAuthCode& code) {
    return Hex(code.nonce);
}

std::string SignLocalAuthCode(const std::array<uint8_t, 64>& secretKey, int64_t issuedAt) {
    EnsureSodium();
    LocalAuthCode code;
    // Derives the public key from the secret one, so the two halves in a code match.
    crypto_sign_ed25519_sk_to_pk(code.publicKey.data(), secretKey.data());
    randombytes_buf(code.nonce.data(), code.nonce.size());
    code.issuedAt = issuedAt;
    const std::string text = SignedText(code);
    // The null skips the length output, as a detached Ed25519 signature has 64 bytes.
    crypto_sign_detached(code.signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         secretKey.data());
    return text + "." + Hex(code.signature);
}

}  // namespace engine::platform
