#pragma once
// A server's key and self-signed certificate, made fresh in memory so that
// tests and the local backend never ship or reuse a key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::transport {

// RSA-2048 for the web API, whose pin format is an RSA key's; Ed25519 for
// the realtime servers, whose handshakes it signs some 50 times faster.
enum class KeyKind : uint8_t { Rsa2048, Ed25519 };

struct ServerIdentity {
    KeyKind kind = KeyKind::Rsa2048;
    std::string certificatePem;
    std::string privateKeyPem;  // PKCS#8, unencrypted: keep it in memory
    std::vector<uint8_t> certificateDer;
    std::vector<uint8_t> publicKeyPkcs1Der;  // RSAPublicKey; empty for Ed25519
    std::vector<uint8_t> publicKeySpkiDer;   // SubjectPublicKeyInfo
    // What clients pin (ClientSettings): uppercase hex of the PKCS#1 DER of
    // an RSA key, of the SubjectPublicKeyInfo DER of an Ed25519 key.
    std::string pinnedKeyHex;
};

// A new key and a certificate for "localhost" signed with it, valid from an
// hour ago for 30 days. Null (with a reason) if GnuTLS fails.
std::optional<ServerIdentity> GenerateServerIdentity(std::string* error = nullptr);
std::optional<ServerIdentity> GenerateServerIdentity(KeyKind kind, std::string* error = nullptr);

// The public key forms of an existing PEM certificate (pin and key fields
// filled, the private key left empty).
std::optional<ServerIdentity> DescribeCertificate(std::string_view certificatePem,
                                                  std::string* error = nullptr);

}  // namespace engine::transport
