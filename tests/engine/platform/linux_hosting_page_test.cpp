/*
 * Installs the platform twice, first without and then with the hosting page, and sends the same
 * kind of request each time. Without it the page is unavailable and nothing comes back; with it
 * the replies arrive through the Received event on the next step, in the order of the calls.
 */
#include <gtest/gtest.h>

#include "tests/engine/platform/platform_fixture.h"

namespace {

using engine::platform::Services;

class LinuxHostingPageTest : public test::LinuxPlatformTest {
protected:
    std::vector<std::pair<std::string, std::string>> received;
    engine::Subscription subscription;

    // The subscription is kept in a member so that it outlives this call. Each test phase calls
    // this after Install, on the page then in service.
    void Listen() {
        subscription = Services::Page().Received.Subscribe(
            [this](const std::string& r, const std::string& v) { received.emplace_back(r, v); });
    }
};

TEST_F(LinuxHostingPageTest, OffItTakesNoCallsAndOnItAnswersWithTheUploadAddresses) {
    options.wallUploadUrl = "https://127.0.0.1:4443/upload.php";
    options.screenshotUploadUrl = "https://127.0.0.1:4443/screenshot.php";
    Install();
    Listen();
    EXPECT_FALSE(Services::Page().Available());
    Services::Page().Call("NeedWallUploadUrl", "");
    runtime.RunFrames(2);
    EXPECT_TRUE(received.empty());

    options.hostingPage = true;
    Install();
    Listen();
    ASSERT_TRUE(Services::Page().Available());
    Services::Page().Call("NeedWallUploadUrl", "");
    Services::Page().Call("NeedUploadUrl", "");
    EXPECT_TRUE(received.empty()) << "the page answered inside the call";
    runtime.Step();
    EXPECT_EQ(received, (std::vector<std::pair<std::string, std::string>>{
                            {"WallManager.UploadUrl", options.wallUploadUrl},
                            {"ScreenshotManager.UploadUrl", options.screenshotUploadUrl}}));
}

}  // namespace
