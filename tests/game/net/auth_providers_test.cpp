/*
 * Checks what each sign-in provider puts into its request and how it keeps the player's
 * credentials. Initialize runs a provider and catches the URL and fields it raises through
 * OnInitialized, while Store seeds the protected settings the provider is compared against.
 * Providers are shared instances, so the tests seed the store before they first ask for one in a
 * run, and use Restart when they need another run. The later tests cover the iOS provider and the
 * two development variants, which keep their values under other keys.
 */
#include "game/net/auth_android_v2.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/device/device.h"
#include "engine/settings/protected_settings.h"
#include "engine/settings/settings.h"
#include "game/net/auth_editor_android.h"
#include "game/net/auth_editor_ios.h"
#include "game/net/auth_ios.h"
#include "game/net/json_auth.h"
#include "game/net/web_urls.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::ProtectedSettings;

class AuthProvidersTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;

    AuthProvidersTest() { Configure(); }

    // The next run of the app: class-level state goes, the store stays.
    void Restart() {
        // The hosts, version and device ids are set through static calls, so they are set again
        // after the engine restarts.
        fresh.Restart();
        Configure();
    }

    // Fixed values let a test compare a whole URL, for example the host text followed by
    // "page=auth&act=reg&v=2.0.1&type=android".
    static void Configure() {
        WebUrls::SetHosts(WebHosts::AllAt("https://api/ajax.php?"));
        engine::Device::SetAppVersion("2.0.1");
        engine::Device::SetAndroidId("00aa11bb22cc33dd");
        engine::Device::SetUniqueIdentifier("0123456789abcdef0123456789abcdef");
    }

    struct Raised {
        std::string url;
        AuthBase::DeviceInfo fields;
    };
    // Works only because the provider raises OnInitialized inside Initialize(): the result is read
    // right after the call. The handler writes to a local by reference, so it must be removed
    // before returning or a later Initialize would write to a dead object.
    static Raised Initialize(AuthBase& provider) {
        Raised raised;
        auto token = provider.OnInitialized +=
            [&](const std::string& url, const AuthBase::DeviceInfo& fields) {
                raised = {url, fields};
            };
        provider.Initialize();
        provider.OnInitialized -= token;
        return raised;
    }
    // Keeps the order of the fields, so comparing names also checks the order in which they are
    // sent.
    static std::vector<std::string> Names(const AuthBase::DeviceInfo& fields) {
        std::vector<std::string> names;
        for (const auto& f : fields)
            names.push_back(f.first);
        return names;
    }
    static void Store(std::string_view uid, std::string_view token, std::string_view player) {
        ProtectedSettings::SetString("reguid", uid);
        ProtectedSettings::SetString("regtoken", token);
        ProtectedSettings::SetString("regPlayerId", player);
        ProtectedSettings::Save();
    }
    // A nullopt leaves the member unset, which is a different case from a member that is present
    // but empty.
    static GameLogic::JSON::JSON_Auth Answer(std::optional<std::string> uid,
                                             std::optional<std::string> token) {
        GameLogic::JSON::JSON_Auth a;
        a.reguid = std::move(uid);
        a.regtoken = std::move(token);
        return a;
    }
};

TEST_F(AuthProvidersTest, AFreshDeviceRegistersWithItsIdsAndEmptyCredentials) {
    const Raised r = Initialize(*AuthAndroidV2::Instance());
    EXPECT_EQ(r.url, "https://api/ajax.php?page=auth&act=reg&v=2.0.1&type=android");
    // Missing credentials are sent as empty texts rather than left out, and the comparison covers
    // order as well as values.
    EXPECT_EQ(r.fields, (AuthBase::DeviceInfo{{"did", "00aa11bb22cc33dd"},
                                              {"dui", "0123456789abcdef0123456789abcdef"},
                                              {"reguid", ""},
                                              {"regtoken", ""}}));
}

TEST_F(AuthProvidersTest, SignInNeedsBothCredentials) {
    Store("uid-1", "", "");
    // A uid without a token counts as no credentials, so the provider registers instead of signing
    // in.
    EXPECT_NE(Initialize(*AuthAndroidV2::Instance()).url.find("act=reg&"), std::string::npos);

    Restart();
    Store("uid-1", "tok-1", "");
    AuthAndroidV2* provider = AuthAndroidV2::Instance();
    provider->SetGoogleToken("auth-code");
    provider->SetPlayerId("g-7");  // a new games account drops the credentials...
    EXPECT_NE(Initialize(*provider).url.find("act=reg&"), std::string::npos);
    provider->SetRegisterUID("uid-1");
    provider->SetRegisterToken("tok-1");
    // The change of player id above also emptied the Google token, so it is set again; "g-7"
    // itself stays and goes out as playerId.
    provider->SetGoogleToken("auth-code");
    const Raised r = Initialize(*provider);
    EXPECT_NE(r.url.find("act=au&v=2.0.1&type=android"), std::string::npos);
    EXPECT_EQ(Names(r.fields), (std::vector<std::string>{"did", "dui", "reguid", "regtoken",
                                                         "googleToken", "playerId"}));
}

TEST_F(AuthProvidersTest, APlayerIdChangeDropsCredentialsInMemoryOnly) {
    Store("uid-1", "tok-1", "g-1");
    AuthAndroidV2* provider = AuthAndroidV2::Instance();
    provider->SetGoogleToken("code");
    // The id equals the stored one, so nothing changes, and the empty id that follows does not
    // count as another account either: uid and code both survive.
    provider->SetPlayerId("g-1");
    provider->SetPlayerId("");
    EXPECT_EQ(provider->RegisterUID(), "uid-1");
    EXPECT_EQ(provider->GoogleToken(), "code");

    provider->SetPlayerId("g-2");
    EXPECT_EQ(provider->RegisterUID(), "");
    EXPECT_EQ(provider->RegisterToken(), "");
    EXPECT_EQ(provider->GoogleToken(), "");
    EXPECT_EQ(provider->PlayerId(), "g-2");
    // SetPlayerId changes only the provider's memory; the store keeps the old uid.
    EXPECT_EQ(ProtectedSettings::GetString("reguid"), "uid-1");
}

TEST_F(AuthProvidersTest, OnlyAnAnswerWithBothCredentialsReplacesThem) {
    Store("uid-1", "tok-1", "");
    AuthAndroidV2* provider = AuthAndroidV2::Instance();
    // Neither a missing nor an empty token may replace the pair, or a new uid would end up beside
    // the old token.
    provider->OnRequest(Answer("uid-2", std::nullopt));
    provider->OnRequest(Answer("uid-2", ""));
    EXPECT_EQ(provider->RegisterUID(), "uid-1");
    EXPECT_EQ(ProtectedSettings::GetString("regtoken"), "tok-1");
    provider->OnRequest(Answer("uid-2", "tok-2"));
    EXPECT_EQ(provider->RegisterToken(), "tok-2");
    EXPECT_EQ(ProtectedSettings::GetString("reguid"), "uid-2");
}

// The silent platform sign-in asks whether credentials are stored: the
// empty values Clear writes must not count.
TEST_F(AuthProvidersTest, ClearLeavesEmptyKeysThatDoNotCountAsCredentials) {
    Store("uid-1", "tok-1", "g-1");
    EXPECT_TRUE(AuthAndroidV2::HasStoredPlatformCredentials());
    AuthAndroidV2::Instance()->Clear();
    // HasKey tells an empty value from a missing one, since GetString gives an empty text for the
    // value Clear wrote.
    for (const char* key : {"reguid", "regtoken", "regPlayerId"}) {
        EXPECT_TRUE(ProtectedSettings::HasKey(key)) << key;
        EXPECT_EQ(ProtectedSettings::GetString(key), "") << key;
    }
    EXPECT_FALSE(AuthAndroidV2::HasStoredPlatformCredentials());
}

TEST_F(AuthProvidersTest, CredentialsAreStoredEncryptedOutsideThePlainSettings) {
    Store("", "", "");
    AuthAndroidV2* provider = AuthAndroidV2::Instance();
    provider->OnRequest(Answer("uid-plain-text", "token-plain-text"));
    // Writes the plain settings to disk too, so the search below covers both files.
    engine::Settings::Save();
    EXPECT_FALSE(engine::Settings::HasKey("regtoken"));
    for (const auto& file : {ProtectedSettings::FilePath(), engine::Settings::FilePath()}) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str().find("token-plain-text"), std::string::npos) << file;
    }
}

TEST_F(AuthProvidersTest, TheIosProviderSendsItsVerificationTextsWhenKnown) {
    AuthIos* provider = AuthIos::Instance();
    provider->PlayerName = "Alias";
    provider->AuthSignature = "ABCD";
    Raised r = Initialize(*provider);
    EXPECT_NE(r.url.find("act=reg&v=2.0.1&type=ios"), std::string::npos);
    EXPECT_EQ(Names(r.fields),
              (std::vector<std::string>{"did", "dui", "reguid", "regtoken", "pname", "sig"}));
    // Clearing drops the signature but keeps the player's name.
    provider->ClearSavedData();
    EXPECT_EQ(provider->PlayerName, "Alias");
    EXPECT_EQ(provider->AuthSignature, "");
}

TEST_F(AuthProvidersTest, DevelopmentVariantsKeepTheirOwnKeys) {
    Store("device-uid", "device-token", "");
    AuthEditorAndroid* editor = AuthEditorAndroid::Instance();
    EXPECT_EQ(editor->RegisterUID(), "");
    // With emulation off the editor variant sends only the two credentials, without device ids.
    // They are read from its own keys, so the device's stored uid does not show up.
    EXPECT_EQ(Names(Initialize(*editor).fields), (std::vector<std::string>{"reguid", "regtoken"}));
    editor->EmulationEnabled = true;
    editor->EmulatedDeviceId = "emulated-did";
    editor->SetRegisterUID("editor-uid");
    editor->Save();
    const Raised r = Initialize(*editor);
    EXPECT_EQ(r.fields.front(), (std::pair<std::string, std::string>{"did", "emulated-did"}));
    EXPECT_EQ(engine::Settings::GetString("aea_ena"), "True");
    EXPECT_EQ(ProtectedSettings::GetString("aea_ruid"), "editor-uid");
    // The editor saved its uid under "aea_ruid", so the device's own entry is untouched.
    EXPECT_EQ(ProtectedSettings::GetString("reguid"), "device-uid");

    AuthEditorIos* ios = AuthEditorIos::Instance();
    ios->EmulationEnabled = true;
    ios->EmulatedPlayerId = "emulated-player";
    const Raised i = Initialize(*ios);
    EXPECT_EQ(Names(i.fields),
              (std::vector<std::string>{"did", "dui", "reguid", "regtoken", "playerId"}));
    // The emulated player id is the last field, after the four that a registration sends.
    EXPECT_EQ(i.fields.back().second, "emulated-player");
}

}  // namespace
