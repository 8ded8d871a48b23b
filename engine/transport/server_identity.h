#pragma once
// A server's key and self-signed certificate, made fresh in memory so that
// tests and the local backend never ship or reuse a key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::transport {

struct ServerIdentity {
    std::string certificatePem;
    std::string privateKeyPem;  // PKCS#8, unencrypted: keep it in memory
    std::vector<uint8_t> certificateDer;
    std::vector<uint8_t> publicKeyPkcs1Der;  // RSAPublicKey
    std::vector<uint8_t> publicKeySpkiDer;   // SubjectPublicKeyInfo
    // Uppercase hex of the PKCS#1 DER: what clients pin (ClientSettings).
    std::string pinnedKeyHex;
};

// A new RSA-2048 key and a certificate for "localhost" signed with it, valid
// from an hour ago for 30 days. Null (with a reason) if GnuTLS fails.
std::optional<ServerIdentity> GenerateServerIdentity(std::string* error = nullptr);

// The public key forms of an existing PEM certificate (pin and key fields
// filled, the private key left empty).
std::optional<ServerIdentity> DescribeCertificate(std::string_view certificatePem,
                                                  std::string* error = nullptr);

}  // namespace engine::transport
