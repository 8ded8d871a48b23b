#include "apps/client/client_app.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/scenes.h"
#include "game/foundation/error_info.h"
#include "game/ui/popup_manager.h"
#include "tests/support/fresh_engine.h"

namespace {

class ClientAppTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;

    std::string Run(const client::ClientOptions& options, int& status) {
        std::FILE* out = std::tmpfile();
        status = client::RunClient(options, out);
        std::rewind(out);
        std::string text;
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, out))
            text.append(buffer, n);
        std::fclose(out);
        return text;
    }
    client::ClientOptions Options() {
        client::ClientOptions o;
        o.settingsFolder = (fresh.storage.path() / "settings").string();
        return o;
    }
};

TEST_F(ClientAppTest, StopsWithSuccessOnceTheStopSceneIsActive) {
    engine::Scenes::Register("Target", [] { engine::GameObject::Create("root"); });
    engine::Scenes::Register("FirstLoadingPerfomance", [] { engine::Scenes::Load("Target"); });
    auto options = Options();
    options.untilScene = "Target";
    options.seconds = 20;  // a bound, not the expected stop
    int status = -1;
    const std::string out = Run(options, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("scene: FirstLoadingPerfomance"), std::string::npos) << out;
    EXPECT_NE(out.find("scene: Target"), std::string::npos) << out;
    EXPECT_NE(out.find("backend: embedded at https://127.0.0.1:"), std::string::npos) << out;
}

TEST_F(ClientAppTest, PrintsTheErrorsShownToThePlayer) {
    // Shows an error, then moves to the stop scene a few frames later.
    struct ShowsError : engine::Component {
        int frames = 0;
        void Start() override {
            GameUI::PopupManager::Instance()->ShowErrorPopup(ErrorInfo::CODE::NO_NETWORK_CONNECTION, nullptr,
                                                             {});
        }
        void Update() override {
            if (++frames == 5) engine::Scenes::Load("Done");
        }
    };
    engine::Scenes::Register("FirstLoadingPerfomance",
                             [] { engine::GameObject::Create("shows")->AddComponent<ShowsError>(); });
    engine::Scenes::Register("Done", [] {});
    auto options = Options();
    options.untilScene = "Done";
    options.seconds = 30;  // a bound, not the expected stop
    options.quiet = true;  // errors are printed even when quiet
    int status = -1;
    const std::string out = Run(options, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("error shown: No connection: Check your internet connection and try again."),
              std::string::npos)
        << out;
}

TEST_F(ClientAppTest, SetUpErrorsEndWithStatusTwo) {
    struct Case {
        const char* what;
        void (*change)(client::ClientOptions&);
    };
    const Case cases[] = {
        {"unknown stop scene", [](client::ClientOptions& o) { o.untilScene = "Nowhere"; }},
        {"unknown log level", [](client::ClientOptions& o) { o.logLevel = "loud"; }},
        {"unknown platform", [](client::ClientOptions& o) { o.platform = "toaster"; }},
        {"unreadable pinned key",
         [](client::ClientOptions& o) {
             o.backendUrl = "https://127.0.0.1:9/ajax.php?";
             o.pinnedKeyFile = "/nonexistent/key";
         }},
    };
    for (const Case& c : cases) {
        auto options = Options();
        options.seconds = 5;
        c.change(options);
        int status = -1;
        const std::string out = Run(options, status);
        EXPECT_EQ(status, 2) << c.what << ": " << out;
    }
}

TEST_F(ClientAppTest, AnotherBackendIsUsedWithItsPinnedKey) {
    const auto keyFile = fresh.storage.path() / "key.hex";
    std::ofstream(keyFile) << "3082010A0282010100ABCDEF\n";
    auto options = Options();
    options.backendUrl = "https://127.0.0.1:9/ajax.php?";
    options.pinnedKeyFile = keyFile.string();
    options.seconds = 0.1;
    int status = -1;
    const std::string out = Run(options, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("backend: https://127.0.0.1:9/ajax.php?"), std::string::npos) << out;
}

}  // namespace
