/*
 * Pins the behaviour of the typed JSON readers: which values convert, which fall back to a default
 * and the exact wording of each error. A context carries the source name and the path walked so
 * far, and the readers put both into the error they throw, so a message leads straight to the bad
 * member. One table covers the error texts; the separate tests cover defaults, integer limits,
 * ordered documents, secrecy of values and files. Callers of the readers get either a converted
 * value or a json::Error.
 */
#include "engine/json/json_read.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>

#include "tests/support/temp_folder.h"

namespace {

namespace json = engine::json;

// Shared by the tests and read-only. Several values are chosen to miss one type and fit another:
// 5000000000 is past int32 but fits int64, 40000 is past int16, and 1e300 fits a double but no
// float. The members 3.0 and 1e3 are written as fractions yet are whole.
const nlohmann::json kDoc = nlohmann::json::parse(R"({
    "flag": true, "text": "x", "none": null, "int": -7, "big": 5000000000,
    "whole": 3.0, "sci": 1e3, "half": 2.5, "short": 40000, "neg": -1,
    "list": [1, 2], "obj": {"k": "v"}, "huge": 1e300
})");

struct ReadCase {
    const char* name;
    // Holds the read back until the test body calls it; a read made while the table is built would
    // throw outside the test.
    std::function<void()> read;
    const char* error;  // null: the read succeeds
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class JsonReadErrorTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(JsonReadErrorTest, NamesTheSourceAndTheKey) {
    const ReadCase& c = GetParam();
    // A row without an error text has to finish quietly, and the return keeps it away from the
    // part that expects a throw.
    if (!c.error) {
        EXPECT_NO_THROW(c.read());
        return;
    }
    try {
        c.read();
        // Reached when the read did not throw; without it such a row would pass unnoticed.
        ADD_FAILURE() << "no error; expected " << c.error;
    } catch (const json::Error& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
    }
}

// Its name is the prefix of every expected message in the table. Being at namespace scope, it can
// be used by the lambdas below without a capture.
const json::Context ctx("seed.json");

// The messages are compared whole, so a change of wording in the readers must be made here too.
// Member and Element extend the path, giving "obj.k" and "list[1]". In NotJson the text is nine
// bytes long and breaks off inside a word, so the error is placed at byte 10, one past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReadErrorTest,
    ::testing::Values(
        ReadCase{"TextForNumber", [] { json::Read<int32_t>(kDoc, "text", ctx); },
                 "seed.json: \"text\" is a text, not a whole number"},
        ReadCase{"NumberForText", [] { json::ReadOr(kDoc, "int", "", ctx); },
                 "seed.json: \"int\" is a whole number, not a text"},
        ReadCase{"TextForBool", [] { json::ReadOr(kDoc, "text", false, ctx); },
                 "seed.json: \"text\" is a text, not true or false"},
        ReadCase{"Fraction", [] { json::Read<int32_t>(kDoc, "half", ctx); },
                 "seed.json: \"half\" is not a whole number"},
        ReadCase{"Int32Range", [] { json::Read<int32_t>(kDoc, "big", ctx); },
                 "seed.json: \"big\" is out of the range -2147483648 to 2147483647"},
        ReadCase{"Int16Range", [] { json::Read<int16_t>(kDoc, "short", ctx); },
                 "seed.json: \"short\" is out of the range -32768 to 32767"},
        ReadCase{"NegativeUnsigned", [] { json::Read<uint32_t>(kDoc, "neg", ctx); },
                 "seed.json: \"neg\" is out of the range 0 to 4294967295"},
        ReadCase{"FloatRange", [] { json::Read<float>(kDoc, "huge", ctx); },
                 "seed.json: \"huge\" is out of the range of a float"},
        ReadCase{"Missing", [] { json::Read<std::string>(kDoc, "absent", ctx); },
                 "seed.json: \"absent\" is missing"},
        ReadCase{"RequiredNull", [] { json::Read<std::string>(kDoc, "none", ctx); },
                 "seed.json: \"none\" is null"},
        ReadCase{"ListForObject", [] { json::ObjectOr(kDoc, "list", ctx); },
                 "seed.json: \"list\" is a list, not an object"},
        ReadCase{"ObjectForList", [] { json::ArrayOr(kDoc, "obj", ctx); },
                 "seed.json: \"obj\" is an object, not a list"},
        ReadCase{"NestedPath", [] { json::Read<int32_t>(kDoc["obj"], "k", ctx.Member("obj")); },
                 "seed.json: \"obj.k\" is a text, not a whole number"},
        ReadCase{"ElementPath",
                 [] { json::Read<int32_t>(kDoc["list"][1], "x", ctx.Member("list").Element(1)); },
                 "seed.json: \"list[1]\" is a whole number, not an object"},
        ReadCase{"NotJson", [] { json::ParseObject("{\"a\": tru", ctx); },
                 "seed.json: is not valid JSON (at byte 10)"},
        ReadCase{"NotAnObject", [] { json::ParseObject("[1]", ctx); },
                 "seed.json: is a list, not an object"},
        ReadCase{"NumberPastADouble", [] { json::ParseObject("{\"a\": 83e6000}", ctx); },
                 "seed.json: holds a number too large to read"},
        ReadCase{"WholeFloatsAreWhole", [] { json::Read<int16_t>(kDoc, "sci", ctx); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonReadTest, AbsentAndNullMembersTakeTheDefaultAndPresentOnesTheirValue) {
    // The default's type picks the type to read: a literal reads a text, 5 reads an int. Absent
    // and null both give the default, but a present value of another type is an error, as the
    // table shows.
    EXPECT_EQ(json::ReadOr(kDoc, "absent", "EU", ctx), "EU");
    EXPECT_EQ(json::ReadOr(kDoc, "none", 5, ctx), 5);
    EXPECT_EQ(json::ReadOptional<std::string>(kDoc, "none", ctx), std::nullopt);
    // Objects and lists come back as pointers, and null stands for absent, so callers must test
    // before they dereference.
    EXPECT_EQ(json::ObjectOr(kDoc, "absent", ctx), nullptr);
    EXPECT_EQ(json::ReadOr(kDoc, "text", "d", ctx), "x");
    EXPECT_TRUE(json::ReadOr(kDoc, "flag", false, ctx));
    EXPECT_EQ(json::Read<int32_t>(kDoc, "int", ctx), -7);
    EXPECT_EQ(json::Read<int64_t>(kDoc, "big", ctx), 5000000000);
    EXPECT_EQ(json::Read<int32_t>(kDoc, "whole", ctx), 3);
    // 1e3 is parsed as a floating-point number; it is accepted for an integer because it has no
    // fraction and 1000 fits.
    EXPECT_EQ(json::Read<uint16_t>(kDoc, "sci", ctx), 1000);
    EXPECT_FLOAT_EQ(json::Read<float>(kDoc, "half", ctx), 2.5f);
    EXPECT_DOUBLE_EQ(json::Read<double>(kDoc, "int", ctx), -7.0);
    ASSERT_NE(json::ArrayOr(kDoc, "list", ctx), nullptr);
    EXPECT_EQ(json::ArrayOr(kDoc, "list", ctx)->size(), 2u);
}

TEST(JsonReadTest, IntegralEndsAreExact) {
    // The values sit on the limits: "max" is 2^63 - 1, while "past" and "edge" are both 2^63, one
    // as an integer and one as a double. As a double, the int64 maximum rounds up to 2^63, so a
    // plain "greater than max" check in doubles would let "edge" through.
    const auto doc = json::ParseObject(
        R"({"max": 9223372036854775807, "past": 9223372036854775808, "edge": 9.223372036854775808e18,
            "u64": 18446744073709551615, "min16": -32768, "max16": 32767})",
        ctx);
    EXPECT_EQ(json::Read<int64_t>(doc, "max", ctx), std::numeric_limits<int64_t>::max());
    EXPECT_THROW(json::Read<int64_t>(doc, "past", ctx), json::Error);
    EXPECT_THROW(json::Read<int64_t>(doc, "edge", ctx), json::Error);
    EXPECT_EQ(json::Read<uint64_t>(doc, "u64", ctx), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(json::Read<int16_t>(doc, "min16", ctx), -32768);
    EXPECT_EQ(json::Read<int16_t>(doc, "max16", ctx), 32767);
}

TEST(JsonReadTest, OrderedDocumentsReadTheSameWay) {
    // The readers also accept nlohmann's ordered_json, which keeps members in file order.
    const auto doc = json::ParseObject<nlohmann::ordered_json>(R"({"b": 1, "a": "x"})", ctx);
    EXPECT_EQ(json::Read<int32_t>(doc, "b", ctx), 1);
    EXPECT_THROW(json::ReadOr(doc, "a", 0, ctx), json::Error);
    // The Try form reports both a wrong top-level type and broken syntax as an empty optional
    // instead of throwing.
    EXPECT_EQ(json::TryParseObject("[1]"), std::nullopt);
    EXPECT_EQ(json::TryParseObject("{broken"), std::nullopt);
}

// A mistyped secret must not reach the error text, nor the text around a
// parse error.
TEST(JsonReadTest, ErrorsNeverQuoteTheValue) {
    // The secret sits in a list where a text is expected, the kind of slip that makes a read fail
    // with the value at hand.
    const auto doc = json::ParseObject(R"({"key": ["s3cr3t"]})", ctx);
    try {
        json::Read<std::string>(doc, "key", ctx);
        FAIL();
    } catch (const json::Error& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
        EXPECT_EQ(e.source(), "seed.json");
        EXPECT_EQ(e.path(), "key");
    }
    try {
        // The unquoted word is a syntax error. The library's own parse message quotes the last
        // text it read, so passing that message on would leak the word.
        json::Parse("{\"key\": s3cr3t}", ctx);
        FAIL();
    } catch (const json::Error& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
    }
}

TEST(JsonReadTest, FilesAreNamedInTheirErrors) {
    test::TempFolder folder;
    const auto good = folder / "good.json";
    const auto bad = folder / "bad.json";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is parsed.
    std::ofstream(good) << R"({"v": 1})";
    std::ofstream(bad) << "{";
    EXPECT_EQ(json::ParseFile(good)["v"], 1);
    // Three failures with three wordings: broken content, no such file, and a path that exists but
    // is a folder. The lone "{" ends after one byte, hence byte 2.
    const std::pair<std::filesystem::path, std::string> failures[] = {
        {bad, bad.string() + ": is not valid JSON (at byte 2)"},
        {folder / "gone.json", (folder / "gone.json").string() + ": is missing"},
        {folder.path(), folder.path().string() + ": cannot be read"},
    };
    for (const auto& [file, error] : failures) {
        try {
            json::ParseFile(file);
            ADD_FAILURE() << file;
        } catch (const json::Error& e) {
            EXPECT_EQ(std::string(e.what()), error);
        }
    }
}

}  // namespace
