/*
 * Checks which calls WebCall makes to the hosting web page, with external calls switched off and
 * on. One helper fires the same sequence in both tests, and the page calls recorded by the engine
 * are compared with what is expected. The switch is read from Configuration, so it has to be set
 * before the sequence starts.
 */
#include "game/net/web_call.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/foundation/configuration.h"
#include "tests/support/fresh_engine.h"

namespace {

using PageCall = engine::Application::PageCall;

class WebCallTest : public ::testing::Test {
protected:
    // Init comes first because it is the step that may create the WebCall object. The two upload
    // answers differ on purpose: one is JSON, the other plain text.
    static void CallAll() {
        WebCall::Init();
        WebCall::NeedUploadUrl();
        WebCall::NeedWallUploadUrl();
        WebCall::ScreenUploaded(R"({"url":"https://cdn/x.png","id":7})");
        WebCall::WallUploaded("upload failed: 502");
    }

    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(WebCallTest, OffByDefaultNoPageCallIsMade) {
    CallAll();
    EXPECT_TRUE(engine::Application::PageCalls().empty());
    // With the switch off, not even the scene object is created.
    EXPECT_EQ(engine::GameObject::Find("WebCall"), nullptr);
}

TEST_F(WebCallTest, WithExternalCallsTheFourCallsReachThePage) {
    Configuration::SetEnableExternal(true);
    CallAll();
    EXPECT_NE(engine::GameObject::Find("WebCall"), nullptr);
    EXPECT_EQ(WebCall::Instance(), WebCall::Instance());
    EXPECT_EQ(engine::Application::PageCalls(),
              (std::vector<PageCall>{
                  {"ScreenShots.TakeScreenShot();", "", ""},
                  {"Wall.GetUploadUrl();", "", ""},
                  // A JSON answer goes as it is, any other text as a JSON string.
                  {"", "ScreenShots.UploadDone", R"({"url":"https://cdn/x.png","id":7})"},
                  {"", "Wall.UploadDone", R"("upload failed: 502")"},
              }));
}

}  // namespace
