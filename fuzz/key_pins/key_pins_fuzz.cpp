// Feeds bytes to the pinned-key readers, as DER and as the hexadecimal text
// of a pinned-key file. A pin keeps the bytes it was read from and matches
// the certificate key it names; the hex and DER readers agree.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/transport/key_pin.h"
#include "fuzz/fuzz_check.h"

using namespace engine::transport;

namespace {

void CheckDer(std::span<const uint8_t> der) {
    const std::vector<uint8_t> bytes(der.begin(), der.end());
    const auto pin = KeyPin::FromDer(der);
    const auto pkcs1 = Pkcs1FromSubjectPublicKeyInfo(der);
    const bool ed25519 = IsEd25519SubjectPublicKeyInfo(der);
    FUZZ_CHECK(!(pkcs1 && ed25519));
    if (ed25519)
        FUZZ_CHECK(der.size() == 44);
    if (pkcs1) {
        // The key inside is a PKCS#1 pin that matches this certificate key.
        const auto inner = KeyPin::FromDer(*pkcs1);
        FUZZ_CHECK(inner && inner->form() == KeyPin::Form::Pkcs1);
        FUZZ_CHECK(inner->Matches(der));
    }
    if (!pin) {
        FUZZ_CHECK(!pkcs1 && !ed25519);
        return;
    }
    FUZZ_CHECK(pin->der() == bytes);
    if (pin->form() == KeyPin::Form::SubjectPublicKeyInfo) {
        FUZZ_CHECK(pkcs1 || ed25519);
        FUZZ_CHECK(pin->Matches(der));
    }
    const auto again = KeyPin::FromHex(ToUpperHex(der));
    FUZZ_CHECK(again && again->der() == bytes && again->form() == pin->form());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CheckDer(bytes);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto pin = KeyPin::FromHex(text)) {
        const auto der = FromHex(text);
        FUZZ_CHECK(der && *der == pin->der());
        CheckDer(*der);
    }
    return 0;
}
