/*
 * Builds the GnuTLS objects that sessions share and the checks that run inside their handshakes.
 * ForServer and ForClient create credentials that free themselves with their last reference. A
 * client's trust rests on CheckPinnedKey, meant to be called from the verify function given to
 * ForClient. SetAlpn and RefuseForeignClients set up a single session and have to be called before
 * its handshake starts.
 */
#include "engine/transport/detail/tls_credentials.h"

#include <gnutls/abstract.h>
#include <gnutls/x509.h>

#include <vector>

namespace engine::transport::detail {

gnutls_priority_t Tls13Priority() {
    // Shared by every session and never freed: sessions on any thread may
    // use it until the process ends.
    static const gnutls_priority_t priority = [] {
        // A failed parse is remembered as null too, so later calls return null without trying
        // again.
        gnutls_priority_t p = nullptr;
        return gnutls_priority_init(&p, kTls13Priority, nullptr) == 0 ? p : nullptr;
    }();
    return priority;
}

std::shared_ptr<TlsCredentials> TlsCredentials::ForServer(std::string_view certificatePem,
                                                          std::string_view privateKeyPem,
                                                          std::string* error) {
    // The constructor is private, which rules out make_shared. From here on the destructor frees
    // whatever has been set, so the error returns need no clean-up.
    std::shared_ptr<TlsCredentials> result(new TlsCredentials);
    int rv = gnutls_certificate_allocate_credentials(&result->credentials_);
    if (rv == 0) {
        // GnuTLS takes pointer and length, so the PEM text need not end in a zero byte. The
        // const_cast is there because gnutls_datum_t has no const form.
        gnutls_datum_t cert{
            reinterpret_cast<unsigned char*>(const_cast<char*>(certificatePem.data())),
            static_cast<unsigned>(certificatePem.size())};
        gnutls_datum_t key{
            reinterpret_cast<unsigned char*>(const_cast<char*>(privateKeyPem.data())),
            static_cast<unsigned>(privateKeyPem.size())};
        rv = gnutls_certificate_set_x509_key_mem(result->credentials_, &cert, &key,
                                                 GNUTLS_X509_FMT_PEM);
    }
    // Each step runs only if the one before succeeded, so rv still holds the first error when the
    // message is built.
    if (rv >= 0)
        rv = gnutls_session_ticket_key_generate(&result->ticketKey_);
    if (rv < 0) {
        if (error)
            *error = std::string("server certificate or key: ") + gnutls_strerror(rv);
        return nullptr;
    }
    return result;
}

std::shared_ptr<TlsCredentials> TlsCredentials::ForClient(VerifyFunction verify,
                                                          std::string* error) {
    std::shared_ptr<TlsCredentials> result(new TlsCredentials);
    int rv = gnutls_certificate_allocate_credentials(&result->credentials_);
    if (rv < 0) {
        if (error)
            *error = std::string("credentials: ") + gnutls_strerror(rv);
        return nullptr;
    }
    // GnuTLS does not check the server's certificate by itself during the handshake; without this
    // function any certificate would be accepted. A non-zero result from it ends the handshake.
    gnutls_certificate_set_verify_function(result->credentials_, verify);
    return result;
}

TlsCredentials::~TlsCredentials() {
    if (ticketKey_.data) {
        // gnutls_memset rather than memset, since a compiler may drop a plain write to memory that
        // is about to be freed. Client credentials have no ticket key and skip this.
        gnutls_memset(ticketKey_.data, 0, ticketKey_.size);
        gnutls_free(ticketKey_.data);
    }
    if (credentials_)
        gnutls_certificate_free_credentials(credentials_);
}

// Compares only the public key of the server's own certificate, the first in the chain, with the
// pin. Issuer, names and dates play no part. Every early return leaves `mismatch` set, so a check
// that could not be made counts as a refusal.
int CheckPinnedKey(gnutls_session_t session, PinCheck& check) {
    check.mismatch = true;  // until proven otherwise
    if (!check.pin || gnutls_certificate_type_get(session) != GNUTLS_CRT_X509)
        return GNUTLS_E_CERTIFICATE_ERROR;
    unsigned count = 0;
    // The chain belongs to the session and must not be freed here.
    const gnutls_datum_t* chain = gnutls_certificate_get_peers(session, &count);
    if (!chain || count == 0)
        return GNUTLS_E_CERTIFICATE_ERROR;
    gnutls_pubkey_t key = nullptr;
    if (gnutls_pubkey_init(&key) < 0)
        return GNUTLS_E_CERTIFICATE_ERROR;
    gnutls_datum_t spki{nullptr, 0};
    // Stops at the first failing step, so Matches sees only a key that was really exported. If the
    // export never ran, spki.data is still null and freeing it does nothing. Both objects are
    // released before the verdict, on either outcome.
    bool match = gnutls_pubkey_import_x509_raw(key, &chain[0], GNUTLS_X509_FMT_DER, 0) >= 0 &&
                 gnutls_pubkey_export2(key, GNUTLS_X509_FMT_DER, &spki) >= 0 &&
                 check.pin->Matches(std::span<const uint8_t>(spki.data, spki.size));
    gnutls_free(spki.data);
    gnutls_pubkey_deinit(key);
    if (!match)
        return GNUTLS_E_CERTIFICATE_ERROR;
    check.mismatch = false;
    return 0;
}

namespace {

// Runs once the client's hello is parsed (version and extensions); an error
// fails the handshake with its alert.
int CheckClientHello(gnutls_session_t session) {
    // GnuTLS would go on with an older client and fail later, on the cipher
    // suites, with a plain handshake_failure.
    if (gnutls_protocol_get_version(session) != GNUTLS_TLS1_3)
        return GNUTLS_E_UNSUPPORTED_VERSION_PACKET;
    // GnuTLS enforces a mandatory ALPN only against a client that offers
    // some; a client that offers none would pass.
    gnutls_datum_t selected{nullptr, 0};
    // The call fails when no protocol was agreed on, which covers a client that offered none.
    if (gnutls_alpn_get_selected_protocol(session, &selected) < 0 || selected.size == 0)
        return GNUTLS_E_NO_APPLICATION_PROTOCOL;
    return 0;
}

}  // namespace

int SetAlpn(gnutls_session_t session, std::string_view protocol, bool server) {
    if (protocol.empty())
        return 0;
    gnutls_datum_t alpn{reinterpret_cast<unsigned char*>(const_cast<char*>(protocol.data())),
                        static_cast<unsigned>(protocol.size())};
    // Mandatory makes the handshake fail when the peer's offer has no protocol in common, instead
    // of going on without one.
    unsigned flags = GNUTLS_ALPN_MANDATORY | (server ? GNUTLS_ALPN_SERVER_PRECEDENCE : 0);
    return gnutls_alpn_set_protocols(session, &alpn, 1, flags);
}

void RefuseForeignClients(gnutls_session_t session) {
    gnutls_handshake_set_post_client_hello_function(session, &CheckClientHello);
}

}  // namespace engine::transport::detail
