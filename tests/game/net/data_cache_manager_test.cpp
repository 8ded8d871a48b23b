/*
 * Checks the catalogue cache against a local backend, and then its two storage kinds by
 * themselves. A fetch sends the checksum stored for its kind, or "0" when there is none; if the
 * backend's checksum is equal the stored text is served, otherwise the new text is served and
 * stored with its checksum. Bad answers are asked for again in rounds until a text or the failure
 * handler ends the fetch. The calls need a session, so SetUp signs in first, and a test that
 * restarts the engine has to sign in again.
 */
#include "game/net/data_cache_manager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "backend/web_api/web_faults.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "game/net/auth.h"
#include "game/net/data_cache_io.h"
#include "game/net/data_prefs_cache_io.h"
#include "tests/support/event_recorder.h"
#include "tests/support/fresh_engine.h"
#include "tests/support/problem_reports.h"
#include "tests/support/web_client_driver.h"

namespace {

using backend::CatalogueKind;
using backend::WebFault;
using DataCache::CacheType;
using DataCache::DataPrefsCacheIO;
using engine::Settings;

class DataCacheManagerTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::LocalBackendFixture server;
    test::WebClientDriver web{runtime, server};

    void SetUp() override {
        ASSERT_TRUE(server.started);
        SignIn();
    }

    void SignIn() {
        // Listens before the check starts, so the event cannot be missed.
        test::EventRecorder valid(Auth::OnValid());
        Auth::Check();
        ASSERT_TRUE(web.Drive([&] { return !valid.empty(); }));
        // Empties the request record, so the tests count only calls made after the latest sign-in.
        server.local.Web().Requests().Clear();
    }

    // One fetch through the cache: the texts handed to the handler.
    struct Fetch {
        // Every text and failure is kept, not just the last, so a test can show that a fetch ended
        // exactly once. The accept flag is what the handler returns to the cache.
        std::vector<std::string> served;
        std::vector<std::string> failures;
        bool accept = true;
    };
    void Get(Fetch& f, CacheType type = CacheType::Shop) {
        // Both handlers write to the Fetch by reference, so it has to outlive the request; the
        // tests drive the frames while it is in scope.
        DataCacheManager::Instance()->Get(
            type,
            [&f](const std::string& text) {
                f.served.push_back(text);
                return f.accept;
            },
            [&f](CacheType, const std::string& why) { f.failures.push_back(why); });
    }
    bool Done(const Fetch& f) const { return !f.served.empty() || !f.failures.empty(); }

    // The "crc" value each catalogue call of the kind carried.
    std::vector<std::string> SentChecksums(const char* act = "items") {
        // Takes everything after "&crc=", whose length is the 5 added below. This relies on the
        // checksum being the last member of the query: a target ending in "&crc=0" gives "0". The
        // value is left in its escaped form.
        std::vector<std::string> out;
        for (const auto& call : web.Calls("shop", act)) {
            const size_t at = call.target.find("&crc=");
            out.push_back(at == std::string::npos ? "<none>" : call.target.substr(at + 5));
        }
        return out;
    }

    static nlohmann::json StoredCrcMap() {
        // A missing map reads as an empty object, so parsing does not fail before the first store.
        return nlohmann::json::parse(Settings::GetString(DataPrefsCacheIO::CRC_PREFS_KEY, "{}"));
    }

    // The backend's checksum at the moment of the call; it changes when a test sets another
    // catalogue.
    std::string ShopCrc() { return server.local.Api().Catalogue().Crc(CatalogueKind::Shop); }
};

TEST_F(DataCacheManagerTest, FirstFetchSendsZeroAndStoresTheAnswerWithItsChecksum) {
    Fetch f;
    Get(f);
    ASSERT_TRUE(web.Drive([&] { return Done(f); }));
    ASSERT_EQ(f.served.size(), 1u);
    EXPECT_EQ(SentChecksums(), std::vector<std::string>{"0"});
    EXPECT_EQ(Settings::GetString("DataPrefsCacheIO_Shop"), f.served[0]);
    // The checksums of all kinds share one map, keyed by the kind's name, while each text has its
    // own settings key.
    EXPECT_EQ(StoredCrcMap(), nlohmann::json({{"Shop", ShopCrc()}}));
    EXPECT_NE(f.served[0].find("\"weap\""), std::string::npos);
}

TEST_F(DataCacheManagerTest, AnEqualChecksumServesTheStoredCopyAndAChangedOneRefetches) {
    Fetch first;
    Get(first);
    ASSERT_TRUE(web.Drive([&] { return Done(first); }));
    const std::string crc1 = ShopCrc();

    // The next run: the checksums come from the store.
    Settings::Save();
    web.Restart(fresh);
    // The session is gone after the restart. Signing in also empties the request record, so the
    // checksums compared at the end belong to this run alone.
    SignIn();

    Fetch same;
    Get(same);
    ASSERT_TRUE(web.Drive([&] { return Done(same); }));
    EXPECT_EQ(same.served, first.served);  // the stored text, whole
    EXPECT_EQ(SentChecksums().back(), crc1);

    // A new version of the catalogue, then an unchanged one.
    nlohmann::ordered_json changed = server.local.Api().Catalogue().Get(CatalogueKind::Shop);
    // Removing one item is enough to change the catalogue's checksum.
    changed["weap"]["items"].erase(0);
    server.local.Api().Catalogue().Set(CatalogueKind::Shop, changed);
    // From here on this name means the fetch and hides the fixture's engine member.
    Fetch fresh;
    Get(fresh);
    ASSERT_TRUE(web.Drive([&] { return Done(fresh); }));
    ASSERT_EQ(fresh.served.size(), 1u);
    EXPECT_NE(fresh.served[0], first.served[0]);
    EXPECT_EQ(StoredCrcMap()["Shop"], ShopCrc());

    Fetch again;
    Get(again);
    ASSERT_TRUE(web.Drive([&] { return Done(again); }));
    EXPECT_EQ(again.served, fresh.served);
    // The first fetch of this run sends crc1 and gets the stored copy. The second still sends
    // crc1, as the client cannot know of the change, and receives the new text. The third sends
    // the new checksum.
    EXPECT_EQ(SentChecksums(), (std::vector<std::string>{crc1, crc1, ShopCrc()}));
}

TEST_F(DataCacheManagerTest, ChecksumTextsAreEscapedInTheQuery) {
    // Sent unescaped, this checksum would add a second "page" member to the query.
    Settings::SetString(DataPrefsCacheIO::CRC_PREFS_KEY, R"({"Base":"a b&page=x"})");
    Settings::Save();
    web.Restart(fresh);
    SignIn();

    Fetch f;
    Get(f, CacheType::Base);
    ASSERT_TRUE(web.Drive([&] { return Done(f); }));
    // The space becomes "+", "&" becomes %26 and "=" becomes %3D, so the whole text stays one
    // value.
    EXPECT_EQ(SentChecksums("base"), std::vector<std::string>{"a+b%26page%3Dx"});
    EXPECT_EQ(web.Calls("shop", "base").size(), 1u);
}

TEST_F(DataCacheManagerTest, AFalseResultDropsOnlyThatCatalogueAndAsksAgainWithZero) {
    Fetch bank;
    Get(bank, CacheType::Bank);
    ASSERT_TRUE(web.Drive([&] { return Done(bank); }));
    Fetch shop;
    Get(shop);
    ASSERT_TRUE(web.Drive([&] { return Done(shop); }));
    ASSERT_TRUE(Settings::HasKey("DataPrefsCacheIO_Bank"));

    // Applies to a single call, so the request after the false answer gets a good one.
    server.local.Api().Faults().Add("shop", "items", WebFault::ErrorCode(100));
    Fetch retried;
    Get(retried);
    // Game time stands still while a transfer runs, so the calls' times
    // show the wait between the false answer and the next request.
    double failedAt = -1, askedAgainAt = -1;
    // The first successful shop fetch is call 1, so the false answer is call 2 and the new request
    // call 3. Each time is taken once, when its count is first seen.
    ASSERT_TRUE(web.Drive([&] {
        const size_t calls = web.Calls("shop", "items").size();
        if (failedAt < 0 && calls == 2)
            failedAt = engine::Time::time();
        if (askedAgainAt < 0 && calls == 3)
            askedAgainAt = engine::Time::time();
        return Done(retried);
    }));
    ASSERT_EQ(retried.served.size(), 1u);
    EXPECT_NEAR(askedAgainAt - failedAt, 2.0, test::WebClientDriver::kFrame + 1e-6);
    // The second call still carries the stored checksum. The false answer removes the shop's
    // entry, so the third asks with "0" and must get the full text.
    EXPECT_EQ(SentChecksums(), (std::vector<std::string>{"0", ShopCrc(), "0"}));
    // The bank's entry and checksum were kept.
    EXPECT_TRUE(Settings::HasKey("DataPrefsCacheIO_Bank"));
    // Two entries: the bank's, which was never dropped, and the shop's, stored again by the retry.
    EXPECT_EQ(StoredCrcMap().size(), 2u);
}

TEST_F(DataCacheManagerTest, RepeatedFailuresEndInTheFailureHandlerAfterTheRounds) {
    server.local.Api().Faults().Add("shop", "items", WebFault::ErrorCode(100),
                                    backend::WebFaults::kAlways);
    Fetch f;
    Get(f);
    ASSERT_TRUE(web.Drive([&] { return Done(f); }));
    // More game time would show a further round or a second failure, if either followed.
    web.Advance(10.0);
    EXPECT_TRUE(f.served.empty());
    ASSERT_EQ(f.failures.size(), 1u);
    EXPECT_NE(f.failures[0].find("Shop"), std::string::npos);
    // A false result arrives in a completed transfer, so the request itself does not retry and
    // each round costs one call.
    EXPECT_EQ(web.Calls("shop", "items").size(),
              static_cast<size_t>(DataCacheManager::MAX_FETCH_ROUNDS));
}

TEST_F(DataCacheManagerTest, UnreadableAnswersAreReportedAndFailedRequestsAreNot) {
    server.local.Api().Faults().Add("shop", "items", WebFault::Body("<html>busy</html>"));
    // Faults are used in the order they were added: the unreadable body first, then six dropped
    // transfers. Only the body leads to a report, although all seven delay the answer.
    server.local.Api().Faults().Add("shop", "items", WebFault::Drop(), 6);
    Fetch f;
    Get(f);
    ASSERT_TRUE(web.Drive([&] { return Done(f); }));
    runtime.RunFrames(5);
    ASSERT_EQ(f.served.size(), 1u);
    const auto reports = test::HandedOverReports(log);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("[DCM] Parse:", 0), 0u) << reports[0];
    EXPECT_EQ(web.Calls("shop", "items").size(), 8u);  // unreadable, six dropped, then the answer
}

TEST_F(DataCacheManagerTest, AMistypedAnswerIsReportedAndFetchedAgain) {
    // The number in place of a text makes the whole answer unusable, even with a true result; the
    // second call then brings one whose checksum is a text.
    server.local.Api().Faults().Add("shop", "items",
                                    WebFault::Body(R"({"result": true, "crc": 5})"));
    Fetch f;
    Get(f);
    ASSERT_TRUE(web.Drive([&] { return Done(f); }));
    runtime.RunFrames(5);
    ASSERT_EQ(f.served.size(), 1u);
    EXPECT_NE(f.served[0].find("\"crc\":\""), std::string::npos);
    EXPECT_EQ(test::HandedOverReports(log),
              std::vector<std::string>{"[DCM] Parse:the catalogue answer: \"crc\" is "
                                       "a whole number, not a text "});
    EXPECT_EQ(web.Calls("shop", "items").size(), 2u);
}

TEST_F(DataCacheManagerTest, AHandlerThatRefusesItsTextClearsTheWholeCache) {
    Fetch bank;
    Get(bank, CacheType::Bank);
    ASSERT_TRUE(web.Drive([&] { return Done(bank); }));
    Fetch refused;
    // The handler will return false for the text it is given.
    refused.accept = false;
    Get(refused);
    ASSERT_TRUE(web.Drive([&] { return Done(refused); }));
    web.Advance(5.0);
    EXPECT_EQ(refused.served.size(), 1u);  // no new fetch starts by itself
    // The bank's entry goes too, although only the shop's text was refused.
    for (const char* kind : {"Shop", "Assemblage", "Bank", "Base", "CRC"})
        EXPECT_FALSE(Settings::HasKey(std::string("DataPrefsCacheIO_") + kind)) << kind;
    // The checksums held in memory are cleared with the stored ones, so the next bank fetch would
    // ask with "0".
    EXPECT_EQ(DataCacheManager::Instance()->Storage()->GetCRC(CacheType::Bank), "0");
}

TEST_F(DataCacheManagerTest, AKindWithoutUrlIsRefused) {
    // The error is thrown by Get itself, before any request starts. It is caught by hand so that
    // its exact text can be compared.
    try {
        DataCacheManager::Instance()->Get(CacheType::None, [](const std::string&) { return true; });
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(),
                     "[DataCacheManager.Get(CacheType=None, AjaxRequest.AjaxHandler)] url is null "
                     "or empty");
    }
}

// [SECTION] storage kinds

class DataCacheStorageTest : public ::testing::Test {
protected:
    // These tests call the storage kinds directly, so they need neither a runtime nor a server.
    test::FreshEngine fresh;
    engine::LogCapture log;
};

TEST_F(DataCacheStorageTest, AStoredMapLoadsItsKindsAndSkipsOtherMembers) {
    // "Weapons" is not a known kind and is skipped. The bank's 5 is a number and not a text, so it
    // reads as "0", just like Assemblage, which has no entry at all.
    Settings::SetString(DataPrefsCacheIO::CRC_PREFS_KEY,
                        R"({"Shop":"S1","Weapons":"W","Base":"B7","Bank":5})");
    DataPrefsCacheIO io;
    io.LoadCRCCache();
    EXPECT_EQ(io.GetCRC(CacheType::Shop), "S1");
    EXPECT_EQ(io.GetCRC(CacheType::Base), "B7");
    EXPECT_EQ(io.GetCRC(CacheType::Bank), "0");
    EXPECT_EQ(io.GetCRC(CacheType::Assemblage), "0");
}

TEST_F(DataCacheStorageTest, TheMapIsWrittenCompactlyInInsertionOrder) {
    DataPrefsCacheIO io;
    io.Write(CacheType::Base, "{base}", "b");
    io.Write(CacheType::Shop, "{shop}", "s");
    // Writing a kind again replaces its checksum in place, so Base stays ahead of Shop in the
    // stored text.
    io.Write(CacheType::Base, "{base2}", "b2");
    EXPECT_EQ(Settings::GetString(DataPrefsCacheIO::CRC_PREFS_KEY), R"({"Base":"b2","Shop":"s"})");
    EXPECT_TRUE(io.RemoveCache(CacheType::Shop));
    // The result says whether there was something to remove, so a second removal gives false.
    EXPECT_FALSE(io.RemoveCache(CacheType::Shop));
    EXPECT_EQ(Settings::GetString(DataPrefsCacheIO::CRC_PREFS_KEY), R"({"Base":"b2"})");

    // A fresh reader finds the stored text and keeps it in memory.
    DataPrefsCacheIO other;
    EXPECT_EQ(other.Read(CacheType::Base), "{base2}");
    // With the stored entry gone, the next read can only come from what the reader kept in memory.
    Settings::DeleteKey("DataPrefsCacheIO_Base");
    EXPECT_EQ(other.Read(CacheType::Base), "{base2}");
    EXPECT_EQ(other.Read(CacheType::Bank), "");
}

TEST_F(DataCacheStorageTest, TheFileKindKeepsOneFilePerKindInItsFolder) {
    DataCache::DataCacheIO io;
    ASSERT_TRUE(io.Write(CacheType::Assemblage, "{sets}", "A1"));
    EXPECT_TRUE(std::filesystem::exists(DataCache::DataCacheIO::Folder() / "Assemblage.cache"));
    // A second object starts with empty memory, so its checksum and text have to come from the
    // files.
    DataCache::DataCacheIO reread;
    reread.LoadCRCCache();
    EXPECT_EQ(reread.GetCRC(CacheType::Assemblage), "A1");
    EXPECT_EQ(reread.Read(CacheType::Assemblage), "{sets}");
    // Removes the folder itself and not just the files in it.
    DataCache::DataCacheIO::DeleteCache();
    EXPECT_FALSE(std::filesystem::exists(DataCache::DataCacheIO::Folder()));
    EXPECT_TRUE(log.Contains("Cache folder has been cleaned."));
}

}  // namespace
