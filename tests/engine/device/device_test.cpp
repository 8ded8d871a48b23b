/*
 * These tests check what the engine reports about the device: values set by the test, values read
 * from the system, identifiers kept in a file, languages derived from locale names, and permission
 * requests. The device's state is shared and static, so a test sets the values it needs, and
 * resetting the engine stands for a new run of the program. The identifiers live in the persistent
 * data folder, which the fixture points into a temporary folder so that tests never touch a real
 * install.
 */
#include "engine/device/device.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/device/private_files.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/temp_folder.h"

namespace {

using engine::Device;
using engine::PermissionState;
using engine::SystemLanguage;

class DeviceTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;

    // Uses temp although it is declared further down; members are all built before the
    // constructor's body runs.
    DeviceTest() { Device::SetPersistentDataPath(temp / "install"); }
    test::TempFolder temp;

    // Accepts lowercase digits only, and exactly n of them, so an uppercase or shortened
    // identifier fails.
    static bool IsHex(const std::string& s, size_t n) {
        return s.size() == n && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
};

TEST_F(DeviceTest, OverridesReplaceTheRealValuesUntilCleared) {
    // Read before any override is set, so the test can tell at the end that the real value has
    // come back.
    const int32_t realMemory = Device::SystemMemorySize();
    Device::SetPlatform(engine::Platform::Android);
    Device::SetAppVersion("2.3.1");
    Device::SetSystemMemorySize(767);
    Device::SetSystemLanguage(SystemLanguage::Ukrainian);
    Device::SetInternetReachability(engine::NetworkReachability::NotReachable);
    Device::SetSupportsIPv6(false);
    Device::SetUniqueIdentifier("dui");
    Device::SetAndroidId("did");
    Device::SetHostAddresses({"10.0.0.1", "::1"});

    EXPECT_EQ(Device::GetPlatform(), engine::Platform::Android);
    EXPECT_TRUE(Device::IsMobilePlatform());
    EXPECT_EQ(Device::AppVersion(), "2.3.1");
    EXPECT_EQ(Device::SystemMemorySize(), 767);
    EXPECT_EQ(Device::GetSystemLanguage(), SystemLanguage::Ukrainian);
    EXPECT_EQ(Device::InternetReachability(), engine::NetworkReachability::NotReachable);
    EXPECT_FALSE(Device::SupportsIPv6());
    EXPECT_EQ(Device::UniqueIdentifier(), "dui");
    EXPECT_EQ(Device::AndroidId(), "did");
    EXPECT_EQ(Device::HostAddresses(), (std::vector<std::string>{"10.0.0.1", "::1"}));

    Device::ClearOverrides();
    EXPECT_EQ(Device::GetPlatform(), engine::Platform::Linux);
    EXPECT_FALSE(Device::IsMobilePlatform());
    EXPECT_EQ(Device::SystemMemorySize(), realMemory);
}

TEST_F(DeviceTest, RealValuesComeFromTheSystem) {
    Device::ClearOverrides();  // the fixture points the folders at a temp folder
    EXPECT_GT(Device::SystemMemorySize(), 0);
    EXPECT_TRUE(Device::OperatingSystem().starts_with("Linux"));
    EXPECT_FALSE(Device::HostName().empty());
    EXPECT_TRUE(Device::TemporaryCachePath().is_absolute());
    // The path holds the effective user id, so users of one machine get different cache folders.
    EXPECT_NE(Device::TemporaryCachePath().string().find(std::to_string(::geteuid())),
              std::string::npos);

    // The IPv6 answer agrees with what a socket of our own can do.
    const int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
    // Without an IPv6 socket the device must report no support either.
    if (fd < 0) {
        EXPECT_FALSE(Device::SupportsIPv6());
    } else {
        // Zero-initialized, so the port is 0 and the system picks a free one; the bind cannot
        // clash with another program.
        sockaddr_in6 loopback{};
        loopback.sin6_family = AF_INET6;
        loopback.sin6_addr = in6addr_loopback;
        // When the socket exists but the loopback address cannot be bound, the test expects
        // nothing, as the system gives no clear answer then.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0) {
            EXPECT_TRUE(Device::SupportsIPv6());
        }
        ::close(fd);
    }
}

TEST_F(DeviceTest, TheDeviceIdIsMadeOncePerInstallAndKept) {
    const std::string id = Device::UniqueIdentifier();
    const std::string androidId = Device::AndroidId();
    EXPECT_TRUE(IsHex(id, 32)) << id;
    EXPECT_TRUE(IsHex(androidId, 16)) << androidId;
    // Both strings are 16 characters long, so this says that the Android id is not simply the
    // first half of the device id.
    EXPECT_EQ(androidId.find(id.substr(0, 16)), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat((temp / "install" / "device_id").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: the owner may read and write,
    // and nobody else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // With the static state reset, the same ids can come back only from what was stored in the
    // folder, which has to be set again first.
    engine::Statics::ResetAll();  // a new run of the same install
    Device::SetPersistentDataPath(temp / "install");
    EXPECT_EQ(Device::UniqueIdentifier(), id);
    EXPECT_EQ(Device::AndroidId(), androidId);

    // No reset comes in between, so an id already read must not be reused once the folder has
    // changed.
    Device::SetPersistentDataPath(temp / "other");
    EXPECT_NE(Device::UniqueIdentifier(), id);
}

TEST_F(DeviceTest, ADamagedIdFileIsReplaced) {
    std::filesystem::create_directories(temp / "install");
    // An empty string is the result on success. The folder is created first, as nothing has asked
    // for an id yet that could have made it.
    ASSERT_EQ(engine::files::WritePrivateFile(temp / "install" / "device_id", "not-an-id"), "");
    const std::string id = Device::UniqueIdentifier();
    EXPECT_TRUE(IsHex(id, 32));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "not a device id"));
    // The second run must read the same id, which shows that the replacement was written to the
    // file and not just kept in memory.
    engine::Statics::ResetAll();
    Device::SetPersistentDataPath(temp / "install");
    EXPECT_EQ(Device::UniqueIdentifier(), id);
}

TEST_F(DeviceTest, LocalesMapToSystemLanguages) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    // The encoding after a dot and the modifier after an @ do not matter. For Chinese the region
    // decides between simplified and traditional, and without one the general value is used. C,
    // POSIX and an empty locale count as English, while a language that is not known gives
    // Unknown.
    const Case cases[] = {
        {"ru_RU.UTF-8", SystemLanguage::Russian},
        {"be_BY", SystemLanguage::Belarusian},
        {"uk_UA.utf8", SystemLanguage::Ukrainian},
        {"en_US.UTF-8", SystemLanguage::English},
        {"pt_BR", SystemLanguage::Portuguese},
        {"zh_CN.GB2312", SystemLanguage::ChineseSimplified},
        {"zh_TW", SystemLanguage::ChineseTraditional},
        {"zh", SystemLanguage::Chinese},
        {"de_DE@euro", SystemLanguage::German},
        {"C", SystemLanguage::English},
        {"POSIX", SystemLanguage::English},
        {"C.UTF-8", SystemLanguage::English},
        {"", SystemLanguage::English},
        {"xx_YY", SystemLanguage::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Device::LanguageFromLocale(c.locale), c.language) << c.locale;
    }
    EXPECT_EQ(engine::SystemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
    EXPECT_EQ(engine::SystemLanguageName(SystemLanguage::Belarusian), "Belarusian");
}

TEST_F(DeviceTest, PermissionRequestsAreAnsweredOnALaterFrame) {
    const std::string storage = "android.permission.READ_EXTERNAL_STORAGE";
    const std::string camera = "android.permission.CAMERA";
    // A permission nobody has set counts as granted.
    EXPECT_TRUE(Device::HasUserAuthorizedPermission(storage));
    Device::SetPermissionState(storage, PermissionState::Denied);
    Device::SetPermissionState(camera, PermissionState::Denied);
    // Sets what the next request will be answered with, not the present state. Storage gets no
    // such answer, so its request ends in Granted although it was denied before.
    Device::SetPermissionAnswer(camera, PermissionState::DeniedAndDontAskAgain);
    EXPECT_FALSE(Device::HasUserAuthorizedPermission(storage));

    std::vector<engine::PermissionResult> answer;
    int calls = 0;
    // The callback writes to locals by reference, which works because the request is answered
    // while the test is still running.
    Device::RequestUserPermissions({storage, camera}, [&](const auto& results) {
        ++calls;
        answer = results;
    });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Device::PendingPermissionRequests(), 1u);
    // No runtime is used here, so the test runs the phase that delivers answers by itself.
    engine::FrameHooks::Run(engine::FramePhase::PollIO);
    ASSERT_EQ(calls, 1);
    // Stops the test if the size is wrong, since the lines below index into the list. The results
    // come in the order of the request.
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0].permission, storage);
    EXPECT_EQ(answer[0].state, PermissionState::Granted);
    EXPECT_EQ(answer[1].state, PermissionState::DeniedAndDontAskAgain);
    EXPECT_TRUE(Device::HasUserAuthorizedPermission(storage));
    EXPECT_FALSE(Device::HasUserAuthorizedPermission(camera));
    // A second pass must not call back again, as a request is answered once and then dropped.
    engine::FrameHooks::Run(engine::FramePhase::PollIO);
    EXPECT_EQ(calls, 1);
}

}  // namespace
