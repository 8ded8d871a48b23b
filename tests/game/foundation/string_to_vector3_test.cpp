/*
 * Feeds a table of bracketed, comma-separated texts to GetVector3 and compares the vectors:
 * unreadable or absent parts become 0, a fourth part is ignored, and no input is reported as an
 * error.
 */
#include <gtest/gtest.h>

#include "game/foundation/string_to_vector3.h"

namespace {

TEST(StringToVector3Test, ReadsThreeInvariantFloats) {
    const std::pair<const char*, glm::vec3> cases[] = {
        {"(1.5, 2, -3)", {1.5f, 2.0f, -3.0f}},
        {"(0.25,+4,1e2)", {0.25f, 4.0f, 100.0f}},
        {"(1, 2)", {1.0f, 2.0f, 0.0f}},  // a missing part reads as 0
        {"(x, 2, 3)", {0.0f, 2.0f, 3.0f}},
        {"(1,2,3,4)", {1.0f, 2.0f, 3.0f}},
        {"()", {0.0f, 0.0f, 0.0f}},
        {"", {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StringToVector3::GetVector3(text), expected) << text;
}

}  // namespace
