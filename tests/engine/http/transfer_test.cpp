/*
 * Runs HTTP transfers against a local TLS web server, and against raw sockets where a plain or
 * silent peer is needed. A transfer is created by Get or Post, started by Send and finished by a
 * later PollIO frame hook, which is also when its completed handlers run; the tests therefore poll
 * until it is done before reading the outcome. Pin, limits and running transfers are process-wide
 * state, which the fixture's FreshEngine and Statics::ResetAll deal with. Many checks also read
 * the server's request log, to prove what did or did not reach it.
 */
#include "engine/http/transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "backend/web/region_route.h"
#include "backend/web/tls_identity.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/http/config.h"
#include "tests/engine/http/raw_server.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_server_fixture.h"

namespace {

using backend::Json;
using engine::http::Config;
using engine::http::Form;
using engine::http::Transfer;
using engine::http::TransferPtr;
using test::PollUntilDone;

// The server side of these tests: the region route, an echo of what arrived,
// a route that needs the session, and one with a body of a chosen size.
class TransferTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the web server goes first and
    // the engine state last.
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::WebServerFixture web;

    TransferTest() {
        backend::RegisterRegionRoute(web.server, "EU");
        // Sends back the method, query and form as the server parsed them, so a test can tell an
        // encoding fault from a transport error.
        web.server.RegisterRoute("test", "echo",
                                 [](const backend::WebRequest& r) {
                                     Json answer = backend::Envelope(true, r.page);
                                     answer["method"] = r.method;
                                     answer["query"] = r.query;
                                     answer["form"] = r.form;
                                     return answer;
                                 },
                                 {.needsSession = false});
        // Registered without the needsSession option, unlike its neighbours, so a request needs a
        // valid kxid and kxkey to get its user id back.
        web.server.RegisterRoute("test", "who", [](const backend::WebRequest& r) {
            Json answer = backend::Envelope(true, r.page);
            answer["user"] = r.userId;
            return answer;
        });
        web.server.RegisterRoute("test", "big",
                                 [](const backend::WebRequest& r) {
                                     Json answer = backend::Envelope(true, r.page);
                                     // The body is n bytes of fill plus the JSON around it, so it
                                     // is somewhat larger than n.
                                     answer["fill"] =
                                         std::string(std::stoul(std::string(r.Query("n"))), 'x');
                                     return answer;
                                 },
                                 {.needsSession = false});
    }

    static Json Body(const TransferPtr& t) { return Json::parse(t->text()); }

    void PinKey(std::string hex) { engine::http::SetPinnedKey(std::move(hex)); }
};

TEST_F(TransferTest, PinnedServerAnswers) {
    ASSERT_TRUE(web.started);
    auto t = web.Fetch("page=account&act=region&country=");
    EXPECT_EQ(t->error(), "");
    EXPECT_EQ(t->responseCode(), 200);
    EXPECT_EQ(t->state(), Transfer::State::Done);
    EXPECT_FLOAT_EQ(t->progress(), 1.0f);
    // The count covers the body alone, without the response headers.
    EXPECT_EQ(t->downloadedBytes(), t->text().size());
    const Json body = Body(t);
    EXPECT_EQ(body["result"], true);
    EXPECT_EQ(body["region"], "EU");
    EXPECT_EQ(t->data().size(), t->text().size());
}

// The key is pinned exactly: any other key, even one digit off, is refused
// before a request is sent, also after a connection to the right server was
// kept open for reuse.
TEST_F(TransferTest, KeyDifferingInOneDigitIsRejected) {
    ASSERT_TRUE(web.started);
    const std::string right = web.server.PinnedKeyHex();
    ASSERT_EQ(web.Fetch("page=account&act=region")->error(), "");
    ASSERT_EQ(web.server.Requests().Count(), 1u);

    // Digits 30 and 300 lie in the modulus, which starts at digit 18; the last digit belongs to
    // the exponent.
    for (size_t pos : {size_t{30}, size_t{300}, right.size() - 1}) {
        std::string wrong = right;
        // Swapping in 3, or 5 where a 3 stood, changes the digit for certain and keeps the text
        // uppercase hex. The key still parses, so the refusal comes from the comparison and not
        // from an invalid pin.
        wrong[pos] = wrong[pos] == '3' ? '5' : '3';
        PinKey(wrong);
        auto t = web.Fetch("page=account&act=region");
        EXPECT_TRUE(t->Failed()) << pos;
        EXPECT_NE(t->error().find("Server key rejected"), std::string::npos) << t->error();
        // No status line was received, so the code stays 0.
        EXPECT_EQ(t->responseCode(), 0);
        EXPECT_EQ(t->downloadedBytes(), 0u);
    }
    EXPECT_EQ(web.server.Requests().Count(), 1u) << "a rejected server must see no request";

    // Rejections leave nothing behind: with the right pin back, the same server answers again.
    PinKey(right);
    EXPECT_EQ(web.Fetch("page=account&act=region")->error(), "");
}

TEST_F(TransferTest, ServerWithAKeyOfAnotherKindIsRejected) {
    namespace fs = std::filesystem;
    auto ec = backend::TlsIdentity::Generate(backend::TlsIdentity::KeyType::EcP256);
    ASSERT_TRUE(ec);
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() /
        ("http-ec-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "cert.pem") << ec->CertificatePem();
    std::ofstream(dir / "key.pem") << ec->PrivateKeyPem();

    backend::WebServer ecServer;
    backend::WebServerOptions options;
    options.certPemPath = (dir / "cert.pem").string();
    options.keyPemPath = (dir / "key.pem").string();
    std::string error;
    ASSERT_TRUE(ecServer.Start(options, &error)) << error;
    // The route exists, so this server could answer. That it logs no request is then due to the
    // key check.
    backend::RegisterRegionRoute(ecServer);
    EXPECT_EQ(ecServer.PinnedKeyHex(), "") << "an EC key has no pinnable RSA form";

    // The fixture's RSA pin is still in force here, and the EC key cannot match it.
    auto t = Transfer::Get(ecServer.BaseUrl() + "page=account&act=region");
    t->Send();
    ASSERT_TRUE(PollUntilDone(t));
    EXPECT_NE(t->error().find("Server key rejected"), std::string::npos) << t->error();
    EXPECT_EQ(ecServer.Requests().Count(), 0u);
    // The HTTP state is dropped while the server still runs; the server stops next, and its
    // certificate files go last.
    engine::Statics::ResetAll();
    ecServer.Stop();
    fs::remove_all(dir);
}

// A pin that is no key must not fall back to accepting any server, nor to
// CA checks; and the failure, like every result, comes on a later poll.
TEST_F(TransferTest, InvalidPinFailsEveryHttpsTransfer) {
    ASSERT_TRUE(web.started);
    std::string lower = web.server.PinnedKeyHex();
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "ABC" fails as hex with an odd digit count. The lowercase text is the server's real key, so
    // accepting it would show that case is being folded.
    for (const std::string& pin : {std::string("ABC"), lower}) {
        PinKey(pin);
        int completions = 0;
        auto t = Transfer::Get(web.server.BaseUrl() + "page=account&act=region");
        t->completed += [&](engine::AsyncOperation&) { ++completions; };
        t->Send();
        // Even though the pin is known to be bad at once, Send must not complete the transfer or
        // call handlers; callers may rely on getting the result from a poll.
        EXPECT_FALSE(t->isDone());
        EXPECT_EQ(completions, 0);
        ASSERT_TRUE(PollUntilDone(t));
        EXPECT_EQ(completions, 1);
        EXPECT_NE(t->error().find("not a valid RSA public key"), std::string::npos) << t->error();
    }
    EXPECT_EQ(web.server.Requests().Count(), 0u);
}

TEST_F(TransferTest, WithoutPinTheSelfSignedServerFailsCaVerification) {
    ASSERT_TRUE(web.started);
    // The handshake loads the system's trust store, which takes seconds
    // when many tests run at once; the time-out is not what this checks.
    Config config = engine::http::CurrentConfig();
    // Without a pin the certificate is checked against the system's authorities, and a self-signed
    // one has no trusted issuer. Starting from the current config leaves the other settings as
    // they were.
    config.pinnedKeyHex.clear();
    config.connectTimeoutMs = 60000;
    engine::http::Configure(config);
    auto t = Transfer::Get(web.server.BaseUrl() + "page=account&act=region");
    t->Send();
    ASSERT_TRUE(PollUntilDone(t, std::chrono::seconds(60)));
    EXPECT_TRUE(t->Failed());
    EXPECT_NE(t->error().find("certificate"), std::string::npos) << t->error();
    EXPECT_EQ(web.server.Requests().Count(), 0u);
}

TEST_F(TransferTest, PlainHttpNeedsNoKey) {
    // The raw server keeps the socket open after its reply, so Content-Length is what tells the
    // client that the body ended after 5 bytes.
    test::RawServer plain(test::RawServer::Mode::Reply,
                          "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    auto t = Transfer::Get(plain.Url("http", "/ajax.php?page=x"));
    t->Send();
    ASSERT_TRUE(PollUntilDone(t));
    EXPECT_EQ(t->error(), "");
    EXPECT_EQ(t->text(), "hello");
    EXPECT_EQ(t->downloadedBytes(), 5u);
}

TEST_F(TransferTest, PostFormArrivesFieldByField) {
    ASSERT_TRUE(web.started);
    Form form;
    // The values hold the characters that would split a form if sent raw (& = + %), a semicolon,
    // an empty value and UTF-8 of two, three and four bytes.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"data[name]", "Zo\xC3\xAB & Co=1+2"},
        {"data[tag]", "\xE6\x88\x98\xE5\xA3\xAB"},
        {"v", ""},
        {"val", "50% off; a&b=c"},
        {"emoji", "\xF0\x9F\x98\x80 x"},
    };
    for (const auto& [name, value] : fields)
        form.AddField(name, value);
    auto t = Transfer::Post(web.server.BaseUrl() + "page=test&act=echo&id=7", form);
    t->Send();
    ASSERT_TRUE(PollUntilDone(t));
    ASSERT_EQ(t->error(), "");
    const Json body = Body(t);
    EXPECT_EQ(body["method"], "POST");
    EXPECT_EQ(body["query"]["id"], "7");
    // The URL's query and the body's fields must stay apart on the server: id came by the URL, v
    // by the form.
    EXPECT_FALSE(body["query"].contains("v")) << "form fields stay out of the query";
    ASSERT_EQ(body["form"].size(), fields.size());
    for (const auto& [name, value] : fields)
        EXPECT_EQ(body["form"][name], value) << name;

    const auto entries = web.server.Requests().Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].formFields.size(), fields.size());
    // Form values must not show up in the log. Two recognisable pieces of the values sent above
    // serve as probes.
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("50% off"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("Zo\xC3\xAB"), std::string::npos) << line.text;
    }
}

TEST_F(TransferTest, GetSendsTheUrlUnchanged) {
    ASSERT_TRUE(web.started);
    auto t = web.Fetch("page=test&act=echo&name=a%20b%26c&raw=x+y&empty=");
    ASSERT_EQ(t->error(), "");
    const Json body = Body(t);
    EXPECT_EQ(body["method"], "GET");
    EXPECT_EQ(body["query"]["name"], "a b&c");
    EXPECT_EQ(body["query"]["raw"], "x y");
    EXPECT_EQ(body["query"]["empty"], "");
    const auto entries = web.server.Requests().Entries();
    ASSERT_EQ(entries.size(), 1u);
    // The parsed values above show %20 and + both read as a space; the raw target shows that the
    // client neither re-encoded nor normalised them.
    EXPECT_EQ(entries[0].target, "/ajax.php?page=test&act=echo&name=a%20b%26c&raw=x+y&empty=");
}

TEST_F(TransferTest, HttpErrorStatusIsAnErrorAndKeepsTheBody) {
    ASSERT_TRUE(web.started);
    std::string url = web.server.BaseUrl();
    // 9 is the length of "/ajax.php". The rest of the base URL, including the ? before the query,
    // stays in place.
    url.replace(url.find("/ajax.php"), 9, "/missing.php");
    auto t = Transfer::Get(url + "page=a");
    t->Send();
    ASSERT_TRUE(PollUntilDone(t));
    EXPECT_EQ(t->responseCode(), 404);
    // An HTTP status of 404 counts as a failure although the exchange itself worked, and the
    // status code stays readable beside the error.
    EXPECT_EQ(t->error(), "HTTP error 404");
    EXPECT_EQ(t->downloadedBytes(), t->text().size());
}

TEST_F(TransferTest, FortyTransfersInFlightAllComplete) {
    ASSERT_TRUE(web.started);
    constexpr int kCount = 40;
    std::vector<TransferPtr> transfers;
    int completions = 0;
    for (int i = 0; i < kCount; ++i) {
        auto t = Transfer::Get(web.server.BaseUrl() + "page=test&act=echo&id=" + std::to_string(i));
        t->completed += [&](engine::AsyncOperation&) { ++completions; };
        t->Send();
        transfers.push_back(t);
    }
    // No poll has run since the sends, so no handler can have been called, while all 40 already
    // count as running.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(engine::http::RunningCount(), static_cast<size_t>(kCount));
    ASSERT_TRUE(test::PollUntil([&] { return completions == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(transfers[i]->error(), "") << i;
        // Each answer echoes its own id, which proves that answers are not mixed up between
        // transfers.
        EXPECT_EQ(Body(transfers[i])["query"]["id"], std::to_string(i));
    }
    EXPECT_EQ(engine::http::RunningCount(), 0u);
    EXPECT_EQ(web.server.Requests().Count(), static_cast<size_t>(kCount));
}

TEST_F(TransferTest, SequentialTransfersReuseOneConnection) {
    ASSERT_TRUE(web.started);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(web.Fetch("page=account&act=region")->error(), "");
    std::set<int> peers;
    // The client's port is fixed for the life of a connection, so the number of distinct ports is
    // the number of connections opened.
    for (const auto& e : web.server.Requests().Entries())
        peers.insert(e.peerPort);
    EXPECT_EQ(peers.size(), 1u);
}

// Connections opened for a burst stay open for the next one, even though
// few transfers remain added once the burst ends.
TEST_F(TransferTest, ConnectionsOfABurstAreKeptForTheNext) {
    ASSERT_TRUE(web.started);
    constexpr int kBurst = 16;
    // Three rounds of 16 make 48 requests. If connections were closed between rounds, more than 16
    // distinct ports would appear below.
    for (int round = 0; round < 3; ++round) {
        std::vector<TransferPtr> burst;
        for (int i = 0; i < kBurst; ++i) {
            burst.push_back(Transfer::Get(web.server.BaseUrl() + "page=account&act=region"));
            burst.back()->Send();
        }
        // The next round must not start before this one has ended, or it would need connections of
        // its own.
        ASSERT_TRUE(test::PollUntil([] { return engine::http::RunningCount() == 0; }));
        for (const auto& t : burst)
            ASSERT_EQ(t->error(), "");
    }
    std::set<int> peers;
    for (const auto& e : web.server.Requests().Entries())
        peers.insert(e.peerPort);
    EXPECT_EQ(peers.size(), static_cast<size_t>(kBurst));
}

TEST_F(TransferTest, SessionKeyNeverReachesTheLog) {
    ASSERT_TRUE(web.started);
    const std::string key = "Zq81SessionKeyValue";
    web.server.Sessions().Open(42, key);
    const std::string fragment = "kxid=42&kxkey=" + key + "&";

    auto ok = web.Fetch(fragment + "page=test&act=who");
    ASSERT_EQ(ok->error(), "");
    EXPECT_EQ(Body(ok)["user"], 42);
    // The wrong key contains the right one, so the search for the key below also catches a leak
    // from a refused request.
    auto wrong = web.Fetch("kxid=42&kxkey=" + key + "X&page=test&act=who");
    EXPECT_EQ(Body(wrong)["result"], false);
    auto post = Transfer::Post(web.server.BaseUrl() + fragment + "page=test&act=echo", Form{});
    post->Send();
    ASSERT_TRUE(PollUntilDone(post));

    // Nothing listens on port 1 of the loopback.
    const std::string deadUrl = "http://127.0.0.1:1/ajax.php?" + fragment + "page=test&act=who";
    auto failed = Transfer::Get(deadUrl);
    failed->Send();
    ASSERT_TRUE(PollUntilDone(failed));
    EXPECT_TRUE(failed->Failed());
    // Error text can end up in front of a user or in a log, so a failed connection must not quote
    // the key from its URL.
    EXPECT_EQ(failed->error().find(key), std::string::npos) << failed->error();

    ASSERT_FALSE(log.Lines().empty());
    // The masked form has to be present: otherwise the loop below would also pass if URLs were not
    // logged at all.
    EXPECT_TRUE(log.Contains("kxid=***&kxkey=***&"));
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("kxid=42"), std::string::npos) << line.text;
    }
    // The server's own request log must leave the key out of its targets too.
    for (const auto& entry : web.server.Requests().Entries()) {
        EXPECT_EQ(entry.target.find(key), std::string::npos) << entry.target;
    }
}

TEST_F(TransferTest, OversizedAnswerFails) {
    ASSERT_TRUE(web.started);
    Config config = engine::http::CurrentConfig();
    // With a limit of 4096 bytes, the fill of 1000 and its JSON fit, while the fill of 100000 does
    // not.
    config.maxBodyBytes = 4096;
    engine::http::Configure(config);
    EXPECT_EQ(web.Fetch("page=test&act=big&n=1000")->error(), "");
    auto big = web.Fetch("page=test&act=big&n=100000");
    EXPECT_EQ(big->error(), "Answer too large");
}

TEST_F(TransferTest, ATransfersOwnLimitCanOnlyTightenTheProcessLimit) {
    ASSERT_TRUE(web.started);
    Config config = engine::http::CurrentConfig();
    config.maxBodyBytes = 64000;
    engine::http::Configure(config);
    struct Case {
        size_t own;
        const char* query;
        const char* error;
    };
    // The process limit is 64000. An own limit of 1u << 20 (1048576) would let 100000 through if
    // it replaced that limit, so it must still fail. An own limit of 0 means none: 10000 passes
    // under the process limit alone.
    const Case cases[] = {
        {4096, "page=test&act=big&n=100000", "Answer too large"},
        {4096, "page=test&act=big&n=1000", ""},
        {1u << 20, "page=test&act=big&n=100000", "Answer too large"},  // above the process's
        {0, "page=test&act=big&n=10000", ""},
    };
    for (const Case& c : cases) {
        auto t = Transfer::Get(web.server.BaseUrl() + c.query);
        // The limit is set before Send, so it holds from the first byte.
        t->SetMaxBodyBytes(c.own);
        t->Send();
        ASSERT_TRUE(PollUntilDone(t));
        EXPECT_EQ(t->error(), c.error) << c.own << " " << c.query;
    }
}

TEST_F(TransferTest, ReleaseAbortsARunningTransferOnce) {
    test::RawServer silent(test::RawServer::Mode::Silent);
    auto t = Transfer::Get(silent.Url("http"));
    int completions = 0;
    t->completed += [&](engine::AsyncOperation&) { ++completions; };
    t->Send();
    // Waiting for the accept makes sure that the connection is really open, so Release acts on a
    // transfer in mid-flight.
    ASSERT_TRUE(test::PollUntil([&] { return silent.accepted() == 1; }));
    EXPECT_FALSE(t->isDone());

    // Unlike a normal finish, this one is immediate: Release itself sets the state and error and
    // calls the handler, without a poll.
    t->Release();
    EXPECT_EQ(t->state(), Transfer::State::Released);
    EXPECT_TRUE(t->isDone());
    EXPECT_EQ(t->error(), "Transfer released");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine::http::RunningCount(), 0u);
    // Later polls and a second Release must not report the aborted transfer again.
    for (int i = 0; i < 5; ++i)
        engine::FrameHooks::Run(engine::FramePhase::PollIO);
    t->Release();
    EXPECT_EQ(completions, 1);
}

TEST_F(TransferTest, ReleasingAFinishedTransferFreesItsBody) {
    ASSERT_TRUE(web.started);
    auto t = web.Fetch("page=account&act=region");
    ASSERT_FALSE(t->text().empty());
    // Here the transfer had already finished, so Release frees the body without turning success
    // into "Transfer released".
    t->Release();
    EXPECT_EQ(t->error(), "") << "a finished transfer keeps its outcome";
    EXPECT_TRUE(t->text().empty());
}

TEST_F(TransferTest, ResettingTheProcessDropsTransfersWithoutCallingHandlers) {
    test::RawServer silent(test::RawServer::Mode::Silent);
    auto t = Transfer::Get(silent.Url("http"));
    bool called = false;
    t->completed += [&](engine::AsyncOperation&) { called = true; };
    t->Send();
    // One poll gets the transfer under way before the reset.
    engine::FrameHooks::Run(engine::FramePhase::PollIO);
    // The test still holds t, so the object outlives the reset. It must read as done, or code
    // waiting on it would wait for ever, yet its handler stays uncalled.
    engine::Statics::ResetAll();
    EXPECT_FALSE(called);
    EXPECT_TRUE(t->isDone());
    EXPECT_EQ(engine::http::RunningCount(), 0u);
    EXPECT_EQ(engine::FrameHooks::Count(engine::FramePhase::PollIO), 0u);

    // The next transfer brings the poll hook back.
    ASSERT_TRUE(web.started);
    // The server's key is pinned again after the reset, so the fetch below can accept the
    // self-signed certificate.
    engine::http::SetPinnedKey(web.server.PinnedKeyHex());
    EXPECT_EQ(web.Fetch("page=account&act=region")->error(), "");
}

TEST_F(TransferTest, HandlerMayStartTheNextTransfer) {
    ASSERT_TRUE(web.started);
    // Declared before first because first's handler assigns to it by reference.
    TransferPtr second;
    auto first = Transfer::Get(web.server.BaseUrl() + "page=account&act=region");
    // The handler runs inside the poll that finishes first, so Send adds a transfer while the poll
    // is still at work. The new one has to wait for a later poll.
    first->completed += [&](engine::AsyncOperation&) {
        second = Transfer::Get(web.server.BaseUrl() + "page=test&act=echo&n=2");
        second->Send();
    };
    first->Send();
    ASSERT_TRUE(PollUntilDone(first));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isDone()) << "a transfer never completes in the poll that started it";
    ASSERT_TRUE(PollUntilDone(second));
    EXPECT_EQ(second->error(), "");
}

}  // namespace
