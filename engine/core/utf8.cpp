/*
 * Encodes single code points as UTF-8 and walks text character by character. SequenceLength alone
 * judges whether bytes are well formed; decoding, counting and cutting all step by its result, so
 * they agree on where characters begin. Before the end of the text it returns at least 1, which
 * keeps those loops moving on malformed input.
 */
#include "engine/core/utf8.h"

namespace engine::utf8 {
namespace {

// A position past the end fails like a wrong byte, so callers need no length check for sequences
// cut short. The cast matters where char is signed, as bytes from 0x80 up would compare as
// negative.
bool InRange(std::string_view text, size_t at, unsigned char low, unsigned char high) {
    if (at >= text.size())
        return false;
    const auto c = static_cast<unsigned char>(text[at]);
    return c >= low && c <= high;
}

}  // namespace

void Append(std::string& out, uint32_t codePoint) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // The shift binds tighter than the bitwise or. U+00E9 becomes 0xC3 (0xC0 | 3) and then
        // 0xA9 (0x80 | 0x29).
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | codePoint >> 18);
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

size_t SequenceLength(std::string_view text, size_t at) {
    if (at >= text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    // The second byte's range excludes overlong forms, surrogates and values
    // past U+10FFFF (RFC 3629's table).
    size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // 0xE0 0x9F could reach only U+07FF, which fits in two bytes, and 0xED 0xA0 would start at
        // U+D800, the first surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    // A failure gives 1, not the number of bytes that matched: a final 0xE2 0x82 counts as two
    // characters, since 0x82 is then judged on its own.
    if (!InRange(text, at + 1, low, high))
        return 1;
    for (size_t i = 2; i < length; ++i)
        if (!InRange(text, at + i, 0x80, 0xBF))
            return 1;
    return length;
}

uint32_t DecodeAt(std::string_view text, size_t at) {
    const size_t n = SequenceLength(text, at);
    if (n == 0)
        return 0xFFFD;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (n == 1)
        return lead < 0x80 ? lead : 0xFFFD;
    // The mask drops the lead's length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    uint32_t cp = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i)
        cp = cp << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return cp;
}

size_t Count(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); i += SequenceLength(text, i))
        ++count;
    return count;
}

size_t Offset(std::string_view text, size_t index) {
    size_t i = 0;
    for (size_t seen = 0; seen < index && i < text.size(); ++seen)
        i += SequenceLength(text, i);
    return i;
}

std::string_view Prefix(std::string_view text, size_t count) {
    return text.substr(0, Offset(text, count));
}

size_t Utf16Length(std::string_view text) {
    size_t units = 0;
    for (size_t i = 0, n = 0; i < text.size(); i += n) {
        n = SequenceLength(text, i);
        units += n == 4 ? 2 : 1;
    }
    return units;
}

std::string_view Utf16Prefix(std::string_view text, size_t units) {
    size_t used = 0, i = 0;
    while (i < text.size()) {
        const size_t n = SequenceLength(text, i);
        const size_t u = n == 4 ? 2 : 1;
        // A surrogate pair is not split: with 2 units, "a" followed by a four-byte character stops
        // after the "a", as 1 + 2 exceeds 2.
        if (used + u > units)
            break;
        used += u;
        i += n;
    }
    return text.substr(0, i);
}

}  // namespace engine::utf8
