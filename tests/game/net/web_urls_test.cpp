/*
 * Checks how WebUrls builds request addresses from a region's host, an optional session fragment
 * and an action query, and how RequestKeys escapes parameter values. The hosts, the current region
 * and the session fragment are shared state behind static calls, so each test starts from the
 * fixture's fresh engine, hosts and version. The app version decides which table of regions is
 * built, and later calls change the region or the fragment independently of each other.
 */
#include "game/net/web_urls.h"

#include <gtest/gtest.h>

#include "engine/device/device.h"
#include "game/net/request_keys.h"
#include "tests/support/fresh_engine.h"

namespace {

class WebUrlsTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;

    // Each host has its own name, so a resulting address shows which table entry it came from. The
    // version without a suffix makes this a release build.
    WebUrlsTest() {
        WebHosts hosts;
        hosts.EU = "https://eu/ajax.php?";
        hosts.AS = "https://as/ajax.php?";
        hosts.NA = "https://na/ajax.php?";
        hosts.OC = "https://oc/ajax.php?";
        hosts.SA = "https://sa/ajax.php?";
        hosts.DEV = "https://dev/ajax.php?";
        WebUrls::SetHosts(hosts);
        engine::Device::SetAppVersion("1.4.2");
    }
};

TEST_F(WebUrlsTest, AReleaseBuildStartsInEuropeWithoutSession) {
    EXPECT_EQ(WebUrls::CurrentRegion(), "EU");
    EXPECT_EQ(WebUrls::SESSION_URL(), "https://eu/ajax.php?");
    std::vector<std::string> keys;
    for (const auto& [key, url] : WebUrls::Instance()->regionUrl)
        keys.push_back(key);
    // The order of the table is checked along with its keys. It holds seven regions although only
    // five of the hosts set above serve a release build: AF and AN borrow the host of another
    // region.
    EXPECT_EQ(keys, (std::vector<std::string>{"EU", "AF", "AS", "NA", "OC", "AN", "SA"}));
}

TEST_F(WebUrlsTest, ADevelopmentBuildHasOnlyTheDevelopmentHost) {
    // The trailing "d" turns the build into a development one. It is set after the hosts, and the
    // region and table read below still follow it.
    engine::Device::SetAppVersion("1.4.2d");
    EXPECT_EQ(WebUrls::CurrentRegion(), "DEV");
    EXPECT_EQ(WebUrls::URL(), "https://dev/ajax.php?");
    EXPECT_EQ(WebUrls::Instance()->regionUrl.size(), 1u);
}

TEST_F(WebUrlsTest, RegionChanges) {
    // An unknown region is ignored and the current one stays.
    WebUrls::SetCurrentRegion("XX");
    EXPECT_EQ(WebUrls::CurrentRegion(), "EU");

    // AF keeps its own name as the region but is served by the EU host; AN does the same with the
    // SA host.
    WebUrls::SetCurrentRegion("AF");
    EXPECT_EQ(WebUrls::CurrentRegion(), "AF");
    EXPECT_EQ(WebUrls::URL(), "https://eu/ajax.php?");
    WebUrls::SetCurrentRegion("AN");
    EXPECT_EQ(WebUrls::CurrentRegion(), "AN");
    EXPECT_EQ(WebUrls::URL(), "https://sa/ajax.php?");

    // A release build learns "DEV" when asked for it.
    WebUrls::SetCurrentRegion("DEV");
    EXPECT_EQ(WebUrls::CurrentRegion(), "DEV");
    EXPECT_EQ(WebUrls::URL(), "https://dev/ajax.php?");
    EXPECT_EQ(WebUrls::Instance()->regionUrl.back().first, "DEV");
}

TEST_F(WebUrlsTest, TheSessionFragmentStandsBetweenBaseAndQueryAndSurvivesARegionChange) {
    EXPECT_EQ(WebUrls::AUTH_URL(), "https://eu/ajax.php?page=auth&act=au&v=1.4.2");
    // The caller passes a finished fragment with its closing "&", because it is put between base
    // and query as it stands.
    WebUrls::SetSessionKey("kxid=42&kxkey=k3y&");
    EXPECT_EQ(WebUrls::AUTH_URL(),
              "https://eu/ajax.php?kxid=42&kxkey=k3y&page=auth&act=au&v=1.4.2");
    EXPECT_EQ(WebUrls::USER_INVENTORY(), "https://eu/ajax.php?kxid=42&kxkey=k3y&page=pl&act=inv");
    // The region lookup never carries the session.
    EXPECT_EQ(WebUrls::GET_REGION_URL(), "https://eu/ajax.php?page=account&act=region");

    WebUrls::SetCurrentRegion("NA");
    EXPECT_EQ(WebUrls::SESSION_URL(), "https://na/ajax.php?kxid=42&kxkey=k3y&");
    // Clearing the fragment leaves the bare base address and does not move the region back.
    WebUrls::SetSessionKey("");
    EXPECT_EQ(WebUrls::SESSION_URL(), "https://na/ajax.php?");
}

// The key goes through the query encoder: characters that would end it,
// split it or open a fragment arrive as part of the key.
TEST_F(WebUrlsTest, TheSessionKeyIsEscapedInItsFragment) {
    // Only the key is encoded, not the separators around it: "a&page=x" becomes "a%26page%3Dx", so
    // it cannot start a parameter of its own. A space becomes "+", which is why a real plus has to
    // become "%2B".
    const std::pair<const char*, const char*> cases[] = {
        {"k3y", "kxid=42&kxkey=k3y&"},
        {"a#b", "kxid=42&kxkey=a%23b&"},
        {"a&page=x", "kxid=42&kxkey=a%26page%3Dx&"},
        {"a+b c", "kxid=42&kxkey=a%2Bb+c&"},
        {"100%", "kxid=42&kxkey=100%25&"},
    };
    for (const auto& [key, fragment] : cases)
        EXPECT_EQ(WebUrls::SessionFragment(42, key), fragment) << key;
    // The largest 32-bit id must print as unsigned and not as -1. The key parameter stays in place
    // even without a value.
    EXPECT_EQ(WebUrls::SessionFragment(4294967295u, ""), "kxid=4294967295&kxkey=&");
}

TEST_F(WebUrlsTest, ActionQueries) {
    const std::pair<std::string, std::string> cases[] = {
        {WebUrls::SEARCH_PLAYER_URL(), "page=account&action=searcname"},
        {WebUrls::REGISTER_URL(), "page=auth&act=reg&v=1.4.2"},
        {WebUrls::SHOP_ITEMS_URL(), "page=shop&act=items"},
        {WebUrls::USER_INFO_EXTENDED_URL(), "page=pl&act=i&v=1&w=1&t=1"},
        {WebUrls::FREE_GEMS_VIDEO_OPEN_URL(), "page=ads&act=fg&ads=5"},
        {WebUrls::CLAN_SEND_CHANGES_TO_GM_URL(), "page=clan&act=gmreqsc"},
        {WebUrls::ACHIEVEMENT_LITE_URL(), "page=pl&act=ach&lite=1"},
    };
    // No session is set in this test, so the query follows the base directly.
    for (const auto& [url, query] : cases)
        EXPECT_EQ(url, "https://eu/ajax.php?" + query);
}

TEST_F(WebUrlsTest, NewHostsRebuildTheTableAndKeepTheRegion) {
    WebUrls::SetCurrentRegion("OC");
    WebUrls::SetSessionKey("kxid=1&kxkey=a&");
    // The table is replaced after region and session were set; both must outlive the rebuild.
    WebUrls::SetHosts(WebHosts::AllAt("https://local:1/ajax.php?"));
    EXPECT_EQ(WebUrls::CurrentRegion(), "OC");
    EXPECT_EQ(WebUrls::SESSION_URL(), "https://local:1/ajax.php?kxid=1&kxkey=a&");
}

TEST_F(WebUrlsTest, MapBundleNames) {
    EXPECT_EQ(WebUrls::GetMapLoadingUrl("harbour"), "harbour.bundle");
    WebUrls::VERSION_MAP = "_v3";
    // The version goes after the extension, not between the name and ".bundle".
    EXPECT_EQ(WebUrls::GetMapLoadingUrl("harbour"), "harbour.bundle_v3");
}

TEST(RequestKeysTest, ValuesAreEscapedSoTheyCannotAddParameters) {
    // The key constant brings its own "&" and "=", so only the value is escaped and parameters can
    // be joined by plain concatenation.
    EXPECT_EQ(RequestKeys::Param(RequestKeys::IdKey, "12"), "&id=12");
    EXPECT_EQ(RequestKeys::Param("&v=", "a b&page=x#y"), "&v=a+b%26page%3Dx%23y");
    EXPECT_EQ(RequestKeys::Param(RequestKeys::Count, int64_t{-3}), "&cnt=-3");
    EXPECT_EQ(RequestKeys::SlotsID(1, 2, 3, 4, 5, 6), "&s1=1&s2=2&s3=3&s4=4&s5=5&s6=6");
}

}  // namespace
