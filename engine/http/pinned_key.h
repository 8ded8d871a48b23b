#pragma once
// The pinned server key: an RSA public key written as the uppercase
// hexadecimal of its PKCS#1 RSAPublicKey DER (SEQUENCE of modulus and
// exponent; 540 digits for a 2048-bit key). Transfers hand libcurl the
// sha256 of the SubjectPublicKeyInfo that wraps it, which matches the
// server's certificate exactly when the server's key is this key.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::http {

// Bytes of an uppercase hexadecimal text; nullopt for an empty or odd-length
// text or any character other than 0-9 and A-F (the key is compared as text,
// so lowercase digits never match).
std::optional<std::vector<uint8_t>> ParseKeyHex(std::string_view hex);

// True when the bytes are one DER SEQUENCE of two positive INTEGERs
// (modulus, exponent) and nothing else.
bool IsRsaPublicKeyDer(std::span<const uint8_t> der);

// SEQUENCE { SEQUENCE { rsaEncryption, NULL }, BIT STRING { pkcs1 } }.
std::vector<uint8_t> SubjectPublicKeyInfoFromRsaKey(std::span<const uint8_t> pkcs1);

std::string Base64(std::span<const uint8_t> bytes);

// "sha256//<base64 of sha256(SPKI)>" for CURLOPT_PINNEDPUBLICKEY, or nullopt
// when the text is not a valid key.
std::optional<std::string> CurlPinFromKeyHex(std::string_view hex);

}  // namespace engine::http
