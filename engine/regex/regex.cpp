/*
 * Wraps PCRE2 for UTF-8 text and maps the case of single characters. Constructing a Regex compiles
 * the pattern and allocates one block of match data sized for it; both live in Impl and are freed
 * together. Every search writes its result into that shared block, even from const methods, which
 * is why one Regex must not be used by two threads at once. Case mapping is separate from the
 * regex code and rests on a locale facet that is looked up once.
 */
#include "engine/regex/regex.h"

#include <cwctype>
#include <locale>

// Must come before pcre2.h, which uses it to map the generic pcre2_ names to the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace engine {

struct Regex::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    // Both free functions accept null, so this also works for an Impl that was only partly filled
    // when the constructor threw.
    ~Impl() {
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
};

namespace {

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    // A negative result means the code is unknown or the text did not fit, so the bare number is
    // reported.
    if (pcre2_get_error_message(code, buffer, sizeof(buffer)) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char*>(buffer);
}

const char* Bytes(std::string_view text) {
    // A zero-length view may hold no pointer; PCRE2 wants one.
    return text.data() ? text.data() : "";
}

}  // namespace

Regex::Regex(std::string_view pattern) : pattern_(pattern), impl_(std::make_unique<Impl>()) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    impl_->code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Bytes(pattern)), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    // Throwing here leaks nothing: impl_ is already a complete member, so its destructor runs.
    if (!impl_->code)
        throw RegexError(ErrorText(error) + " at offset " + std::to_string(offset), offset);
    impl_->match = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
    if (!impl_->match)
        throw RegexError("no memory for the match data", 0);
}

std::optional<Regex> Regex::TryCompile(std::string_view pattern, std::string* error) {
    try {
        return Regex(pattern);
    } catch (const RegexError& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it. A
// moved-from Regex has no Impl, so it may only be assigned to or destroyed.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::IsMatch(std::string_view text) const {
    const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(Bytes(text)), text.size(),
                               0, 0, impl_->match, nullptr);
    // Negative codes cover both no match and errors during matching, such as a limit being
    // reached; both read as false.
    return rc >= 0;
}

// Copies the gap before each match, then the replacement, and finally the tail. Replacing x* with
// - in "ab" finds empty matches at 0, 1 and 2 and gives "-a-b-".
std::string Regex::ReplaceAll(std::string_view text, std::string_view replacement) const {
    std::string out;
    size_t copied = 0;  // text before this is in `out`
    size_t start = 0;
    // The start may equal the size, so that a pattern such as $ can still match at the very end.
    while (start <= text.size()) {
        const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(Bytes(text)),
                                   text.size(), start, 0, impl_->match, nullptr);
        if (rc < 0)
            break;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(impl_->match);
        const size_t begin = ovector[0];
        const size_t end = ovector[1];
        if (begin < copied || end < begin)
            break;  // \K tricks; leave the rest as it is
        out.append(text.substr(copied, begin - copied));
        out.append(replacement);
        copied = end;
        if (end == begin) {
            // An empty match: step over one whole character.
            if (end >= text.size())
                break;
            // Restarting at the same place would find the same empty match for ever. UTF-8
            // continuation bytes have the form 10xxxxxx, so skipping them keeps start on a
            // character boundary; for a two-byte character at 0, next becomes 2.
            size_t next = end + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            out.append(text.substr(end, next - end));
            copied = next;
            start = next;
        } else {
            start = end;
        }
    }
    if (copied < text.size())
        out.append(text.substr(copied));
    return out;
}

namespace {

const std::ctype<wchar_t>* CaseTable() {
    static const std::ctype<wchar_t>* table = []() -> const std::ctype<wchar_t>* {
        try {
            // Static because the facet belongs to the locale: the returned pointer stays valid
            // only while a locale holding it exists.
            static const std::locale utf8("C.UTF-8");
            return &std::use_facet<std::ctype<wchar_t>>(utf8);
        } catch (const std::runtime_error&) {
            // Without the C.UTF-8 locale the table stays null for the rest of the process, and
            // characters beyond ASCII keep their case.
            return nullptr;
        }
    }();
    return table;
}

}  // namespace

uint32_t ToLowerChar(uint32_t codePoint) {
    // ASCII needs no locale: 'A' is 65 and becomes 97, 'a'.
    if (codePoint < 0x80)
        return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 32 : codePoint;
    const auto* table = CaseTable();
    return table ? static_cast<uint32_t>(table->tolower(static_cast<wchar_t>(codePoint)))
                 : codePoint;
}

uint32_t ToUpperChar(uint32_t codePoint) {
    if (codePoint < 0x80)
        return codePoint >= 'a' && codePoint <= 'z' ? codePoint - 32 : codePoint;
    const auto* table = CaseTable();
    return table ? static_cast<uint32_t>(table->toupper(static_cast<wchar_t>(codePoint)))
                 : codePoint;
}

}  // namespace engine
