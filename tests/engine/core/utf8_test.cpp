/*
 * These tests check encoding, counting and cutting of UTF-8 text by whole characters, including
 * text that is not valid. A byte that belongs to no valid sequence counts as one character of its
 * own, so each input can be walked to its end and no byte is lost. Lengths and prefixes in UTF-16
 * units follow the same rule, with two units for a character above U+FFFF.
 */
#include "engine/core/utf8.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

namespace utf8 = engine::utf8;

TEST(Utf8Test, AppendWritesOneToFourBytesAndReplacesWhatIsNoCharacter) {
    struct Case {
        uint32_t codePoint;
        // The zero character needs its length given, because a view made from a plain C string
        // would end before it.
        std::string_view bytes;
    };
    // The values sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800,
    // 0xFFFF and 0x10000. Surrogates and values past the range come out as the three bytes of
    // U+FFFD.
    const Case cases[] = {
        {0x00, std::string_view("\0", 1)},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},  // a lone surrogate
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},  // past the last code point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        // Starts with a character in it, to show that Append adds to the string and does not
        // replace it.
        std::string out = "x";
        utf8::Append(out, c.codePoint);
        EXPECT_EQ(out, "x" + std::string(c.bytes));
        EXPECT_EQ(utf8::Count(c.bytes), 1u);
        EXPECT_EQ(utf8::SequenceLength(c.bytes, 0), c.bytes.size());
    }
}

// A text, its characters, its UTF-16 units, and the first two characters.
struct TextCase {
    const char* name;
    std::string_view text;
    size_t characters;
    size_t utf16;
    std::string_view firstTwo;
};

TEST(Utf8Test, CountsAndCutsAtWholeCharacters) {
    // A broken sequence is split into single bytes: in "x\xE2\x82" the lead lacks its last byte,
    // so there are three characters and the first two are "x\xE2". A hex escape takes in every hex
    // digit after it, so the letters that follow one here are not a to f.
    const TextCase cases[] = {
        {"empty", "", 0, 0, ""},
        {"ascii", "abc", 3, 3, "ab"},
        {"two-byte", "\xC3\xA9t\xC3\xA9", 3, 3, "\xC3\xA9t"},
        {"three-byte", "\xE2\x82\xAC\xE2\x82\xAC!", 3, 3, "\xE2\x82\xAC\xE2\x82\xAC"},
        {"four-byte takes a surrogate pair", "\xF0\x9F\x98\x80z", 2, 3, "\xF0\x9F\x98\x80z"},
        {"stray continuation byte", "\x80xy", 3, 3, "\x80x"},
        {"lead cut short at the end", "x\xE2\x82", 3, 3, "x\xE2"},
        {"lead followed by ascii", "\xC3xy", 3, 3, "\xC3x"},
        {"overlong form", "\xC0\xAFz", 3, 3, "\xC0\xAF"},
        {"overlong three-byte form", "\xE0\x80\xAF", 3, 3, "\xE0\x80"},
        {"encoded surrogate", "\xED\xA0\x80", 3, 3, "\xED\xA0"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4, 4, "\xF4\x90"},
        {"byte that is never a lead", "\xFF\xFEz", 3, 3, "\xFF\xFE"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8::Count(c.text), c.characters);
        EXPECT_EQ(utf8::Utf16Length(c.text), c.utf16);
        EXPECT_EQ(utf8::Prefix(c.text, 2), c.firstTwo);
        EXPECT_EQ(utf8::Prefix(c.text, c.characters), c.text);
        EXPECT_EQ(utf8::Prefix(c.text, c.characters + 5), c.text);
        EXPECT_EQ(utf8::Offset(c.text, c.characters), c.text.size());
        size_t bytes = 0;
        // Ends only if each position inside the text gives a length of at least one. The sum
        // equals the size only if the last sequence does not reach past the end.
        for (size_t i = 0; i < c.text.size(); i += utf8::SequenceLength(c.text, i))
            bytes += utf8::SequenceLength(c.text, i);
        EXPECT_EQ(bytes, c.text.size());  // every byte belongs to exactly one character
    }
    // The end of the text gives zero, so a loop that advances by this length has to check the size
    // first.
    EXPECT_EQ(utf8::SequenceLength("a", 1), 0u);
}

TEST(Utf8Test, Utf16PrefixNeverSplitsASurrogatePair) {
    const std::string_view text = "xy\xF0\x9F\x98\x80zw";  // 2 + 2 + 2 units
    const std::string_view expected[] = {
        "",
        "x",
        "xy",
        "xy",
        "xy\xF0\x9F\x98\x80",
        "xy\xF0\x9F\x98\x80z",
        "xy\xF0\x9F\x98\x80zw",
        "xy\xF0\x9F\x98\x80zw",
    };
    // The index is the number of units allowed. Three would cut the pair in half, so the result
    // stays "xy" until four are allowed, and seven is more than the text has.
    for (size_t units = 0; units < std::size(expected); ++units) {
        SCOPED_TRACE(units);
        EXPECT_EQ(utf8::Utf16Prefix(text, units), expected[units]);
    }
}

}  // namespace
