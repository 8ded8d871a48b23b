// The client, headless: runs the engine in real time from the first scene and
// reports what a person watching it wants to see (scene changes, a summary).

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"

namespace {

constexpr const char* kFirstScene = "FirstLoadingPerfomance";

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
    std::optional<double> seconds;
    std::string untilScene;
    bool quiet = false;
    std::string logLevel = "info";
};

std::optional<engine::LogLevel> ParseLevel(const std::string& text) {
    if (text == "debug") return engine::LogLevel::Debug;
    if (text == "info") return engine::LogLevel::Info;
    if (text == "warning") return engine::LogLevel::Warning;
    if (text == "error") return engine::LogLevel::Error;
    if (text == "off") return engine::LogLevel::Off;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    CLI::App app{"Headless game client"};
    app.add_option("--seconds", opt.seconds, "Stop after this many seconds of running");
    app.add_option("--until-scene", opt.untilScene, "Stop once this scene is active");
    app.add_flag("--quiet", opt.quiet, "Print only errors and the final summary");
    app.add_option("--log-level", opt.logLevel, "debug, info, warning, error or off");
    CLI11_PARSE(app, argc, argv);

    const auto level = ParseLevel(opt.logLevel);
    if (!level) {
        std::fprintf(stderr, "client: unknown log level \"%s\"\n", opt.logLevel.c_str());
        return 2;
    }
    engine::Log::SetConsoleLevel(opt.quiet ? engine::LogLevel::Error : *level);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    engine::Runtime runtime;
    auto say = [&](const std::string& line) {
        if (!opt.quiet) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    engine::Scenes::sceneLoaded() += [&](const engine::Scene& s) { say("scene: " + s.name); };

    if (!opt.untilScene.empty() && !engine::Scenes::CanLoad(opt.untilScene)) {
        std::fprintf(stderr, "client: there is no scene named \"%s\"\n", opt.untilScene.c_str());
        return 2;
    }
    if (engine::Scenes::CanLoad(kFirstScene)) {
        engine::Scenes::Load(kFirstScene);
    } else {
        say(std::string("scene: none (\"") + kFirstScene + "\" is not built yet)");
    }

    bool reached = false;
    runtime.RunRealTime([&] {
        if (g_stop) return false;
        if (!opt.untilScene.empty() && engine::Scenes::ActiveSceneName() == opt.untilScene) {
            reached = true;
            return false;
        }
        return !opt.seconds || engine::Time::realtimeSinceStartup() < *opt.seconds;
    });
    runtime.Quit();

    const std::string scene = engine::Scenes::ActiveSceneName();
    std::printf("client: ran %lld frames in %.1f s; last scene: %s\n",
                static_cast<long long>(engine::Time::frameCount()), engine::Time::realtimeSinceStartup(),
                scene.empty() ? "none" : scene.c_str());
    if (!opt.untilScene.empty() && !reached) return 1;
    return 0;
}
