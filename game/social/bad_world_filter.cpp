/*
 * Turns word lists into regular expressions and replaces their matches in a text with a mask. The
 * shared instance loads both lists when first asked for; BuildPattern writes one expression per
 * line and GetBadWords compiles it. Check consults the player's option and then lets Mask run the
 * full list's patterns one after another.
 */
#include "game/social/bad_world_filter.h"

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/utf8.h"
#include "engine/resources/resources.h"
#include "game/foundation/options_manager.h"

namespace {

// A word character is a letter, a non-spacing mark, a decimal digit or a
// connector punctuation; "[\W]" is one character that is none of these.
constexpr std::string_view kNonWord = "[\\W]";
// Spells out by Unicode category what the short form above stands for. GetBadWords compiles this
// one, while PatternText returns the readable short form.
constexpr std::string_view kNonWordClass = "[^\\p{L}\\p{Mn}\\p{Nd}\\p{Pc}]";

// The pattern of one line with `nonWord` as the class of non-word characters.
std::string BuildPattern(std::string_view line, std::string_view nonWord) {
    std::string pattern = "(";
    int depth = 0;
    // Steps by whole UTF-8 sequences, so a letter of several bytes stays one character in the
    // pattern.
    for (size_t i = 0; i < line.size(); i += engine::utf8::SequenceLength(line, i)) {
        const uint32_t c = engine::utf8::DecodeAt(line, i);
        // Brackets become a group of alternatives: "[ab]c" gives "(([a|A]|[b|B])[\W]*[c|C][\W]*)".
        if (c == '[') {
            pattern += '(';
            ++depth;
        } else if (c == ']') {
            // Removes the "|" left after the last alternative, which would otherwise add an empty
            // one.
            if (!pattern.empty())
                pattern.pop_back();
            pattern += ')';
            pattern += nonWord;
            pattern += '*';
            --depth;
        } else {
            std::string lower, upper;
            // Escaped so the character stands for itself: a bare "^" would open a
            // negated class that matches any character, a bare "\\" would swallow the "]".
            if (c == '^' || c == '\\') {
                lower = upper = std::string{'\\', static_cast<char>(c)};
            } else {
                engine::utf8::Append(lower, engine::ToLowerChar(c));
                engine::utf8::Append(upper, engine::ToUpperChar(c));
            }
            pattern += '[' + lower + '|' + upper + ']';
            // Outside brackets a letter may be followed by non-word characters; inside, that run
            // is added once, after the closing bracket.
            if (depth < 1) {
                pattern += nonWord;
                pattern += '*';
            } else {
                pattern += '|';
            }
        }
    }
    pattern += ')';
    return pattern;
}

}  // namespace

BadWorldFilter* BadWorldFilter::Instance() {
    return engine::LazyInstance<BadWorldFilter>([] {
        auto filter = std::make_unique<BadWorldFilter>();
        filter->Patterns = GetBadWords(FULL_LIST_PATH);
        filter->PatternsLite = GetBadWords(LITE_LIST_PATH);
        return filter;
    });
}

std::string BadWorldFilter::Check(std::string_view text) {
    // Tested before Instance, so with the option off this call does not load the lists.
    if (!OptionsManager::EnableBadWorldFilter())
        return std::string(text);
    return Instance()->Mask(text);
}

std::string BadWorldFilter::Mask(std::string_view text) const {
    std::string result(text);
    // Each pattern works on the previous one's result. A match includes the non-word run after its
    // last letter, so with "abc" listed, "abc def" becomes "***def".
    for (const engine::Regex& pattern : Patterns)
        result = pattern.ReplaceAll(result, MASK);
    return result;
}

std::string BadWorldFilter::PatternText(std::string_view line) {
    return BuildPattern(line, kNonWord);
}

std::vector<engine::Regex> BadWorldFilter::GetBadWords(std::string_view path) {
    std::vector<engine::Regex> patterns;
    const auto asset = engine::Resources::LoadText(path);
    if (!asset) {
        engine::Log::Error("[BadWorldFilter] {} file not found.", path);
        return patterns;
    }
    for (const std::string& line : asset->Lines()) {
        // Counts UTF-16 units, brackets included: "ab" is skipped, "abc" is kept.
        if (engine::utf8::Utf16Length(line) < 3)
            continue;
        std::string why;
        // A line that does not compile costs only itself; the rest of the list still loads.
        if (auto regex = engine::Regex::TryCompile(BuildPattern(line, kNonWordClass), &why))
            patterns.push_back(std::move(*regex));
        else
            engine::Log::Warning(
                "[BadWorldFilter] {}: a line that gives no pattern is skipped ({})", path, why);
    }
    return patterns;
}
