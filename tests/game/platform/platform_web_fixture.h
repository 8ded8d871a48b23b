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
