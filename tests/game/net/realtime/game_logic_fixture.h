#pragma once
// The game-logic road against the local backend: its game-logic servers on
// the loopback network, serviced after each frame in the test's thread, and
// a player signed in through the web API with a chosen user id.

#include <functional>
#include <string>
#include <vector>

#include "backend/game_logic/game_logic_server.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/realtime/transport.h"
#include "engine/realtime_net/realtime_transport.h"
#include "engine/ui/ui_localize.h"
#include "game/foundation/error_info.h"
#include "game/net/auth.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/web_client_driver.h"

namespace test {

class GameLogicTest : public ::testing::Test {
protected:
    static backend::LocalBackendOptions Servers(size_t count) {
        backend::LocalBackendOptions options;
        options.serviceThread = false;
        options.gameLogicServers = count;
        options.bots = false;  // rooms hold only the players the test brings
        return options;
    }

    // The client's peers take the backend's loopback network.
    explicit GameLogicTest(size_t servers = 3) : server(Servers(servers)) {
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, server.network);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, server.network);
    }
    // The servers on real sockets with their own service thread, and the
    // client's transports pinning the backend's realtime key.
    struct RealSockets {};
    static backend::LocalBackendOptions WithoutBots() {
        backend::LocalBackendOptions options;
        options.bots = false;
        return options;
    }
    // The servers with their bots filling the rooms players make; the
    // rooms' play runs on real time.
    struct WithBots {};
    static backend::LocalBackendOptions BotServers() {
        backend::LocalBackendOptions options = Servers(1);
        options.bots = true;
        return options;
    }
    explicit GameLogicTest(WithBots) : server(BotServers()) {
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, server.network);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, server.network);
    }
    explicit GameLogicTest(RealSockets) : server(WithoutBots(), true) {
        engine::transport::RealtimeTransportSettings pinned;
        pinned.client.pinnedKeyHex = local.RealtimePinnedKeyHex();
        engine::transport::InstallRealtimeTransports(pinned);
    }
    ~GameLogicTest() override {
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
    }

    bool Drive(const std::function<bool()>& done) { return web.Drive(done); }
    void Advance(double seconds) { web.Advance(seconds); }

    // A new account with this id, signed in; false when the sign-in failed.
    bool SignInAs(uint32_t userId) {
        local.Api().Account().SetNextUserId(userId);
        int valid = 0;
        auto token = Auth::OnValid() += [&](const std::any&) { ++valid; };
        auto errorToken = Auth::OnError() += [&](const std::any&) { valid = -1; };
        Auth::Check();
        const bool done = Drive([&] { return valid != 0; });
        Auth::OnValid() -= token;
        Auth::OnError() -= errorToken;
        return done && valid == 1 && Auth::UserID() == userId;
    }

    GMNetworkManager* Session() { return ConnectionManager::GMNetworkManager(); }
    backend::GameLogicServer& Server() { return local.GameLogic(); }

    // The lobby joins the servers received from the signed-in player.
    size_t Joins() {
        size_t n = 0;
        for (const auto& r : Server().Received(Auth::UserID()))
            n += r.request.code == 255 ? 1 : 0;
        return n;
    }

    // The first menu start: the hub connects, and the session joins the lobby.
    bool ConnectHub() {
        const size_t before = Joins();
        ConnectionManager::Instance()->Restart();
        return Drive([&] { return Session()->Connected() && Joins() > before; });
    }

    // The server index of every connect request, in order.
    std::vector<size_t> ConnectedServers() {
        std::vector<size_t> out;
        for (const auto& c : Server().Connects())
            out.push_back(c.server);
        return out;
    }

    // The change reports (kind, data) the servers got from the player.
    std::vector<std::pair<uint8_t, engine::realtime::Value>> Reports() {
        std::vector<std::pair<uint8_t, engine::realtime::Value>> out;
        for (const auto& c : Server().Changes(Auth::UserID()))
            out.emplace_back(c.kind, c.data);
        return out;
    }

    // Runs frames until the session has handled one more disconnect.
    bool NextDisconnect() {
        int seen = 0;
        auto sub = Session()->OnChangeConnectionState.Subscribe([&] {
            if (!Session()->Connected())
                ++seen;
        });
        return Drive([&] { return seen > 0; });
    }

    // The error popups shown, oldest first, by the term of their title.
    std::vector<std::string> ShownErrors() {
        std::vector<std::string> out;
        auto* popups = GameUI::PopupManager::InstanceIfExists();
        if (!popups)
            return out;
        for (GameUI::PopupInfo* p : popups->Popups())
            if (auto* error = dynamic_cast<GameUI::GameErrorPopup*>(p))
                out.push_back(error->_titleLocLabel ? error->_titleLocLabel->term() : "?");
        return out;
    }

    FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    LocalBackendFixture server;
    WebClientDriver web{runtime, server};
    backend::LocalBackend& local = server.local;
    const bool& started = server.started;
};

// "ErrorsInfoTitles/" and the code's name: the title term of the code's error popup.
inline std::string ErrorTerm(ErrorInfo::CODE code) {
    return "ErrorsInfoTitles/" + std::string(ErrorInfoHelper::GetLocalizationTerm(code).value());
}

}  // namespace test
