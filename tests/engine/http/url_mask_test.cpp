/*
 * Runs a table of texts through the URL masker and compares each result with the exact text
 * expected. The values of kxid and kxkey become three asterisks, while other parameters and the
 * surrounding text come back unchanged. The inputs range from whole URLs to bare queries and a
 * log-like sentence with a URL inside, since the masker works on plain text.
 */
#include "engine/http/url_mask.h"

#include <gtest/gtest.h>

namespace {

// The name becomes the suffix of the generated test's name, so it must be unique in the table and
// hold just letters and digits.
struct MaskCase {
    const char* name;
    const char* text;
    const char* masked;
    friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
};

class MaskUrlTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskUrlTest, HidesSessionCredentials) {
    EXPECT_EQ(engine::http::MaskUrl(GetParam().text), GetParam().masked);
}

// Names match whole: xkxid, akxkey and kxkeys keep their values. Escaped separators such as %26
// stay inside the value and are masked with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskUrlTest,
    ::testing::Values(
        MaskCase{"SessionUrl", "https://h/ajax.php?kxid=42&kxkey=s3cr3t&page=pl&act=i",
                 "https://h/ajax.php?kxid=***&kxkey=***&page=pl&act=i"},
        MaskCase{"NoSession", "https://h/ajax.php?page=account&act=region&country=",
                 "https://h/ajax.php?page=account&act=region&country="},
        MaskCase{"KeyLast", "https://h/ajax.php?page=pl&kxkey=abc",
                 "https://h/ajax.php?page=pl&kxkey=***"},
        MaskCase{"EmptyValue", "?kxid=&kxkey=&page=x", "?kxid=***&kxkey=***&page=x"},
        // A raw "#", ";" or ")" may be part of the key: only "&", a blank or a
        // quote ends the value.
        MaskCase{"HashDoesNotEndTheValue", "?kxkey=abc#top", "?kxkey=***"},
        MaskCase{"RawSeparatorsInTheKey", "?kxkey=a#b;c)d+e&page=x", "?kxkey=***&page=x"},
        MaskCase{"InsideText", "failed for \"https://h/?kxid=7&kxkey=zz&page=a\" (retry)",
                 "failed for \"https://h/?kxid=***&kxkey=***&page=a\" (retry)"},
        MaskCase{"FragmentAlone", "kxid=1&kxkey=k&", "kxid=***&kxkey=***&"},
        MaskCase{"SimilarNamesStay", "?xkxid=1&akxkey=2&kxkeys=3", "?xkxid=1&akxkey=2&kxkeys=3"},
        MaskCase{"EscapedKey", "?kxid=9&kxkey=a%26b%3D&page=p", "?kxid=***&kxkey=***&page=p"},
        MaskCase{"EscapedSeparatorsAndBlank", "?kxkey=a%23b%26c%2Bd+e%20f&page=p",
                 "?kxkey=***&page=p"},
        MaskCase{"Twice", "?kxkey=a&kxkey=b", "?kxkey=***&kxkey=***"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
