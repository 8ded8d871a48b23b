/*
 * Measures, strips and escapes the inline markup of label text, and converts colours to and from
 * hexadecimal digits. ParseSymbol and ParseEscape measure what starts at one index and change
 * nothing. StripSymbols walks the text with both, and EscapeSymbols rewrites each bracket so that
 * this walk gives the original text back.
 */
#include "engine/ui/ui_text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/hex.h"

namespace engine::ui {
namespace {

using engine::HexDigitValue;

bool AllHex(std::string_view s) {
    for (char c : s)
        if (HexDigitValue(c) < 0)
            return false;
    return !s.empty();
}

// Each entry includes its closing bracket, so none is a prefix of another and the order of the
// search has no effect.
constexpr std::string_view kStyleSymbols[] = {"[-]",    "[b]",   "[/b]",   "[i]",   "[/i]", "[u]",
                                              "[/u]",   "[s]",   "[/s]",   "[c]",   "[/c]", "[sub]",
                                              "[/sub]", "[sup]", "[/sup]", "[/url]"};

constexpr std::string_view kEscapedBracket = "[[]";

char HexChar(int v) {
    return "0123456789ABCDEF"[v & 15];
}

// Clamps before scaling, so a channel outside 0..1 still gives two digits: 0.5 becomes 127.5,
// rounds to 128 and is written as 80.
void AppendByte(std::string& out, float channel) {
    const int v = static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
    out.push_back(HexChar(v >> 4));
    out.push_back(HexChar(v));
}

}  // namespace

size_t UIText::ParseSymbol(std::string_view text, size_t index) {
    if (index >= text.size() || text[index] != '[')
        return 0;
    const std::string_view rest = text.substr(index);
    for (std::string_view s : kStyleSymbols)
        if (rest.substr(0, s.size()) == s)
            return s.size();
    if (rest.substr(0, 5) == "[url=") {
        // A link tag that is not closed counts as plain text.
        const size_t close = rest.find(']');
        return close == std::string_view::npos ? 0 : close + 1;
    }
    // The closing bracket must follow the digits directly: [FF0000] measures 8, while [FF00] is
    // plain text.
    for (size_t digits : {size_t{6}, size_t{8}})
        if (rest.size() >= digits + 2 && rest[digits + 1] == ']' && AllHex(rest.substr(1, digits)))
            return digits + 2;
    return 0;
}

// `index` may equal the text's size but not exceed it, since substr throws past the end.
size_t UIText::ParseEscape(std::string_view text, size_t index) {
    return text.substr(index, kEscapedBracket.size()) == kEscapedBracket ? kEscapedBracket.size()
                                                                         : 0;
}

std::string UIText::StripSymbols(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Consumes the three characters together; taken one by one, "[[]" would come out whole.
        if (const size_t e = ParseEscape(text, i)) {
            out.push_back('[');
            i += e;
            continue;
        }
        const size_t n = ParseSymbol(text, i);
        if (n > 0) {
            i += n;
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
    return out;
}

std::string UIText::EscapeSymbols(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '[')
            out += kEscapedBracket;
        else
            out.push_back(c);
    }
    return out;
}

std::string UIText::EncodeColor(const glm::vec4& color) {
    std::string out = EncodeColor24(color);
    AppendByte(out, color.a);
    return out;
}

std::string UIText::EncodeColor24(const glm::vec4& color) {
    std::string out;
    AppendByte(out, color.r);
    AppendByte(out, color.g);
    AppendByte(out, color.b);
    return out;
}

bool UIText::ParseColor(std::string_view hex, glm::vec4& out) {
    // Checked in full before `out` is written, so a failed read leaves it untouched and the digit
    // values below are not negative.
    if ((hex.size() != 6 && hex.size() != 8) || !AllHex(hex))
        return false;
    auto byte = [&](size_t i) {
        return (HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1])) / 255.0f;
    };
    out = {byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : 1.0f};
    return true;
}

}  // namespace engine::ui
