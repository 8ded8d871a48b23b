/*
 * Runs whole sign-ins against a local backend on a hand-driven clock, and checks the session, the
 * stored credentials, the server lists and the events that result. Auth::Check starts a sign-in,
 * which ends in OnValid, in OnError or, when the app is too old, in the update popup without an
 * event. The web driver runs frames until the awaited end shows, and faults queued in the backend
 * take the place of its own answers. Since Auth, WebUrls and the settings are reached through
 * static calls, a test that needs another start of the app restarts the engine and sets the region
 * again.
 */
#include "game/net/auth.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>

#include "backend/web_api/web_faults.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/resources/resources.h"
#include "engine/settings/protected_settings.h"
#include "game/net/ajax.h"
#include "game/net/auth_android_v2.h"
#include "game/net/available_ip_type.h"
#include "game/net/data_cache_manager.h"
#include "game/net/player_region.h"
#include "game/net/server_config_manager.h"
#include "game/ui/popup_manager.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"
#include "tests/support/web_client_driver.h"

namespace {

using backend::WebFault;
using backend::WebFaults;
using engine::ProtectedSettings;
using Torva::Network::Config::ServerConfigManager;
using Torva::Network::Config::ServerConf::ServerNetworkType;

// The outcome of one sign-in, recorded while the object lives.
struct Outcome {
    bool Ended() const { return !valid.empty() || !error.empty(); }

    // Sign-ins that succeeded; each names the Auth object as its sender.
    int Valid() const {
        // Auth passes itself as the event's argument; any_cast throws if the argument holds
        // another type, which fails the test.
        for (const auto& [sender] : valid.calls)
            EXPECT_EQ(std::any_cast<Auth*>(sender), Auth::Instance());
        return static_cast<int>(valid.count());
    }
    std::vector<int32_t> Errors() const {
        std::vector<int32_t> codes;
        for (const auto& [code] : error.calls)
            codes.push_back(static_cast<int32_t>(std::any_cast<ErrorInfo::CODE>(code)));
        return codes;
    }

    // The recorders listen from their construction on, so an Outcome has to exist before
    // Auth::Check is called.
    test::EventRecorder<const std::any&> valid{Auth::OnValid()};
    test::EventRecorder<const std::any&> error{Auth::OnError()};
};

class AuthTest : public ::testing::Test {
protected:
    // The order of these members matters: the runtime takes the clock, and the driver takes the
    // runtime and the server. They are destroyed in reverse, so each user goes before what it
    // uses.
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};

    // A whole sign-in: its outcome's events and codes.
    std::pair<int, std::vector<int32_t>> SignIn() {
        Outcome o;
        Auth::Check();
        // Waits for one of the two events only. A sign-in that ends in the update popup raises
        // neither, so the version tests drive the frames themselves.
        EXPECT_TRUE(web.Drive([&] { return o.Ended(); }));
        return {o.Valid(), o.Errors()};
    }

    // A sign-in answer as the server would send it, with changes.
    nlohmann::json Answer(const nlohmann::json& changes) {
        nlohmann::json a = {
            {"result", true},
            {"page", "auth"},
            {"code", 0},
            {"user_id", 777},
            {"key", "k"},
            {"v", "1.0.0"},
            {"error", 0},
            {"ig", true},
            {"st", 1700000000},
            {"ipv6", false},
            {"srvs",
             {{{"i", 1}, {"t", 1}, {"h", "10.1.1.1"}, {"h6", "fd::1"}, {"tcp", 1}, {"udp", 2}}}}};
        // update() replaces whole top-level members and keeps the rest. With {"user_id", 0} and
        // {"error", 300} the key stays "k", and an empty "srvs" replaces the list instead of
        // merging with it.
        a.update(changes);
        return a;
    }
};

// [SECTION] the road of a fresh install

TEST_F(AuthTest, AFreshInstallLooksUpItsRegionRegistersAndSignsInOnTheNextStart) {
    ASSERT_TRUE(server.started);
    server.local.Api().SetDefaultRegion("NA");
    // Before the first sign-in the connection counts as wrong; a successful one turns this to
    // false below.
    EXPECT_TRUE(Auth::IsConnectionWrong());

    std::optional<std::string> region;
    PlayerRegion::Create()->GetPlayerRegion([&](const std::string& r) { region = r; });
    ASSERT_TRUE(web.Drive([&] { return region.has_value(); }));
    // The test passes the found region on to WebUrls itself, before signing in. The server lists
    // checked further down carry the same region.
    WebUrls::SetCurrentRegion(*region);
    EXPECT_EQ(WebUrls::CurrentRegion(), "NA");

    EXPECT_EQ(SignIn().first, 1);
    EXPECT_FALSE(Auth::IsConnectionWrong());
    const uint32_t user = Auth::UserID();
    EXPECT_NE(user, 0u);
    EXPECT_EQ(Auth::Key().size(), 32u);
    EXPECT_TRUE(Auth::IsGuest());
    EXPECT_GT(Auth::ServerTime(), 1700000000u);
    // The session URL is the base URL with the user id and key as query members. It ends in "&" so
    // that a page's own members can follow.
    EXPECT_EQ(WebUrls::SESSION_URL(), server.local.BaseUrl() + "kxid=" + std::to_string(user) +
                                          "&kxkey=" + Auth::Key() + "&");
    const auto reg = web.Calls("auth", "reg");
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].method, "POST");
    // The provider's fields travel as data[name]. The expected list is alphabetical, so regtoken
    // stands before reguid here although the provider raises them the other way round.
    EXPECT_EQ(reg[0].formFields, (std::vector<std::string>{"data[did]", "data[dui]",
                                                           "data[regtoken]", "data[reguid]"}));
    EXPECT_NE(reg[0].target.find("&type=android"), std::string::npos);
    EXPECT_EQ(ProtectedSettings::GetString("reguid").size(), 32u);

    // The server lists of the region, from the backend's realtime servers.
    auto* lists = ServerConfigManager::Instance();
    // The backend offers three game-logic and three battle servers, but one each for clan and
    // master.
    for (auto type : {ServerNetworkType::GameLogic, ServerNetworkType::Battle,
                      ServerNetworkType::Clan, ServerNetworkType::Master}) {
        ASSERT_EQ(
            lists->GetServerCount(type),
            type == ServerNetworkType::GameLogic || type == ServerNetworkType::Battle ? 3u : 1u);
        EXPECT_EQ(lists->GetServer(type)->Region, "NA");
    }
    auto master = lists->GetAnyServer();
    EXPECT_EQ(master->Type, ServerNetworkType::Master);
    EXPECT_EQ(master->Host(), "127.0.0.1");
    // Host() picks the address at each call, so the same server object answers with its IPv6
    // address after the switch. The type is set back so that the rest of the test runs on IPv4.
    NetworkTypeChecker::SetAvailableIPType(NetworkTypeChecker::IPType::IPV6);
    EXPECT_EQ(master->Host(), "::1");
    NetworkTypeChecker::SetAvailableIPType(NetworkTypeChecker::IPType::IPV4);
    std::vector<std::string> addresses;
    // The backend lists the master's two endpoints itself, UDP first, and the ports the client
    // received must match them.
    for (const auto& e : server.local.Endpoints())
        if (e.role == backend::ServerRole::Master)
            addresses.push_back(e.address);
    EXPECT_EQ(addresses,
              (std::vector<std::string>{"127.0.0.1:" + std::to_string(master->UdpPort),
                                        "127.0.0.1:" + std::to_string(master->TcpPort)}));

    // A catalogue through the cache, with the session.
    std::string shop;
    // Returning true tells the cache that the text was accepted; a false would make it clear
    // everything it stores.
    DataCacheManager::Instance()->Get(DataCache::CacheType::Shop, [&](const std::string& text) {
        shop = text;
        return true;
    });
    ASSERT_TRUE(web.Drive([&] { return !shop.empty(); }));
    EXPECT_NE(shop.find("\"weap\""), std::string::npos);

    // The next start: the stored region and credentials, no registration.
    web.Restart(fresh);
    region.reset();
    PlayerRegion::Create()->GetPlayerRegion([&](const std::string& r) { region = r; });
    // No frames are driven here: a stored region reaches the callback within the call itself,
    // without a request.
    EXPECT_EQ(region, "NA");
    WebUrls::SetCurrentRegion(*region);
    EXPECT_EQ(SignIn().first, 1);
    EXPECT_EQ(Auth::UserID(), user);
    // The counts cover both runs, so one registration and one region lookup in total mean the
    // second start made neither.
    EXPECT_EQ(web.Calls("auth", "reg").size(), 1u);
    EXPECT_EQ(web.Calls("auth", "au").size(), 1u);
    EXPECT_EQ(web.Calls("account", "region").size(), 1u);
}

// [SECTION] the answer

struct VersionCase {
    // One pairing of the version the server requires with the version the app reports, and whether
    // that app may sign in.
    const char* name;
    const char* required;
    const char* app;
    bool signsIn;
    friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
};

class VersionGateTest : public AuthTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionGateTest, AnOlderAppGetsTheUpdatePopupAndNoEvent) {
    ASSERT_TRUE(server.started);
    const auto& c = GetParam();
    server.local.Api().SetRequiredVersion(c.required);
    engine::Device::SetAppVersion(c.app);
    Outcome o;
    Auth::Check();
    auto* popups = GameUI::PopupManager::Instance();
    // The popup has to count as an end here, since a sign-in stopped by the version raises no
    // event and the drive would otherwise run out.
    ASSERT_TRUE(
        web.Drive([&] { return o.Ended() || popups->IsContained(PopupType::UpdateGamePopup); }));
    // Runs on for a while so that an event arriving after the popup would still be recorded.
    web.Advance(3.0);
    EXPECT_EQ(o.Valid(), c.signsIn ? 1 : 0);
    EXPECT_TRUE(o.Errors().empty());
    EXPECT_EQ(popups->IsContained(PopupType::UpdateGamePopup), !c.signsIn);
    // The answer's other members are kept either way.
    EXPECT_GT(Auth::ServerTime(), 0u);
}

// The parts are compared as numbers. As text "1.2.9" sorts after "1.2.10", which would let the
// "Newer" case in and stop the "Older" one. An empty required version stops no app, not even
// "0.1".
INSTANTIATE_TEST_SUITE_P(Versions, VersionGateTest,
                         ::testing::Values(VersionCase{"Newer", "1.2.10", "1.2.9", false},
                                           VersionCase{"Same", "1.2.10", "1.2.10", true},
                                           VersionCase{"Older", "1.2.9", "1.2.10", true},
                                           VersionCase{"None", "", "0.1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One bad answer and what it must lead to: the code raised through OnError, the reported text
// after "[Auth] Catch: ", and whether the server lists had already been replaced when the failure
// came.
struct FailureCase {
    const char* name;
    const char* body;  // the answer's text; null: a good answer with `changes`
    nlohmann::json changes;
    int32_t code;
    const char* report;
    bool listsReplaced;  // the server lists were replaced before the failure
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class SignInFailureTest : public AuthTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SignInFailureTest, EndsInOnErrorWithItsCode) {
    ASSERT_TRUE(server.started);
    const auto& c = GetParam();
    ASSERT_EQ(SignIn().first, 1);  // a session and server lists to keep
    const uint32_t user = Auth::UserID();
    const std::string key = Auth::Key();

    // The empty action makes the fault apply to whichever auth call comes next. That matters
    // because this second sign-in uses the credentials stored by the first, so it asks for "au"
    // and not "reg".
    server.local.Api().Faults().Add("auth", "",
                                    WebFault::Body(c.body ? c.body : Answer(c.changes).dump()));
    const auto [valid, errors] = SignIn();
    // Gives the problem report some frames in which to reach the log before it is looked for.
    runtime.RunFrames(3);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(errors, std::vector<int32_t>{c.code});
    const auto reports = test::HandedOverReports(log);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::string("[Auth] Catch: ") + c.report);
    // A failed sign-in leaves the previous session.
    EXPECT_EQ(Auth::UserID(), user);
    EXPECT_EQ(Auth::Key(), key);
    // The answer's single server is a game-logic one: a replaced list has no master.
    EXPECT_EQ(ServerConfigManager::Instance()->GetServerCount(ServerNetworkType::Master),
              c.listsReplaced ? 0u : 1u);
}

// The code depends on where the answer fails. A null or false result and an empty server list give
// 100. A missing user id gives the answer's own error, here 300, or 1102 when that error is 0, as
// in the case with no key. Text that is not JSON and members of the wrong type also give 1102. The
// lists are replaced only in the two cases that fail on user id or key, as the servers are taken
// over before those are checked.
INSTANTIATE_TEST_SUITE_P(
    Answers, SignInFailureTest,
    ::testing::Values(
        FailureCase{"Unreadable",
                    "<html>busy</html>",
                    {},
                    1102,
                    "[Auth] the answer is not a JSON object",
                    false},
        FailureCase{"NoRecord", "null", {}, 100, "[Auth] result is null or false", false},
        FailureCase{"ResultFalse",
                    nullptr,
                    {{"result", false}},
                    100,
                    "[Auth] result is null or false",
                    false},
        FailureCase{"NoServers",
                    nullptr,
                    {{"srvs", nlohmann::json::array()}},
                    100,
                    "[Auth] srvs is null or empty",
                    false},
        FailureCase{"NoUserWithError",
                    nullptr,
                    {{"user_id", 0}, {"error", 300}},
                    300,
                    "Server error",
                    true},
        FailureCase{
            "NoKeyWithoutError", nullptr, {{"key", ""}}, 1102, "[Auth] no user id or key", true},
        // Read before anything is kept: the lists stay.
        FailureCase{"MistypedMember",
                    nullptr,
                    {{"user_id", "abc"}},
                    1102,
                    "the sign-in answer: \"user_id\" is a text, not a whole number",
                    false},
        FailureCase{"MistypedServer",
                    nullptr,
                    {{"srvs", {{{"i", 1}, {"t", 1}, {"h", 10}, {"tcp", 1}, {"udp", 2}}}}},
                    1102,
                    "the sign-in answer: \"srvs[0].h\" is a whole number, not a text",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// The key reaches the server whole and never reaches a log line, whatever
// characters it holds.
TEST_F(AuthTest, ASessionKeyWithQueryCharactersTravelsWholeAndStaysMasked) {
    ASSERT_TRUE(server.started);
    // Each separator would damage the key if sent as it is: "#" ends the query, "&" starts another
    // member, "+" reads as a space and "%" begins an escape.
    const std::string key = "Kx1#Kx2&Kx3+Kx4 Kx5%Kx6";
    server.local.Api().Faults().Add("auth", "", WebFault::Body(Answer({{"key", key}}).dump()));
    ASSERT_EQ(SignIn().first, 1);
    EXPECT_EQ(Auth::Key(), key);
    // Escaped, "#" becomes %23, "&" %26, "+" %2B and "%" %25, while the space becomes "+".
    EXPECT_EQ(WebUrls::SESSION_URL(),
              server.local.BaseUrl() + "kxid=777&kxkey=Kx1%23Kx2%26Kx3%2BKx4+Kx5%25Kx6&");
    // The key came from the queued answer, so the backend has no session for it yet. Opening one
    // with the exact text means the shop call succeeds only if the key arrives unchanged.
    server.local.Web().Sessions().Open(777, key);
    std::string answer;
    Ajax::Request(WebUrls::SHOP_ITEMS_URL() + "&crc=0",
                  [&](const AjaxResult& r, AjaxRequest&) { answer = r.ToString(); });
    ASSERT_TRUE(web.Drive([&] { return !answer.empty(); }));
    EXPECT_EQ(nlohmann::json::parse(answer).value("result", false), true) << answer;
    // Looks for the pieces between the special characters, since a log line holding the key in
    // escaped or cut form would not contain the whole text.
    for (const char* piece : {"Kx1", "Kx2", "Kx3", "Kx4", "Kx5", "Kx6"})
        EXPECT_FALSE(log.Contains(piece)) << piece;
}

TEST_F(AuthTest, CredentialsIssuedWithAFailingAnswerAreStoredAllTheSame) {
    ASSERT_TRUE(server.started);
    // The answer carries new credentials but no user id, and its error is 0, so the sign-in fails
    // with 1102. The credentials must be stored before that check, or they would be lost.
    server.local.Api().Faults().Add(
        "auth", "reg",
        WebFault::Body(
            Answer({{"user_id", 0}, {"reguid", "new-uid"}, {"regtoken", "new-token"}}).dump()));
    EXPECT_EQ(SignIn().second, std::vector<int32_t>{1102});
    EXPECT_EQ(ProtectedSettings::GetString("reguid"), "new-uid");
    EXPECT_EQ(ProtectedSettings::GetString("regtoken"), "new-token");
    // So the next sign-in signs in with them instead of registering.
    SignIn();
    // Only the kind of call matters. How the sign-in ends is left open, because the credentials
    // came from the queued answer and not from the backend's own registration.
    EXPECT_EQ(web.Calls("auth", "au").size(), 1u);
}

// [SECTION] transfers that never get through

TEST_F(AuthTest, FailedTransfersStartOverAtOnceThenEndInTheErrorPath) {
    ASSERT_TRUE(server.started);
    // Every auth transfer is dropped for the whole test, so the sign-in can end only by running
    // out of rounds.
    server.local.Api().Faults().Add("auth", "", WebFault::Drop(), WebFaults::kAlways);
    Outcome o;
    Auth::Check();
    std::vector<double> callTimes;
    ASSERT_TRUE(web.Drive(
        [&] {
            const size_t n = web.Calls("auth", "reg").size();
            // Notes the game time at which each new call is first seen. It is a loop because more
            // than one call may have been added since the last look.
            while (callTimes.size() < n)
                callTimes.push_back(engine::Time::time());
            return o.Ended();
        },
        std::chrono::seconds(60)));
    // Further game time would show another round or a second error event, if one followed the end.
    web.Advance(5.0);

    EXPECT_EQ(o.Errors(), std::vector<int32_t>{1100});
    EXPECT_EQ(o.Valid(), 0);
    // A round is the first call plus its retries. So callTimes[perRound - 1] is the last call of
    // the first round and callTimes[perRound] the first of the second.
    const size_t perRound = Ajax::ERROR_ATTEMPT + 1;
    ASSERT_EQ(callTimes.size(), perRound * Auth::MAX_SIGN_IN_ROUNDS);
    // Within a round the retries wait 2 s; a new round starts at once.
    EXPECT_GE(callTimes[1] - callTimes[0], 2.0 - 1e-6);
    EXPECT_LT(callTimes[perRound] - callTimes[perRound - 1], test::WebClientDriver::kFrame + 1e-6);
    EXPECT_TRUE(log.Contains("[Auth] OnRequestFail: Max attemt"));
}

TEST_F(AuthTest, TwoChecksSendTwoRequestsAndTheLaterAnswerSetsTheSession) {
    ASSERT_TRUE(server.started);
    Outcome o;
    Auth::Check();
    // The second check starts before any answer has arrived, so there are no stored credentials
    // yet and both requests register.
    Auth::Check();
    ASSERT_TRUE(web.Drive([&] { return o.Valid() == 2; }));
    EXPECT_EQ(web.Calls("auth", "reg").size(), 2u);
    // The session URL and Auth must agree on one key even though two answers arrived.
    EXPECT_NE(WebUrls::SESSION_URL().find(Auth::Key()), std::string::npos);
}

TEST_F(AuthTest, ClearEmptiesTheStoredCredentials) {
    ASSERT_TRUE(server.started);
    ASSERT_EQ(SignIn().first, 1);
    ASSERT_FALSE(ProtectedSettings::GetString("regtoken").empty());
    // Empties the session, the stored values and the provider's memory. The keys stay in the store
    // with empty values, so the next sign-in registers again, which makes the second "reg" call.
    Auth::Clear();
    EXPECT_EQ(Auth::UserID(), 0u);
    EXPECT_EQ(Auth::Key(), "");
    EXPECT_TRUE(ProtectedSettings::HasKey("regtoken"));
    EXPECT_EQ(ProtectedSettings::GetString("regtoken"), "");
    EXPECT_EQ(AuthAndroidV2::Instance()->RegisterUID(), "");
    SignIn();
    EXPECT_EQ(web.Calls("auth", "reg").size(), 2u);
}

// [SECTION] secrets

TEST_F(AuthTest, NoLogLineCarriesTheSessionKeyOrTheCredentials) {
    ASSERT_TRUE(server.started);
    ASSERT_EQ(SignIn().first, 1);
    bool served = false;
    // A fetched catalogue makes a successful call that carries the session, so its log lines are
    // searched as well.
    DataCacheManager::Instance()->Get(DataCache::CacheType::Base, [&](const std::string&) {
        served = true;
        return true;
    });
    ASSERT_TRUE(web.Drive([&] { return served; }));
    // A failing session call logs its URL at every attempt.
    server.local.Api().Faults().Add("shop", "", WebFault::Drop(), WebFaults::kAlways);
    bool failed = false;
    auto request = std::make_shared<AjaxRequest>(WebUrls::BANK_ITEMS_URL());
    // OnFail comes once the request has used up its attempts, so waiting for it lets all the retry
    // lines be written first.
    request->OnFail += [&](const AjaxResult&, AjaxRequest&) { failed = true; };
    Ajax::Request(request);
    ASSERT_TRUE(web.Drive([&] { return failed; }));
    runtime.RunFrames(3);

    const std::string secrets[] = {Auth::Key(), ProtectedSettings::GetString("reguid"),
                                   ProtectedSettings::GetString("regtoken")};
    size_t urlLines = 0;
    for (const auto& line : log.Lines()) {
        for (const std::string& secret : secrets) {
            // An empty text is found in every line, so an empty secret would fail the search below
            // for the wrong reason. This stops the test first.
            ASSERT_FALSE(secret.empty());
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
        }
        urlLines += line.text.find("kxkey=***") != std::string::npos;
    }
    // Without this count the search would also pass if no session URL had been logged at all.
    EXPECT_GT(urlLines, 6u);  // the lines were there, masked
}

}  // namespace
