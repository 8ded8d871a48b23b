#pragma once
// The web server's TLS key and certificate. A fresh RSA-2048 key with a
// self-signed certificate for the loopback host is made at start; a
// standalone server can load both from PEM files instead. The client pins
// the key, so nothing needs to trust the certificate.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend {

class TlsIdentity {
public:
    // RSA-2048 is what clients pin; an EC key serves tests of the rejection
    // of a key of another kind.
    enum class KeyType { Rsa2048, EcP256 };

    static std::optional<TlsIdentity> Generate(KeyType type = KeyType::Rsa2048);
    // nullopt (with the reason in `error`) when a file is unreadable, the key
    // does not belong to the certificate, or the files hold no valid PEM.
    static std::optional<TlsIdentity> LoadPem(const std::string& certPath,
                                              const std::string& keyPath, std::string* error);

    // The same from PEM texts in memory (another server's identity shared).
    static std::optional<TlsIdentity> FromPem(const std::string& certPem, const std::string& keyPem,
                                              std::string* error);

    TlsIdentity(TlsIdentity&&) noexcept;
    TlsIdentity& operator=(TlsIdentity&&) noexcept;
    ~TlsIdentity();

    // Uppercase hexadecimal of the PKCS#1 RSAPublicKey DER: the form the
    // client pins. Empty when the key is not RSA.
    std::string PublicKeyHex() const;
    // DER of the SubjectPublicKeyInfo (any key type).
    std::vector<unsigned char> SubjectPublicKeyInfoDer() const;
    std::string CertificatePem() const;
    std::string PrivateKeyPem() const;

private:
    friend class WebServer;
    // The OpenSSL objects (X509*, EVP_PKEY*), borrowed.
    void* Certificate() const;
    void* PrivateKey() const;

    struct Impl;
    explicit TlsIdentity(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace backend
