#pragma once
// The certificate validator of every web transfer: a server is accepted
// exactly when its public key equals PUBLIC_KEY. The comparison itself runs
// inside the transfer layer (the pinned key of engine::http), which fails the
// transfer on any other key; there is no path that accepts every server.

#include <optional>
#include <string>
#include <string_view>

class AcceptAllCertificatesSignedWithASpecificKeyPublicKey {
public:
    // The web API servers' RSA public key as 540 uppercase hexadecimal digits
    // of its PKCS#1 DER: a setting of the build (the program sets the key of
    // the backend it talks to).
    static std::string PUBLIC_KEY();
    static void SetPUBLIC_KEY(std::string hex);

    // Why a transfer to the URL cannot be made: an address that is not
    // HTTPS, or no key set; nothing when it can.
    static std::optional<std::string> Refusal(std::string_view url);
};
