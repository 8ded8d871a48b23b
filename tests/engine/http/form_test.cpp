/*
 * Checks form-body encoding at two levels: FormEncode on single strings through a table of cases,
 * then Form, which joins encoded names and values with = and &.
 */
#include "engine/http/form.h"

#include <gtest/gtest.h>

namespace {

using engine::http::Form;
using engine::http::FormEncode;

struct EncodeCase {
    const char* text;
    const char* wire;
    // gtest prints a parameter through PrintTo, so a failure shows the text and not the struct's
    // raw bytes.
    friend void PrintTo(const EncodeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class FormEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(FormEncodeTest, EncodesAsAFormBodyDoes) {
    EXPECT_EQ(FormEncode(GetParam().text), GetParam().wire);
}

// A space becomes +, so a real + has to become %2B. UTF-8 bytes are escaped one by one, with
// uppercase hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormEncodeTest,
    ::testing::Values(EncodeCase{"", ""}, EncodeCase{"abcXYZ019-._*", "abcXYZ019-._*"},
                      EncodeCase{"a b", "a+b"}, EncodeCase{"a+b", "a%2Bb"},
                      EncodeCase{"k=v&x", "k%3Dv%26x"}, EncodeCase{"data[name]", "data%5Bname%5D"},
                      EncodeCase{"caf\xC3\xA9", "caf%C3%A9"}, EncodeCase{"%", "%25"},
                      EncodeCase{"~/\n", "%7E%2F%0A"}));

TEST(FormTest, EncodesFieldsInOrderAddedWithNamesEncodedToo) {
    Form form;
    EXPECT_TRUE(form.empty());
    form.AddField("data[name]", "A&B");
    // An empty value still sends its name and the = sign.
    form.AddField("v", "");
    form.AddField("x", "1=2");
    EXPECT_EQ(form.size(), 3u);
    EXPECT_EQ(form.Encode(), "data%5Bname%5D=A%26B&v=&x=1%3D2");
}

TEST(FormTest, RepeatedNamesAreAllSent) {
    Form form;
    form.AddField("a", "1");
    form.AddField("a", "2");
    EXPECT_EQ(form.Encode(), "a=1&a=2");
}

}  // namespace
