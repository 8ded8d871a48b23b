/*
 * Checks the lenient way of reading JSON members, where a missing, null or mistyped one gives a
 * default and not an error, then the envelope and sign-in types built from whole texts. The first
 * test reads one object through several readers, so each line shows how a reader treats a type it
 * was not meant for.
 */
#include "game/net/json_fields.h"

#include <gtest/gtest.h>

#include "game/net/json_auth.h"
#include "game/net/json_response.h"

namespace {

using namespace GameLogic::JSON;

TEST(JsonFieldsTest, MissingNullAndMismatchedMembersReadAsDefaults) {
    const auto o = *ParseObject(
        R"({"b":true,"s":"x","n":null,"i":-7,"big":5000000000,"f":2.5,"g":3.5,"txt":"12"})");
    EXPECT_TRUE(ReadBool(o, "b"));
    EXPECT_FALSE(ReadBool(o, "s"));
    EXPECT_EQ(ReadString(o, "s"), "x");
    EXPECT_EQ(ReadString(o, "i"), "");
    EXPECT_EQ(ReadString(o, "n", "d"), "d");
    EXPECT_EQ(ReadOptionalString(o, "missing"), std::nullopt);
    EXPECT_EQ(ReadInt32(o, "i"), -7);
    // -7 has no unsigned form, so the caller's default 9 comes back and not a wrapped number.
    EXPECT_EQ(ReadUInt32(o, "i", 9), 9u);
    // 5000000000 is above both 32-bit ranges; it gives the default 0, not its low 32 bits.
    EXPECT_EQ(ReadInt32(o, "big"), 0);
    EXPECT_EQ(ReadUInt32(o, "big"), 0u);
    EXPECT_EQ(ReadInt32(o, "f"), 2);  // halves to even
    // Truncating would give 3 here.
    EXPECT_EQ(ReadInt32(o, "g"), 4);
    EXPECT_EQ(ReadInt32(o, "txt"), 0);
    EXPECT_EQ(ReadInteger(o, "f"), std::nullopt);
    EXPECT_EQ(ParseObject("[1]"), std::nullopt);
    EXPECT_EQ(ParseObject("{broken"), std::nullopt);
}

TEST(JsonFieldsTest, TheEnvelopeNamesItsCode) {
    auto r = *JSON_Response::FromText(R"({"result":false,"page":"buy","code":101})");
    EXPECT_EQ(r.GetErrorInfo(), ErrorInfo::CODE::MISSING_MONEY);
    EXPECT_EQ(r.ToString(),
              "[JSON_Response] result=False, page=buy, code=101. ErrorInfo.CODE=MISSING_MONEY");
    // No name belongs to 7, so the number stands in its place.
    r.code = 7;
    EXPECT_EQ(r.ToString(), "[JSON_Response] result=False, page=buy, code=7. ErrorInfo.CODE=7");
}

// A player-written text with an escaped quote stays one text: the reader
// decodes escapes inside the value and adds no members.
TEST(JsonFieldsTest, EscapesInTextsAreDecodedByTheReader) {
    const auto a = *JSON_Auth::FromText(
        R"({"result":true,"key":"a\",\"user_id\":5,\"x\":\"\u00e9","user_id":42})");
    EXPECT_EQ(a.user_id, 42u);
    EXPECT_EQ(a.key, "a\",\"user_id\":5,\"x\":\"\xc3\xa9");
    EXPECT_EQ(a.reguid, std::nullopt);
    EXPECT_TRUE(a.srvs.empty());
}

}  // namespace
