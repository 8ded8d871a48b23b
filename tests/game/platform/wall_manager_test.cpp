/*
 * Checks the path of a wall screenshot from capture through PNG encoding to an upload received by
 * the local backend. A default build uploads straight to the default host; a social build first
 * asks the web page for an address, waits for its message and reports the result back. Uploads
 * drives the client until the pending capture has ended, so calls made to the page while it is
 * pending have to be checked before that.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/render/screen.h"
#include "engine/render/screen_capture.h"
#include "game/foundation/configuration.h"
#include "game/platform/wall_manager.h"
#include "game/platform/web_call.h"
#include "game/profile/local_user.h"
#include "tests/game/platform/platform_web_fixture.h"

namespace {

// Reads four bytes as a big-endian number, the order PNG uses. Each char goes through uint8_t
// first, since a negative char would otherwise spread its sign over the upper bits. For example,
// 00 00 01 2C gives 1 * 256 + 44 = 300. The caller makes sure that at + 3 is within the string.
uint32_t Be32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint8_t>(bytes[at + 3]);
}

class WallManagerTest : public test::PlatformWebTest {
protected:
    WallManagerTest() {
        const std::string origin = server.local.Web().Origin();
        // Drops the scheme and keeps the host with any port, the form in which the default upload
        // host is set.
        host = origin.substr(std::string("https://").size());
        WallManager::SetDefaultUploadHost(host);
        LocalUser::SetUserID(100001);
    }

    // Runs until the pending capture ended; the pictures the backend holds.
    std::vector<backend::UploadedFile> Uploads() {
        web.Drive([] { return !WallManager::CapturePending(); });
        return server.local.Api().Uploads().Kept();
    }

    // Turns on what a social build needs to talk to its page: the server type, the external bridge
    // and a page that is there to answer.
    void PageOn(ServerType type) {
        Configuration::SetSType(type);
        Configuration::SetEnableExternal(true);
        platform.page->available = true;
    }

    std::string host;
};

TEST_F(WallManagerTest, ADefaultBuildUploadsTheCapturedRectangleAsAPngWithoutAskingThePage) {
    engine::ScreenCapture::SetPixel(10, 20, {255, 0, 0});
    WallManager::SetFileName("ignored");
    // The fractions are cut off and not rounded: 300.7 becomes a width of 300 and 200.2 a height
    // of 200.
    WallManager::CreateAndUpload(10, 20, 300.7f, 200.2f);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const auto& photo = uploads[0];
    EXPECT_EQ(photo.field, "photo");
    EXPECT_EQ(photo.contentType, "image/png");
    EXPECT_TRUE(photo.fileName.starts_with("screen_100001_")) << photo.fileName;
    EXPECT_TRUE(photo.fileName.ends_with(".png")) << photo.fileName;
    // A PNG starts with an 8 byte signature and a 25 byte header chunk, 33 in all, so more than
    // that means image data follows. Width is at 16, after the signature and the chunk's length
    // and type, and height is at 20.
    ASSERT_GT(photo.content.size(), 33u);
    EXPECT_EQ(photo.content.substr(1, 3), "PNG");
    EXPECT_EQ(Be32(photo.content, 16), 300u);
    EXPECT_EQ(Be32(photo.content, 20), 200u);
    EXPECT_TRUE(platform.page->calls.empty());
    EXPECT_FALSE(engine::Screen::fullScreen()) << "the upload leaves full-screen mode";
    EXPECT_TRUE(log.Contains("Finished Uploading Screenshot: "));
}

TEST_F(WallManagerTest, ASocialBuildAsksThePageForTheAddressAndHandsItTheAnswer) {
    PageOn(ServerType::VK);
    WallManager::CreateAndUpload(0, 0, 64, 64);
    ASSERT_EQ(platform.page->calls.size(), 1u);
    EXPECT_EQ(platform.page->calls[0].first, "NeedWallUploadUrl");
    // Three seconds without an answer must leave the capture waiting, not send it to the default
    // host.
    web.Advance(3);
    EXPECT_TRUE(server.local.Api().Uploads().Kept().empty()) << "uploaded without an address";
    platform.page->Send("WallManager.UploadUrl", server.local.Web().Origin() + "/upload.php");
    ASSERT_EQ(Uploads().size(), 1u);
    ASSERT_EQ(platform.page->calls.size(), 2u);
    EXPECT_EQ(platform.page->calls[1].first, "WallUploaded");
    EXPECT_NE(platform.page->calls[1].second.find("\"result\":true"), std::string::npos);

    // The address is known now: the page is not asked again.
    WallManager::CreateAndUpload(0, 0, 64, 64);
    // Counted before Uploads runs, because a finished upload reports to the page and would add a
    // call of its own.
    EXPECT_EQ(platform.page->calls.size(), 2u);
    EXPECT_EQ(Uploads().size(), 2u);
}

TEST_F(WallManagerTest, AnAddressIsTakenOnlyFromTheBridgeOverHttpsFromTheAllowList) {
    const std::string good = server.local.Web().Origin() + "/upload.php";
    EXPECT_FALSE(WallManager::SetUploadUrl(good)) << "taken while the bridge is off";
    PageOn(ServerType::OD);
    struct Case {
        std::string url;
        bool taken;
    };
    // The refused addresses each differ from the good one in one respect: plain http, another
    // host, a user name before the host, or another scheme.
    const Case cases[] = {
        {"http://" + host + "/upload.php", false},
        {"https://evil.example/upload.php", false},
        {"https://user@" + host + "/upload.php", false},
        {"ftp://" + host + "/upload.php", false},
        {good, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WallManager::SetUploadUrl(c.url), c.taken) << c.url;
    EXPECT_EQ(WallManager::UploadUrl(), good);
    WallManager::SetAllowedUploadHosts({"cdn.example"});
    // The allowed entry is lower case and has no port, so this shows that host letters match in
    // either case and that a port does not prevent the match.
    EXPECT_TRUE(WallManager::SetUploadUrl("https://CDN.example:8443/wall"));
}

TEST_F(WallManagerTest, OneCaptureAtATimeAndAPageThatNeverAnswersIsGivenUpOn) {
    PageOn(ServerType::MM);
    WallManager::CreateAndUpload(0, 0, 32, 32);
    WallManager::CreateAndUpload(0, 0, 32, 32);
    EXPECT_EQ(platform.page->calls.size(), 1u) << "a second capture while one is pending";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "a capture is pending already"));
    // Two seconds beyond the limit let the wait run out, which must also clear the pending state
    // or no later capture could start.
    web.Advance(WallManager::URL_WAIT_TIMEOUT + 2);
    EXPECT_FALSE(WallManager::CapturePending());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no upload address from the page"));
    WallManager::CreateAndUpload(0, 0, 32, 32);
    // No address was learned from the first request, so the page is asked again.
    EXPECT_EQ(platform.page->calls.size(), 2u) << "the next capture runs";
}

}  // namespace
