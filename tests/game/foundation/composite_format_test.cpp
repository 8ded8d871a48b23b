/*
 * Checks the filling of numbered placeholders with formats and widths, and that malformed texts
 * throw.
 */
#include <gtest/gtest.h>

#include "game/foundation/composite_format.h"

namespace {

using game::FormatComposite;
using game::FormatError;

TEST(CompositeFormatTest, FillsNumberedPlaceholdersCultureInvariant) {
    EXPECT_EQ(FormatComposite("{0} {1:000}", 5, 7), "5 007");
    EXPECT_EQ(FormatComposite("{1}-{0}-{1}", "a", "b"), "b-a-b");
    // Doubled braces stand for literal ones: "{{" gives "{", "{0}" gives 3 and "}}" gives "}".
    EXPECT_EQ(FormatComposite("{{{0}}}", 3), "{3}");
    EXPECT_EQ(FormatComposite("[{0,4}|{0,-4}]", 7), "[   7|7   ]");
    // The padding counts digits without the sign, so -5 becomes -005 with three digits.
    EXPECT_EQ(FormatComposite("{0:D3} {0:00}", -5), "-005 -05");
    EXPECT_EQ(FormatComposite("{0:F2} {1} {2:0.0}", 1.5, 1.25f, 1234.56), "1.50 1.25 1234.6");
    EXPECT_EQ(FormatComposite("{0} {1}", true, int64_t{-9000000000}), "True -9000000000");
    EXPECT_EQ(FormatComposite("{0:000}", "text"), "text");  // texts ignore their format
    EXPECT_EQ(FormatComposite("no placeholders"), "no placeholders");
}

TEST(CompositeFormatTest, MalformedTextsFail) {
    // Only argument 0 is passed, so "{1}" fails for naming a missing one.
    for (const char* format : {"{1}", "{0", "a}b", "{x}", "{0:Q}", "{0,}", "{}"})
        EXPECT_THROW(FormatComposite(format, 1), FormatError) << format;
}

}  // namespace
