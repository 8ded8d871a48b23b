#pragma once
// Texts meant for labels carry rich-text tags ("<color=#ff9900>",
// "</color>", "<b>", "<size=20>", ...); a terminal shows them without.

#include <string>
#include <string_view>

namespace engine {

// The text without those tags; any other '<' stays.
std::string PlainText(std::string_view text);

}  // namespace engine
