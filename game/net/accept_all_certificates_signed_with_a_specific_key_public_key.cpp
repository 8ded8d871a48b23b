#include "game/net/accept_all_certificates_signed_with_a_specific_key_public_key.h"

#include "engine/http/config.h"
#include "engine/http/transfer.h"

std::string AcceptAllCertificatesSignedWithASpecificKeyPublicKey::PUBLIC_KEY() {
    return engine::http::CurrentConfig().pinnedKeyHex;
}

void AcceptAllCertificatesSignedWithASpecificKeyPublicKey::SetPUBLIC_KEY(std::string hex) {
    engine::http::SetPinnedKey(std::move(hex));
}

std::optional<std::string> AcceptAllCertificatesSignedWithASpecificKeyPublicKey::Refusal(
    std::string_view url) {
    // The session key travels in every query: never in clear.
    if (!engine::http::IsHttpsUrl(url))
        return std::string("Refused: the web API address is not an HTTPS address");
    // Without a key the transfer layer would fall back to the system's
    // certificate authorities; this client trusts its own key only.
    if (engine::http::CurrentConfig().pinnedKeyHex.empty())
        return std::string("Server key rejected: no pinned server key is set");
    return std::nullopt;
}
