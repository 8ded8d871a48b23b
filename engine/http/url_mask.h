#pragma once
// Session credentials travel in the query of every web call
// ("kxid=<user>&kxkey=<key>&"); log lines, error texts and problem reports
// must never carry them.

#include <string>
#include <string_view>

namespace engine::http {

// Returns the text with the value of every "kxid=" and "kxkey=" parameter
// replaced by "***", escaped or not: a value runs to the next "&", blank or
// quote. Works on whole URLs and on any text that quotes one.
std::string MaskUrl(std::string_view text);

}  // namespace engine::http
