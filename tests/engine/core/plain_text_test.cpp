/*
 * Checks that PlainText strips the label tags it knows and leaves other text with angle brackets
 * as it was.
 */
#include "engine/core/plain_text.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainTextTest, LabelMarkupIsDroppedAndOtherAngleBracketsStay) {
    struct Case {
        const char* text;
        const char* plain;
    };
    // A tag must match exactly: upper case, a value on b, or a missing closing bracket keeps the
    // text whole. Nested tags of the same kind all go.
    const Case cases[] = {
        {"<color=#ff9900>Gold</color> x5", "Gold x5"},
        {"<b>bold</b> and <i>it</i> <size=20>big</size>", "bold and it big"},
        {"<COLOR=#fff>upper</COLOR>", "<COLOR=#fff>upper</COLOR>"},
        {"a < b and c > d", "a < b and c > d"},
        {"vector<int> <b", "vector<int> <b"},
        {"<b=1>x", "<b=1>x"},
        {"unclosed <color=#ff0000", "unclosed <color=#ff0000"},
        {"<>", "<>"},
        {"", ""},
        {"<color=#ff9900><color=#00ff00>nested</color></color>", "nested"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::PlainText(c.text), c.plain) << c.text;
}

}  // namespace
