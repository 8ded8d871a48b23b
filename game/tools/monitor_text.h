#pragma once
// Text forms the staff monitors' tables share: a value padded on the right
// to a column (a longer text is kept whole), a float in its general form
// (up to 7 significant digits, no trailing zeros), a figure cut toward zero.

#include <cstdint>
#include <string>
#include <string_view>

namespace ServersMonitors {

std::string Column(std::string_view text, size_t width);
std::string Column(int64_t value, size_t width);
std::string GeneralFloat(float value);
// The float cut toward zero, as an integer's text ("-0.5" is "0").
std::string TruncatedFloat(float value);

}  // namespace ServersMonitors
