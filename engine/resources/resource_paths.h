#pragma once
// Path helpers shared by resources and asset bundles (internal).

#include <string>
#include <string_view>

namespace engine::detail {

// ASCII letters lower-cased; other bytes (UTF-8 names) are kept, so names
// outside ASCII match exactly.
std::string LowerAscii(std::string_view text);
void LowerAsciiInPlace(std::string& text);
// The part after the last "/".
std::string_view LastSegment(std::string_view path);

}  // namespace engine::detail
