#pragma once
// A signed-in account on the local backend, driven frame by frame with a
// manual clock, and the profile slots recorded.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/web_api/web_api.h"
#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "game/net/web_urls.h"
#include "game/progression/profile_hooks.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/web_client_driver.h"

namespace test {

class ProgressionFixture {
public:
    ProgressionFixture() {
        userId = server.local.Api().Account().Register({}).account.userId;
        server.local.Web().Sessions().Open(userId, "session-key");
        WebUrls::SetSessionKey(WebUrls::SessionFragment(userId, "session-key"));
        auto* hooks = ProgressionProfileHooks::Instance();
        hooks->SetLevel = [this](int32_t level) { levels.push_back(level); };
        hooks->AddCurrency = [this](int64_t m, int64_t g) {
            money += m;
            gems += g;
        };
        hooks->AddChest = [this](int32_t id, int32_t slot) {
            chests.push_back({id, slot});
            return id != 404;
        };
    }

    backend::WebApi& Api() { return server.local.Api(); }

    FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    LocalBackendFixture server;
    WebClientDriver web{runtime, server};
    uint32_t userId = 0;

    std::vector<int32_t> levels;
    int64_t money = 0;
    int64_t gems = 0;
    std::vector<std::pair<int32_t, int32_t>> chests;
};

}  // namespace test
