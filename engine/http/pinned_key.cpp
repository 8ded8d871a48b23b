/*
 * Turns the hexadecimal text of an RSA key into the pin string that libcurl compares. The text is
 * decoded to bytes, the bytes are checked as strict DER, wrapped in a SubjectPublicKeyInfo, hashed
 * with SHA-256 and written as base64. A failure in decoding, checking or hashing ends the chain
 * with nullopt. The functions share no mutable state.
 */
#include "engine/http/pinned_key.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

namespace engine::http {
namespace {

// OID 1.2.840.113549.1.1.1 (rsaEncryption) followed by NULL parameters.
constexpr uint8_t kRsaAlgorithmId[] = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                       0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};

// Writes a DER length in its shortest form. Below 0x80 it is a single byte; above, a count byte
// comes first and then the value, high byte first. 270 is 0x010E and becomes 82 01 0E.
void AppendLength(std::vector<uint8_t>& out, size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
        return;
    }
    uint8_t bytes[sizeof(size_t)];
    int n = 0;
    for (size_t l = length; l != 0; l >>= 8)
        bytes[n++] = static_cast<uint8_t>(l & 0xFF);
    out.push_back(static_cast<uint8_t>(0x80 | n));
    while (n > 0)
        out.push_back(bytes[--n]);
}

// Reads one DER tag-length header at `pos`; on success leaves `pos` at the
// content and returns its length.
std::optional<size_t> ReadHeader(std::span<const uint8_t> der, size_t& pos, uint8_t tag) {
    // Needs at least the tag and one length byte, so both reads stay in bounds.
    if (pos + 2 > der.size() || der[pos] != tag)
        return std::nullopt;
    ++pos;
    size_t length = der[pos++];
    if (length & 0x80) {
        const size_t n = length & 0x7F;
        // DER forbids the indefinite form (n of 0) and leading zero bytes. The limit of four bytes
        // also keeps the shift below from overflowing.
        if (n == 0 || n > 4 || pos + n > der.size() || der[pos] == 0)
            return std::nullopt;
        length = 0;
        for (size_t i = 0; i < n; ++i)
            length = (length << 8) | der[pos++];
        // For example 81 05 is refused, since 5 fits in a single byte.
        if (length < 0x80)
            return std::nullopt;  // not the shortest form
    }
    // pos is at most the size here, so the subtraction cannot wrap. Callers may rely on the
    // content lying inside the span.
    if (length > der.size() - pos)
        return std::nullopt;
    return length;
}

// Steps over one INTEGER without keeping its value. The top bit of the first byte is the sign, so
// a positive number that has it set must carry a leading 00. The test for zero length comes first
// because der[pos] could otherwise lie past the end.
bool ReadPositiveInteger(std::span<const uint8_t> der, size_t& pos) {
    auto length = ReadHeader(der, pos, 0x02);
    if (!length || *length == 0 || (der[pos] & 0x80))
        return false;
    pos += *length;
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseKeyHex(std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The high digit comes first: '3' and '0' give 0x30.
        const int hi = digit(hex[2 * i]);
        const int lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return bytes;
}

bool IsRsaPublicKeyDer(std::span<const uint8_t> der) {
    size_t pos = 0;
    auto length = ReadHeader(der, pos, 0x30);
    // The outer SEQUENCE must end exactly where the bytes do, so trailing data is refused.
    if (!length || pos + *length != der.size())
        return false;
    // The second call starts where the first left pos, and the two integers must fill the
    // sequence.
    return ReadPositiveInteger(der, pos) && ReadPositiveInteger(der, pos) && pos == der.size();
}

std::vector<uint8_t> SubjectPublicKeyInfoFromRsaKey(std::span<const uint8_t> pkcs1) {
    std::vector<uint8_t> bitString;
    bitString.push_back(0x03);
    // The extra one counts the unused-bits byte: a 270-byte key gives a content length of 271.
    AppendLength(bitString, pkcs1.size() + 1);
    bitString.push_back(0x00);  // no unused bits
    bitString.insert(bitString.end(), pkcs1.begin(), pkcs1.end());

    std::vector<uint8_t> spki;
    spki.push_back(0x30);
    // The lengths are written from the inside out, because this one covers the finished bit string
    // with its own header.
    AppendLength(spki, sizeof kRsaAlgorithmId + bitString.size());
    spki.insert(spki.end(), std::begin(kRsaAlgorithmId), std::end(kRsaAlgorithmId));
    spki.insert(spki.end(), bitString.begin(), bitString.end());
    return spki;
}

std::string Base64(std::span<const uint8_t> bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: a 32-byte digest needs 34 / 3 * 4 = 44 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes may remain. Two give three characters and one '=', as with a 32-byte
    // digest; one gives two characters and "==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        const uint32_t v = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> CurlPinFromKeyHex(std::string_view hex) {
    auto key = ParseKeyHex(hex);
    if (!key || !IsRsaPublicKeyDer(*key))
        return std::nullopt;
    const std::vector<uint8_t> spki = SubjectPublicKeyInfoFromRsaKey(*key);
    uint8_t digest[32];
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, spki.data(), spki.size(), digest) != 0) {
        return std::nullopt;
    }
    return "sha256//" + Base64(digest);
}

}  // namespace engine::http
