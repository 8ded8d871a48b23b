/*
 * Runs the local backend as a whole and looks at it from outside: the web API over HTTP, connects
 * to the realtime servers, and the loss of one battle server. Tests start it through StartBackend,
 * which uses an in-process loopback network unless useNetwork was set beforehand. They service
 * only their own peer, while the backend works in the background, so every wait polls against a
 * steady-clock deadline. A connect is judged by the status codes its listener collected.
 */
#include "backend/local/local_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "engine/http/config.h"
#include "engine/http/transfer.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/peer.h"
#include "engine/realtime_net/realtime_transport.h"
#include "engine/transport/key_pin.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/poll_transfers.h"

namespace {

using engine::realtime::TransportKind;

// The vector has no lock, so it relies on the callbacks coming from the thread that services the
// peer, which is the test's own.
struct StatusListener : engine::realtime::PeerListener {
    std::vector<int32_t> statuses;
    void OnStatusChanged(int32_t code) override { statuses.push_back(code); }
};

// Admits every connect and notes the application id it came with. The backend calls it from its
// own thread while the test waits, which is why the counter is atomic.
struct CountingHandler : engine::realtime::HostListener {
    std::atomic<int> connects{0};
    std::string appId;
    engine::realtime::Admission OnConnectRequest(
        engine::realtime::PeerId, const engine::realtime::ConnectRequest& r) override {
        // Written before the counter goes up: a test that loads the count first and then reads
        // this string sees the finished value. With the two lines swapped, that read could race
        // with the write.
        appId = r.appId;
        ++connects;
        return engine::realtime::Admission::Accept();
    }
};

class LocalBackendTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::SystemClock clock;
    std::shared_ptr<engine::realtime::LoopbackNetwork> network =
        std::make_shared<engine::realtime::LoopbackNetwork>(clock);
    backend::LocalBackend local;
    // Read once, in StartBackend, so a test that wants real sockets must set it before starting.
    bool useNetwork = false;

    // Connects a peer of the given kind to a role's endpoint and services it
    // until its first status.
    std::vector<int32_t> ConnectOnce(backend::ServerRole role, TransportKind kind,
                                     std::shared_ptr<engine::realtime::Transport> transport) {
        // The loop does not stop at a match, so with several servers of the role the last one
        // listed is used. With no match the address stays empty and the expectation below fails.
        std::string address;
        for (const auto& e : local.Endpoints())
            if (e.role == role && e.transport == kind)
                address = e.address;
        EXPECT_FALSE(address.empty());
        StatusListener listener;
        engine::realtime::PeerSettings settings;
        settings.clock = &clock;
        settings.transport = std::move(transport);
        engine::realtime::Peer peer(listener, kind, settings);
        EXPECT_TRUE(peer.Connect(address, "ZarvoApplication"));
        // The deadline turns a silent server into an empty list instead of a hang, so callers
        // check for empty before they take front().
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (listener.statuses.empty() && std::chrono::steady_clock::now() < deadline) {
            peer.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The peer is not serviced after this, so the list ends with the connect's own outcome.
        // The admitted case depends on that when it compares the list with a single Connect.
        peer.Disconnect();
        return listener.statuses;
    }

    // Leaving udp and tcp unset makes the backend use real sockets. Returns a bool because gtest's
    // ASSERT macros work only in functions returning void; each test asserts the result itself so
    // that it stops when the start failed.
    bool StartBackend() {
        backend::LocalBackendOptions options;
        if (!useNetwork) {
            options.udp = network;
            options.tcp = network;
        }
        std::string error;
        const bool ok = local.Start(options, &error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
};

TEST_F(LocalBackendTest, ServesTheWebApiWithAPinnableKey) {
    ASSERT_TRUE(StartBackend());
    // The key is taken from the running backend, so this can only follow the start, and it has to
    // come before the first Send for the requests to be checked against it.
    engine::http::SetPinnedKey(local.PinnedKeyHex());
    auto t = engine::http::Transfer::Get(local.BaseUrl() + "page=account&act=region");
    t->Send();
    ASSERT_TRUE(test::PollUntilDone(t));
    EXPECT_EQ(t->error(), "");
    EXPECT_NE(t->text().find("\"result\":true"), std::string::npos) << t->text();

    auto unknown = engine::http::Transfer::Get(local.BaseUrl() + "page=nowhere&act=none");
    unknown->Send();
    ASSERT_TRUE(test::PollUntilDone(unknown));
    // A page that does not exist is still answered, with code 100 in the body, so the check reads
    // the text.
    EXPECT_NE(unknown->text().find("\"code\":100"), std::string::npos) << unknown->text();
}

TEST_F(LocalBackendTest, EveryRoleListensOnEveryTransportAndAdmitsThroughItsHandler) {
    auto handler = std::make_shared<CountingHandler>();
    // Set before the start, so the handler is in place for the first connect. The test keeps its
    // own shared pointer to read the count afterwards.
    local.SetHandler(backend::ServerRole::GameLogic, handler);
    ASSERT_TRUE(StartBackend());
    const auto endpoints = local.Endpoints();
    // Three game-logic and three battle servers, one master and one clan
    // server, on two transports.
    EXPECT_EQ(endpoints.size(), 16u);

    std::string address;
    // The handler belongs to the role and not to one server, so it does not matter which
    // game-logic server the loop ends on.
    for (const auto& e : endpoints)
        if (e.role == backend::ServerRole::GameLogic && e.transport == TransportKind::Udp)
            address = e.address;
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

// Tries three pins on each transport: the web API's key, the realtime key, and the realtime key
// with one digit changed. Only the second may connect, which shows that the two services have
// separate keys and that the pin is really compared.
TEST_F(LocalBackendTest, RealtimeServersOnRealSocketsPresentTheirOwnEd25519Key) {
    useNetwork = true;
    ASSERT_TRUE(StartBackend());
    auto pin = engine::transport::FromHex(local.RealtimePinnedKeyHex());
    ASSERT_TRUE(pin);
    EXPECT_TRUE(engine::transport::IsEd25519SubjectPublicKeyInfo(*pin));
    for (TransportKind kind : {TransportKind::Udp, TransportKind::Tcp}) {
        engine::transport::RealtimeTransportSettings pinned;
        // The web API's key is not theirs.
        pinned.client.pinnedKeyHex = local.PinnedKeyHex();
        auto web = std::make_shared<engine::transport::RealtimeTransport>(kind, pinned);
        const auto refused = ConnectOnce(backend::ServerRole::GameLogic, kind, web);
        ASSERT_FALSE(refused.empty());
        EXPECT_EQ(refused.front(), engine::realtime::StatusCode::SecurityExceptionOnConnect);

        pinned.client.pinnedKeyHex = local.RealtimePinnedKeyHex();
        auto good = std::make_shared<engine::transport::RealtimeTransport>(kind, pinned);
        // The game-logic server admits a connect without a session.
        EXPECT_EQ(ConnectOnce(backend::ServerRole::GameLogic, kind, good),
                  (std::vector<int32_t>{engine::realtime::StatusCode::Connect}));

        // Another key (one digit changed) is refused.
        std::string wrong = local.RealtimePinnedKeyHex();
        // The digit becomes A, or B where it was A already. The pin keeps its length and stays
        // valid hex, so the refusal is about the key and not about a malformed string.
        wrong[40] = wrong[40] == 'A' ? 'B' : 'A';
        pinned.client.pinnedKeyHex = wrong;
        auto bad = std::make_shared<engine::transport::RealtimeTransport>(kind, pinned);
        const auto statuses = ConnectOnce(backend::ServerRole::GameLogic, kind, bad);
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.front(), engine::realtime::StatusCode::SecurityExceptionOnConnect);
    }
}

}  // namespace

namespace {

// Stops the middle one of three servers, so that a neighbour on either side can be checked, and
// then follows its player: the player is told of the end, fails at the old address and gets into
// another server.
TEST_F(LocalBackendTest, OneStoppedBattleServerEndsItsPlayersAndLeavesTheOthersServing) {
    using engine::realtime::PeerState;
    using engine::realtime::StatusCode;
    ASSERT_TRUE(StartBackend());
    // Asks for the endpoints anew on every call, so its answer changes once a server is stopped.
    // The others keep their index: 0 and 2 stay valid after 1 is gone.
    const auto battleAddress = [&](size_t index) {
        for (const auto& e : local.Endpoints())
            if (e.role == backend::ServerRole::Battle && e.index == index &&
                e.transport == TransportKind::Udp)
                return e.address;
        return std::string();
    };
    ASSERT_EQ(local.Battles().Loads().size(), 3u);
    StatusListener listener;
    engine::realtime::PeerSettings settings;
    settings.clock = &clock;
    settings.transport = network;
    engine::realtime::Peer peer(listener, TransportKind::Udp, settings);
    // The condition is tested once more after the deadline, so something that came true in the
    // last round still counts.
    const auto serviceUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            peer.Service();
            std::this_thread::yield();
        }
        return done();
    };
    local.Web().Sessions().Open(7, "key-7");
    const engine::realtime::Table session{{uint8_t{241}, int32_t{7}}, {uint8_t{240}, "key-7"}};
    // Kept from before the stop, because battleAddress(1) is empty afterwards and the test still
    // needs the old address for the retry and the load check.
    const std::string address = battleAddress(1);
    ASSERT_TRUE(peer.Connect(address, "ZarvoApplication", session));
    ASSERT_TRUE(serviceUntil([&] { return peer.State() == PeerState::Connected; }));

    ASSERT_TRUE(local.StopServer(backend::ServerRole::Battle, 1));
    // Stopping a server that is already stopped reports false, so the result tells whether this
    // call ended one.
    EXPECT_FALSE(local.StopServer(backend::ServerRole::Battle, 1));
    EXPECT_TRUE(battleAddress(1).empty());
    EXPECT_FALSE(battleAddress(0).empty());
    EXPECT_FALSE(battleAddress(2).empty());
    EXPECT_EQ(local.RealtimeHost(backend::ServerRole::Battle, TransportKind::Udp, 1), nullptr);
    // Its load is no longer reported; the others' still is.
    const auto loads = local.Battles().Loads();
    EXPECT_EQ(loads.size(), 2u);
    for (const auto& load : loads)
        EXPECT_NE(load.address, address);

    // Its player hears the end; nobody answers at its address any more, and
    // the next server still admits.
    ASSERT_TRUE(serviceUntil([&] { return peer.State() == PeerState::Disconnected; }));
    EXPECT_EQ(listener.statuses,
              (std::vector<int32_t>{StatusCode::Connect, StatusCode::DisconnectByServer,
                                    StatusCode::Disconnect}));
    // Cleared before each new connect, so that the wait for a first status cannot be met by a code
    // of the previous attempt.
    listener.statuses.clear();
    ASSERT_TRUE(peer.Connect(address, "ZarvoApplication", session));
    ASSERT_TRUE(serviceUntil([&] { return !listener.statuses.empty(); }));
    EXPECT_EQ(listener.statuses.front(), StatusCode::ExceptionOnConnect);
    // The failure code can arrive before the peer has finished closing, so the test waits for
    // Disconnected before it uses the same peer again.
    ASSERT_TRUE(serviceUntil([&] { return peer.State() == PeerState::Disconnected; }));
    listener.statuses.clear();
    ASSERT_TRUE(peer.Connect(battleAddress(2), "ZarvoApplication", session));
    ASSERT_TRUE(serviceUntil([&] { return !listener.statuses.empty(); }));
    EXPECT_EQ(listener.statuses.front(), StatusCode::Connect);
    peer.Disconnect();
}

}  // namespace
