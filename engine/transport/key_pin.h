#pragma once
// The pinned server key: a client accepts a server exactly when the public
// key in its certificate is this one. TLS 1.3's CertificateVerify proves that
// the server holds the matching private key, so no CA is consulted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::transport {

class KeyPin {
public:
    enum class Form : uint8_t { Pkcs1, SubjectPublicKeyInfo };

    // Hex (either case) of the DER of an RSA public key, as PKCS#1
    // RSAPublicKey or as SubjectPublicKeyInfo, or of an Ed25519 key's
    // SubjectPublicKeyInfo. Null for anything else.
    static std::optional<KeyPin> FromHex(std::string_view hex);
    static std::optional<KeyPin> FromDer(std::span<const uint8_t> der);

    Form form() const { return form_; }
    const std::vector<uint8_t>& der() const { return der_; }

    // True when `spkiDer`, a certificate's SubjectPublicKeyInfo, holds this
    // key: compared as SubjectPublicKeyInfo, or as the PKCS#1 key inside it.
    bool Matches(std::span<const uint8_t> spkiDer) const;

private:
    Form form_ = Form::Pkcs1;
    std::vector<uint8_t> der_;
};

// The PKCS#1 RSAPublicKey inside an RSA SubjectPublicKeyInfo; null when the
// input is not one.
std::optional<std::vector<uint8_t>> Pkcs1FromSubjectPublicKeyInfo(std::span<const uint8_t> spki);

// Whether `spki` is an Ed25519 SubjectPublicKeyInfo (a 32-byte key).
bool IsEd25519SubjectPublicKeyInfo(std::span<const uint8_t> spki);

std::string ToUpperHex(std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> FromHex(std::string_view hex);

}  // namespace engine::transport
