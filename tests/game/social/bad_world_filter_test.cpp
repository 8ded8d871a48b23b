#include "game/social/bad_world_filter.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/foundation/options_manager.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

class BadWorldFilterTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
    test::DataFolder data;
};

TEST_F(BadWorldFilterTest, PatternTextOfALine) {
    EXPECT_EQ(BadWorldFilter::PatternText("abc"), "([a|A][\\W]*[b|B][\\W]*[c|C][\\W]*)");
    EXPECT_EQ(BadWorldFilter::PatternText("a[bc]"), "([a|A][\\W]*([b|B]|[c|C])[\\W]*)");
    EXPECT_EQ(BadWorldFilter::PatternText("жо"), "([ж|Ж][\\W]*[о|О][\\W]*)");
}

TEST_F(BadWorldFilterTest, ChecksMaskListedWords) {
    // Line endings of all kinds; "ab" is too short and "xy]" gives no pattern.
    data.Write("Languages/antimat.txt", "abc\r\nab\rxy]\nжоп[ау]\n");
    data.Write("Languages/antimatLite.txt", "zzz\n");
    const std::pair<const char*, const char*> cases[] = {
        {"xxabcyy", "xx***yy"},  // words inside words too
        {"a.b-C", "***"},        // any non-word run after each letter, either case
        {"ABC def", "***def"},   // the run after the last letter belongs to the match
        {"a b", "a b"},          // the short line masks nothing
        {"abcabc", "******"},   {"ЖОПА и Жоп у", "***и ***"},  // alternatives and Cyrillic case
        {"a_b_c", "a_b_c"},                                    // "_" is a word character
        {"zzz", "zzz"},                                        // the lite list is never applied
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(BadWorldFilter::Check(text), masked) << text;
    EXPECT_EQ(BadWorldFilter::Instance()->Patterns.size(), 2u);
    EXPECT_EQ(BadWorldFilter::Instance()->PatternsLite.size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "gives no pattern"));
}

TEST_F(BadWorldFilterTest, CaretsAndBackslashesStandForThemselves) {
    // A caret first in a character's bracket would negate it and mask innocent text.
    data.Write("Languages/antimat.txt", "q[^w]e\na\\b\n^^x\n[ab\n");
    const std::pair<const char*, const char*> cases[] = {
        {"qxe", "qxe"}, {"q^e", "***"}, {"QWE", "***"}, {"a\\b", "***"},
        {"axb", "axb"}, {"^^x", "***"}, {"yyx", "yyx"},
    };
    for (const auto& [text, masked] : cases)
        EXPECT_EQ(BadWorldFilter::Check(text), masked) << text;
    // The unclosed bracket gives no pattern: skipped and reported, the rest still masks.
    EXPECT_EQ(BadWorldFilter::Instance()->Patterns.size(), 3u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "gives no pattern"));
    EXPECT_EQ(BadWorldFilter::PatternText("^"), "([\\^|\\^][\\W]*)");
}

TEST_F(BadWorldFilterTest, TheOptionTurnsTheFilterOff) {
    data.Write("Languages/antimat.txt", "abc\n");
    OptionsManager::SetEnableBadWorldFilter(false);
    EXPECT_EQ(BadWorldFilter::Check("abc"), "abc");
    OptionsManager::SetEnableBadWorldFilter(true);
    EXPECT_EQ(BadWorldFilter::Check("abc"), "***");
}

TEST_F(BadWorldFilterTest, LiteCheckChangesNothing) {
    data.Write("Languages/antimat.txt", "abc\n");
    data.Write("Languages/antimatLite.txt", "abc\n");
    EXPECT_EQ(BadWorldFilter::CheckLite("abc"), "abc");
    EXPECT_EQ(BadWorldFilter::CheckLite("a.b.c [ff0000]"), "a.b.c [ff0000]");
}

TEST_F(BadWorldFilterTest, AMissingListMasksNothing) {
    EXPECT_EQ(BadWorldFilter::Check("abc"), "abc");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "[BadWorldFilter] Languages/antimat file not found."));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "[BadWorldFilter] Languages/antimatLite file not found."));
}

}  // namespace
