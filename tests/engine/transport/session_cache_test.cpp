/*
 * Checks a bounded store of TLS sessions under string keys: taking an entry removes it, and a full
 * store gives up its oldest. Each session is three equal bytes, so a stale or foreign one shows in
 * the comparison. Most tests need only a local cache or the key function; the last uses the shared
 * cache, whose content must not outlast the engine.
 */
#include "engine/transport/detail/session_cache.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fresh_engine.h"

namespace {

using namespace engine::transport;
using engine::transport::detail::SessionCache;

// Throws because a function that returns a value cannot use a fatal assertion; a bad constant then
// fails the test at once.
KeyPin Pin(std::string_view hex) {
    auto pin = KeyPin::FromHex(hex);
    if (!pin)
        throw std::runtime_error("pin");
    return *pin;
}

// A PKCS#1 RSAPublicKey DER: SEQUENCE { INTEGER modulus, INTEGER 65537 }.
constexpr char kKeyA[] = "300a02030100010203010001";
// Differs from kKeyA only in the first byte of the modulus.
constexpr char kKeyB[] = "300a02030100030203010001";

std::vector<uint8_t> Session(uint8_t b) {
    return std::vector<uint8_t>(3, b);
}

TEST(SessionCache, EachTicketIsTakenOnceAndAPutReplacesTheLast) {
    SessionCache cache;
    EXPECT_FALSE(cache.Take("a"));
    cache.Put("a", Session(1));
    cache.Put("a", Session(2));
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(cache.Take("a"), Session(2));
    EXPECT_FALSE(cache.Take("a"));
}

TEST(SessionCache, AFullCacheDropsItsOldestEntry) {
    SessionCache cache;
    for (size_t i = 0; i < SessionCache::kMaxEntries; ++i)
        cache.Put(std::to_string(i), Session(static_cast<uint8_t>(i)));
    cache.Put("0", Session(9));  // a replacement is the newest, and no new entry
    cache.Put("new", Session(7));
    EXPECT_EQ(cache.Size(), SessionCache::kMaxEntries);
    // Putting "0" again made "1" the oldest. Had the replacement kept its old place, "0" would
    // have been dropped here.
    EXPECT_FALSE(cache.Take("1"));
    EXPECT_EQ(cache.Take("0"), Session(9));
    EXPECT_EQ(cache.Take("new"), Session(7));
    EXPECT_EQ(cache.Take("2"), Session(2));
}

TEST(SessionCache, KeysTellServersProtocolsAndPinsApart) {
    const std::string base = SessionCache::KeyFor("127.0.0.1:5000", "p/1", Pin(kKeyA));
    EXPECT_EQ(SessionCache::KeyFor("127.0.0.1:5000", "p/1", Pin(kKeyA)), base);
    // Each row changes one part of the base, so a key that left that part out would fail on its
    // row.
    const struct {
        const char* address;
        const char* alpn;
        const char* key;
    } others[] = {
        {"127.0.0.1:5001", "p/1", kKeyA},
        {"127.0.0.2:5000", "p/1", kKeyA},
        {"127.0.0.1:5000", "p/2", kKeyA},
        {"127.0.0.1:5000", "p/1", kKeyB},
    };
    for (const auto& other : others)
        EXPECT_NE(SessionCache::KeyFor(other.address, other.alpn, Pin(other.key)), base)
            << other.address << " " << other.alpn << " " << other.key;
}

TEST(SessionCache, TheSharedCacheEmptiesWithTheEngine) {
    {
        // This engine ends with the block, before the next one is created.
        test::FreshEngine fresh;
        SessionCache::Shared().Put("a", Session(1));
    }
    test::FreshEngine fresh;
    EXPECT_EQ(SessionCache::Shared().Size(), 0u);
}

}  // namespace
