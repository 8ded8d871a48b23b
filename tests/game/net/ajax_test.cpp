/*
 * Drives Ajax requests from start to finish against a local backend, on a clock the tests control,
 * and checks what reaches the request's handlers. A typical test queues the faults the backend is
 * to answer with, builds a region lookup whose handlers record into a Seen, hands it to
 * Ajax::Request and drives frames until a handler has fired or a popup is up. Faults must be
 * queued before the request is driven, and a lookup that keeps failing reports six errors and then
 * one failure. The last part needs no server: it feeds escaped texts straight to Ajax::DecodeUtf.
 */
#include "game/net/ajax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backend/web_api/web_faults.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/resources/asset.h"
#include "engine/ui/ui_localize.h"
#include "game/net/accept_all_certificates_signed_with_a_specific_key_public_key.h"
#include "game/ui/game_error_popup.h"
#include "game/ui/popup_manager.h"
#include "tests/engine/http/raw_server.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/web_client_driver.h"

namespace {

using backend::WebFault;
using backend::WebFaults;

// What one request's handlers saw, with the game time of each call.
struct Seen {
    std::vector<std::string> completed;
    std::vector<std::string> errors;  // "<none>" for a try-again answer
    // The request's Attempt as read inside the error handler; it counts from 0, so the sixth error
    // records 5.
    std::vector<int32_t> errorAttempts;
    // Parallel to errors and errorAttempts: the same index in the three lists describes the same
    // call.
    std::vector<double> errorTimes;
    std::vector<std::string> failed;
};

class AjaxTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    // The runtime keeps the clock's address, and the web driver below refers to both runtime and
    // server, so the declaration order here must stay.
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};

    // A region lookup (no session needed) with recording handlers.
    std::shared_ptr<AjaxRequest> Lookup(Seen& seen,
                                        AjaxRequest::DataType type = AjaxRequest::DataType::Text) {
        auto request = std::make_shared<AjaxRequest>(WebUrls::GET_REGION_URL(), type);
        // The handlers hold the caller's Seen by reference, so it must outlive the last call the
        // request can make. Tests therefore drive the request to its end before their Seen goes
        // out of scope.
        request->OnComplete +=
            [&seen](const AjaxResult& r, AjaxRequest&) { seen.completed.push_back(r.ToString()); };
        request->OnError += [&seen](const AjaxResult& r, AjaxRequest& q) {
            // A result without content is stored as a marker, which lets tests tell a try-again
            // answer from a transfer that failed with a message.
            seen.errors.push_back(r.IsNone() ? "<none>" : r.ToString());
            seen.errorAttempts.push_back(q.Attempt);
            seen.errorTimes.push_back(engine::Time::time());
        };
        request->OnFail +=
            [&seen](const AjaxResult& r, AjaxRequest&) { seen.failed.push_back(r.ToString()); };
        return request;
    }

    // Faults for one page and action are used up in the order they were added, one answer apiece
    // unless a count is given; after that the real answer comes through.
    WebFaults& Faults() { return server.local.Api().Faults(); }
};

// [SECTION] reply rules

struct ShortAnswerCase {
    const char* name;
    // Total bytes the error body is padded to; 0 leaves it at its natural length.
    size_t size;
    int errors;              // failed transfers before the answer that completes
    bool completesWithBody;  // the padded body itself reaches OnComplete
    friend void PrintTo(const ShortAnswerCase& c, std::ostream* os) { *os << c.name; }
};

class ShortAnswerTest : public AjaxTest, public ::testing::WithParamInterface<ShortAnswerCase> {};

TEST_P(ShortAnswerTest, OnlyABodyUnder500BytesCanBeATryAgainAnswer) {
    ASSERT_TRUE(server.started);
    const auto& c = GetParam();
    // Only one fault is queued, so a retry meets the real region answer.
    Faults().Add("account", "region", WebFault::ShortError(55, c.size));
    Seen seen;
    Ajax::Request(Lookup(seen));
    ASSERT_TRUE(web.Drive([&] { return !seen.completed.empty(); }));
    EXPECT_EQ(static_cast<int>(seen.errors.size()), c.errors);
    if (c.completesWithBody) {
        EXPECT_EQ(seen.completed[0].size(), c.size);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the error object comes first and the padding after it.
        EXPECT_EQ(seen.completed[0].rfind("{\"error\":55}", 0), 0u);
    } else {
        EXPECT_EQ(seen.errors, std::vector<std::string>{"<none>"});
        EXPECT_NE(seen.completed[0].find("\"region\""), std::string::npos);
    }
    // Transfers made are the failed ones plus the one that completes: two for 499 bytes (one
    // error), one for 500 bytes (no error).
    EXPECT_EQ(web.Calls("account", "region").size(), static_cast<size_t>(c.errors + 1));
}

// 499 and 500 sit on either side of the limit, so an off-by-one in the size comparison fails one
// of them.
INSTANTIATE_TEST_SUITE_P(Sizes, ShortAnswerTest,
                         ::testing::Values(ShortAnswerCase{"Natural", 0, 1, false},
                                           ShortAnswerCase{"Of499Bytes", 499, 1, false},
                                           ShortAnswerCase{"Of500Bytes", 500, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AjaxTest, EmptyAnswersAreRetriedSixTimesTwoSecondsApartThenMaxAttemt) {
    ASSERT_TRUE(server.started);
    Faults().Add("account", "region", WebFault::EmptyBody(), WebFaults::kAlways);
    Seen seen;
    auto request = Lookup(seen);
    Ajax::Request(request);

    // The game time at which each transfer was sent.
    std::vector<double> sent;
    // Held, so a new transfer cannot reuse the address of the last one.
    std::shared_ptr<engine::http::Transfer> current;
    // The condition doubles as a probe: whenever it runs and finds a transfer it has not seen, it
    // notes the time. A null transfer between attempts is skipped.
    ASSERT_TRUE(web.Drive([&] {
        if (request->CurrentTransfer() != current && request->CurrentTransfer()) {
            current = request->CurrentTransfer();
            sent.push_back(engine::Time::time());
        }
        return !seen.failed.empty();
    }));
    // Three times the retry delay, long enough for a seventh transfer to show up in the counts
    // below.
    web.Advance(6.0);  // nothing more happens

    EXPECT_EQ(seen.failed, std::vector<std::string>{"Max attemt"});
    EXPECT_EQ(seen.errors, std::vector<std::string>(6, "<none>"));
    // Six transfers give six errors, numbered 0 to 5, and only then the single failure; the text
    // "Max attemt" is matched exactly as the code spells it.
    EXPECT_EQ(seen.errorAttempts, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(seen.completed.empty());
    EXPECT_EQ(web.Calls("account", "region").size(), 6u);
    ASSERT_EQ(sent.size(), 6u);
    // Each retry leaves 2 s after the failure it answers (within one frame).
    for (size_t i = 1; i < sent.size(); ++i) {
        // Transfer i answers error i - 1, so sent[1] is measured from errorTimes[0]. A send can be
        // noticed up to one frame late, hence the upper bound; the tiny margin absorbs
        // floating-point rounding.
        const double wait = sent[i] - seen.errorTimes[i - 1];
        EXPECT_GE(wait, 2.0 - 1e-6) << i;
        EXPECT_LE(wait, 2.0 + test::WebClientDriver::kFrame + 1e-6) << i;
    }
}

TEST_F(AjaxTest, OtherShortErrorCodesReachCompletionAsText) {
    ASSERT_TRUE(server.started);
    Faults().Add("account", "region", WebFault::ShortError(60));
    Seen seen;
    Ajax::Request(Lookup(seen));
    ASSERT_TRUE(web.Drive([&] { return !seen.completed.empty(); }));
    // Unlike 55, which is retried, and 50, which opens the maintenance popup, this code is handed
    // over unchanged for the caller to interpret.
    EXPECT_EQ(seen.completed, std::vector<std::string>{R"({"error":60})"});
    EXPECT_TRUE(seen.errors.empty());
}

// A short body that mentions "error" but is no {"error": code} object is an
// answer like any other.
TEST_F(AjaxTest, AShortBodyWithTheWordErrorButNoCodeCompletes) {
    ASSERT_TRUE(server.started);
    Faults().Add("account", "region", WebFault::Body(R"({"result":false,"msg":"error"})"));
    // Queued in the same order as the loop below reads them, because its first request takes the
    // first fault.
    Faults().Add("account", "region", WebFault::Body("error"));
    for (const char* body : {R"({"result":false,"msg":"error"})", "error"}) {
        // A new Seen per round keeps the first answer from satisfying the second round's wait.
        Seen seen;
        Ajax::Request(Lookup(seen));
        ASSERT_TRUE(web.Drive([&] { return !seen.completed.empty(); }));
        EXPECT_EQ(seen.completed[0], body);
        EXPECT_TRUE(seen.errors.empty());
    }
}

TEST_F(AjaxTest, MaintenanceShowsThePopupWhoseOkClosesTheAppAndCallsNoHandler) {
    ASSERT_TRUE(server.started);
    Faults().Add("account", "region", WebFault::ShortError(50));
    Seen seen;
    Ajax::Request(Lookup(seen));
    ASSERT_TRUE(web.Drive([&] { return GameUI::PopupManager::Instance()->HasPopups(); }));
    // Well beyond the 2 s retry delay, so a retry started behind the popup would appear as a
    // second call.
    web.Advance(10.0);

    EXPECT_TRUE(seen.completed.empty());
    EXPECT_TRUE(seen.errors.empty());
    EXPECT_TRUE(seen.failed.empty());
    EXPECT_EQ(web.Calls("account", "region").size(), 1u);

    // The cast yields null both when no such popup is held and when it has another type; the next
    // assertion covers the two.
    auto* popup = dynamic_cast<GameUI::GameErrorPopup*>(
        GameUI::PopupManager::Instance()->GetPopupIfItContained(PopupType::GameErrorPopup));
    ASSERT_NE(popup, nullptr);
    // Compares the localization term, not the shown text, so the check does not depend on the
    // current language.
    EXPECT_EQ(popup->_titleLocLabel.Get()->term(), "ErrorsInfoTitles/SERVER_MAINTENANCE");
    // Showing the popup must not quit by itself; only the button does, and the flag is read after
    // one more frame.
    EXPECT_FALSE(runtime.quitting());
    popup->OnOkBtnClicked();
    runtime.Step(test::WebClientDriver::kFrame);
    EXPECT_TRUE(runtime.quitting());
}

// [SECTION] transfer failures

TEST_F(AjaxTest, AKeyThatDiffersInOneDigitFailsEveryAttempt) {
    ASSERT_TRUE(server.started);
    std::string key = server.local.PinnedKeyHex();
    ASSERT_EQ(key.size(), 540u);
    // A reference into the string, so the assignment below edits the key in place.
    char& digit = key[300];  // inside the modulus, so the key stays well-formed
    // Picks B for A and A for anything else, so the digit is sure to change and the length stays
    // at 540.
    digit = digit == 'A' ? 'B' : 'A';
    AcceptAllCertificatesSignedWithASpecificKeyPublicKey::SetPUBLIC_KEY(key);

    Seen seen;
    Ajax::Request(Lookup(seen));
    ASSERT_TRUE(web.Drive([&] { return !seen.failed.empty(); }));
    ASSERT_EQ(seen.errors.size(), 6u);
    // Checking the text of each error ties the failures to the key comparison and not to, say, an
    // unreachable server.
    for (const std::string& e : seen.errors)
        EXPECT_NE(e.find("Server key rejected"), std::string::npos) << e;
    EXPECT_TRUE(seen.completed.empty());
    // No call got past the handshake.
    EXPECT_EQ(server.local.Web().Requests().Count(), 0u);
}

TEST_F(AjaxTest, WithoutAPinnedKeyNoSecureTransferIsMade) {
    ASSERT_TRUE(server.started);
    AcceptAllCertificatesSignedWithASpecificKeyPublicKey::SetPUBLIC_KEY("");
    Seen seen;
    Ajax::Request(Lookup(seen));
    ASSERT_TRUE(web.Drive([&] { return !seen.failed.empty(); }));
    // A refusal takes the same path as other failed transfers: six errors, then the failure that
    // ended the wait, with no request counted by the server.
    EXPECT_EQ(seen.errors.size(), 6u);
    EXPECT_EQ(server.local.Web().Requests().Count(), 0u);
}

// The session key would travel in clear: no transfer is made at all.
TEST_F(AjaxTest, APlainHttpAddressIsRefusedWithoutATransfer) {
    ASSERT_TRUE(server.started);
    // This server would answer with a complete 200 reply, so an accepted count of 0 means the
    // client never connected, not that the server was unable to respond.
    test::RawServer plain(test::RawServer::Mode::Reply,
                          "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    // Must come before Lookup, which reads the region address when it builds the request.
    WebUrls::SetHosts(WebHosts::AllAt(plain.Url("http", "/ajax.php?")));
    Seen seen;
    Ajax::Request(Lookup(seen));
    ASSERT_TRUE(web.Drive([&] { return !seen.failed.empty(); }));
    ASSERT_EQ(seen.errors.size(), 6u);
    for (const std::string& e : seen.errors)
        EXPECT_NE(e.find("not an HTTPS address"), std::string::npos) << e;
    EXPECT_TRUE(seen.completed.empty());
    EXPECT_EQ(plain.accepted(), 0);
}

TEST_F(AjaxTest, ADroppedConnectionAndAHangingServerEnterTheRetries) {
    ASSERT_TRUE(server.started);
    // Starts from the current settings and changes one, leaving the rest as they were.
    engine::http::Config config = engine::http::CurrentConfig();
    config.lowSpeedTimeSeconds = 1;
    engine::http::Configure(config);
    // The first attempt meets the dropped connection, the second the 4000 ms delay, and the third
    // the real answer: two errors, then completion.
    Faults().Add("account", "region", WebFault::Drop());
    // Longer than the low-speed time-out of 1 s.
    Faults().Add("account", "region", WebFault::Delay(4000));
    Seen seen;
    Ajax::Request(Lookup(seen));
    ASSERT_TRUE(web.Drive([&] { return !seen.completed.empty(); }));
    ASSERT_EQ(seen.errors.size(), 2u);
    // A broken transfer passes a result with content to the error handler, where a try-again
    // answer passes none.
    EXPECT_NE(seen.errors[0], "<none>");
    EXPECT_NE(seen.errors[1], "<none>");
    EXPECT_NE(seen.completed[0].find("\"region\""), std::string::npos);
}

// [SECTION] requests

TEST_F(AjaxTest, ARerunWithoutCacheReleasesTheOldTransferAndKeepsItsAttempts) {
    ASSERT_TRUE(server.started);
    Seen seen;
    auto request = Lookup(seen);
    // Without the cache, the second Request has to fetch again instead of reusing the first
    // answer.
    request->SetUseCache(false);
    // A value other than the starting 0, so a rerun that reset the counter would be noticed.
    request->Attempt = 2;
    Ajax::Request(request);
    ASSERT_TRUE(web.Drive([&] { return seen.completed.size() == 1; }));
    // Holding the old transfer lets the test inspect it after the request has moved on, and keeps
    // its address from being reused, which the later comparison of pointers relies on.
    const engine::http::TransferPtr first = request->CurrentTransfer();
    ASSERT_GT(first->downloadedBytes(), 0u);

    Ajax::Request(request);
    // Read before any frame is driven, so the release must happen inside the Request call itself.
    EXPECT_EQ(first->state(), engine::http::Transfer::State::Released);
    EXPECT_EQ(first->downloadedBytes(), 0u);
    ASSERT_TRUE(web.Drive([&] { return seen.completed.size() == 2; }));
    EXPECT_NE(request->CurrentTransfer(), first);
    EXPECT_EQ(request->Attempt, 2);
    EXPECT_EQ(web.Calls("account", "region").size(), 2u);
}

TEST_F(AjaxTest, ResultsComeAsTextBytesOrTexture) {
    ASSERT_TRUE(server.started);
    // A PNG header of a 3 x 2 image.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x03\0\0\0\x02\x08\x06\0\0\0", 29);
    // The count of 2 serves the same body to both requests below, so they differ only in data
    // type.
    Faults().Add("account", "region", WebFault::Body(png), 2);
    Seen seen;
    std::shared_ptr<const engine::Texture> texture;
    auto image = Lookup(seen, AjaxRequest::DataType::Image);
    // Added beside the recording handler from Lookup; both run, so completed still grows and can
    // end the wait.
    image->OnComplete += [&](const AjaxResult& r, AjaxRequest&) { texture = r.texture(); };
    Ajax::Request(image);
    std::vector<uint8_t> bytes;
    auto binary = Lookup(seen, AjaxRequest::DataType::Binary);
    binary->OnComplete += [&](const AjaxResult& r, AjaxRequest&) {
        // The result offers its bytes through a pointer that may be null; they are copied out for
        // use after the handler returns.
        if (r.bytes())
            bytes = *r.bytes();
    };
    Ajax::Request(binary);
    ASSERT_TRUE(web.Drive([&] { return seen.completed.size() == 2; }));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), png);
}

// The header of a PNG of the given size.
std::string PngHeader(uint32_t width, uint32_t height) {
    // The explicit length is needed because the literal contains zero bytes, at which a plain
    // conversion would stop. These 16 bytes end right after the IHDR name.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores sizes with the highest byte first: 16385, or 0x4001, is written as 00 00 40 01.
    // The shift binds tighter than the mask, so one byte is taken at a time.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            png += static_cast<char>(v >> shift & 0xFF);
    // Five more bytes complete the IHDR fields: 16 + 8 + 5 = 29 in total, the length of the
    // hand-written header in the previous test.
    return png + std::string("\x08\x06\0\0\0", 5);
}

// Sizes a texture cannot have read as an unreadable image, never as a
// negative or absurd size.
TEST_F(AjaxTest, AnImageOfImpossibleSizeIsUnreadable) {
    ASSERT_TRUE(server.started);
    struct Case {
        uint32_t width, height;
        bool readable;
    };
    // 16384 is the largest side accepted and 16385 the first refused. 0x80000000 and 0xFFFFFFFF
    // would turn negative as signed 32-bit numbers, and a width of 0 is refused too.
    const Case cases[] = {
        {3, 2, true},      {16384, 16384, true}, {0x80000000u, 2, false}, {2, 0xFFFFFFFFu, false},
        {16385, 1, false}, {0, 5, false}};
    for (const Case& c : cases) {
        Faults().Add("account", "region", WebFault::Body(PngHeader(c.width, c.height)));
        Seen seen;
        // The optional separates "handler has not run" from "handler ran and got no texture"; an
        // unreadable image still completes, with a null pointer.
        std::optional<std::shared_ptr<const engine::Texture>> texture;
        auto image = Lookup(seen, AjaxRequest::DataType::Image);
        image->OnComplete += [&](const AjaxResult& r, AjaxRequest&) { texture = r.texture(); };
        Ajax::Request(image);
        ASSERT_TRUE(web.Drive([&] { return texture.has_value(); })) << c.width << "x" << c.height;
        // Must stop the test on a mismatch, because the size checks below dereference the texture.
        ASSERT_EQ(*texture != nullptr, c.readable) << c.width << "x" << c.height;
        if (c.readable) {
            EXPECT_EQ((*texture)->width(), static_cast<int32_t>(c.width));
            EXPECT_EQ((*texture)->height(), static_cast<int32_t>(c.height));
        }
    }
}

TEST_F(AjaxTest, TheSessionNeverAppearsInTextsOrLogLines) {
    ASSERT_TRUE(server.started);
    // Set before the request is built, so its address carries the key that must be hidden.
    WebUrls::SetSessionKey("kxid=42&kxkey=SeCrEtKeY0123&");
    Faults().Add("", "", WebFault::Drop(), WebFaults::kAlways);
    auto request = std::make_shared<AjaxRequest>(WebUrls::USER_INVENTORY(), std::string("inv"));
    // Both session values are masked, while page, action and tag stay legible.
    EXPECT_EQ(request->ToString(),
              "url:" + server.local.BaseUrl() + "kxid=***&kxkey=***&page=pl&act=inv\ntag:inv");
    bool failed = false;
    request->OnFail += [&](const AjaxResult&, AjaxRequest&) { failed = true; };
    Ajax::Request(request);
    ASSERT_TRUE(web.Drive([&] { return failed; }));
    // Lets a few more frames pass before the log is read, so lines written just after the failure
    // are searched as well.
    runtime.RunFrames(3);
    EXPECT_FALSE(log.Contains("SeCrEtKeY0123"));
    // Shows that the log did record the request up to its sixth attempt (numbered from 0); without
    // this, an empty log would pass the check above.
    EXPECT_TRUE(log.Contains("[Ajax] attempt 5"));
}

// [SECTION] escape decoding

struct DecodeCase {
    const char* in;
    // Expected UTF-8 bytes, compared exactly.
    const char* out;
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.in; }
};

class DecodeUtfTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtfTest, ReplacesEveryValidEscape) {
    EXPECT_EQ(Ajax::DecodeUtf(GetParam().in), GetParam().out);
}

// Covers both cases of hex digits, malformed escapes kept as they are without stopping later ones,
// and surrogates. The pair d83d, de00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four
// bytes in UTF-8, while a high half alone becomes the replacement character EF BF BD. One expected
// text is split into two literals because the letter b is a hex digit and would otherwise be read
// as part of the \xa9 before it.
INSTANTIATE_TEST_SUITE_P(Texts, DecodeUtfTest,
                         ::testing::Values(DecodeCase{R"(caf\u00e9)", "caf\xc3\xa9"},
                                           DecodeCase{R"(a\u00e9b\u00E9)",
                                                      "a\xc3\xa9"
                                                      "b\xc3\xa9"},
                                           DecodeCase{R"(\uZZ12)", R"(\uZZ12)"},
                                           DecodeCase{R"(\uZZ12 \u0041)", R"(\uZZ12 A)"},
                                           DecodeCase{R"(x\u00)", R"(x\u00)"},
                                           DecodeCase{R"(\ud83d\ude00!)", "\xf0\x9f\x98\x80!"},
                                           DecodeCase{R"(\ud83d.)", "\xef\xbf\xbd."},
                                           DecodeCase{"plain", "plain"}));

}  // namespace
