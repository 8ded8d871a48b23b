/*
 * Runs a real backend web server on the loopback address and calls it with the engine's own HTTP
 * client, so routing, TLS, sessions and shutdown are tested together. The shared fixture registers
 * one route that needs no session and one that does. A typical test fetches a query, compares the
 * answer, then reads the server's request list, which tells apart refusals whose answers look the
 * same. Later tests restart the server with other options, load its identity from files, put an
 * interceptor in front of the routes, or time how fast a stop ends connections that are still
 * held.
 */
#include "backend/web/web_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "backend/web/region_route.h"
#include "backend/web/tls_identity.h"
#include "engine/core/log.h"
#include "engine/http/transfer.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_server_fixture.h"

namespace {

using backend::Json;
using backend::RequestOutcome;
using engine::http::Transfer;

// Base of the tests here: a server with the region route and a session-bound "who" route. The
// latter echoes the user id and counts its calls, so a test can see whether a request got as far
// as the handler and for which user.
class WebServerTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the server goes before the log capture and the
    // engine state set up ahead of it.
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::WebServerFixture web;

    WebServerTest() {
        backend::RegisterRegionRoute(web.server, "EU");
        // Registered without options, and so behind the session check; the routes that are open to
        // everyone pass needsSession = false.
        web.server.RegisterRoute("test", "who", [this](const backend::WebRequest& r) {
            ++sessionCalls;
            Json answer = backend::Envelope(true, r.page);
            answer["user"] = r.userId;
            return answer;
        });
    }

    // Initialised before the constructor body runs. It must stay 0 when a session is refused.
    int sessionCalls = 0;
};

// A query that matches no route and the exact text expected back. PrintTo makes gtest show the
// case name instead of the raw bytes of the struct.
struct UnknownCase {
    const char* name;
    const char* query;
    const char* answer;
    friend void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }
};

class UnknownRouteTest : public WebServerTest, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownRouteTest, AnswersCode100) {
    ASSERT_TRUE(web.started);
    auto t = web.Fetch(GetParam().query);
    // An unknown route is still a complete HTTP exchange: the client sees no error, and the
    // refusal is in the body.
    EXPECT_EQ(t->error(), "");
    EXPECT_EQ(t->text(), GetParam().answer);
    const auto entries = web.server.Requests().Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].outcome, RequestOutcome::UnknownRoute);
    EXPECT_EQ(entries[0].code, 100);
}

// The answer repeats the page as it was sent, with its case, and gives an empty page when the
// query has none. The lambda at the end turns the case name into the test name, so names must be
// plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownRouteTest,
    ::testing::Values(
        UnknownCase{"UnknownPage", "page=nope&act=region",
                    R"({"result":false,"page":"nope","code":100})"},
        UnknownCase{"UnknownAct", "page=account&act=nope",
                    R"({"result":false,"page":"account","code":100})"},
        UnknownCase{"NoAct", "page=account", R"({"result":false,"page":"account","code":100})"},
        UnknownCase{"NoPage", "act=region", R"({"result":false,"page":"","code":100})"},
        UnknownCase{"EmptyQuery", "", R"({"result":false,"page":"","code":100})"},
        UnknownCase{"NamesAreCaseSensitive", "page=ACCOUNT&act=REGION",
                    R"({"result":false,"page":"ACCOUNT","code":100})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebServerTest, RegionRouteAnswersWithoutASession) {
    ASSERT_TRUE(web.started);
    // The extra empty "country" parameter must not disturb the routing. The answer is compared as
    // text, so the order of its fields counts as well.
    auto t = web.Fetch("page=account&act=region&country=");
    EXPECT_EQ(t->text(), R"({"result":true,"page":"account","code":0,"region":"EU","url":")" +
                             web.server.BaseUrl() + R"("})");
    // A session fragment, even a false one, does not matter to it.
    EXPECT_EQ(Json::parse(web.Fetch("kxid=1&kxkey=no&page=account&act=region")->text())["result"],
              true);
}

// A piece of query put in front of the route, hence the trailing "&" in the cases that have one,
// and whether it should be let through.
struct SessionCase {
    const char* name;
    const char* fragment;
    bool accepted;
    friend void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }
};

class SessionCheckTest : public WebServerTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SessionCheckTest, OnlyAnOpenSessionReachesTheHandler) {
    ASSERT_TRUE(web.started);
    // Two sessions are open so that KeyOfAnotherUser can offer a key that does exist, but for user
    // 7.
    web.server.Sessions().Open(42, "GoodKey");
    web.server.Sessions().Open(7, "OtherKey");
    auto t = web.Fetch(std::string(GetParam().fragment) + "page=test&act=who");
    ASSERT_EQ(t->error(), "");
    const Json body = Json::parse(t->text());
    const auto entries = web.server.Requests().Entries();
    ASSERT_EQ(entries.size(), 1u);
    // A refused session gets the same text as an unknown route; the outcome in the request list
    // and the untouched call counter show that it was the session check that stopped it.
    if (GetParam().accepted) {
        EXPECT_EQ(body["user"], 42);
        EXPECT_EQ(sessionCalls, 1);
        EXPECT_EQ(entries[0].outcome, RequestOutcome::Answered);
    } else {
        EXPECT_EQ(t->text(), R"({"result":false,"page":"test","code":100})");
        EXPECT_EQ(sessionCalls, 0);
        EXPECT_EQ(entries[0].outcome, RequestOutcome::SessionRejected);
    }
}

// 4294967338 is 2^32 + 42: an id cut to 32 bits would turn into 42 and match the open session.
// "4x2" and "-42" must be refused as a whole, not read as far as they make sense.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionCheckTest,
    ::testing::Values(SessionCase{"Open", "kxid=42&kxkey=GoodKey&", true},
                      SessionCase{"WrongKey", "kxid=42&kxkey=GoodKez&", false},
                      SessionCase{"KeyOfAnotherUser", "kxid=42&kxkey=OtherKey&", false},
                      SessionCase{"UnknownUser", "kxid=43&kxkey=GoodKey&", false},
                      SessionCase{"NoKey", "kxid=42&", false},
                      SessionCase{"EmptyKey", "kxid=42&kxkey=&", false},
                      SessionCase{"NoSession", "", false},
                      SessionCase{"UserNotANumber", "kxid=4x2&kxkey=GoodKey&", false},
                      SessionCase{"NegativeUser", "kxid=-42&kxkey=GoodKey&", false},
                      SessionCase{"UserTooLarge", "kxid=4294967338&kxkey=GoodKey&", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebServerTest, ClosedSessionIsRefused) {
    ASSERT_TRUE(web.started);
    web.server.Sessions().Open(42, "GoodKey");
    // The same query is sent before and after Close, so the closing alone accounts for the
    // different result.
    EXPECT_EQ(Json::parse(web.Fetch("kxid=42&kxkey=GoodKey&page=test&act=who")->text())["result"],
              true);
    web.server.Sessions().Close(42);
    EXPECT_EQ(Json::parse(web.Fetch("kxid=42&kxkey=GoodKey&page=test&act=who")->text())["result"],
              false);
}

TEST_F(WebServerTest, ActionSpelledOutRoutesLikeAct) {
    ASSERT_TRUE(web.started);
    web.server.RegisterRoute("account", "searcname",
                             [](const backend::WebRequest& r) {
                                 Json answer = backend::Envelope(true, r.page);
                                 answer["searched"] = r.Form("v");
                                 return answer;
                             },
                             {.needsSession = false});
    engine::http::Form form;
    form.AddField("v", "Bob");
    // The route is named in the URL while "v" travels in the posted body, so this also covers a
    // handler reading a form field.
    auto t = Transfer::Post(web.server.BaseUrl() + "page=account&action=searcname", form);
    t->Send();
    ASSERT_TRUE(test::PollUntilDone(t));
    EXPECT_EQ(Json::parse(t->text())["searched"], "Bob");
}

TEST_F(WebServerTest, HandlerAnswersAreSentAsGivenAndFailuresAreCaught) {
    ASSERT_TRUE(web.started);
    web.server.RegisterRoute("test", "busy",
                             [](const backend::WebRequest&) {
                                 // This answer has neither "result" nor "code". It must go out
                                 // without an envelope, and the request list takes its code, 55,
                                 // from "error".
                                 return Json{{"error", 55}};
                             },
                             {.needsSession = false});
    web.server.RegisterRoute("test", "throw",
                             [](const backend::WebRequest&) -> Json {
                                 // The message carries a session key on purpose, to see whether it
                                 // ends up in the log.
                                 throw std::runtime_error("broken kxkey=Secret1");
                             },
                             {.needsSession = false});

    EXPECT_EQ(web.Fetch("page=test&act=busy")->text(), R"({"error":55})");
    // The client gets an ordinary refusal with code 100, and the exception text is not part of it.
    EXPECT_EQ(web.Fetch("page=test&act=throw")->text(),
              R"({"result":false,"page":"test","code":100})");
    const auto entries = web.server.Requests().Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].code, 55);
    EXPECT_EQ(entries[1].outcome, RequestOutcome::HandlerFailed);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "threw"));
    // The failure is logged as an error, but the key value inside the exception text must not be.
    EXPECT_FALSE(log.Contains("Secret1"));
}

TEST_F(WebServerTest, RouteRegisteredWhileRunningReplacesTheOldOne) {
    ASSERT_TRUE(web.started);
    // Builds a handler that reports n. The number is captured by value, since the handler outlives
    // this call.
    auto answer = [](int n) {
        return [n](const backend::WebRequest& r) {
            Json a = backend::Envelope(true, r.page);
            a["n"] = n;
            return a;
        };
    };
    web.server.RegisterRoute("test", "n", answer(1), {.needsSession = false});
    EXPECT_EQ(Json::parse(web.Fetch("page=test&act=n")->text())["n"], 1);
    web.server.RegisterRoute("test", "n", answer(2), {.needsSession = false});
    EXPECT_EQ(Json::parse(web.Fetch("page=test&act=n")->text())["n"], 2);
}

TEST_F(WebServerTest, KeyIsPinnableAndNewOnEveryStart) {
    ASSERT_TRUE(web.started);
    const std::string first = web.server.PinnedKeyHex();
    // 540 hex digits are 270 bytes; the next check allows upper case digits only.
    EXPECT_EQ(first.size(), 540u);
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(web.server.BaseUrl(),
              "https://127.0.0.1:" + std::to_string(web.server.Port()) + "/ajax.php?");
    // A second Start is refused while the server runs.
    EXPECT_FALSE(web.server.Start()) << "already running";

    web.server.Stop();
    EXPECT_FALSE(web.server.Running());
    EXPECT_EQ(web.server.PinnedKeyHex(), "");
    ASSERT_TRUE(web.server.Start());
    // Without PEM files a start makes a new key, so a client has to pin again after every restart.
    EXPECT_NE(web.server.PinnedKeyHex(), first);
}

// The client keeps its connection open; stopping must not wait for it.
TEST_F(WebServerTest, StopClosesKeptAliveConnectionsAtOnce) {
    // The fixture's server is already running and Start would be refused, so it is stopped before
    // the new options can apply.
    web.server.Stop();
    backend::WebServerOptions options;
    // Far above the 3 seconds allowed below: a stop that waited for the idle connection to time
    // out would fail the test.
    options.keepAliveSeconds = 60;
    ASSERT_TRUE(web.server.Start(options));
    // The restart changed the key; with the old one still pinned the fetch would not be accepted.
    engine::http::SetPinnedKey(web.server.PinnedKeyHex());
    ASSERT_EQ(web.Fetch("page=account&act=region")->error(), "");
    // No transfer is under way any more, so what the stop has to end is an idle connection.
    ASSERT_EQ(engine::http::RunningCount(), 0u);

    const auto start = std::chrono::steady_clock::now();
    web.server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// A connection that never sent a byte holds a worker in its TLS handshake:
// the stop ends that wait too.
TEST_F(WebServerTest, StopClosesAConnectionStillInItsHandshakeAtOnce) {
    ASSERT_TRUE(web.started);
    // A bare TCP socket: it connects but sends no TLS greeting, which leaves the server side
    // waiting.
    const int raw = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(raw, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(web.server.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // Connections are accepted in order: once a later one is answered, the
    // silent one has been taken by a worker.
    ASSERT_EQ(web.Fetch("page=account&act=region")->error(), "");

    const auto start = std::chrono::steady_clock::now();
    web.server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ::close(raw);
}

TEST_F(WebServerTest, TransferAfterStopFails) {
    ASSERT_TRUE(web.started);
    // Taken while the server runs, because the address contains its port.
    const std::string url = web.server.BaseUrl() + "page=account&act=region";
    // Shows that the same request works first, so the failure below comes from the stop.
    ASSERT_EQ(web.Fetch("page=account&act=region")->error(), "");
    web.server.Stop();
    auto t = Transfer::Get(url);
    t->Send();
    ASSERT_TRUE(test::PollUntilDone(t));
    EXPECT_TRUE(t->Failed());
}

TEST_F(WebServerTest, StartsFromPemFiles) {
    namespace fs = std::filesystem;
    auto identity = backend::TlsIdentity::Generate();
    ASSERT_TRUE(identity);
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("web-pem-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "cert.pem") << identity->CertificatePem();
    std::ofstream(dir / "key.pem") << identity->PrivateKeyPem();
    // A valid key that does not belong to the certificate written above, for the mismatch case
    // further down.
    auto other = backend::TlsIdentity::Generate();
    std::ofstream(dir / "other-key.pem") << other->PrivateKeyPem();

    backend::WebServer fromFiles;
    backend::WebServerOptions options;
    options.certPemPath = (dir / "cert.pem").string();
    options.keyPemPath = (dir / "key.pem").string();
    ASSERT_TRUE(fromFiles.Start(options));
    // An equal key shows that the server took its identity from the files and did not make a new
    // one.
    EXPECT_EQ(fromFiles.PinnedKeyHex(), identity->PublicKeyHex());
    backend::RegisterRegionRoute(fromFiles);
    // Replaces whatever key was pinned before, as this server has another identity than the
    // fixture's.
    engine::http::SetPinnedKey(identity->PublicKeyHex());
    auto t = Transfer::Get(fromFiles.BaseUrl() + "page=account&act=region");
    t->Send();
    ASSERT_TRUE(test::PollUntilDone(t));
    EXPECT_EQ(t->error(), "");
    engine::Statics::ResetAll();
    fromFiles.Stop();

    // Pairs of certificate and key path: no certificate, no key, a key of another identity, and a
    // key file where the certificate belongs. The pairs hold copies of the paths, so the loop can
    // overwrite options without changing the later ones.
    const std::pair<std::string, std::string> bad[] = {
        {(dir / "missing.pem").string(), options.keyPemPath},
        {options.certPemPath, (dir / "missing.pem").string()},
        {options.certPemPath, (dir / "other-key.pem").string()},
        {options.keyPemPath, options.keyPemPath},
    };
    for (const auto& [cert, key] : bad) {
        backend::WebServer refused;
        options.certPemPath = cert;
        options.keyPemPath = key;
        std::string error;
        EXPECT_FALSE(refused.Start(options, &error)) << cert << " " << key;
        // A refused start must also say why.
        EXPECT_FALSE(error.empty());
    }
    fs::remove_all(dir);
}

TEST_F(WebServerTest, BusyPortIsReported) {
    ASSERT_TRUE(web.started);
    backend::WebServer second;
    std::string error;
    backend::WebServerOptions options;
    // The port the fixture's server is listening on, so binding it again has to fail.
    options.port = web.server.Port();
    EXPECT_FALSE(second.Start(options, &error));
    EXPECT_NE(error.find("cannot bind"), std::string::npos) << error;
}

// Test controls answer in the route's place: the exact body (an empty one
// too), after a delay, or not at all.
TEST_F(WebServerTest, InterceptorAnswersInTheRoutesPlace) {
    ASSERT_TRUE(web.started);
    // The interceptor holds this by reference: each assignment below decides how the next call to
    // "account" is treated, without installing it again.
    std::optional<backend::RawAnswer> next;
    web.server.SetInterceptor(
        [&next](const backend::WebRequest& r) -> std::optional<backend::RawAnswer> {
            // No value leaves the call to its route.
            if (r.page != "account")
                return std::nullopt;
            return next;
        });

    // A body that is set but empty is an answer of its own, unlike the delay further down, where
    // no body is given and the route answers.
    next = backend::RawAnswer{.body = std::string()};
    auto empty = web.Fetch("page=account&act=region");
    EXPECT_EQ(empty->error(), "");
    EXPECT_EQ(empty->downloadedBytes(), 0u);

    next = backend::RawAnswer{.body = std::string(R"({"error":55})")};
    EXPECT_EQ(web.Fetch("page=account&act=region")->text(), R"({"error":55})");

    // The connection ends without an answer, so the client reports a failure and has received
    // nothing.
    next = backend::RawAnswer{.drop = true};
    auto dropped = web.Fetch("page=account&act=region");
    EXPECT_TRUE(dropped->Failed());
    EXPECT_EQ(dropped->downloadedBytes(), 0u);

    // A delay alone lets the route answer afterwards.
    next = backend::RawAnswer{.delayMs = 200};
    const auto start = std::chrono::steady_clock::now();
    auto slow = web.Fetch("page=account&act=region");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_NE(slow->text().find("\"region\":\"EU\""), std::string::npos) << slow->text();

    // Other calls and a removed interceptor reach their routes.
    EXPECT_EQ(web.Fetch("page=test&act=who")->error(), "");
    // The next answer is set to drop, so the fetch after this would fail if the interceptor were
    // still asked.
    web.server.SetInterceptor(nullptr);
    next = backend::RawAnswer{.drop = true};
    EXPECT_EQ(web.Fetch("page=account&act=region")->error(), "");

    // Six fetches, six entries in the order they were made. The fourth was merely delayed, so it
    // counts as answered by its route and not as intercepted.
    const auto entries = web.server.Requests().Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].outcome, RequestOutcome::Intercepted);
    // The code in the list is read from the body the interceptor gave.
    EXPECT_EQ(entries[1].code, 55);
    EXPECT_EQ(entries[2].outcome, RequestOutcome::Intercepted);
    EXPECT_EQ(entries[3].outcome, RequestOutcome::Answered);
}

TEST_F(WebServerTest, StopEndsTheDelayOfAnInterceptedCall) {
    ASSERT_TRUE(web.started);
    // The delay is 60 seconds against a limit of 3 for the stop, so sleeping it out would fail the
    // test.
    web.server.SetInterceptor([](const backend::WebRequest&) {
        return std::optional<backend::RawAnswer>(backend::RawAnswer{.delayMs = 60000});
    });
    auto t = Transfer::Get(web.server.BaseUrl() + "page=account&act=region");
    t->Send();
    // Long enough for the call to reach the server and wait there.
    test::PollUntil([] { return false; }, std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    web.server.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // The client's side must finish as well, rather than hang on the call that was cut off.
    EXPECT_TRUE(test::PollUntilDone(t));
}

}  // namespace

namespace {

// A line per call would flood a busy backend's console: it is a debug line,
// shown with the program's --debug.
TEST_F(WebServerTest, TheLineOfEachCallIsADebugLine) {
    ASSERT_TRUE(web.started);
    // Hides the fixture's member of the same name, so the checks below read this capture.
    engine::LogCapture log;
    ASSERT_EQ(web.Fetch("page=account&act=region")->error(), "");
    ASSERT_EQ(web.Fetch("page=no&act=such")->error(), "");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Debug, "[WebServer] GET /ajax.php?page=account"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Debug, "unknown route"));
    // Finding the debug lines above does not rule out the same line at another level as well, so
    // each captured line is looked at.
    for (const auto& line : log.Lines())
        EXPECT_FALSE(line.level != engine::LogLevel::Debug &&
                     line.text.find("[WebServer] GET") != std::string::npos)
            << line.text;
}

}  // namespace
