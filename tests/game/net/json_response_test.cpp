/*
 * Checks the strict reading of server answers into JSON_Response and JSON_Auth. Missing and null
 * members take defaults, but a member of the wrong type or range throws an error that names the
 * answer and the path to the key. A text that is no JSON object at all gives an empty optional
 * instead of an exception, so callers meet two kinds of failure.
 */
#include "game/net/json_response.h"

#include <gtest/gtest.h>

#include "engine/json/json_read.h"
#include "game/net/json_auth.h"

namespace {

using namespace GameLogic::JSON;

TEST(JsonResponseTest, MissingAndNullMembersReadAsTheirDefaults) {
    // "page" and "h6" are null, while "code", "key" and "udp" are absent; both cases end in the
    // same default, also inside a list element.
    const auto a = *JSON_Auth::FromText(
        R"({"result":true,"page":null,"user_id":42,"srvs":[{"i":1,"h":"10.0.0.1","h6":null}]})");
    EXPECT_TRUE(a.result);
    EXPECT_EQ(a.page, "");
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.user_id, 42u);
    EXPECT_EQ(a.key, "");
    // An absent "reguid" stays distinguishable from an empty text, unlike "key", which reads as
    // "".
    EXPECT_EQ(a.reguid, std::nullopt);
    EXPECT_FALSE(a.ipv6);
    ASSERT_EQ(a.srvs.size(), 1u);
    EXPECT_EQ(a.srvs[0].h, "10.0.0.1");
    EXPECT_EQ(a.srvs[0].h6, "");
    EXPECT_EQ(a.srvs[0].udp, 0);
    EXPECT_EQ(JSON_Response::FromText("[1]"), std::nullopt);
    EXPECT_EQ(JSON_Response::FromText("{broken"), std::nullopt);
}

// A member of another type, a number out of range or a fraction where a
// whole number belongs is an error naming the answer and the key.
TEST(JsonResponseTest, MistypedMembersAreErrorsNamingTheAnswerAndKey) {
    // Each answer holds one wrong member. The path grows with the nesting, from "srvs" over
    // "srvs[0]" to "srvs[0].tcp". Neither 2.5 nor the text "80" is converted to a whole number.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"result":"yes"})", "the sign-in answer: \"result\" is a text, not true or false"},
        {R"({"code":2.5})", "the sign-in answer: \"code\" is not a whole number"},
        {R"({"user_id":-1})",
         "the sign-in answer: \"user_id\" is out of the range 0 to 4294967295"},
        {R"({"st":5000000000})", "the sign-in answer: \"st\" is out of the range 0 to 4294967295"},
        {R"({"key":12})", "the sign-in answer: \"key\" is a whole number, not a text"},
        {R"({"srvs":{}})", "the sign-in answer: \"srvs\" is an object, not a list"},
        {R"({"srvs":[1]})", "the sign-in answer: \"srvs[0]\" is a whole number, not an object"},
        {R"({"srvs":[{"tcp":"80"}]})",
         "the sign-in answer: \"srvs[0].tcp\" is a text, not a whole number"},
    };
    for (const auto& [text, error] : cases) {
        try {
            JSON_Auth::FromText(text);
            ADD_FAILURE() << "read without error: " << text;
        } catch (const engine::json::Error& e) {
            // The whole message is compared, so a change to its wording or to a range's bounds
            // shows up here.
            EXPECT_EQ(std::string(e.what()), error);
        }
    }
}

TEST(JsonResponseTest, TheEnvelopeNamesItsCode) {
    auto r = *JSON_Response::FromText(R"({"result":false,"page":"buy","code":101})");
    EXPECT_EQ(r.GetErrorInfo(), ErrorInfo::CODE::MISSING_MONEY);
    EXPECT_EQ(r.ToString(),
              "[JSON_Response] result=False, page=buy, code=101. ErrorInfo.CODE=MISSING_MONEY");
    // ToString works from the current value of the field, so the changed code appears without
    // parsing again.
    r.code = 7;
    EXPECT_EQ(r.ToString(), "[JSON_Response] result=False, page=buy, code=7. ErrorInfo.CODE=7");
}

// A player-written text with an escaped quote stays one text: the reader
// decodes escapes inside the value and adds no members.
TEST(JsonResponseTest, EscapesInTextsAreDecodedByTheReader) {
    const auto a = *JSON_Auth::FromText(
        R"({"result":true,"key":"a\",\"user_id\":5,\"x\":\"\u00e9","user_id":42})");
    // The 5 that follows "user_id" inside the key's text must not replace the real member's 42.
    EXPECT_EQ(a.user_id, 42u);
    EXPECT_EQ(a.key, "a\",\"user_id\":5,\"x\":\"\xc3\xa9");
    EXPECT_EQ(a.reguid, std::nullopt);
    EXPECT_TRUE(a.srvs.empty());
}

}  // namespace
