#pragma once
// Text helpers of the toolkit: the inline markup labels understand, and
// lengths in UTF-16 units (the unit input limits count in).
//
// Markup: [RRGGBB] or [RRGGBBAA] starts a colour and [-] ends it; [b] [i]
// [u] [s] [sub] [sup] [c] and their closing forms switch styles; [url=...]
// and [/url] mark links. Labels keep markup in their text; it has no width.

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
    // The text without its markup.
    static std::string StripSymbols(std::string_view text);

    // "RRGGBBAA" / "RRGGBB" in upper-case hexadecimal.
    static std::string EncodeColor(const glm::vec4& color);
    static std::string EncodeColor24(const glm::vec4& color);
    // Reads 6 or 8 hexadecimal digits; false for anything else.
    static bool ParseColor(std::string_view hex, glm::vec4& out);

    // UTF-16 units of a UTF-8 text; malformed bytes count one unit each.
    static size_t Utf16Length(std::string_view text);
    // The longest prefix of whole characters within `units` UTF-16 units.
    static std::string TruncateUtf16(std::string_view text, size_t units);
    // Number of characters (code points).
    static size_t CharacterCount(std::string_view text);
    // Bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
    static size_t CharacterBytes(char lead);
};

}  // namespace engine::ui
