#pragma once
// GnuTLS pieces shared by the QUIC and the TLS-over-TCP links: credentials,
// the TLS 1.3 priorities, and the pinned-key check.

#include <gnutls/gnutls.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/transport/key_pin.h"

namespace engine::transport::detail {

// TLS 1.3 only. QUIC needs the compatibility mode off. AES-128-GCM with
// SHA-256 first: TLS 1.3's mandatory suite, and SHA-256 runs on the CPU's own
// instructions where SHA-384 does not. X25519 first: the cheapest key
// exchange, and the one key share a client sends (kClientKeyShare); a server
// that lacks it asks for another group.
inline constexpr char kTls13Priority[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:%DISABLE_TLS13_COMPAT_MODE:-CIPHER-ALL:+AES-128-GCM:"
    "+AES-256-GCM:+CHACHA20-POLY1305:+AES-128-CCM:-GROUP-ALL:+GROUP-X25519:+GROUP-SECP256R1:"
    "+GROUP-SECP384R1:+GROUP-SECP521R1:+GROUP-X448:+GROUP-FFDHE2048:+GROUP-FFDHE3072:"
    "+GROUP-FFDHE4096:+GROUP-FFDHE6144:+GROUP-FFDHE8192";
// kTls13Priority parsed once for every session: parsing it costs more than
// the rest of a session's set-up. Null if GnuTLS refuses it.
gnutls_priority_t Tls13Priority();

// gnutls_init flag of clients: one key share, for the first group, instead
// of one for each of the first two kinds.
inline constexpr unsigned kClientKeyShare = GNUTLS_KEY_SHARE_TOP;

// Sessions keep a reference, so credentials outlive every session made with
// them (links may outlive their server).
class TlsCredentials {
public:
    using VerifyFunction = int (*)(gnutls_session_t);

    static std::shared_ptr<TlsCredentials> ForServer(std::string_view certificatePem,
                                                     std::string_view privateKeyPem,
                                                     std::string* error);
    // `verify` runs during the handshake and decides on the server's
    // certificate (CheckPinnedKey).
    static std::shared_ptr<TlsCredentials> ForClient(VerifyFunction verify, std::string* error);

    ~TlsCredentials();
    TlsCredentials(const TlsCredentials&) = delete;
    TlsCredentials& operator=(const TlsCredentials&) = delete;

    gnutls_certificate_credentials_t get() const { return credentials_; }
    // Server: the key that seals session tickets, random per server and
    // kept in memory only, so tickets die with the server.
    const gnutls_datum_t* TicketKey() const { return &ticketKey_; }

private:
    TlsCredentials() = default;
    gnutls_certificate_credentials_t credentials_ = nullptr;
    gnutls_datum_t ticketKey_{nullptr, 0};
};

// What a client's certificate check found.
struct PinCheck {
    const KeyPin* pin = nullptr;
    bool mismatch = false;  // the check refused the server's key
};

// GNUTLS_E_CERTIFICATE_ERROR unless the server's certificate holds the pinned
// key; records a refusal in `check`.
int CheckPinnedKey(gnutls_session_t session, PinCheck& check);

// Sets one mandatory ALPN protocol. An empty protocol sets none (tests of the
// refusal).
int SetAlpn(gnutls_session_t session, std::string_view protocol, bool server);

// Server: refuses a client hello of another TLS version than 1.3
// (protocol_version) or without our ALPN, none offered included
// (no_application_protocol).
void RefuseForeignClients(gnutls_session_t session);

}  // namespace engine::transport::detail
