#pragma once
// Regular expressions over UTF-8 text with Unicode-aware classes: \w, \d,
// \s and their negations, and \p{..} properties, follow Unicode, and a
// pattern's characters are whole code points. Matching is case-sensitive
// and unanchored unless the pattern says otherwise; bytes that are not
// valid UTF-8 never match but do not stop a search. Compiled once, used
// from one thread at a time.
//
//   engine::Regex word("[a|A][\\W]*[b|B]");
//   std::string masked = word.ReplaceAll("a.b", "***");   // "***"

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// A pattern that does not compile: the reason and the byte offset in it.
class RegexError : public std::runtime_error {
public:
    RegexError(const std::string& what, size_t offset)
        : std::runtime_error(what), offset_(offset) {}
    size_t offset() const { return offset_; }

private:
    size_t offset_;
};

class Regex {
public:
    // Throws RegexError.
    explicit Regex(std::string_view pattern);
    // Nothing (with the reason) when the pattern does not compile.
    static std::optional<Regex> TryCompile(std::string_view pattern, std::string* error = nullptr);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    const std::string& Pattern() const { return pattern_; }
    // Whether the pattern matches somewhere in the text.
    bool IsMatch(std::string_view text) const;
    // Every match, leftmost first and not overlapping, replaced by the text
    // as it stands (no group references).
    std::string ReplaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Impl;
    std::string pattern_;
    std::unique_ptr<Impl> impl_;
};

// The lower-case and upper-case forms of one character by Unicode's simple
// case mapping; characters without a case stay.
uint32_t ToLowerChar(uint32_t codePoint);
uint32_t ToUpperChar(uint32_t codePoint);

}  // namespace engine
