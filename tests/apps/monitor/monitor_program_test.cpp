// The monitor program's set-up (RegionBackends and InstallMonitor, as
// RunMonitor calls them) with its backends in the test's process on a
// manual clock, the realtime side on one loopback network.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "apps/monitor/monitor_app.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/http/config.h"
#include "engine/http/transfer.h"
#include "engine/imgui/gui.h"
#include "engine/input/input.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/transport.h"
#include "engine/render/screen.h"
#include "game/net/json_srv_item.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_client_driver.h"

namespace {

using GlobalStats::GlobalStatsMonitor;
using Torva::Network::Config::BaseServersConfig;

class MonitorProgramTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    engine::SystemClock wall;
    std::shared_ptr<engine::realtime::LoopbackNetwork> network =
        std::make_shared<engine::realtime::LoopbackNetwork>(wall);
    monitor::RegionBackends backends;
    monitor::MonitorConsole console{nullptr};
    GlobalStatsMonitor* monitor = nullptr;

    ~MonitorProgramTest() override {
        engine::Statics::ResetAll();
        backends.Stop();
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
    }

    // The program's backends, on the test's network and serviced by the
    // test's frames.
    void StartBackends(const std::vector<std::string>& regions) {
        backend::LocalBackendOptions options = monitor::RegionBackendOptions();
        options.udp = network;
        options.tcp = network;
        options.serviceThread = false;
        std::string error;
        ASSERT_TRUE(backends.Start(regions, options, &error)) << error;
        engine::http::Config config;
        config.pinnedKeyHex = backends.PinnedKeyHex();
        config.connectTimeoutMs = 5000;
        config.lowSpeedTimeSeconds = 5;
        engine::http::Configure(config);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, network);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, network);
        engine::Screen::SetResolution(1280, 720, false);
    }

    void Walk(std::vector<std::pair<std::string, std::string>> urls,
              const std::map<std::string, GlobalStats::StaffCredential>& credentials) {
        monitor = monitor::InstallMonitor(std::move(urls), credentials);
        console.Attach(*monitor);
    }

    // As the client's tests drive theirs: no game time while a transfer is
    // in flight, a frame otherwise; the servers answer after each frame.
    void Frame() {
        test::WebClientDriver::FrameWith(runtime, [this] { backends.Service(); });
    }
    bool Drive(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        return test::WebClientDriver::DriveWith(
            done, [this] { Frame(); }, limit);
    }

    bool AllConnected() {
        auto* masters = monitor->MasterMonitor();
        if (!masters || masters->Count() == 0)
            return false;
        return std::all_of(masters->Controllers().begin(), masters->Controllers().end(),
                           [](const auto& c) { return c->Connected(); });
    }

    size_t LinesStartingWith(const std::string& prefix) const {
        return std::count_if(console.Lines().begin(), console.Lines().end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    const engine::GuiItem* Drawn(const std::string& text) const {
        for (const engine::GuiItem& item : engine::Gui::Drawn())
            if (item.text == text)
                return &item;
        return nullptr;
    }

    // Presses and releases the mouse over a drawn button.
    void Click(const std::string& text) {
        const engine::GuiItem* item = Drawn(text);
        ASSERT_NE(item, nullptr) << text;
        const glm::vec2 at{item->rect.x + item->rect.width / 2,
                           720.0f - (item->rect.y + item->rect.height / 2)};
        engine::Input::InjectMousePosition(at);
        Frame();
        engine::Input::InjectKeyDown(engine::KeyCode::Mouse0);
        Frame();
        engine::Input::InjectKeyUp(engine::KeyCode::Mouse0);
        Frame();
    }
};

TEST_F(MonitorProgramTest, AWalkOverThreeRegionsWithOneFailingWatchesTheMastersOfTheOtherTwo) {
    StartBackends({"EU", "AS"});
    auto urls = backends.RegionUrls();
    urls.emplace_back("NA", "https://127.0.0.1:1/ajax.php?");
    Walk(urls, backends.StaffCredentials());
    EXPECT_EQ(monitor->RegionProcessingCount(), 3);
    ASSERT_TRUE(Drive([&] { return monitor->RegionProcessingCount() == 0; }));
    EXPECT_TRUE(log.Contains("sign-in of region NA failed"));
    // Each region's session, kept apart: the backends are separate accounts' stores.
    ASSERT_EQ(monitor->Sessions().size(), 2u);
    EXPECT_NE(monitor->Sessions().at("EU").key, monitor->Sessions().at("AS").key);
    // Both regions' servers: a game-logic, two battle, a clan and a master server each.
    EXPECT_EQ(monitor->ServerConfigs().size(), 10u);
    ASSERT_NE(monitor->MasterMonitor(), nullptr);
    EXPECT_EQ(monitor->MasterMonitor()->Count(), 2u);
    ASSERT_TRUE(Drive([&] { return AllConnected(); }));

    // The table of all four battle servers after each list answer.
    ASSERT_TRUE(Drive([&] { return LinesStartingWith("Total Servers: 4 Player: 0") > 0; }));
    EXPECT_GE(LinesStartingWith("No.-4 "), 1u);
    // Each region's game-logic server reports its load through the staff list.
    EXPECT_GE(LinesStartingWith("No.?  "), 2u);

    // The panel as the GUI drew it.
    ASSERT_NE(Drawn("_mastersCtrls.Count: 2"), nullptr);
    ASSERT_NE(Drawn("RegionProcessingCount: 0"), nullptr);
    EXPECT_EQ(Drawn("ListRequest")->kind, engine::GuiItem::Kind::Button);
    EXPECT_EQ(Drawn("StateRequest")->kind, engine::GuiItem::Kind::Button);
    EXPECT_GT(engine::Gui::DrawTotals().vertices, 0);
}

TEST_F(MonitorProgramTest, ListsAreAskedEveryTwoSecondsAndStateOnlyFromThePanel) {
    StartBackends({"EU"});
    Walk(backends.RegionUrls(), backends.StaffCredentials());
    ASSERT_TRUE(Drive([&] { return AllConnected(); }));
    std::vector<double> answers;
    auto& ctrl = *monitor->MasterMonitor()->Controllers().front();
    engine::Subscription onList = ctrl.OnBattleServersListUpdatedEvent.Subscribe(
        [&](const engine::realtime::Table&) { answers.push_back(engine::Time::time()); });
    ASSERT_TRUE(Drive([&] { return answers.size() >= 4; }));
    for (size_t i = 1; i < answers.size(); ++i) {
        EXPECT_GT(answers[i] - answers[i - 1], 2.0);
        EXPECT_LT(answers[i] - answers[i - 1], 2.0 + 3.0 / 60.0);
    }
    EXPECT_EQ(LinesStartingWith("No.0 "), 0u);

    // The state button: one "Master" row per master server, no clear before it.
    Click("StateRequest");
    ASSERT_TRUE(Drive([&] { return LinesStartingWith("No.0          Master") == 1; }));
    EXPECT_TRUE(log.Contains("StateRequest has been sent to Region=EU"));

    // A pass that handles the list button's click draws no state button.
    const size_t before = answers.size();
    Click("ListRequest");
    EXPECT_EQ(Drawn("StateRequest"), nullptr);
    EXPECT_TRUE(log.Contains("ListRequest has been sent to Region=EU"));
    ASSERT_TRUE(Drive([&] { return answers.size() > before; }));
    Frame();
    EXPECT_NE(Drawn("StateRequest"), nullptr);
}

TEST_F(MonitorProgramTest, ALostMasterIsReconnectedAtMostTwiceFiveSecondsApart) {
    StartBackends({"EU", "AS"});
    Walk(backends.RegionUrls(), backends.StaffCredentials());
    ASSERT_TRUE(Drive([&] { return AllConnected(); }));
    const auto& all = monitor->MasterMonitor()->Controllers();
    ASSERT_EQ(all.size(), 2u);
    // The controllers follow the order the regions answered in.
    const bool asFirst = all[0]->Region() == "AS";
    const GlobalStats::MasterServerCtrl* ctrls[] = {all[asFirst ? 1 : 0].get(),
                                                    all[asFirst ? 0 : 1].get()};
    ASSERT_EQ(ctrls[1]->Region(), "AS");
    // The AS session ends and its master drops the connection: every
    // reconnect is turned away as it connects.
    backends.At(1).Web().Sessions().Close(
        static_cast<uint32_t>(monitor->Sessions().at("AS").userID));
    engine::realtime::Host* master = backends.At(1).RealtimeHost(
        backend::ServerRole::Master, engine::realtime::TransportKind::Udp);
    ASSERT_NE(master, nullptr);
    for (const auto peer : master->ConnectedPeers())
        master->DisconnectPeer(peer, engine::realtime::DisconnectReason::ServerLogic, "gone");
    const double lost = engine::Time::time();
    ASSERT_TRUE(Drive([&] { return log.Contains("Region=AS] ENOUGH!!!"); }));
    EXPECT_EQ(ctrls[1]->DisconnectCounter(), 2);
    EXPECT_GE(engine::Time::time() - lost, 2 * 5.0);
    // The other region's master is untouched.
    EXPECT_TRUE(ctrls[0]->Connected());
    // Given up: no third attempt however long it waits.
    const double givenUp = engine::Time::time();
    ASSERT_TRUE(Drive([&] { return engine::Time::time() > givenUp + 12.0; }));
    EXPECT_EQ(ctrls[1]->DisconnectCounter(), 2);
    EXPECT_FALSE(ctrls[1]->Connected());
}

TEST_F(MonitorProgramTest, ACredentialWithoutTheStaffRightOpensNoRegion) {
    StartBackends({"EU"});
    const auto player = backends.At(0).Api().Account().Register({});
    Walk(backends.RegionUrls(), {{"EU", {player.account.reguid, player.regtoken}}});
    ASSERT_TRUE(Drive([&] { return monitor->RegionProcessingCount() == 0; }));
    EXPECT_TRUE(log.Contains("debugging sign-in without a staff credential is refused"));
    EXPECT_TRUE(monitor->Sessions().empty());
    // Without a session the master admits nothing.
    ASSERT_NE(monitor->MasterMonitor(), nullptr);
    ASSERT_TRUE(Drive([&] { return log.Contains("ENOUGH!!!"); }));
    EXPECT_FALSE(AllConnected());
    EXPECT_TRUE(backends.At(0).Master().LobbyUsers().empty());
}

TEST_F(MonitorProgramTest, ASecondWalkReplacesTheFirstWalksConnections) {
    StartBackends({"EU"});
    Walk(backends.RegionUrls(), backends.StaffCredentials());
    ASSERT_TRUE(Drive([&] { return AllConnected(); }));
    monitor->StartWalk(backends.StaffCredentials(), 0, "");
    ASSERT_EQ(monitor->RegionProcessingCount(), 1);
    ASSERT_TRUE(Drive([&] { return monitor->RegionProcessingCount() == 0 && AllConnected(); }));
    // The first walk's connection closed: the master holds one.
    ASSERT_TRUE(Drive([&] { return backends.At(0).Master().Connections() == 1; }));
    EXPECT_EQ(monitor->MasterMonitor()->Count(), 1u);
}

TEST_F(MonitorProgramTest, TheFirstRegionListingAnAddressKeepsItsServer) {
    auto* monitor = GlobalStatsMonitor::Instance();
    const auto config = [](std::vector<GameLogic::JSON::JSON_SrvItem> items,
                           const std::string& region) {
        BaseServersConfig c;
        c.Update(items, region);
        return c;
    };
    GlobalStats::AuthEditor eu("EU", 0, "EU"), as("AS", 0, "AS");
    monitor->SetRegionProcessingCount(2);
    monitor->CollectAllRegionServers();
    const auto euServers =
        config({{1, 4, "10.0.0.1", "", 5056, 5055}, {2, 0, "10.0.0.9", "", 1, 1}}, "EU");
    const auto asServers =
        config({{7, 4, "10.0.0.1", "", 5056, 5055}, {8, 4, "10.0.0.1", "", 6056, 6055}}, "AS");
    monitor->OnRegionParsed(eu, &euServers);
    EXPECT_EQ(monitor->RegionProcessingCount(), 1);
    monitor->OnRegionParsed(as, &asServers);
    // Kind 0 is never collected; the same address stays the first region's.
    ASSERT_EQ(monitor->ServerConfigs().size(), 2u);
    EXPECT_EQ(monitor->ServerConfigs()[0].second->Region, "EU");
    EXPECT_EQ(monitor->ServerConfigs()[0].first, "10.0.0.1:5055");
    EXPECT_EQ(monitor->ServerConfigs()[1].first, "10.0.0.1:6055");
    EXPECT_EQ(monitor->ServerConfigs()[1].second->Region, "AS");
    // The count reached 0: the monitors started for both master servers.
    ASSERT_NE(monitor->MasterMonitor(), nullptr);
    EXPECT_EQ(monitor->MasterMonitor()->Count(), 2u);
}

}  // namespace
