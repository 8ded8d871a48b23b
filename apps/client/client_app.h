#pragma once
// The client program: options, the backend it talks to (the embedded local
// backend unless told otherwise), and the real-time run of the engine from
// the first scene.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace backend {
class LocalBackend;
}

namespace client {

struct ClientOptions {
    std::optional<double> seconds;  // stop after this long
    std::string untilScene;         // stop once this scene is active
    bool quiet = false;
    std::string logLevel = "warning";  // the console: road lines and warnings only
    std::string backendUrl;            // empty: start the embedded local backend
    std::string pinnedKeyFile;         // with backendUrl: the server keys in pinned form
    std::string dataFolder;            // empty: the checkout's data/
    std::string settingsFolder;        // empty: the user's data directory
    std::string platform = "android";
    // Platform services of the Linux provider.
    bool hostingPage = false;            // play the hosting page of web builds
    bool desktopNotifications = true;    // reminders on the desktop's notification service
    bool bots = true;                    // the embedded backend fills battle rooms with bots
    std::string adOutcome = "finished";  // how the local videos end
    double adSeconds = 5.0;              // how long a local video plays
    // A new account of the embedded backend starts with the tutorial
    // contract open, so its first start plays the tutorials.
    bool tutorial = true;
    // Game time (frames, battles, the embedded backend's battle clock) runs
    // this many times faster than real time; --seconds counts game seconds.
    double speed = 1.0;
    // The road of battles: how many to play from the menu (each back to the
    // menu), and the quick battle's mode and map ("" leaves them to the
    // home window's battle button).
    int battles = 1;
    std::string mode;
    std::string map;
    // One road alone ("battle", "purchase", "equip", "tutorial"); empty: the
    // battles, then one purchase and one equipment change in the windows.
    std::string road;
};

// Where the client's web and realtime calls go.
struct BackendTarget {
    std::string baseUrl;       // "https://host:port/ajax.php?"
    std::string pinnedKeyHex;  // the server key the client accepts
    // The backend this process runs, when it is that one: the local ad
    // network reports finished videos to it, as a real one tells its server.
    backend::LocalBackend* embedded = nullptr;
    std::string bundlesUrl;  // where the asset bundles are served
    // The realtime servers' key; empty: they present the web API's key.
    std::string realtimePinnedKeyHex;
};

// The game's set-up before the first scene: the backend's hosts and key,
// the platform services, the start-up scenes (a scene a caller registered
// first is kept) and every subsystem's install function. RunClient calls
// it; so do the tests of the program's wiring.
void InstallClient(const ClientOptions& options, const BackendTarget& target);

// Parses argv; nullopt (with the exit status in `exitCode`) when the program
// should end at once (help, bad option).
std::optional<ClientOptions> ParseOptions(int argc, char** argv, int& exitCode);

// Runs the client; returns the process exit status: 0 when it ran to its
// stop (its battles played and back in the menu, --seconds, or
// --until-scene reached), 1 when the stop scene was never reached, the
// road could not go on or a battle did not reach its results, 2 for a
// set-up error.
int RunClient(const ClientOptions& options, std::FILE* out);

}  // namespace client
