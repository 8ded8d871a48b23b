#include "apps/client/client_app.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "apps/client/autopilot.h"
#include "apps/client/battle_road.h"
#include "apps/client/battle_view.h"
#include "apps/client/client_console.h"
#include "apps/client/menu_road.h"
#include "apps/client/player_error_reporter.h"
#include "apps/client/statistics_report.h"
#include "backend/local/local_backend.h"
#include "engine/animation/animation_assets.h"
#include "engine/core/clock.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/log_routing.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/http/config.h"
#include "engine/http/pinned_key.h"
#include "engine/http/transfer.h"
#include "engine/platform/linux_provider.h"
#include "engine/realtime/peer.h"
#include "engine/realtime/transport.h"
#include "engine/realtime_net/realtime_transport.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/resources.h"
#include "engine/transport/key_pin.h"
#include "engine/ui/ui_test_driver.h"
#include "game/foundation/configuration.h"
#include "game/net/accept_all_certificates_signed_with_a_specific_key_public_key.h"
#include "game/net/auth.h"
#include "game/net/web_urls.h"
#include "game/platform/ads_types.h"
#include "game/platform/wall_manager.h"
#include "game/scenes/first_loading_main_manager.h"
#include "game/scenes/start_up_scenes.h"
#include "game/scenes/start_up_services.h"

namespace client {
namespace {

constexpr const char* kFirstScene = "FirstLoadingPerfomance";

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

// Ctrl-Z and fg: the application's pause and resume notices.
volatile std::sig_atomic_t g_suspend = 0;
volatile std::sig_atomic_t g_resumed = 0;
void OnSuspend(int) {
    g_suspend = 1;
}
void OnContinue(int) {
    g_resumed = 1;
}

// Raises the pause notice, stops the process until it is continued, then
// raises the resume notice.
void FollowSuspend(engine::Runtime& runtime) {
    if (g_suspend) {
        g_suspend = 0;
        runtime.Pause(true);
        std::signal(SIGTSTP, SIG_DFL);
        std::raise(SIGTSTP);
        std::signal(SIGTSTP, OnSuspend);
    }
    if (g_resumed) {
        g_resumed = 0;
        runtime.Pause(false);
    }
}

// The asset host beside a backend's web API: ".../ajax.php?" -> ".../bundles/".
std::string BundlesUrlOf(const std::string& baseUrl) {
    const size_t slash = baseUrl.rfind('/');
    return slash == std::string::npos ? std::string() : baseUrl.substr(0, slash + 1) + "bundles/";
}

// The person at a headless client cannot tap: the program agrees to the
// terms panel for them when it shows, and says so.
class TermsAgreement {
public:
    explicit TermsAgreement(ClientConsole& console) : console_(console) {
        hook_ = engine::FrameHooks::Add(engine::FramePhase::PollIO, [this] { Poll(); });
    }
    ~TermsAgreement() { engine::FrameHooks::Remove(hook_); }

private:
    void Poll() {
        engine::GameObject* panel = engine::GameObject::Find("UI Root/TermsPopup");
        if (!panel || !panel->activeInHierarchy())
            return;
        engine::ui::UITestDriver player;
        if (player.Tap("UI Root/TermsPopup/AgreeBtn"))
            console_.Summary("terms: shown; agreed on the player's behalf");
    }
    ClientConsole& console_;
    engine::FrameHookId hook_ = 0;
};

std::optional<engine::LogLevel> ParseLevel(const std::string& text) {
    static const std::pair<const char*, engine::LogLevel> kLevels[] = {
        {"debug", engine::LogLevel::Debug},     {"info", engine::LogLevel::Info},
        {"warning", engine::LogLevel::Warning}, {"error", engine::LogLevel::Error},
        {"off", engine::LogLevel::Off},
    };
    for (const auto& [name, level] : kLevels)
        if (text == name)
            return level;
    return std::nullopt;
}

std::optional<engine::Platform> ParsePlatform(const std::string& text) {
    static const std::pair<const char*, engine::Platform> kPlatforms[] = {
        {"android", engine::Platform::Android},
        {"ios", engine::Platform::iOS},
        {"linux", engine::Platform::Linux},
        {"editor", engine::Platform::Editor},
    };
    for (const auto& [name, platform] : kPlatforms)
        if (text == name)
            return platform;
    return std::nullopt;
}

std::string Trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    const auto last = s.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The backend's "https://host:port" from its base URL.
std::string Origin(const std::string& baseUrl) {
    const size_t scheme = baseUrl.find("://");
    const size_t path = baseUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return baseUrl.substr(0, path);
}

// The embedded backend of the latest set-up while it has one; the
// platform's services may outlive the run.
backend::LocalBackend* g_embedded = nullptr;

// The Linux provider of the platform services; the backend serves the
// upload address.
void InstallPlatform(const ClientOptions& opt, const BackendTarget& target) {
    const std::string origin = Origin(target.baseUrl);
    engine::platform::LinuxProviderOptions platform;
    g_embedded = target.embedded;
    if (target.embedded) {
        // The local ad network tells the embedded backend of each finished
        // video, as a real one tells the game's server: free gold needs it.
        platform.adFinished = [](std::string_view placement) {
            if (!g_embedded || !g_embedded->Running())
                return;
            for (const Torva::ADS::ADSType type : Torva::ADS::kPlaces)
                if (Torva::ADS::PlacementId(type) == placement)
                    g_embedded->Api().Rewards().VideoFinished(Auth::UserID(),
                                                              static_cast<int32_t>(type));
        };
    }
    platform.desktopNotifications = opt.desktopNotifications;
    platform.adVideoSeconds = opt.adSeconds;
    platform.adOutcome = opt.adOutcome == "skipped"  ? engine::platform::AdShowResult::Skipped
                         : opt.adOutcome == "failed" ? engine::platform::AdShowResult::Failed
                                                     : engine::platform::AdShowResult::Finished;
    platform.hostingPage = opt.hostingPage;
    platform.wallUploadUrl = origin + "/upload.php";
    platform.screenshotUploadUrl = origin + "/upload.php";
    engine::platform::InstallLinuxProvider(platform);
    Configuration::SetEnableExternal(opt.hostingPage);
    WallManager::SetDefaultUploadHost(origin.substr(origin.find("://") + 3));
}

}  // namespace

std::optional<ClientOptions> ParseOptions(int argc, char** argv, int& exitCode) {
    ClientOptions opt;
    CLI::App app{"Headless game client"};
    app.add_option("--seconds", opt.seconds, "Stop after this many seconds");
    app.add_option("--until-scene", opt.untilScene, "Stop once this scene is active");
    app.add_flag("--quiet", opt.quiet, "Print only errors and the final summary");
    app.add_option("--log-level", opt.logLevel,
                   "Lowest log level shown: debug, info, warning (default), error or off");
    // The session key travels in every query of the web API: never in clear.
    const CLI::Validator https(
        [](std::string& url) {
            return engine::http::IsHttpsUrl(url) ? std::string()
                                                 : std::string(
                                                       "the web API address must be an HTTPS URL "
                                                       "(\"https://host:port/ajax.php?\")");
        },
        "HTTPS URL");
    auto* backend = app.add_option("--backend", opt.backendUrl,
                                   "Base URL of another backend (\"https://host:port/ajax.php?\")")
                        ->check(https);
    app.add_option("--pinned-key", opt.pinnedKeyFile,
                   "File holding that backend's key in pinned form (a second line: its realtime "
                   "servers' key, when they have their own)")
        ->needs(backend);
    backend->needs(app.get_option("--pinned-key"));
    app.add_option("--data", opt.dataFolder, "Data folder (default: the checkout's data/)");
    app.add_option("--settings", opt.settingsFolder,
                   "Folder of stored settings (default: the user's data directory)");
    app.add_option("--platform", opt.platform, "android, ios, linux or editor");
    app.add_flag("--hosting-page", opt.hostingPage,
                 "Run as inside a hosting web page, which gives the upload addresses");
    app.add_flag("!--no-desktop-notifications", opt.desktopNotifications,
                 "Log reminders instead of showing them on the desktop");
    app.add_flag("!--no-bots", opt.bots,
                 "The embedded backend leaves battle rooms to the players who join them");
    app.add_flag("!--no-tutorial", opt.tutorial,
                 "A new account of the embedded backend starts past the tutorials (so does one "
                 "of a run with --mode or --map)");
    app.add_option("--ad-outcome", opt.adOutcome, "How local videos end: finished, skipped, failed")
        ->check(CLI::IsMember({"finished", "skipped", "failed"}));
    // Not a number fails every comparison, so the range checks alone let it
    // through; it would stop the clock or never end a video.
    const CLI::Validator finite(
        [](std::string& text) {
            double value = 0;
            return CLI::detail::lexical_cast(text, value) && std::isfinite(value)
                       ? std::string()
                       : std::string("must be a finite number, not \"" + text + "\"");
        },
        "FINITE");
    app.add_option("--ad-seconds", opt.adSeconds, "How long a local video plays")
        ->check(finite)
        ->check(CLI::NonNegativeNumber);
    app.add_option("--speed", opt.speed,
                   "Run game time (and the embedded backend's battles) this many times faster; "
                   "--seconds counts game seconds")
        ->check(finite)
        ->check(CLI::Range(0.1, 100.0));
    app.add_option("--battles", opt.battles,
                   "Battles to play from the menu, one after another (default 1; 0: stop at the "
                   "menu)")
        ->check(CLI::NonNegativeNumber);
    const CLI::Validator mode(
        [](std::string& text) {
            return ParseMode(text) ? std::string()
                                   : std::string("unknown mode \"" + text +
                                                 "\" (deathmatch, team_deathmatch, "
                                                 "capture_the_flag, control_points, "
                                                 "tower_defense, escort, zombie)");
        },
        "MODE");
    app.add_option("--mode", opt.mode,
                   "Quick battle in this mode, chosen in the modes window (default: the home "
                   "window's battle button)")
        ->check(mode);
    app.add_option("--map", opt.map, "Quick battle on this map, chosen in the modes window");
    app.add_option("--road", opt.road,
                   "Take one road: battle, purchase, equip or tutorial (default: the battles, "
                   "then a purchase and an equipment change)")
        ->check(CLI::IsMember({"battle", "purchase", "equip", "tutorial"}));
    try {
        app.parse(argc, argv);
        // A negative or not-a-number stop would run no frame and report success.
        if (opt.seconds && !(std::isfinite(*opt.seconds) && *opt.seconds >= 0))
            throw CLI::ValidationError("--seconds", "must be a number of seconds, 0 or more");
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    }
    return opt;
}

void InstallClient(const ClientOptions& opt, const BackendTarget& target) {
    // The web API of every region is the one backend, and its key the only
    // one the client accepts.
    AcceptAllCertificatesSignedWithASpecificKeyPublicKey::SetPUBLIC_KEY(target.pinnedKeyHex);
    WebUrls::SetHosts(WebHosts::AllAt(target.baseUrl));
    InstallPlatform(opt, target);
    // Scenes a caller registered first (tests) are kept.
    game::scenes::RegisterStartUpScenes(true);
    game::scenes::InstallStartUpServices();
    // The animated models (soldier, first-person arms, weapon) as prefabs by path.
    engine::AnimationAssets::RegisterModelPrefabs();
    engine::AssetBundles::SetPackagedAssetsUrl(target.bundlesUrl);
}

int RunClient(const ClientOptions& opt, std::FILE* out) {
    ClientConsole console(out, opt.quiet);
    const auto level = ParseLevel(opt.logLevel);
    const auto platform = ParsePlatform(opt.platform);
    if (!level || !platform) {
        console.Summary(
            "client: unknown " +
            std::string(!level ? "log level \"" + opt.logLevel : "platform \"" + opt.platform) +
            "\"");
        return 2;
    }
    engine::Log::SetConsoleLevel(opt.quiet ? engine::LogLevel::Error : *level);
    engine::Device::SetPlatform(*platform);
    if (!opt.dataFolder.empty())
        engine::Resources::SetDataFolder(opt.dataFolder);
    if (!opt.settingsFolder.empty())
        engine::Device::SetPersistentDataPath(opt.settingsFolder);
    // The terminal keeps to what a player should see; the file keeps the rest.
    const std::filesystem::path logFile = engine::Device::PersistentDataPath() / "client.log";
    if (engine::LogRouting::SetFile(logFile, std::min(*level, engine::LogLevel::Info)))
        console.Road("log: the full log is in " + logFile.string());

    // Shared by the frames and the embedded backend's servers, so both keep
    // one time; it outlives them.
    std::optional<engine::ScaledClock> scaledClock;
    if (opt.speed != 1.0)
        scaledClock.emplace(opt.speed);
    // Silence is judged on wall time, so a stall of the frames or of the
    // backend's thread is not taken for a lost connection at any speed.
    engine::SystemClock wallClock;
    engine::Runtime runtime(scaledClock ? &*scaledClock : nullptr);

    BackendTarget target;
    backend::LocalBackend local;
    if (opt.backendUrl.empty()) {
        std::string error;
        backend::LocalBackendOptions backendOptions;
        // The embedded backend keeps its state beside the client's settings,
        // so a second run finds the same chests and balances.
        backendOptions.storeFile =
            engine::Device::PersistentDataPath() / "local_backend" / "state.sqlite";
        backendOptions.bots = opt.bots;
        backendOptions.checkMoves = true;
        backendOptions.clock = scaledClock ? &*scaledClock : nullptr;
        backendOptions.silenceClock = &wallClock;
        if (!local.Start(backendOptions, &error)) {
            console.Summary("client: the embedded backend did not start: " + error);
            return 2;
        }
        backend::ContractSettings contracts = local.Api().Contract().Settings();
        // A run that asks for a mode or map plays that battle first: the
        // tutorial's last step is the home screen's quick battle. A road of
        // the menu alone plays no battle, so it starts past the tutorial.
        contracts.tutorialOpen = opt.tutorial && opt.mode.empty() && opt.map.empty() &&
                                 opt.road != "purchase" && opt.road != "equip";
        local.Api().Contract().SetSettings(contracts);
        target = {local.BaseUrl(), local.PinnedKeyHex(), &local, local.BundlesUrl(),
                  local.RealtimePinnedKeyHex()};
    } else {
        std::ifstream file(opt.pinnedKeyFile);
        std::string webKey, realtimeKey;
        std::getline(file, webKey);
        std::getline(file, realtimeKey);
        target = {opt.backendUrl, Trimmed(webKey), nullptr, BundlesUrlOf(opt.backendUrl),
                  Trimmed(realtimeKey)};
        if (target.pinnedKeyHex.empty()) {
            console.Summary("client: cannot read the pinned key from \"" + opt.pinnedKeyFile +
                            "\"");
            return 2;
        }
        // Any other text would fail every transfer later, far from its cause.
        if (!engine::http::CurlPinFromKeyHex(target.pinnedKeyHex)) {
            console.Summary("client: the pinned key in \"" + opt.pinnedKeyFile +
                            "\" is not an RSA public key in pinned form (the uppercase "
                            "hexadecimal of its DER)");
            return 2;
        }
        if (!target.realtimePinnedKeyHex.empty() &&
            !engine::transport::KeyPin::FromHex(target.realtimePinnedKeyHex)) {
            console.Summary("client: the second line of \"" + opt.pinnedKeyFile +
                            "\" is not a realtime server key in pinned form");
            return 2;
        }
    }
    engine::http::SetPinnedKey(target.pinnedKeyHex);
    // Realtime connections pin the realtime servers' key (the web API's when
    // they have none of their own); taken out again when the run ends.
    engine::transport::RealtimeTransportSettings realtime;
    realtime.client.pinnedKeyHex =
        target.realtimePinnedKeyHex.empty() ? target.pinnedKeyHex : target.realtimePinnedKeyHex;
    engine::transport::InstallRealtimeTransports(realtime);
    struct Uninstall {
        void Now() {
            engine::realtime::Transports::Set(engine::realtime::TransportKind::Udp, nullptr);
            engine::realtime::Transports::Set(engine::realtime::TransportKind::Tcp, nullptr);
            engine::realtime::Peer::SetDefaultClock(nullptr);
        }
        ~Uninstall() { Now(); }
    } uninstall;
    // The connections keep the frames' and the servers' time, so their time
    // estimates follow the servers'; silence is judged on wall time on both
    // sides.
    engine::realtime::Peer::SetDefaultClock(scaledClock ? &*scaledClock : nullptr, &wallClock);
    struct Embedded {
        ~Embedded() { g_embedded = nullptr; }
    } embedded;
    InstallClient(opt, target);
    if (!opt.quiet)
        console.Summary(std::string("backend: ") + (target.embedded ? "embedded at " : "") +
                        target.baseUrl);
    // The run's end in order: the scenes (battle, loading or menu, and the
    // persistent objects) go while every service they call still runs; then
    // the embedded backend and the transports; then the class-level state,
    // so the process's exit finds nothing left to destroy in an order of its
    // own.
    const auto endRun = [&] {
        engine::Scenes::UnloadAll();
        local.Stop();
        uninstall.Now();
        engine::Statics::ResetAll();
    };
    if (!opt.untilScene.empty() && !engine::Scenes::CanLoad(opt.untilScene)) {
        console.Summary("client: there is no scene named \"" + opt.untilScene + "\"");
        endRun();
        return 2;
    }
    // The road's end: the menu, or the battle tutorial of a new player.
    std::optional<double> arrivedAt;
    // What watches and drives the run; it goes before the services do.
    struct Watchers {
        engine::Subscription sceneNotice;
        engine::Subscription progressNotice;
        PlayerErrorReporter errors;
        TermsAgreement terms;
        BattleRoad road;
        MenuRoad menuRoad;
        // The statistics and grenades the profile shows, before and after battles.
        StatisticsReport statistics;
        // In battle the player's fingers: it only touches the HUD and reads
        // what it shows.
        Autopilot autopilot;
        // A terminal also gets the top-down view of the battle.
        BattleView view;
        Watchers(ClientConsole& console, const BattleRoadOptions& roadOptions,
                 const MenuRoadOptions& menuOptions, std::FILE* out)
            : errors(console),
              terms(console),
              road(console, roadOptions),
              menuRoad(console, menuOptions),
              statistics(console),
              autopilot(console),
              view(out) {}
    };
    BattleRoadOptions roadOptions;
    roadOptions.battles = opt.battles;
    roadOptions.mode = opt.mode.empty() ? MapMode::MODE::NONE : *ParseMode(opt.mode);
    roadOptions.map = opt.map;
    // --battles 0 stops at the menu; a road of the menu alone plays no battle.
    MenuRoadOptions menuOptions;
    menuOptions.purchase = opt.road == "purchase" || (opt.road.empty() && opt.battles > 0);
    menuOptions.equip = opt.road == "equip" || (opt.road.empty() && opt.battles > 0);
    // The tutorial's road ends with the quick battle of its last step.
    if (opt.road == "purchase" || opt.road == "equip")
        roadOptions.battles = 0;
    else if (opt.road == "tutorial")
        roadOptions.battles = 1;
    std::optional<Watchers> watchers;
    watchers.emplace(console, roadOptions, menuOptions, out);
    watchers->sceneNotice = engine::Scenes::sceneLoaded().Subscribe([&](const engine::Scene& s) {
        console.SceneChanged(s.name);
        if (!arrivedAt && (s.name == "Menu" || s.name == "Training_camp")) {
            arrivedAt = engine::Time::realtimeSinceStartup();
            char line[120];
            std::snprintf(line, sizeof line, "start-up: \"%s\" reached in %.2f s", s.name.c_str(),
                          *arrivedAt);
            console.Summary(line);
        }
    });
    watchers->progressNotice = GameUI::FirstLoadingMainManager::OnProgress().Subscribe(
        [&](const std::string& step, int32_t percent) {
            console.Progress(step, static_cast<float>(percent) / 100.0f);
        });
    PlayerErrorReporter& errors = watchers->errors;
    BattleRoad& road = watchers->road;
    MenuRoad& menuRoad = watchers->menuRoad;
    if (engine::Scenes::CanLoad(kFirstScene)) {
        engine::Scenes::Load(kFirstScene);
    } else {
        console.SceneChanged(std::string("none (\"") + kFirstScene + "\" is not built yet)");
    }

    g_stop = 0;
    g_suspend = 0;
    g_resumed = 0;
    auto oldInt = std::signal(SIGINT, OnSignal);
    auto oldTerm = std::signal(SIGTERM, OnSignal);
    auto oldTstp = std::signal(SIGTSTP, OnSuspend);
    auto oldCont = std::signal(SIGCONT, OnContinue);
    bool reached = false;
    bool startUpError = false;
    runtime.RunRealTime([&] {
        if (g_stop)
            return false;
        FollowSuspend(runtime);
        if (!opt.untilScene.empty() && engine::Scenes::ActiveSceneName() == opt.untilScene) {
            reached = true;
            return false;
        }
        // Nobody can confirm an error of the loading chain here: it ends the run.
        if (!opt.untilScene.empty() && errors.Shown() > 0 &&
            engine::Scenes::ActiveSceneName() == "FirstLoadingMain") {
            startUpError = true;
            return false;
        }
        if (!road.Failure().empty() || !menuRoad.Failure().empty())
            return false;
        // After a battle that did not complete the run ends: it fails anyway.
        const bool battlesWhole = road.Incomplete().empty();
        if (road.Finished() && battlesWhole)
            menuRoad.Begin();
        if (opt.untilScene.empty() && road.Finished() && (menuRoad.Finished() || !battlesWhole) &&
            engine::Scenes::ActiveSceneName() == "Menu")
            return false;
        return !opt.seconds || engine::Time::realtimeSinceStartup() < *opt.seconds;
    });
    runtime.Quit();  // writes both settings stores
    const std::string scene = engine::Scenes::ActiveSceneName();
    const long long frames = static_cast<long long>(engine::Time::frameCount());
    const double ranFor = engine::Time::realtimeSinceStartup();
    const bool roadFailed = !road.Failure().empty() || !menuRoad.Failure().empty();
    const size_t incomplete = road.Incomplete().size();

    // The watchers first: the autopilot lifts its fingers off a live HUD.
    watchers.reset();
    endRun();
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGTSTP, oldTstp);
    std::signal(SIGCONT, oldCont);

    char line[200];
    std::snprintf(line, sizeof line, "client: ran %lld frames in %.1f s; last scene: %s", frames,
                  ranFor, scene.empty() ? "none" : scene.c_str());
    console.Summary(line);
    if (startUpError)
        console.Summary("client: the start-up ended in an error");
    if (!opt.untilScene.empty() && !reached)
        return 1;
    if (roadFailed)
        return 1;
    // A battle ended by an error or a kick is no battle played.
    if (incomplete > 0) {
        console.Summary("client: " + std::to_string(incomplete) + " battle(s) did not complete");
        return 1;
    }
    return 0;
}

}  // namespace client
