#include "backend/local/local_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/http/config.h"
#include "engine/http/transfer.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/peer.h"
#include "tests/support/web_fixture.h"

namespace {

using engine::realtime::TransportKind;

struct StatusListener : engine::realtime::PeerListener {
    std::vector<int32_t> statuses;
    void OnStatusChanged(int32_t code) override { statuses.push_back(code); }
};

struct CountingHandler : engine::realtime::HostListener {
    std::atomic<int> connects{0};
    std::string appId;
    engine::realtime::Admission OnConnectRequest(engine::realtime::PeerId,
                                                 const engine::realtime::ConnectRequest& r) override {
        appId = r.appId;
        ++connects;
        return engine::realtime::Admission::Accept();
    }
};

class LocalBackendTest : public test::EngineTest {
protected:
    engine::SystemClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> network =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;

    bool StartBackend() {
        backend::LocalBackendOptions options;
        options.udp = network;
        options.tcp = network;
        std::string error;
        const bool ok = local.Start(options, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
};

TEST_F(LocalBackendTest, ServesTheWebApiWithAPinnableKey) {
    ASSERT_TRUE(StartBackend());
    engine::http::SetPinnedKey(local.PinnedKeyHex());
    auto t = engine::http::Transfer::Get(local.BaseUrl() + "page=account&act=region");
    t->Send();
    ASSERT_TRUE(test::PollUntilDone(t));
    EXPECT_EQ(t->error(), "");
    EXPECT_NE(t->text().find("\"result\":true"), std::string::npos) << t->text();

    auto unknown = engine::http::Transfer::Get(local.BaseUrl() + "page=nowhere&act=none");
    unknown->Send();
    ASSERT_TRUE(test::PollUntilDone(unknown));
    EXPECT_NE(unknown->text().find("\"code\":100"), std::string::npos) << unknown->text();
}

TEST_F(LocalBackendTest, EveryRoleListensOnEveryTransportAndAdmitsThroughItsHandler) {
    auto handler = std::make_shared<CountingHandler>();
    local.SetHandler(backend::ServerRole::GameLogic, handler);
    ASSERT_TRUE(StartBackend());
    const auto endpoints = local.Endpoints();
    EXPECT_EQ(endpoints.size(), 8u);  // four roles on two transports

    std::string address;
    for (const auto& e : endpoints)
        if (e.role == backend::ServerRole::GameLogic && e.transport == TransportKind::Udp) address = e.address;
    ASSERT_FALSE(address.empty());

    StatusListener listener;
    engine::realtime::PeerSettings settings;
    settings.clock = &clock;
    settings.transport = network;
    engine::realtime::Peer peer(listener, TransportKind::Udp, settings);
    ASSERT_TRUE(peer.Connect(address, "ZarvoApplication"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (listener.statuses.empty() && std::chrono::steady_clock::now() < deadline) {
        peer.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(listener.statuses, (std::vector<int32_t>{engine::realtime::StatusCode::Connect}));
    EXPECT_EQ(handler->connects.load(), 1);
    EXPECT_EQ(handler->appId, "ZarvoApplication");
    peer.Disconnect();
    local.Stop();
    EXPECT_FALSE(local.Running());
}

}  // namespace
