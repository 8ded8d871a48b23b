/*
 * Recognises public keys in DER form and compares a pinned key with the one a server presents.
 * KeyPin::FromHex decodes text and hands it to FromDer, which accepts a bare RSA key or a
 * SubjectPublicKeyInfo holding an RSA or Ed25519 key, and remembers which form it got. Matches
 * uses that form to decide whether the server's key must be unwrapped before comparing. The
 * parsing helpers work on views into the caller's bytes and give an empty result for input they do
 * not accept.
 */
#include "engine/transport/key_pin.h"

#include <algorithm>

#include "engine/core/hex.h"

namespace engine::transport {

namespace {

// One DER element: its tag, and where its contents lie.
struct DerElement {
    uint8_t tag = 0;
    std::span<const uint8_t> contents;
    std::span<const uint8_t> rest;  // what follows the element
};

// Definite lengths only (DER forbids the others), at most 4 length bytes.
std::optional<DerElement> ReadDer(std::span<const uint8_t> in) {
    if (in.size() < 2)
        return std::nullopt;
    DerElement element;
    element.tag = in[0];
    size_t pos = 2;
    size_t length = in[1];
    // Long form: the low seven bits say how many length bytes follow. For 82 01 0a, count is 2,
    // length is 266 and the contents start at offset 4. A count of zero would be the indefinite
    // form.
    if (length & 0x80) {
        size_t count = length & 0x7f;
        if (count == 0 || count > 4 || in.size() < 2 + count)
            return std::nullopt;
        length = 0;
        for (size_t i = 0; i < count; ++i)
            length = (length << 8) | in[2 + i];
        pos = 2 + count;
    }
    // Compared by subtraction because pos never exceeds in.size() here, while pos + length could
    // overflow where size_t has 32 bits.
    if (length > in.size() - pos)
        return std::nullopt;
    element.contents = in.subspan(pos, length);
    element.rest = in.subspan(pos + length);
    return element;
}

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kBitString = 0x03;
constexpr uint8_t kObjectId = 0x06;
// 1.2.840.113549.1.1.1, rsaEncryption.
constexpr uint8_t kRsaEncryption[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x01};

// Requires a SEQUENCE of exactly two non-empty INTEGERs with nothing after it. The numbers
// themselves are not judged.
bool IsRsaPublicKey(std::span<const uint8_t> der) {
    auto outer = ReadDer(der);
    if (!outer || outer->tag != kSequence || !outer->rest.empty())
        return false;
    auto modulus = ReadDer(outer->contents);
    if (!modulus || modulus->tag != kInteger || modulus->contents.empty())
        return false;
    auto exponent = ReadDer(modulus->rest);
    return exponent && exponent->tag == kInteger && !exponent->contents.empty() &&
           exponent->rest.empty();
}

// 1.3.101.112, id-Ed25519.
constexpr uint8_t kEd25519[] = {0x2b, 0x65, 0x70};

// The algorithm's object id and the key's bits of a SubjectPublicKeyInfo
// whose bit string has no unused bits.
struct SpkiParts {
    std::span<const uint8_t> algorithm;
    std::span<const uint8_t> algorithmRest;  // parameters, if any
    std::span<const uint8_t> key;
};

// Walks the outer SEQUENCE into the algorithm and then the key, each step continuing from the
// `rest` of the one before. The views returned point into `spki`, which must outlive them.
std::optional<SpkiParts> ReadSpki(std::span<const uint8_t> spki) {
    auto outer = ReadDer(spki);
    if (!outer || outer->tag != kSequence || !outer->rest.empty())
        return std::nullopt;
    auto algorithm = ReadDer(outer->contents);
    if (!algorithm || algorithm->tag != kSequence)
        return std::nullopt;
    auto oid = ReadDer(algorithm->contents);
    if (!oid || oid->tag != kObjectId)
        return std::nullopt;
    auto key = ReadDer(algorithm->rest);
    if (!key || key->tag != kBitString || !key->rest.empty() || key->contents.empty() ||
        key->contents[0] != 0)  // no unused bits
        return std::nullopt;
    // The first content byte only counts unused bits, so it is cut off: an Ed25519 bit string of
    // 33 bytes yields a 32-byte key.
    return SpkiParts{oid->contents, oid->rest, key->contents.subspan(1)};
}

}  // namespace

bool IsEd25519SubjectPublicKeyInfo(std::span<const uint8_t> spki) {
    auto parts = ReadSpki(spki);
    // The algorithm has no parameters, the key is 32 bytes.
    return parts && std::ranges::equal(parts->algorithm, std::span<const uint8_t>(kEd25519)) &&
           parts->algorithmRest.empty() && parts->key.size() == 32;
}

std::optional<std::vector<uint8_t>> Pkcs1FromSubjectPublicKeyInfo(std::span<const uint8_t> spki) {
    auto parts = ReadSpki(spki);
    if (!parts || !std::ranges::equal(parts->algorithm, std::span<const uint8_t>(kRsaEncryption)))
        return std::nullopt;
    auto pkcs1 = parts->key;
    if (!IsRsaPublicKey(pkcs1))
        return std::nullopt;
    return std::vector<uint8_t>(pkcs1.begin(), pkcs1.end());
}

std::optional<KeyPin> KeyPin::FromDer(std::span<const uint8_t> der) {
    KeyPin pin;
    // The two forms cannot be confused: a bare RSA key starts with an INTEGER inside its SEQUENCE,
    // a SubjectPublicKeyInfo with another SEQUENCE.
    if (IsRsaPublicKey(der)) {
        pin.form_ = Form::Pkcs1;
    } else if (Pkcs1FromSubjectPublicKeyInfo(der) || IsEd25519SubjectPublicKeyInfo(der)) {
        pin.form_ = Form::SubjectPublicKeyInfo;
    } else {
        return std::nullopt;
    }
    pin.der_.assign(der.begin(), der.end());
    return pin;
}

std::optional<KeyPin> KeyPin::FromHex(std::string_view hex) {
    // Qualified because the plain name would find this member function instead of the decoder
    // below.
    auto der = transport::FromHex(hex);
    if (!der)
        return std::nullopt;
    return FromDer(*der);
}

bool KeyPin::Matches(std::span<const uint8_t> spkiDer) const {
    // This form is compared byte for byte, algorithm parameters included. A bare RSA pin is
    // compared with the key inside, so a server key of another type gives no value and does not
    // match.
    if (form_ == Form::SubjectPublicKeyInfo)
        return std::ranges::equal(spkiDer, der_);
    auto pkcs1 = Pkcs1FromSubjectPublicKeyInfo(spkiDer);
    return pkcs1 && *pkcs1 == der_;
}

std::string ToUpperHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

// Empty text, an odd number of digits or any non-hex character refuses the whole input. "1f" gives
// high 1 and low 15, so the byte 31.
std::optional<std::vector<uint8_t>> FromHex(std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = engine::HexDigitValue(hex[2 * i]);
        int low = engine::HexDigitValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

}  // namespace engine::transport
