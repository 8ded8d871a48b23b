/*
 * Runs the whole client in the test process and checks its exit status and printed text, and feeds
 * bad command lines to its option parser. The fixture gives each run its own engine and settings
 * folder, and collects the output through a temporary file. Scenes a test needs are registered
 * before the run, since the call returns only when the client has ended. The expected statuses are
 * 0 for a stop scene reached or the time used up, 1 for a start-up that ends in an error, and 2
 * for options that cannot be set up.
 */
#include "apps/client/client_app.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "game/foundation/error_info.h"
#include "game/ui/popup_manager.h"
#include "tests/support/fresh_engine.h"

namespace {

// The engine is a member, so googletest builds a new one for each test and no scene or stored file
// passes from one test to the next.
class ClientAppTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;

    // Returns all that the client printed and hands its exit status back through the second
    // parameter. Callers start that at -1, which is none of the expected statuses.
    std::string Run(const client::ClientOptions& options, int& status) {
        std::FILE* out = std::tmpfile();
        status = client::RunClient(options, out);
        // Switching a stream from writing to reading needs a repositioning call in between, and
        // the text has to be read from its start.
        std::rewind(out);
        std::string text;
        char buffer[512];
        // fread returns 0 at the end of the file, which ends the loop; a last, shorter block is
        // appended with its true length.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, out))
            text.append(buffer, n);
        std::fclose(out);
        return text;
    }
    client::ClientOptions Options() {
        client::ClientOptions o;
        // Keeps the settings inside the fixture's storage, so a run neither reads nor changes
        // those of another.
        o.settingsFolder = (fresh.storage.path() / "settings").string();
        return o;
    }
};

TEST_F(ClientAppTest, StopsWithSuccessOnceTheStopSceneIsActive) {
    engine::Scenes::Register("Target", [] { engine::GameObject::Create("root"); });
    // Takes the place of the client's first scene and moves on at once, so the test needs no
    // sign-in. The name must be spelled as it is here, because scenes are found by it.
    engine::Scenes::Register("FirstLoadingPerfomance", [] { engine::Scenes::Load("Target"); });
    auto options = Options();
    options.untilScene = "Target";
    options.seconds = 20;  // a bound, not the expected stop
    int status = -1;
    const std::string out = Run(options, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("scene: FirstLoadingPerfomance"), std::string::npos) << out;
    EXPECT_NE(out.find("scene: Target"), std::string::npos) << out;
    // No backend address is set in the options, so the embedded one is expected. The text stops
    // before the port number, which the test does not fix.
    EXPECT_NE(out.find("backend: embedded at https://127.0.0.1:"), std::string::npos) << out;
}

TEST_F(ClientAppTest, PrintsTheErrorsShownToThePlayer) {
    // Shows an error, then moves to the stop scene a few frames later.
    struct ShowsError : engine::Component {
        // Counts updates: the fifth one loads the stop scene, which leaves the client some frames
        // to notice and print the error before the run ends.
        int frames = 0;
        void Start() override {
            GameUI::PopupManager::Instance()->ShowErrorPopup(ErrorInfo::CODE::NO_NETWORK_CONNECTION,
                                                             nullptr, {});
        }
        void Update() override {
            if (++frames == 5)
                engine::Scenes::Load("Done");
        }
    };
    engine::Scenes::Register("FirstLoadingPerfomance", [] {
        engine::GameObject::Create("shows")->AddComponent<ShowsError>();
    });
    engine::Scenes::Register("Done", [] {});
    auto options = Options();
    options.untilScene = "Done";
    options.seconds = 30;  // a bound, not the expected stop
    options.quiet = true;  // errors are printed even when quiet
    int status = -1;
    const std::string out = Run(options, status);
    // The error was shown, but the stop scene was still reached, so the run counts as a success.
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("error shown: No connection: Check your internet connection and try again."),
              std::string::npos)
        << out;
}

TEST_F(ClientAppTest, SetUpErrorsEndWithStatusTwo) {
    struct Case {
        const char* what;
        std::function<void(client::ClientOptions&)> change;
        std::string message;
    };
    // Text that is not a key, and hexadecimal that is no RSA public key.
    const std::string noKey = (fresh.storage.path() / "no.key").string();
    const std::string notRsa = (fresh.storage.path() / "short.key").string();
    std::ofstream(noKey) << "not a key\n";
    std::ofstream(notRsa) << "3082010A0282010100ABCDEF\n";
    // A good web key and a realtime key line that is none.
    const std::string badRealtime = (fresh.storage.path() / "realtime.key").string();
    std::ofstream(badRealtime) << "3006020105020103\nnot a key\n";
    // Builds the change for a case that needs both an address and a key file. The inner lambda
    // holds its own copy of the path, because it is called after this one has returned.
    auto pinned = [](std::string file) {
        return [file](client::ClientOptions& o) {
            o.backendUrl = "https://127.0.0.1:9/ajax.php?";
            o.pinnedKeyFile = file;
        };
    };
    // The messages quote the offending value or path, so each case also proves that the right
    // option was blamed.
    const Case cases[] = {
        {"unknown stop scene", [](client::ClientOptions& o) { o.untilScene = "Nowhere"; },
         "there is no scene named \"Nowhere\""},
        {"unknown log level", [](client::ClientOptions& o) { o.logLevel = "loud"; },
         "unknown log level \"loud\""},
        {"unknown platform", [](client::ClientOptions& o) { o.platform = "toaster"; },
         "unknown platform \"toaster\""},
        {"unreadable pinned key", pinned("/nonexistent/key"),
         "cannot read the pinned key from \"/nonexistent/key\""},
        {"pinned text that is no key", pinned(noKey),
         "the pinned key in \"" + noKey + "\" is not an RSA public key in pinned form"},
        {"pinned hex that is no RSA key", pinned(notRsa),
         "the pinned key in \"" + notRsa + "\" is not an RSA public key in pinned form"},
        {"a realtime key line that is no key", pinned(badRealtime),
         "the second line of \"" + badRealtime + "\" is not a realtime server key in pinned form"},
    };
    for (const Case& c : cases) {
        // Fresh options for every case, so that one case's change cannot cause the error expected
        // of the next.
        auto options = Options();
        // Bounds the run in case the error is missed and the client starts after all.
        options.seconds = 5;
        c.change(options);
        int status = -1;
        const std::string out = Run(options, status);
        EXPECT_EQ(status, 2) << c.what << ": " << out;
        EXPECT_NE(out.find("client: " + c.message), std::string::npos) << c.what << ": " << out;
    }
}

// The arguments leave out the program's name, which the test puts in front. The message need only
// be a part of the printed text.
struct OptionCase {
    const char* name;
    std::vector<const char*> args;
    const char* message;
    friend void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }
};

class ClientOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ClientOptionTest, IsRefusedAtStartWithItsReason) {
    const OptionCase& c = GetParam();
    // The parser takes arguments as main does, with the program's name first and as char*, hence
    // the casts.
    std::vector<char*> argv{const_cast<char*>("client")};
    for (const char* a : c.args)
        argv.push_back(const_cast<char*>(a));
    // Starts as success, so the non-zero value checked below must have been set by the parser.
    int exitCode = 0;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const auto options = client::ParseOptions(static_cast<int>(argv.size()), argv.data(), exitCode);
    // Both streams are joined, so the test does not depend on which of them the reason is printed
    // to. Fetching the text also ends the capture.
    const std::string printed =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(options.has_value());
    EXPECT_NE(exitCode, 0);
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
}

// The address cases pass a pinned key too, so that only the address can be at fault. "nan" and
// "inf" are texts that the usual number parsing accepts, and NaN compares false with any bound, so
// they have cases of their own beside the values out of range.
INSTANTIATE_TEST_SUITE_P(
    Options, ClientOptionTest,
    ::testing::Values(
        OptionCase{"PlainHttpBackend",
                   {"--backend", "http://127.0.0.1:9/ajax.php?", "--pinned-key", "k"},
                   "--backend: the web API address must be an HTTPS URL"},
        OptionCase{"NoSchemeBackend",
                   {"--backend", "127.0.0.1:9/ajax.php?", "--pinned-key", "k"},
                   "--backend: the web API address must be an HTTPS URL"},
        OptionCase{"NegativeSeconds",
                   {"--seconds", "-1"},
                   "--seconds: must be a number of seconds, 0 or more"},
        OptionCase{"SecondsNotANumber",
                   {"--seconds", "nan"},
                   "--seconds: must be a number of seconds, 0 or more"},
        OptionCase{"EndlessSeconds",
                   {"--seconds", "inf"},
                   "--seconds: must be a number of seconds, 0 or more"},
        OptionCase{"StoppedClock", {"--speed", "0"}, "--speed: Value 0 not in range"},
        OptionCase{
            "ClockNotANumber", {"--speed", "nan"}, "--speed: must be a finite number, not \"nan\""},
        OptionCase{"AdSecondsNotANumber",
                   {"--ad-seconds", "nan"},
                   "--ad-seconds: must be a finite number, not \"nan\""},
        OptionCase{"EndlessAdSeconds",
                   {"--ad-seconds", "inf"},
                   "--ad-seconds: must be a finite number, not \"inf\""},
        OptionCase{"RunawayClock", {"--speed", "1000"}, "--speed: Value 1000 not in range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientAppTest, AnotherBackendIsUsedWithItsPinnedKey) {
    const auto keyFile = fresh.storage.path() / "key.hex";
    std::ofstream(keyFile) << "3006020105020103\n";  // a (tiny) RSA public key
    auto options = Options();
    options.backendUrl = "https://127.0.0.1:9/ajax.php?";
    options.pinnedKeyFile = keyFile.string();
    // With no stop scene the time limit ends the run, and that counts as success. It does not show
    // that the backend answers, only that the address and key are accepted.
    options.seconds = 0.1;
    int status = -1;
    const std::string out = Run(options, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("backend: https://127.0.0.1:9/ajax.php?"), std::string::npos) << out;
}

TEST_F(ClientAppTest, AStartUpEndingInAnErrorEndsTheRunWithStatusOne) {
    // Nothing listens at the backend's address: the sign-in's error popup,
    // which nobody here can confirm, ends the run.
    const auto keyFile = fresh.storage.path() / "key.hex";
    std::ofstream(keyFile) << "3006020105020103\n";
    auto options = Options();
    options.backendUrl = "https://127.0.0.1:9/ajax.php?";
    options.pinnedKeyFile = keyFile.string();
    // Cannot be reached without a sign-in. No scene is replaced in this test, so the client's own
    // start-up runs until it fails.
    options.untilScene = "Menu";
    options.seconds = 120;  // a bound, not the expected stop
    int status = -1;
    const std::string out = Run(options, status);
    // Status 1 sets this apart from options refused before the start, which give 2.
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("error shown: "), std::string::npos) << out;
    EXPECT_NE(out.find("client: the start-up ended in an error"), std::string::npos) << out;
    EXPECT_NE(out.find("last scene: FirstLoadingMain"), std::string::npos) << out;
}

}  // namespace
