#pragma once
// The server auth code of the local games service, and how a game server
// checks it. The service's player id is derived from the public half of the
// install's signing key, so a code proves its player id without any secret
// shared with the server:
//
//   "lgs1.<public key>.<nonce>.<issued at>.<signature>"
//
// with the 32-byte Ed25519 public key, a 16-byte nonce and the 64-byte
// signature in lower-case hex, the issue time in unix seconds (decimal), and
// the signature made over everything before its own dot.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::platform {

struct LocalAuthCode {
    std::array<uint8_t, 32> publicKey{};
    std::array<uint8_t, 16> nonce{};
    int64_t issuedAt = 0;
    std::array<uint8_t, 64> signature{};
};

// Reads a code's fields; nothing when it is not of this form (the signature
// is not checked here).
std::optional<LocalAuthCode> ParseLocalAuthCode(std::string_view text);
// True when the signature is the key's over the code's text.
bool VerifyLocalAuthCode(const LocalAuthCode& code);
// "local:" and the first 32 hex digits of the public key's SHA-256.
std::string LocalPlayerId(const std::array<uint8_t, 32>& publicKey);
// The nonce as hex: what a server remembers to take each code once.
std::string LocalAuthCodeNonce(const LocalAuthCode& code);

// The identity signature of the local iOS games bridge: the key's Ed25519
// signature over the player id, the app identifier, the time stamp (unix
// milliseconds, 8 bytes big-endian) and the salt, sent as the public key URL
// "local-games-service:<key hex>", the signature and salt in hex (either
// case) and the time stamp in decimal.
struct LocalIdentitySignature {
    std::array<uint8_t, 32> publicKey{};
    std::array<uint8_t, 64> signature{};
    std::array<uint8_t, 16> salt{};
    int64_t timestamp = 0;
};

std::optional<LocalIdentitySignature> ParseLocalIdentitySignature(std::string_view publicKeyUrl,
                                                                  std::string_view signature,
                                                                  std::string_view salt,
                                                                  std::string_view timestamp);
// True when the signature is the key's over this player id and app, and the
// player id is the key's own.
bool VerifyLocalIdentitySignature(const LocalIdentitySignature& signature,
                                  std::string_view playerId, std::string_view appId);

// Makes a code with a 64-byte Ed25519 secret key (the form libsodium keeps,
// public half included).
std::string SignLocalAuthCode(const std::array<uint8_t, 64>& secretKey, int64_t issuedAt);

}  // namespace engine::platform
