/*
 * Signs a local player in, asks for an identity signature and verifies it with libsodium, as a
 * receiver holding only the published fields would. Each request is answered through an event on
 * the next step, so every call is followed by a Step before its result is read. The signature must
 * fail before sign-in and succeed after it.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include "engine/device/device.h"
#include "tests/engine/platform/platform_fixture.h"

namespace {

using engine::platform::Services;

class LocalGameCenterTest : public test::LinuxPlatformTest {};

TEST_F(LocalGameCenterTest, TheIdentitySignatureVerifiesWithTheNamedKey) {
    engine::Device::SetAppIdentifier("org.example.shooter");
    auto& gc = Services::GameCenterBridge();
    std::vector<bool> signedIn;
    auto onAuth =
        gc.AuthenticationFinished.Subscribe([&](const auto& r) { signedIn.push_back(r.success); });
    std::optional<engine::platform::IdentitySignature> identity;
    auto onSignature = gc.SignatureRetrieved.Subscribe([&](const auto& s) { identity = s; });

    gc.RetrieveIdentitySignature();
    runtime.Step();
    ASSERT_TRUE(identity);
    EXPECT_FALSE(identity->result.success) << "signed before any sign-in";

    gc.Init();
    EXPECT_TRUE(signedIn.empty());
    runtime.Step();
    EXPECT_EQ(signedIn, std::vector<bool>{true});
    EXPECT_TRUE(gc.IsPlayerAuthenticated());
    EXPECT_EQ(gc.PlayerAlias(), "Dana");

    gc.RetrieveIdentitySignature();
    runtime.Step();
    // `identity` still held the failed answer from before, so success here also shows that a new
    // one arrived.
    ASSERT_TRUE(identity->result.success);
    const std::string prefix = "local-games-service:";
    ASSERT_TRUE(identity->publicKeyUrl.starts_with(prefix));
    std::array<uint8_t, 32> key{};
    // 64 hex digits make the 32 key bytes. With no end pointer given, a character that is not hex
    // makes the call fail instead of stopping early.
    ASSERT_EQ(sodium_hex2bin(key.data(), key.size(), identity->publicKeyUrl.c_str() + prefix.size(),
                             64, nullptr, nullptr, nullptr),
              0);
    std::string message = gc.PlayerId() + "org.example.shooter";
    // Appends the timestamp as eight bytes, highest first: 0x0102 becomes six zero bytes, then 01
    // and 02. The signature covers player id, app identifier, timestamp and salt in exactly this
    // order.
    for (int shift = 56; shift >= 0; shift -= 8)
        message += static_cast<char>((identity->timestamp >> shift) & 0xff);
    message.append(identity->salt.begin(), identity->salt.end());
    // Asserted first because the verification reads 64 bytes from this buffer whatever its size.
    ASSERT_EQ(identity->signature.size(), 64u);
    EXPECT_EQ(crypto_sign_verify_detached(identity->signature.data(),
                                          reinterpret_cast<const unsigned char*>(message.data()),
                                          message.size(), key.data()),
              0);
    EXPECT_EQ(identity->salt.size(), 16u);
    EXPECT_GT(identity->timestamp, 0);
}

}  // namespace
