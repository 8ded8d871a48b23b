/*
 * Checks the chain that turns a pinned key in hex into the pin string for curl: hex to bytes, a
 * strict check of the PKCS#1 DER, wrapping into a SubjectPublicKeyInfo, then SHA-256 and Base64.
 * The steps are tested alone, and the whole through CurlPinFromKeyHex. Results are compared with
 * fixed bytes or with what the shared TlsIdentity exports, and input that is no key must be
 * refused.
 */
#include "engine/http/pinned_key.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>

#include "backend/web/tls_identity.h"

namespace {

using namespace engine::http;
using backend::TlsIdentity;

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// One generated key serves the whole file: RSA generation is slow.
const TlsIdentity& Rsa() {
    static const TlsIdentity identity = *TlsIdentity::Generate();
    return identity;
}

TEST(PinnedKeyTest, ParseKeyHexAcceptsOnlyUppercaseHexPairs) {
    EXPECT_EQ(ParseKeyHex("00FF7A"), (std::vector<uint8_t>{0x00, 0xFF, 0x7A}));
    // Empty text must give no value rather than an empty key; an odd digit count, lowercase,
    // spaces and a 0x prefix are refused as well.
    for (const char* bad : {"", "0", "ABC", "00ff", "0G", "0 ", " 00", "0x00"}) {
        EXPECT_FALSE(ParseKeyHex(bad).has_value()) << '"' << bad << '"';
    }
}

TEST(PinnedKeyTest, GeneratedKeyHasThePkcs1FormOfA2048BitKey) {
    const std::string hex = Rsa().PublicKeyHex();
    // 540 digits are 270 bytes: 4 for the outer header and 266 inside, made of 4 + 257 for the
    // modulus and 5 for the exponent.
    ASSERT_EQ(hex.size(), 540u);
    // SEQUENCE(266) { INTEGER(257) 00 <modulus> ... INTEGER(3) 65537 }
    EXPECT_EQ(hex.substr(0, 18), "3082010A0282010100");
    EXPECT_EQ(hex.substr(hex.size() - 10), "0203010001");
    auto der = ParseKeyHex(hex);
    ASSERT_TRUE(der);
    EXPECT_TRUE(IsRsaPublicKeyDer(*der));
}

TEST(PinnedKeyTest, RejectsDerThatIsNotOneRsaPublicKey) {
    std::vector<uint8_t> der = *ParseKeyHex(Rsa().PublicKeyHex());
    // One byte less or more makes the outer length disagree with the buffer size, so both variants
    // must fail.
    std::vector<uint8_t> truncated(der.begin(), der.end() - 1);
    std::vector<uint8_t> trailing = der;
    trailing.push_back(0);
    const std::vector<uint8_t> spki = Rsa().SubjectPublicKeyInfoDer();
    // 0x80 has its top bit set, which makes a DER INTEGER negative.
    const std::vector<uint8_t> negative = {0x30, 0x06, 0x02, 0x01, 0x80, 0x02, 0x01, 0x03};
    const std::vector<uint8_t> oneInteger = {0x30, 0x03, 0x02, 0x01, 0x03};
    // DER demands the shortest length form: a length of 6 is written 06, not 81 06.
    const std::vector<uint8_t> longFormForShort = {0x30, 0x81, 0x06, 0x02, 0x01,
                                                   0x05, 0x02, 0x01, 0x03};
    for (const auto& bad : {truncated, trailing, spki, negative, oneInteger, longFormForShort}) {
        EXPECT_FALSE(IsRsaPublicKeyDer(bad)) << bad.size() << " bytes";
    }
    // The counterpart to the refused cases: two positive INTEGERs with short lengths pass, so a
    // tiny size is no reason for refusal.
    EXPECT_TRUE(
        IsRsaPublicKeyDer(std::vector<uint8_t>{0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x03}));
}

TEST(PinnedKeyTest, SubjectPublicKeyInfoMatchesOpenSsl) {
    const auto pkcs1 = *ParseKeyHex(Rsa().PublicKeyHex());
    EXPECT_EQ(SubjectPublicKeyInfoFromRsaKey(pkcs1), Rsa().SubjectPublicKeyInfoDer());
}

TEST(PinnedKeyTest, SubjectPublicKeyInfoUsesShortLengthsForATinyKey) {
    const std::vector<uint8_t> pkcs1 = {0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x03};
    // The lengths add up from the inside: the BIT STRING holds 1 + 8 = 9 bytes, and the outer
    // SEQUENCE 15 + 11 = 26, which is 0x1A.
    const std::vector<uint8_t> expected = {
        0x30, 0x1A,                                      // SubjectPublicKeyInfo
        0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,  // rsaEncryption
        0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00,        // NULL
        0x03, 0x09, 0x00,                                // BIT STRING, no unused bits
        0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x03};
    EXPECT_EQ(SubjectPublicKeyInfoFromRsaKey(pkcs1), expected);
}

TEST(PinnedKeyTest, Base64MatchesTheStandardVectors) {
    // Lengths 0 to 6 cover each padding case; the last pair reaches the / of the standard
    // alphabet.
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"\xFF\xFE", "//4="}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Base64(Bytes(in)), out) << in;
}

TEST(PinnedKeyTest, CurlPinIsTheSha256OfTheSubjectPublicKeyInfo) {
    const std::vector<uint8_t> spki = Rsa().SubjectPublicKeyInfoDer();
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(spki.data(), spki.size(), digest);
    // The hash covers the whole SubjectPublicKeyInfo, not the bare PKCS#1 key that the hex holds.
    EXPECT_EQ(CurlPinFromKeyHex(Rsa().PublicKeyHex()), "sha256//" + Base64(digest));
}

TEST(PinnedKeyTest, CurlPinRefusesTextThatIsNoKey) {
    std::string lower = Rsa().PublicKeyHex();
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string spkiHex = [] {
        std::string hex;
        for (uint8_t b : Rsa().SubjectPublicKeyInfoDer())
            hex += fmt::format("{:02X}", b);
        return hex;
    }();
    // spkiHex is uppercase hex of a real key in the other wrapping, and the last text is the tiny
    // valid key plus one byte FF. Both get past the hex step, so the DER check has to refuse them.
    for (const std::string& bad :
         {std::string(), lower, spkiHex, std::string("3006020105020103FF")}) {
        EXPECT_FALSE(CurlPinFromKeyHex(bad).has_value()) << bad.substr(0, 20);
    }
}

}  // namespace
