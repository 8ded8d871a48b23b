#pragma once
// BattleRoad: the client program's set-up (InstallClient) against the local
// backend in this process, with its bots, its realtime servers on a loopback
// network and one clock shared by the frames, the network and the battle
// servers (a faster one runs the battle that many times faster, as the
// program's --speed does). Frames run as the program runs them: paced to
// the frame rate on that clock. It walks the start-up road to the menu,
// starts a quick battle of a mode and map through the room connector the
// home window's button uses, and asks to spawn until the local player lives.
//
// Every byte the client's realtime links send goes through a counting
// transport, so a caller can read the client's upstream traffic.
//
// Header-only and free of GoogleTest, so the benchmarks share it; a program
// using it links client_app, backend_local, test_support and the game's
// battle libraries, and defines SHOOTER_DATA_DIR.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/client/client_app.h"
#include "backend/local/local_backend.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/http/config.h"
#include "engine/realtime/loopback.h"
#include "engine/realtime/peer.h"
#include "engine/realtime/transport.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_test_driver.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/battle_flow_popups.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/room_connectors.h"
#include "game/net/realtime/zarvo_codes.h"
#include "game/ui/popup_manager.h"
#include "game/ui/windows_manager.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/seed_data_copy.h"

namespace test {

// A transport that counts what its links send and receive (the messages'
// bytes, as the peer hands them to the link).
class CountingTransport final : public engine::realtime::Transport {
public:
    struct Counts {
        std::string remote;
        std::atomic<int64_t> sent{0};
        std::atomic<int64_t> received{0};
    };

    explicit CountingTransport(std::shared_ptr<engine::realtime::Transport> inner)
        : inner_(std::move(inner)) {}

    std::unique_ptr<engine::realtime::Link> Connect(const engine::realtime::Endpoint& remote,
                                                    std::string& error) override {
        std::unique_ptr<engine::realtime::Link> link = inner_->Connect(remote, error);
        if (!link)
            return link;
        auto counts = std::make_shared<Counts>();
        counts->remote = remote.ToString();
        {
            std::lock_guard lock(mutex_);
            links_.push_back(counts);
        }
        return std::make_unique<CountingLink>(std::move(link), std::move(counts), this);
    }
    std::unique_ptr<engine::realtime::Acceptor> Listen(const engine::realtime::Endpoint& local,
                                                       std::string& error) override {
        return inner_->Listen(local, error);
    }

    // Every message sent from now on is kept, with the address it went to.
    struct SentMessage {
        std::string remote;
        std::vector<uint8_t> bytes;
    };
    void KeepSentMessages() { keep_ = true; }
    std::vector<SentMessage> SentMessages() const {
        std::lock_guard lock(mutex_);
        return sentMessages_;
    }

    // Bytes sent on every link to that address so far ("" for all links).
    int64_t SentTo(const std::string& remote = {}) const {
        std::lock_guard lock(mutex_);
        int64_t n = 0;
        for (const auto& c : links_)
            if (remote.empty() || c->remote == remote)
                n += c->sent.load();
        return n;
    }
    int64_t ReceivedFrom(const std::string& remote = {}) const {
        std::lock_guard lock(mutex_);
        int64_t n = 0;
        for (const auto& c : links_)
            if (remote.empty() || c->remote == remote)
                n += c->received.load();
        return n;
    }

private:
    class CountingLink final : public engine::realtime::Link {
    public:
        CountingLink(std::unique_ptr<engine::realtime::Link> inner, std::shared_ptr<Counts> counts,
                     CountingTransport* owner)
            : inner_(std::move(inner)), counts_(std::move(counts)), owner_(owner) {}
        engine::realtime::LinkState State() const override { return inner_->State(); }
        engine::realtime::LinkClose CloseCause() const override { return inner_->CloseCause(); }
        std::string CloseDetail() const override { return inner_->CloseDetail(); }
        bool Send(std::span<const uint8_t> message, engine::realtime::Delivery delivery,
                  uint8_t channel) override {
            const bool ok = inner_->Send(message, delivery, channel);
            if (ok)
                counts_->sent += static_cast<int64_t>(message.size());
            if (ok && owner_->keep_) {
                std::lock_guard lock(owner_->mutex_);
                owner_->sentMessages_.push_back(
                    {counts_->remote, std::vector<uint8_t>(message.begin(), message.end())});
            }
            return ok;
        }
        void Update() override { inner_->Update(); }
        bool Receive(engine::realtime::ReceivedMessage& out) override {
            const bool got = inner_->Receive(out);
            if (got)
                counts_->received += static_cast<int64_t>(out.bytes.size());
            return got;
        }
        void Close() override { inner_->Close(); }
        std::optional<int32_t> RoundTripMs() const override { return inner_->RoundTripMs(); }

    private:
        std::unique_ptr<engine::realtime::Link> inner_;
        std::shared_ptr<Counts> counts_;
        CountingTransport* owner_;
    };

    std::shared_ptr<engine::realtime::Transport> inner_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Counts>> links_;
    std::atomic<bool> keep_{false};
    std::vector<SentMessage> sentMessages_;
};

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when absent.
inline int64_t ProcessStatusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(field.size()));
    return -1;
}

class BattleRoad {
public:
    struct Options {
        double speed = 1.0;  // game time per real second
        MapMode::MODE mode = MapMode::MODE::TEAM_DEATHMATCH;
        std::string map = "OilPlant_02";
        int16_t minutes = 3;
        // The room's players, the local one included: the bots fill the rest.
        int16_t players = 16;
        // The console shows errors only, or nothing.
        bool quiet = true;
        // Spawns as the player does, through the team choice and the respawn
        // popup's battle button, so the HUD shows; else asks the hub directly.
        bool spawnByPopups = false;
        // The battle servers' round length, when not the seed data's.
        std::optional<int> roundMinutes;
    };

    explicit BattleRoad(const Options& options)
        : options_(options),
          clock_(options.speed),
          network_(std::make_shared<engine::realtime::LoopbackNetwork>(clock_)),
          counting_(std::make_shared<CountingTransport>(network_)) {
        engine::Log::SetConsoleLevel(options.quiet ? engine::LogLevel::Off
                                                   : engine::LogLevel::Error);
        // The bots fill the mode's rooms up to the count asked for.
        std::ifstream in(seed_.backend() / "bots.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string bots = text.str();
        const std::string mode =
            "{\"m\": " + std::to_string(static_cast<int>(options.mode)) + ", \"players\": ";
        if (const size_t at = bots.find(mode); at != std::string::npos) {
            const size_t end = bots.find('}', at);
            bots.replace(at, end - at, mode + std::to_string(static_cast<int>(options.players)));
            seed_.Write("bots.json", bots);
        }
        if (options.roundMinutes) {
            std::ifstream api(seed_.backend() / "web_api.json");
            std::stringstream apiText;
            apiText << api.rdbuf();
            std::string webApi = apiText.str();
            const std::string key = "\"roundMinutes\": ";
            if (const size_t at = webApi.find(key); at != std::string::npos) {
                const size_t end = webApi.find_first_not_of("0123456789", at + key.size());
                webApi.replace(at, end - at, key + std::to_string(*options.roundMinutes));
                seed_.Write("web_api.json", webApi);
            }
        }
        backend::LocalBackendOptions backendOptions;
        backendOptions.dataFolder = seed_.backend();
        backendOptions.udp = network_;
        backendOptions.tcp = network_;
        backendOptions.clock = &clock_;
        backendOptions.silenceClock = &wall_;
        backendOptions.bots = true;
        std::string error;
        rssBeforeBackendKb_ = ProcessStatusKb("VmRSS:");
        started_ = local_.Start(backendOptions, &error);
        rssWithBackendKb_ = ProcessStatusKb("VmRSS:");
        error_ = error;
        engine::http::Config config;
        config.pinnedKeyHex = local_.PinnedKeyHex();
        config.connectTimeoutMs = 5000;
        config.lowSpeedTimeSeconds = 5;
        engine::http::Configure(config);
        engine::Screen::SetResolution(1920, 1080, true);
        engine::Device::SetPlatform(engine::Platform::Android);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, counting_);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, counting_);
        // The client's connections keep the shared clock and judge silence
        // on wall time, as the program's do.
        engine::realtime::Peer::SetDefaultClock(&clock_, &wall_);
        client::ClientOptions clientOptions;
        clientOptions.desktopNotifications = false;
        clientOptions.adSeconds = 0.0;
        clientOptions.speed = options.speed;
        client::InstallClient(
            clientOptions, {local_.BaseUrl(), local_.PinnedKeyHex(), &local_, local_.BundlesUrl()});
        // Map scenes are the roster's and the map data's; the scene itself is empty.
        engine::Scenes::Register(options.map, [] {});
    }
    ~BattleRoad() {
        connector_.reset();
        engine::Statics::ResetAll();
        engine::realtime::Peer::SetDefaultClock(nullptr);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
        engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
        local_.Stop();
    }
    BattleRoad(const BattleRoad&) = delete;
    BattleRoad& operator=(const BattleRoad&) = delete;

    bool Started() const { return started_; }
    const std::string& Error() const { return error_; }
    engine::Runtime& Runtime() { return runtime_; }
    backend::LocalBackend& Backend() { return local_; }
    CountingTransport& Traffic() { return *counting_; }
    // The realtime network under the counting transport: delays and faults
    // on the shared clock.
    engine::realtime::LoopbackNetwork& Network() { return *network_; }
    engine::ScaledClock& Clock() { return clock_; }
    // The process's resident size before the backend started and once it ran.
    int64_t RssBeforeBackendKb() const { return rssBeforeBackendKb_; }
    int64_t RssWithBackendKb() const { return rssWithBackendKb_; }

    // One frame as the program runs it: the frame, then the rest of its
    // share of the frame rate asleep on the shared clock.
    void Frame() {
        const int64_t begin = clock_.MonotonicNanos();
        FrameOnly();
        Pace(begin);
    }
    // The frame alone, for a caller that times it; Pace after it.
    void FrameOnly() {
        runtime_.Frame();
        Follow();
        if (everyFrame)
            everyFrame();
    }
    // Called after each frame, for a test that watches the road on its way.
    std::function<void()> everyFrame;
    void Pace(int64_t frameBegin) {
        const int64_t budget = 1'000'000'000 / 60;
        const int64_t spent = clock_.MonotonicNanos() - frameBegin;
        if (spent < budget)
            clock_.SleepNanos(budget - spent);
    }

    // Frames until `done` holds; false after `limit` of real time.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            Frame();
        }
        return true;
    }

    // The start-up road to the menu's first window, the terms agreed to as
    // the program agrees to them.
    bool ToMenu() {
        engine::Scenes::Load("FirstLoadingPerfomance");
        engine::ui::UITestDriver player(&runtime_);
        return Until(
            [&] {
                if (engine::GameObject* terms = engine::GameObject::Find("UI Root/TermsPopup");
                    terms && terms->activeInHierarchy())
                    player.Tap("UI Root/TermsPopup/AgreeBtn");
                if (engine::Scenes::ActiveSceneName() != "Menu")
                    return false;
                auto* windows = engine::FindObjectOfType<GameUI::WindowsManager>();
                return windows && windows->ActiveWindow();
            },
            std::chrono::seconds(90));
    }

    // A quick battle of the road's mode and map, joined with the room full
    // and the local player alive.
    bool IntoBattle() {
        MyRoomSetting setting(0, "");
        setting.SetGameMode(options_.mode);
        if (auto map = MapList::Instance()->GetMap(options_.map))
            setting.SetMap(map);
        setting.SetMaxPlayers(options_.players);
        setting.SetTimeLimit(options_.minutes);
        connector_ = std::make_shared<RoomConnectionTactics::RoomFastConnector>();
        connector_->Connect(setting);
        return Until(
            [&] {
                KXPlayerManager* roster = PlayerManager::Instance();
                if (!roster || !BattleNetworkManager::Instance() || !roster->LocalPlayer())
                    return false;
                // Asked again now and then: a refusal (respawn delay) is not final.
                KeepAlive();
                return !roster->LocalPlayer()->IsDead() &&
                       static_cast<int>(roster->Players().size()) >= options_.players;
            },
            std::chrono::seconds(120));
    }

    // Started, through the start-up road and into the battle; false with the
    // scene it stopped in.
    bool ToBattle(std::string* stoppedIn) {
        const bool in = Started() && ToMenu() && IntoBattle();
        if (!in && stoppedIn)
            *stoppedIn = Started() ? engine::Scenes::ActiveSceneName() : Error();
        return in;
    }

    // The smallest room of the default mode and map.
    static Options Six() {
        Options options;
        options.players = 6;
        return options;
    }
    // A road of these options taken into the battle; none when it stopped
    // short, with the scene it stopped in.
    static std::unique_ptr<BattleRoad> InBattle(const Options& options, std::string* stoppedIn) {
        auto road = std::make_unique<BattleRoad>(options);
        if (!road->ToBattle(stoppedIn))
            return nullptr;
        return road;
    }

    // Asks to spawn again now and then while the local player is dead.
    void KeepAlive() {
        if (options_.spawnByPopups) {
            AnswerPopups();
            return;
        }
        KXPlayerManager* roster = PlayerManager::Instance();
        BattleNetworkManager* hub = BattleNetworkManager::Instance();
        if (!roster || !hub || !roster->LocalPlayer() || !roster->LocalPlayer()->IsDead())
            return;
        const int64_t now = clock_.MonotonicNanos();
        if (now - lastSpawnAsk_ > 2'000'000'000) {
            lastSpawnAsk_ = now;
            hub->SendSpawnRequest(1);
        }
    }

    // The battle's popups as a player answers them: the team choice's side
    // `team` (1 red, 2 blue; 0 the first on offer) and the respawn popup's
    // battle button.
    void AnswerPopups(int16_t team = 0) {
        auto* popups = GameUI::PopupManager::InstanceIfExists();
        if (!popups)
            return;
        engine::ui::UITestDriver player(&runtime_);
        if (auto* teams = dynamic_cast<GameUI::SwitchTeamPopup*>(
                popups->GetPopupIfItContained(PopupType::SwitchTeamPopup));
            teams && teams->gameObject()->activeInHierarchy()) {
            engine::ui::UIButton* blue = team == 1 ? nullptr : teams->blueTeamButton.Get();
            engine::ui::UIButton* red = team == 2 ? nullptr : teams->redTeamButton.Get();
            for (engine::ui::UIButton* side : {blue, red})
                if (side && side->gameObject()->activeInHierarchy() &&
                    player.Tap(side->gameObject()) == side->gameObject())
                    return;
        }
        if (GameUI::PopupInfo* respawn = popups->GetPopupIfItContained(PopupType::RespawnPopup);
            respawn && respawn->gameObject()->activeInHierarchy())
            if (engine::Transform* button = respawn->transform()->Find("BattleButton/BtnBattle");
                button && button->gameObject()->activeInHierarchy())
                player.Tap(button->gameObject());
    }

    // Rounds over seen since the road began.
    int RoundsOver() const { return roundsOver_; }
    // The address of the battle server the client plays on, as it dialled it.
    std::vector<std::string> BattleAddresses() const {
        std::vector<std::string> out;
        for (const auto& e : local_.Endpoints())
            if (e.role == backend::ServerRole::Battle)
                out.push_back(e.address);
        return out;
    }
    // Bytes the client sent to the battle servers so far.
    int64_t SentToBattle() const {
        int64_t n = 0;
        for (const std::string& address : BattleAddresses())
            n += counting_->SentTo(address);
        return n;
    }

private:
    void Follow() {
        BattleNetworkManager* hub = BattleNetworkManager::Instance();
        if (!hub || hub == followed_.Get())
            return;
        followed_ = hub;
        hubSub_ = hub->OnIncomingEvent.Subscribe(
            [this](ZarvoEventCode code, int32_t, const engine::realtime::Table&) {
                if (code == ZarvoEventCode::TimeOver)
                    ++roundsOver_;
            });
    }

    Options options_;
    FreshEngine fresh_;
    SeedDataCopy seed_;
    engine::ScaledClock clock_;
    engine::SystemClock wall_;
    engine::Runtime runtime_{&clock_};
    std::shared_ptr<engine::realtime::LoopbackNetwork> network_;
    std::shared_ptr<CountingTransport> counting_;
    backend::LocalBackend local_;
    bool started_ = false;
    std::string error_;
    int64_t rssBeforeBackendKb_ = -1;
    int64_t rssWithBackendKb_ = -1;
    std::shared_ptr<RoomConnectionTactics::RoomFastConnector> connector_;
    engine::Ref<BattleNetworkManager> followed_;
    engine::Subscription hubSub_;
    int roundsOver_ = 0;
    int64_t lastSpawnAsk_ = INT64_MIN / 2;
};

}  // namespace test
