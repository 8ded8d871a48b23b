/*
 * Builds a key and certificate pair with OpenSSL, either newly generated and self-signed or read
 * from PEM files or texts, and exports its parts as hex, DER or PEM. The three factories fill an
 * Impl step by step and wrap it in a TlsIdentity only once both objects exist, so the accessors
 * use them without null checks. A moved-from identity has no Impl, and its accessors must not be
 * called.
 */
#include "backend/web/tls_identity.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace backend {

// Owns both objects. The OpenSSL free functions accept null, so a factory may return early with
// only one of them set.
struct TlsIdentity::Impl {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    ~Impl() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

namespace {

// Takes over `bio` and frees it. The data pointer refers to the BIO's own memory, so the text is
// copied out before the free.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, n > 0 ? static_cast<size_t>(n) : 0);
    BIO_free(bio);
    return text;
}

// Parses `value` in OpenSSL's configuration syntax. The certificate is passed as both issuer and
// subject because it signs itself. X509_add_ext stores a copy, so the extension is freed here
// whether or not adding worked.
bool AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

}  // namespace

// These are defined here, where Impl is complete, because unique_ptr needs the full type to delete
// it.
TlsIdentity::TlsIdentity(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TlsIdentity::TlsIdentity(TlsIdentity&&) noexcept = default;
TlsIdentity& TlsIdentity::operator=(TlsIdentity&&) noexcept = default;
TlsIdentity::~TlsIdentity() = default;

std::optional<TlsIdentity> TlsIdentity::Generate(KeyType type) {
    auto impl = std::make_unique<Impl>();
    impl->key = type == KeyType::Rsa2048 ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    if (!impl->key)
        return std::nullopt;

    X509* cert = impl->cert = X509_new();
    if (!cert)
        return std::nullopt;
    // Version numbers count from zero: 2 means X.509 v3, the version that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    // A random serial, so that a client never sees two certificates of one
    // issuer with the same serial across restarts.
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return std::nullopt;
    // Clearing the top bit (0xFF becomes 0x7F) keeps the DER integer within 16 bytes, as no
    // leading zero byte is needed to keep it positive.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Starting an hour in the past lets a client whose clock runs slightly behind accept the
    // certificate; it ends 30 days after it is made.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 60L * 60 * 24 * 30);
    X509_set_pubkey(cert, impl->key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer equals subject, as self-signing requires. `name` still belongs to the certificate and
    // must not be freed.
    X509_set_issuer_name(cert, name);
    if (!AddExtension(cert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1") ||
        !AddExtension(cert, NID_basic_constraints, "critical,CA:FALSE")) {
        return std::nullopt;
    }
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's length, or 0 on failure.
    if (X509_sign(cert, impl->key, EVP_sha256()) == 0)
        return std::nullopt;
    return TlsIdentity(std::move(impl));
}

std::optional<TlsIdentity> TlsIdentity::LoadPem(const std::string& certPath,
                                                const std::string& keyPath, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<TlsIdentity> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    auto impl = std::make_unique<Impl>();
    if (FILE* f = std::fopen(certPath.c_str(), "rb")) {
        // Reads only the first certificate in the file; any chain after it is ignored.
        impl->cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
        std::fclose(f);
    }
    if (!impl->cert)
        return fail("cannot read a certificate from " + certPath);
    if (FILE* f = std::fopen(keyPath.c_str(), "rb")) {
        impl->key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
        std::fclose(f);
    }
    if (!impl->key)
        return fail("cannot read a private key from " + keyPath);
    // Compares the certificate's public key with the private key's, so a mismatched pair is
    // refused here and not at the first handshake.
    if (X509_check_private_key(impl->cert, impl->key) != 1) {
        return fail("the private key does not belong to the certificate");
    }
    return TlsIdentity(std::move(impl));
}

std::optional<TlsIdentity> TlsIdentity::FromPem(const std::string& certPem,
                                                const std::string& keyPem, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<TlsIdentity> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    auto impl = std::make_unique<Impl>();
    // The BIO reads the string's memory in place without copying, so it is freed while `certPem`
    // is still alive.
    if (BIO* bio = BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size()))) {
        impl->cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
    }
    if (!impl->cert)
        return fail("no certificate in the given PEM");
    if (BIO* bio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()))) {
        impl->key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
    }
    if (!impl->key)
        return fail("no private key in the given PEM");
    if (X509_check_private_key(impl->cert, impl->key) != 1)
        return fail("the private key does not belong to the certificate");
    return TlsIdentity(std::move(impl));
}

std::string TlsIdentity::PublicKeyHex() const {
    if (EVP_PKEY_get_base_id(impl_->key) != EVP_PKEY_RSA)
        return {};
    // For an RSA key this is the PKCS#1 RSAPublicKey, not the SPKI wrapper.
    unsigned char* der = nullptr;
    // Given a null pointer, OpenSSL allocates the buffer itself and returns its length;
    // OPENSSL_free must release it.
    const int n = i2d_PublicKey(impl_->key, &der);
    if (n <= 0)
        return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        // High half first, so the byte 0x3A becomes "3A".
        hex += kHex[der[i] >> 4];
        hex += kHex[der[i] & 0x0F];
    }
    OPENSSL_free(der);
    return hex;
}

std::vector<unsigned char> TlsIdentity::SubjectPublicKeyInfoDer() const {
    unsigned char* der = nullptr;
    const int n = i2d_PUBKEY(impl_->key, &der);
    if (n <= 0)
        return {};
    std::vector<unsigned char> out(der, der + n);
    OPENSSL_free(der);
    return out;
}

std::string TlsIdentity::CertificatePem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, impl_->cert);
    return BioText(bio);
}

std::string TlsIdentity::PrivateKeyPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    // With no cipher given the key is written unencrypted, so FromPem can read it back without a
    // passphrase.
    PEM_write_bio_PrivateKey(bio, impl_->key, nullptr, nullptr, 0, nullptr, nullptr);
    return BioText(bio);
}

void* TlsIdentity::Certificate() const {
    return impl_->cert;
}
void* TlsIdentity::PrivateKey() const {
    return impl_->key;
}

}  // namespace backend
