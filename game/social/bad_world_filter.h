#pragma once
// Masks listed bad words in texts that come from other players. Each line of
// a word list becomes one pattern that matches the word with its letters in
// either case and any run of non-word characters after each letter, so a
// word spelt with blanks or punctuation between its letters matches too;
// "[" and "]" in a line enclose alternative letters. Lines shorter than 3
// characters are skipped, as is a line that gives no valid pattern.
//
// Check masks the battle chat's lines while the player's bad-word option is
// on; CheckLite, which the shown player names pass through, changes
// nothing. The clan chat and the private chat pass through neither.

#include <string>
#include <string_view>
#include <vector>

#include "engine/regex/regex.h"

class BadWorldFilter {
public:
    static constexpr std::string_view FULL_LIST_PATH = "Languages/antimat";
    static constexpr std::string_view LITE_LIST_PATH = "Languages/antimatLite";
    static constexpr std::string_view MASK = "***";

    // Made on first use: both lists are built at once, the full one first.
    static BadWorldFilter* Instance();

    // The text with every match of each full-list pattern replaced by
    // "***" while the option is on; otherwise the text as it is.
    static std::string Check(std::string_view text);
    static std::string CheckLite(std::string_view text) { return std::string(text); }

    // The patterns of one word list, in line order; empty (with an
    // error-log line) when there is no list at the path.
    static std::vector<engine::Regex> GetBadWords(std::string_view path);
    // The pattern text of one line, as "([a|A][\W]*[b|B][\W]*)".
    static std::string PatternText(std::string_view line);

    std::vector<engine::Regex> Patterns;
    std::vector<engine::Regex> PatternsLite;  // built, never applied

private:
    std::string Mask(std::string_view text) const;
};
