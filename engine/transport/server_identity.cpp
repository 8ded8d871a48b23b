/*
 * Creates a self-signed TLS certificate with a fresh key, or reads an existing certificate from
 * PEM, and returns it together with its public key in DER and the hex that a client pins. Both
 * routes end in DescribeKey, which receives a partly filled identity and adds what can be derived
 * from the certificate. Guards free the GnuTLS handles on every return, and a failure gives null
 * plus, when the caller passed a string, a text naming the step.
 */
#include "engine/transport/server_identity.h"

#include <gnutls/abstract.h>
#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <ctime>
#include <memory>

#include "engine/transport/key_pin.h"

namespace engine::transport {

namespace {

// Owns the buffer that a GnuTLS export call allocates into d, hence gnutls_free. Text() and
// Bytes() copy, so their results outlive it.
struct Datum {
    gnutls_datum_t d{nullptr, 0};
    ~Datum() { gnutls_free(d.data); }
    std::string Text() const { return std::string(reinterpret_cast<char*>(d.data), d.size); }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(d.data, d.data + d.size); }
};

// Returning nullopt_t lets a caller report and leave in one statement, whatever its optional
// holds.
std::nullopt_t Fail(std::string* error, std::string_view what, int rv) {
    if (error)
        *error = std::string(what) + ": " + gnutls_strerror(rv);
    return std::nullopt;
}

// `out` with the certificate and its public key forms filled in.
std::optional<ServerIdentity> DescribeKey(gnutls_x509_crt_t crt, ServerIdentity out,
                                          std::string* error) {
    gnutls_pubkey_t pub = nullptr;
    int rv = gnutls_pubkey_init(&pub);
    if (rv < 0)
        return Fail(error, "pubkey init", rv);
    // Set up only after init succeeded, so the handle is released once on each later return.
    std::unique_ptr<gnutls_pubkey_st, void (*)(gnutls_pubkey_t)> guard(pub, gnutls_pubkey_deinit);
    if ((rv = gnutls_pubkey_import_x509(pub, crt, 0)) < 0)
        return Fail(error, "pubkey import", rv);
    Datum spki;
    if ((rv = gnutls_pubkey_export2(pub, GNUTLS_X509_FMT_DER, &spki.d)) < 0)
        return Fail(error, "pubkey export", rv);
    out.publicKeySpkiDer = spki.Bytes();
    // An RSA key is pinned in its PKCS#1 form. Ed25519 has no such form, so its whole
    // SubjectPublicKeyInfo is pinned instead; KeyPin::FromHex takes both.
    if (auto pkcs1 = Pkcs1FromSubjectPublicKeyInfo(out.publicKeySpkiDer)) {
        out.kind = KeyKind::Rsa2048;
        out.publicKeyPkcs1Der = std::move(*pkcs1);
        out.pinnedKeyHex = ToUpperHex(out.publicKeyPkcs1Der);
    } else if (IsEd25519SubjectPublicKeyInfo(out.publicKeySpkiDer)) {
        out.kind = KeyKind::Ed25519;
        out.publicKeyPkcs1Der.clear();
        out.pinnedKeyHex = ToUpperHex(out.publicKeySpkiDer);
    } else {
        if (error)
            *error = "the certificate's key is neither an RSA nor an Ed25519 key";
        return std::nullopt;
    }
    Datum der;
    if ((rv = gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_DER, &der.d)) < 0)
        return Fail(error, "certificate export", rv);
    out.certificateDer = der.Bytes();
    return out;
}

}  // namespace

std::optional<ServerIdentity> GenerateServerIdentity(std::string* error) {
    return GenerateServerIdentity(KeyKind::Rsa2048, error);
}

std::optional<ServerIdentity> GenerateServerIdentity(KeyKind kind, std::string* error) {
    gnutls_x509_privkey_t key = nullptr;
    gnutls_x509_crt_t crt = nullptr;
    int rv = gnutls_x509_privkey_init(&key);
    if (rv < 0)
        return Fail(error, "key init", rv);
    std::unique_ptr<gnutls_x509_privkey_int, void (*)(gnutls_x509_privkey_t)> key_guard(
        key, gnutls_x509_privkey_deinit);
    if ((rv = gnutls_x509_crt_init(&crt)) < 0)
        return Fail(error, "certificate init", rv);
    std::unique_ptr<gnutls_x509_crt_int, void (*)(gnutls_x509_crt_t)> crt_guard(
        crt, gnutls_x509_crt_deinit);

    const bool rsa = kind == KeyKind::Rsa2048;
    if ((rv = gnutls_x509_privkey_generate(key, rsa ? GNUTLS_PK_RSA : GNUTLS_PK_EDDSA_ED25519,
                                           rsa ? 2048 : 256, 0)) < 0)
        return Fail(error, "key generation", rv);

    uint8_t serial[16];
    if ((rv = gnutls_rnd(GNUTLS_RND_NONCE, serial, sizeof serial)) < 0)
        return Fail(error, "serial", rv);
    // The top bit is the sign in DER. A first byte of 0xfe becomes 0x7e here and 0x7f below; 0x80
    // becomes 0x00 and then 0x01, so the serial keeps its full 16 bytes.
    serial[0] &= 0x7f;  // a positive INTEGER
    serial[0] |= 0x01;  // and no leading zero byte
    time_t now = time(nullptr);
    static constexpr char kName[] = "localhost";
    // The calls run in the order written while the array is being initialised, even after one has
    // failed; the loop below then reports the first failure. Signing must stay last, because the
    // signature covers the fields set before it, and passing crt as its own issuer makes it
    // self-signed. Validity runs from one hour ago, which tolerates a client clock slightly
    // behind, to 30 * 24 * 3600 = 2,592,000 seconds ahead.
    const struct {
        const char* what;
        int rv;
    } steps[] = {
        {"version", gnutls_x509_crt_set_version(crt, 3)},
        {"serial", gnutls_x509_crt_set_serial(crt, serial, sizeof serial)},
        {"activation", gnutls_x509_crt_set_activation_time(crt, now - 3600)},
        {"expiration", gnutls_x509_crt_set_expiration_time(crt, now + 30 * 24 * 3600)},
        {"subject", gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, kName,
                                                  sizeof kName - 1)},
        {"name", gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, kName,
                                                      sizeof kName - 1, GNUTLS_FSAN_SET)},
        {"constraints", gnutls_x509_crt_set_basic_constraints(crt, 0, -1)},
        // An Ed25519 key only signs.
        {"usage", gnutls_x509_crt_set_key_usage(
                      crt, rsa ? GNUTLS_KEY_DIGITAL_SIGNATURE | GNUTLS_KEY_KEY_ENCIPHERMENT
                               : GNUTLS_KEY_DIGITAL_SIGNATURE)},
        {"purpose", gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0)},
        {"key", gnutls_x509_crt_set_key(crt, key)},
        // Ed25519 hashes inside its own signature.
        {"signature",
         gnutls_x509_crt_sign2(crt, crt, key, rsa ? GNUTLS_DIG_SHA256 : GNUTLS_DIG_UNKNOWN, 0)},
    };
    for (const auto& step : steps) {
        if (step.rv < 0)
            return Fail(error, step.what, step.rv);
    }

    ServerIdentity identity;
    Datum certificate_pem;
    Datum key_pem;
    if ((rv = gnutls_x509_crt_export2(crt, GNUTLS_X509_FMT_PEM, &certificate_pem.d)) < 0)
        return Fail(error, "certificate export", rv);
    // No password and the plain flag give unencrypted PKCS#8, so whoever holds this text holds the
    // key.
    if ((rv = gnutls_x509_privkey_export2_pkcs8(key, GNUTLS_X509_FMT_PEM, nullptr,
                                                GNUTLS_PKCS_PLAIN, &key_pem.d)) < 0)
        return Fail(error, "key export", rv);
    identity.certificatePem = certificate_pem.Text();
    identity.privateKeyPem = key_pem.Text();
    return DescribeKey(crt, std::move(identity), error);
}

std::optional<ServerIdentity> DescribeCertificate(std::string_view certificatePem,
                                                  std::string* error) {
    gnutls_x509_crt_t crt = nullptr;
    int rv = gnutls_x509_crt_init(&crt);
    if (rv < 0)
        return Fail(error, "certificate init", rv);
    std::unique_ptr<gnutls_x509_crt_int, void (*)(gnutls_x509_crt_t)> guard(crt,
                                                                            gnutls_x509_crt_deinit);
    // Borrows the caller's text without copying it; the cast is there only because the struct has
    // a non-const pointer. The explicit size means that no terminating zero is needed.
    gnutls_datum_t pem{reinterpret_cast<unsigned char*>(const_cast<char*>(certificatePem.data())),
                       static_cast<unsigned>(certificatePem.size())};
    if ((rv = gnutls_x509_crt_import(crt, &pem, GNUTLS_X509_FMT_PEM)) < 0)
        return Fail(error, "certificate import", rv);
    ServerIdentity identity;
    // Only the certificate is known on this route, so privateKeyPem is not filled in.
    identity.certificatePem = std::string(certificatePem);
    return DescribeKey(crt, std::move(identity), error);
}

}  // namespace engine::transport
