/*
 * Checks how JSON values are read into typed fields and what the errors say. Most cases go through
 * ReadX, which buries one value inside a list and an object so that the error's path has something
 * to name; the rest open a document directly. Errors are exceptions, which ReadX turns into texts
 * for comparison.
 */
#include "game/foundation/catalogue_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "game/foundation/shop_cost.h"

namespace {

using catalogue::KeyPath;
using catalogue::Value;

// Reads member "x" of {"x": <json>} into T; the error text when it fails.
template <class T>
std::string ReadX(const std::string& json, T& out) {
    // Walks from the root member "list" to its element and on to member "x". Each step hands on a
    // longer KeyPath, so a failing Read reports "list[0].x".
    try {
        catalogue::Document doc("{\"list\":[{\"x\":" + json + "}]}");
        catalogue::ForEachMember(
            doc.Root(), {}, [&](std::string_view, Value list, const KeyPath& at) {
                catalogue::ForEachElement(list, at, [&](Value e, const KeyPath& ep) {
                    catalogue::ForEachMember(e, ep,
                                             [&](std::string_view, Value v, const KeyPath& p) {
                                                 catalogue::Read(v, out, p);
                                             });
                });
            });
        // Empty text stands for a successful read.
        return {};
    } catch (const catalogue::ReadError& e) {
        return e.what();
    }
}

TEST(CatalogueReaderTest, IntegersAreRangeCheckedPerFieldWidth) {
    int16_t small = 0;
    EXPECT_EQ(ReadX("32767", small), "");
    EXPECT_EQ(small, 32767);
    // One past the largest int16_t, 32767; the value is refused, not wrapped to -32768.
    EXPECT_EQ(ReadX("32768", small), "\"list[0].x\" is out of its range");
    EXPECT_EQ(ReadX("-32769", small), "\"list[0].x\" is out of its range");
    uint32_t unsignedValue = 0;
    EXPECT_EQ(ReadX("-1", unsignedValue), "\"list[0].x\" is out of its range");
    EXPECT_EQ(ReadX("4294967295", unsignedValue), "");
    EXPECT_EQ(unsignedValue, 4294967295u);
    int32_t whole = 0;
    EXPECT_EQ(ReadX("2.5", whole), "");
    EXPECT_EQ(whole, 2);  // halves to even
    // Exponent notation is accepted as a number, but 10000000000 exceeds the int32_t maximum of
    // 2147483647.
    EXPECT_EQ(ReadX("1e10", whole), "\"list[0].x\" is out of its range");
    int64_t wide = 0;
    // This is 2^53 + 1, which a double cannot hold, so the read must keep whole numbers out of
    // floating point.
    EXPECT_EQ(ReadX("9007199254740993", wide), "");
    EXPECT_EQ(wide, 9007199254740993);
}

TEST(CatalogueReaderTest, AMemberOfAnotherTypeNamesItsPathAndNotItsValue) {
    int32_t number = 7;
    EXPECT_EQ(ReadX("\"secret-42\"", number), "\"list[0].x\" is not a number");
    // A failed read leaves the target as it was.
    EXPECT_EQ(number, 7);
    std::string text;
    EXPECT_EQ(ReadX("12", text), "\"list[0].x\" is not a text");
    bool flag = false;
    EXPECT_EQ(ReadX("1", flag), "\"list[0].x\" is not true or false");
    // Null reads as missing: the default stays.
    number = 7;
    EXPECT_EQ(ReadX("null", number), "");
    EXPECT_EQ(number, 7);
}

TEST(CatalogueReaderTest, TextThatIsNotAnObjectIsAnError) {
    // "[1,2]" is valid JSON with the wrong root, the others do not parse. Opening and walking
    // share one block because either may throw.
    for (const char* text : {"[1,2]", "nonsense", "", "{\"a\":"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(
            {
                catalogue::Document doc(text);
                catalogue::ForEachMember(doc.Root(), {},
                                         [](std::string_view, Value, const KeyPath&) {});
            },
            catalogue::ReadError);
    }
}

TEST(CatalogueReaderTest, PriceRecordsKeepAbsentKeysAtZeroAndSkipUnknownOnes) {
    catalogue::Document doc(R"({"sc":{"sc_id":3,"t7v":70,"tPr":5,"extra":{"deep":[1]}}})");
    GameLogic::JSON::JSON_ShopCost price;
    // The root has the single member "sc", so the callback runs once and `price` holds that
    // record.
    catalogue::ForEachMember(doc.Root(), {}, [&](std::string_view, Value v, const KeyPath& at) {
        price = GameLogic::JSON::JSON_ShopCost::Read(v, at);
    });
    EXPECT_EQ(price.sc_id, 3u);
    EXPECT_EQ(price.t7v, 70u);
    EXPECT_EQ(price.tPr, 5u);
    // The values are unsigned, so they cannot cancel each other out as signed ones could.
    EXPECT_EQ(price.t1v + price.t1r + price.t30p, 0u);
}

}  // namespace
