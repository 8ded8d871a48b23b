/*
 * Checks how a client's pinned key is read and compared with the key a server presents. A pin is
 * the hex of a DER public key in one of two forms, the bare PKCS#1 RSA key or the
 * SubjectPublicKeyInfo (SPKI) around a key, and Matches takes the presented key as SPKI in both
 * cases. The tests use a shared RSA identity, generate others to serve as wrong keys, and damage
 * encodings that FromHex or FromDer must refuse.
 */
#include "engine/transport/key_pin.h"

#include <gtest/gtest.h>

#include "engine/transport/server_identity.h"
#include "tests/support/link_fixture.h"

namespace {

using namespace engine::transport;

TEST(KeyPin, BothFormsOfTheKeyMatchItsCertificateAndNoOtherKey) {
    const ServerIdentity& identity = test::TestIdentity();
    std::string error;
    auto other = GenerateServerIdentity(&error);
    ASSERT_TRUE(other) << error;

    // For an RSA identity pinnedKeyHex is the PKCS#1 form. FromHex has to tell the forms apart by
    // their structure, as nothing in the text names one.
    auto pkcs1 = KeyPin::FromHex(identity.pinnedKeyHex);
    auto spki = KeyPin::FromHex(ToUpperHex(identity.publicKeySpkiDer));
    ASSERT_TRUE(pkcs1);
    ASSERT_TRUE(spki);
    EXPECT_EQ(pkcs1->form(), KeyPin::Form::Pkcs1);
    EXPECT_EQ(spki->form(), KeyPin::Form::SubjectPublicKeyInfo);
    EXPECT_TRUE(pkcs1->Matches(identity.publicKeySpkiDer));
    EXPECT_TRUE(spki->Matches(identity.publicKeySpkiDer));
    EXPECT_FALSE(pkcs1->Matches(other->publicKeySpkiDer));
    EXPECT_FALSE(spki->Matches(other->publicKeySpkiDer));
}

TEST(KeyPin, AnEd25519KeyIsPinnedByItsSubjectPublicKeyInfo) {
    std::string error;
    auto ed = GenerateServerIdentity(KeyKind::Ed25519, &error);
    ASSERT_TRUE(ed) << error;
    EXPECT_EQ(ed->kind, KeyKind::Ed25519);
    // PKCS#1 describes RSA keys only, so an Ed25519 identity leaves that field empty and is pinned
    // by the SPKI.
    EXPECT_TRUE(ed->publicKeyPkcs1Der.empty());
    EXPECT_EQ(ed->pinnedKeyHex, ToUpperHex(ed->publicKeySpkiDer));
    // 12 bytes of header and the 32-byte key.
    EXPECT_EQ(ed->publicKeySpkiDer.size(), 44u);
    EXPECT_TRUE(IsEd25519SubjectPublicKeyInfo(ed->publicKeySpkiDer));
    EXPECT_FALSE(IsEd25519SubjectPublicKeyInfo(test::TestIdentity().publicKeySpkiDer));

    auto pin = KeyPin::FromHex(ed->pinnedKeyHex);
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->form(), KeyPin::Form::SubjectPublicKeyInfo);
    EXPECT_TRUE(pin->Matches(ed->publicKeySpkiDer));
    EXPECT_FALSE(pin->Matches(test::TestIdentity().publicKeySpkiDer));
    auto other = GenerateServerIdentity(KeyKind::Ed25519, &error);
    ASSERT_TRUE(other) << error;
    EXPECT_FALSE(pin->Matches(other->publicKeySpkiDer));
    EXPECT_FALSE(KeyPin::FromHex(test::TestIdentity().pinnedKeyHex)->Matches(ed->publicKeySpkiDer));

    // A short key, a key with parameters, or another curve's id is no pin.
    std::vector<uint8_t> spki = ed->publicKeySpkiDer;
    // 43 bytes, while the DER lengths inside still describe 44.
    const std::vector<uint8_t> shortKey(spki.begin(), spki.end() - 1);
    std::vector<uint8_t> x448 = spki;
    // Byte 8 is the last part of the algorithm id: 0x70 (112) for Ed25519, 0x71 (113) here. The
    // lengths stay right, so only the id can give it away.
    x448[8] = 0x71;  // 1.3.101.113
    for (const auto& bad : {shortKey, x448})
        EXPECT_FALSE(KeyPin::FromDer(bad)) << ToUpperHex(bad);

    auto described = DescribeCertificate(ed->certificatePem, &error);
    ASSERT_TRUE(described) << error;
    EXPECT_EQ(described->kind, KeyKind::Ed25519);
    EXPECT_EQ(described->pinnedKeyHex, ed->pinnedKeyHex);
}

TEST(KeyPin, HexIsReadInEitherCase) {
    std::string lower = test::TestIdentity().pinnedKeyHex;
    // tolower is undefined for a negative value other than EOF, and char may be signed, hence the
    // cast to unsigned char first.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto pin = KeyPin::FromHex(lower);
    ASSERT_TRUE(pin);
    EXPECT_TRUE(pin->Matches(test::TestIdentity().publicKeySpkiDer));
}

TEST(KeyPin, RejectsWhatIsNoRsaKey) {
    const std::string good = test::TestIdentity().pinnedKeyHex;
    const std::string spki = ToUpperHex(test::TestIdentity().publicKeySpkiDer);
    // In the last row, hex digits 10 and 11 are byte 5, the length of the algorithm sequence (0x0D
    // for an RSA-2048 key), here set to 0.
    const std::string cases[] = {
        "",
        "3",                              // odd length
        "30GG",                           // not hex
        good.substr(0, good.size() - 2),  // truncated
        good + "00",                      // trailing bytes
        "3006020101020101"
        "00",                                             // trailing after a tiny key
        "300302010102",                                   // one integer only... malformed length
        ToUpperHex(test::TestIdentity().certificateDer),  // a whole certificate
        spki.substr(0, 10) + "00" + spki.substr(12),      // damaged algorithm
    };
    for (const std::string& hex : cases)
        EXPECT_FALSE(KeyPin::FromHex(hex)) << hex;
    // The smallest well-formed RSAPublicKey is a key as far as the form goes.
    EXPECT_TRUE(KeyPin::FromHex("3006020101020101"));
}

TEST(KeyPin, Pkcs1IsTheKeyInsideTheSubjectPublicKeyInfo) {
    const ServerIdentity& identity = test::TestIdentity();
    auto inner = Pkcs1FromSubjectPublicKeyInfo(identity.publicKeySpkiDer);
    ASSERT_TRUE(inner);
    EXPECT_EQ(*inner, identity.publicKeyPkcs1Der);
    // The SPKI ends with the PKCS#1 key in its bit string.
    ASSERT_GT(identity.publicKeySpkiDer.size(), inner->size());
    // Comparing from the back checks that the SPKI ends with these bytes. The size check above has
    // to come first, as equal reads inner->size() bytes from the SPKI.
    EXPECT_TRUE(std::equal(inner->rbegin(), inner->rend(), identity.publicKeySpkiDer.rbegin()));
    EXPECT_FALSE(Pkcs1FromSubjectPublicKeyInfo(identity.publicKeyPkcs1Der));
}

TEST(ServerIdentity, FreshKeysPinAsUppercaseHexOfPkcs1) {
    const ServerIdentity& identity = test::TestIdentity();
    EXPECT_EQ(identity.pinnedKeyHex, ToUpperHex(identity.publicKeyPkcs1Der));
    EXPECT_EQ(identity.pinnedKeyHex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // RSA-2048: a 256-byte modulus (with its sign byte) inside ~270 bytes.
    EXPECT_GT(identity.publicKeyPkcs1Der.size(), 256u);
    EXPECT_LT(identity.publicKeyPkcs1Der.size(), 300u);
    EXPECT_NE(identity.certificatePem.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_NE(identity.privateKeyPem.find("BEGIN PRIVATE KEY"), std::string::npos);

    // The description is built from the certificate PEM alone, so equal hex shows that the pin can
    // be had from the certificate without the private key.
    auto described = DescribeCertificate(identity.certificatePem);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->pinnedKeyHex, identity.pinnedKeyHex);
    EXPECT_EQ(described->certificateDer, identity.certificateDer);

    std::string error;
    auto second = GenerateServerIdentity(&error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(second->pinnedKeyHex, identity.pinnedKeyHex);
    EXPECT_FALSE(DescribeCertificate("not a certificate", &error));
}

}  // namespace
