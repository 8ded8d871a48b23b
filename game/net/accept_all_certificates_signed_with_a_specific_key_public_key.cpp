#include "game/net/accept_all_certificates_signed_with_a_specific_key_public_key.h"

#include <cctype>

#include "engine/http/config.h"

std::string AcceptAllCertificatesSignedWithASpecificKeyPublicKey::PUBLIC_KEY() {
    return engine::http::CurrentConfig().pinnedKeyHex;
}

void AcceptAllCertificatesSignedWithASpecificKeyPublicKey::SetPUBLIC_KEY(std::string hex) {
    engine::http::SetPinnedKey(std::move(hex));
}

std::optional<std::string> AcceptAllCertificatesSignedWithASpecificKeyPublicKey::Refusal(
    std::string_view url) {
    constexpr std::string_view kHttps = "https://";
    bool https = url.size() >= kHttps.size();
    for (size_t i = 0; https && i < kHttps.size(); ++i)
        https = std::tolower(static_cast<unsigned char>(url[i])) == kHttps[i];
    // Without a key the transfer layer would fall back to the system's
    // certificate authorities; this client trusts its own key only.
    if (https && engine::http::CurrentConfig().pinnedKeyHex.empty())
        return std::string("Server key rejected: no pinned server key is set");
    return std::nullopt;
}
