/*
 * Compiles patterns and runs them over UTF-8 text, comparing each result with a table entry or a
 * literal. The texts mix Cyrillic, a character beyond the BMP and broken bytes, because matching
 * has to go by code point. A bad pattern is tried both ways it can surface, as TryCompile's text
 * and as an exception, and the case-mapping helpers are checked without a pattern.
 */
#include "engine/regex/regex.h"

#include <gtest/gtest.h>

namespace {

TEST(RegexTest, ClassesFollowUnicode) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"^\\w+$", "привет", true},   // Cyrillic letters are word characters
        {"^\\W$", "\u00A0", true},    // a no-break space is not
        {"^[а-я]{3}$", "где", true},  // a range of code points, not of bytes
        {"^[а-я]{3}$", "gde", false}, {"^.$", "\U0001F600", true},  // one character beyond the BMP
        {"abc", "xxabcyy", true},                                   // unanchored
        {"abc", "ABC", false},                                      // case-sensitive
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::Regex(c.pattern).IsMatch(c.text), c.matches)
            << c.pattern << " on " << c.text;
}

TEST(RegexTest, ReplaceAllTakesLeftmostMatchesWithoutOverlap) {
    const engine::Regex aa("aa");
    // The search resumes at the end of each match, so five letters give two pairs and one left
    // over.
    EXPECT_EQ(aa.ReplaceAll("aaaaa", "*"), "**a");
    // Empty matches count, even right after a real one: "-" before a, "-" for the b, "-" at the
    // empty place behind it, and "-" at the end.
    EXPECT_EQ(engine::Regex("b*").ReplaceAll("abc", "-"), "-a--c-");
    // The replacement stands as it is: no group references.
    EXPECT_EQ(engine::Regex("(x)").ReplaceAll("axb", "$1"), "a$1b");
    EXPECT_EQ(engine::Regex("ж").ReplaceAll("ёжик", "*"), "ё*ик");
}

TEST(RegexTest, InvalidUtf8NeverMatchesAndDoesNotStopTheSearch) {
    // The text is joined from two literals because a and b are hex digits and would be taken into
    // the \xC3 escape.
    const std::string text = std::string("ab\xC3") + "ab";
    EXPECT_EQ(engine::Regex("ab").ReplaceAll(text, "*"), std::string("*\xC3") + "*");
    EXPECT_FALSE(engine::Regex("^.+$").IsMatch("a\xFF"));
}

TEST(RegexTest, ABadPatternIsAClearError) {
    std::string why;
    EXPECT_FALSE(engine::Regex::TryCompile("([a|A]", &why));
    EXPECT_NE(why.find("offset"), std::string::npos) << why;
    // The pattern is [\], where the backslash escapes the bracket and the class is left open.
    EXPECT_THROW(engine::Regex("[\\]"), engine::RegexError);
}

TEST(RegexTest, CaseMappingCoversCyrillicAndLeavesCaselessCharacters) {
    EXPECT_EQ(engine::ToUpperChar(U'ж'), static_cast<uint32_t>(U'Ж'));
    EXPECT_EQ(engine::ToLowerChar(U'Ё'), static_cast<uint32_t>(U'ё'));
    EXPECT_EQ(engine::ToLowerChar(U'Q'), static_cast<uint32_t>(U'q'));
    EXPECT_EQ(engine::ToUpperChar(U'7'), static_cast<uint32_t>(U'7'));
    EXPECT_EQ(engine::ToUpperChar(U'|'), static_cast<uint32_t>(U'|'));
}

}  // namespace
