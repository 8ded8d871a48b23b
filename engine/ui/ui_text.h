#pragma once
// Text helpers of the toolkit: the inline markup labels understand.
// Characters and UTF-16 lengths are engine/core/utf8.h's.
//
// Markup: [RRGGBB] or [RRGGBBAA] starts a colour and [-] ends it; [b] [i]
// [u] [s] [sub] [sup] [c] and their closing forms switch styles; [url=...]
// and [/url] mark links. Labels keep markup in their text; it has no width.
// "[[]" is an escaped "[": one character wide, shown as "[" and never the
// start of a symbol, so EscapeSymbols makes any text show as written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

namespace engine::ui {

class UIText {
public:
    // Length of the markup symbol starting at `index`, 0 when there is none.
    static size_t ParseSymbol(std::string_view text, size_t index);
    // 3 when an escaped "[" starts at `index`, else 0.
    static size_t ParseEscape(std::string_view text, size_t index);
    // The text as a label that reads markup shows it: symbols dropped,
    // escapes shown as "[".
    static std::string StripSymbols(std::string_view text);
    // Every "[" escaped: the text shows as written, markup and all.
    static std::string EscapeSymbols(std::string_view text);

    // "RRGGBBAA" / "RRGGBB" in upper-case hexadecimal.
    static std::string EncodeColor(const glm::vec4& color);
    static std::string EncodeColor24(const glm::vec4& color);
    // Reads 6 or 8 hexadecimal digits; false for anything else.
    static bool ParseColor(std::string_view hex, glm::vec4& out);
};

}  // namespace engine::ui
