// The client program stopped by its user where a player stops it: in the
// menu, while a battle loads and in the battle. It ends cleanly (status 0,
// its summary line) each time, the heap checked by the C library as it goes:
// the battle scene left loaded at exit was destroyed after the lists its
// objects unregister from, which aborted the program.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "apps/client/client_app.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "engine/ui/ui_camera.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/program_run.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/temp_folder.h"

namespace {

struct StopCase {
    const char* name;
    const char* trigger;  // the line after which the user stops it
    int signal;
    const char* notLastScene;  // the stop came after this scene
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class ClientStopTest : public ::testing::TestWithParam<StopCase> {
protected:
    // The C library's own heap checks, in the plain build: a write into
    // freed memory or a double free aborts.
    static std::string HeapChecks() {
#if defined(__SANITIZE_ADDRESS__)
        return "";  // the sanitizer's own heap checks; its runtime must load first
#endif
        const char* debug = "/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0";
        return std::filesystem::exists(debug)
                   ? std::string("env LD_PRELOAD=") + debug + " MALLOC_CHECK_=3 "
                   : std::string("env MALLOC_CHECK_=3 ");
    }
    test::TempFolder settings;
};

TEST_P(ClientStopTest, EndsCleanlyWithItsSummary) {
    const StopCase& c = GetParam();
    bool signalled = false;
    const auto run = test::RunProgramStoppedAt(
        HeapChecks() + CLIENT_PROGRAM + " --settings " + settings.path().string() + " --speed 10",
        c.trigger, c.signal, 150, &signalled);
    ASSERT_TRUE(signalled) << "never reached \"" << c.trigger << "\"\n" << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t summary = run.output.find("client: ran ");
    ASSERT_NE(summary, std::string::npos) << run.output;
    EXPECT_GT(summary, run.output.find(c.trigger));
    EXPECT_EQ(run.output.find(std::string("last scene: ") + c.notLastScene + "\n", summary),
              std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ClientStopTest,
    ::testing::Values(StopCase{"InTheMenuByCtrlC", "profile: user ", SIGINT, "FirstLoadingMain"},
                      StopCase{"WhileTheBattleLoadsByTerm", "scene: LoadingBattle", SIGTERM,
                               "Menu"},
                      StopCase{"InTheBattleByCtrlC", "team: chose", SIGINT, "LoadingBattle"},
                      StopCase{"InTheBattleByTerm", "room: joined", SIGTERM, "Menu"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same stops inside the test's process, through the program's own run:
// when it returns, every scene has gone through its hooks and nothing is
// left for the process's exit to destroy after the lists and services the
// objects unregister from: no object, no camera registered.
struct InProcessStop {
    const char* name;
    std::function<bool()> reached;
    friend void PrintTo(const InProcessStop& c, std::ostream* os) { *os << c.name; }
};

class ClientRunStopTest : public ::testing::TestWithParam<InProcessStop> {
protected:
    test::FreshEngine fresh;
};

TEST_P(ClientRunStopTest, LeavesNothingForTheProcessExit) {
    client::ClientOptions options;
    options.settingsFolder = (fresh.storage.path() / "settings").string();
    options.speed = 10;
    options.quiet = true;
    options.desktopNotifications = false;
    options.seconds = 600;  // a bound, not the expected stop
    // Ctrl-C at the point, as the user presses it.
    bool stopped = false;
    const engine::FrameHookId hook = engine::FrameHooks::Add(engine::FramePhase::PollIO, [&] {
        if (!stopped && GetParam().reached()) {
            stopped = true;
            std::raise(SIGINT);
        }
    });
    std::FILE* out = std::tmpfile();
    const int status = client::RunClient(options, out);
    std::fclose(out);
    engine::FrameHooks::Remove(hook);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(engine::FindObjectsOfType<engine::Component>(true).empty())
        << "objects left for the exit";
    EXPECT_TRUE(engine::ui::UICamera::list().empty()) << "cameras still registered";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ClientRunStopTest,
    ::testing::Values(InProcessStop{"InTheMenu",
                                    [] {
                                        auto* windows =
                                            engine::FindObjectOfType<GameUI::WindowsManager>();
                                        return engine::Scenes::ActiveSceneName() == "Menu" &&
                                               windows && windows->ActiveWindow();
                                    }},
                      InProcessStop{
                          "WhileTheBattleLoads",
                          [] { return engine::Scenes::ActiveSceneName() == "LoadingBattle"; }},
                      InProcessStop{"InTheBattle",
                                    [] {
                                        KXPlayerManager* roster = PlayerManager::Instance();
                                        return roster && roster->LocalPlayer() &&
                                               !roster->LocalPlayer()->IsDead();
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
