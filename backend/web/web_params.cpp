/*
 * Turns form-encoded text into a map of decoded names and values, and reads decimal numbers
 * strictly for callers that must refuse malformed ones. ParseParams splits the raw text and passes
 * the parts to DecodeParam; the two number parsers stand apart from both.
 */
#include "backend/web/web_params.h"

#include <charconv>

#include "engine/core/hex.h"

namespace backend {

using engine::HexDigitValue;

std::string DecodeParam(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            // "%41" gives 4 << 4 | 1 = 0x41, the letter A; the loop then skips both digits.
            out += static_cast<char>(HexDigitValue(text[i + 1]) << 4 | HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

Params ParseParams(std::string_view text) {
    Params params;
    while (!text.empty()) {
        // Splitting comes before decoding, so an encoded %26 or %3D stays inside its value.
        const size_t amp = text.find('&');
        std::string_view param = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (param.empty())
            continue;
        const size_t eq = param.find('=');
        std::string name = DecodeParam(param.substr(0, eq));
        std::string value =
            eq == std::string_view::npos ? std::string() : DecodeParam(param.substr(eq + 1));
        params.insert_or_assign(std::move(name), std::move(value));
    }
    return params;
}

std::optional<uint32_t> ParseUserId(std::string_view text) {
    uint32_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The end check refuses "12x"; 4294967296 fails as out of range, and a sign is no digit for an
    // unsigned type.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return id;
}

std::optional<int32_t> ParseInt(std::string_view text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace backend
