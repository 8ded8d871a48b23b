#pragma once
// The platform services against the local backend: a runtime on a manual
// clock, the scripted platform, the backend on loopback with the client's
// web layer pointed at it, and a signed-in device. The games service's
// codes are real local codes of a key made for the test, so the backend
// checks them as it checks any.

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/local_auth_code.h"
#include "engine/platform/scripted_platform.h"
#include "game/net/auth.h"
#include "game/platform/platform_hooks.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_client_driver.h"

namespace test {

// A games-service player of the test's own: its id and fresh codes.
class TestGamesPlayer {
public:
    TestGamesPlayer() {
        if (sodium_init() < 0)
            ADD_FAILURE() << "libsodium";
        std::array<uint8_t, 32> publicKey{};
        crypto_sign_keypair(publicKey.data(), secretKey_.data());
        id = engine::platform::LocalPlayerId(publicKey);
    }
    std::string Code() const {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        return engine::platform::SignLocalAuthCode(secretKey_, now);
    }

    // The iOS bridge's identity signature as the local bridge makes it, for
    // this app at `millis` (unix milliseconds).
    engine::platform::IdentitySignature Identity(
        int64_t millis, std::string_view app = "org.shooter.client") const {
        engine::platform::IdentitySignature s;
        s.result.success = true;
        s.timestamp = millis;
        s.salt.resize(16);
        randombytes_buf(s.salt.data(), s.salt.size());
        std::string message = id + std::string(app);
        for (int shift = 56; shift >= 0; shift -= 8)
            message += static_cast<char>((millis >> shift) & 0xff);
        message.append(s.salt.begin(), s.salt.end());
        s.signature.resize(64);
        crypto_sign_detached(s.signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secretKey_.data());
        std::array<uint8_t, 32> publicKey{};
        crypto_sign_ed25519_sk_to_pk(publicKey.data(), secretKey_.data());
        std::string hex(2 * publicKey.size() + 1, '\0');
        sodium_bin2hex(hex.data(), hex.size(), publicKey.data(), publicKey.size());
        hex.pop_back();
        s.publicKeyUrl = "local-games-service:" + hex;
        return s;
    }
    static int64_t NowMillis() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    std::string id;

private:
    std::array<uint8_t, 64> secretKey_{};
};

class PlatformWebTest : public ::testing::Test {
protected:
    PlatformWebTest() {
        platform.games->user = engine::platform::GamesUser{player.id, "Tester"};
        platform.games->serverAuthCode = player.Code();
        PlatformHooks::RestartGameSlot() = [this](bool full) { restarts.push_back(full); };
    }

    // A backend sign-in of this device; its user id.
    uint32_t SignIn() {
        test::EventRecorder<const std::any&> valid{Auth::OnValid()};
        test::EventRecorder<const std::any&> error{Auth::OnError()};
        Auth::Check();
        EXPECT_TRUE(web.Drive([&] { return !valid.empty() || !error.empty(); }));
        EXPECT_EQ(valid.count(), 1u);
        return Auth::UserID();
    }

    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    LocalBackendFixture server;
    WebClientDriver web{runtime, server};
    engine::platform::ScriptedPlatform platform = engine::platform::ScriptedPlatform::Install();
    TestGamesPlayer player;
    std::vector<bool> restarts;  // the full flag of each restart asked for
};

}  // namespace test
