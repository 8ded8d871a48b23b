#pragma once
// Reading the parameters of a call: the query after "?" and a POST body, both
// application/x-www-form-urlencoded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/web/web_route.h"

namespace backend {

// Undoes the form encoding: '+' is a space, "%XX" the byte; a '%' without
// two hex digits after it stays as it is.
std::string DecodeParam(std::string_view text);
// "a=1&b=2" into a map; a repeated name keeps its last value, as the real
// server's scripting runtime does. A name without '=' has an empty value.
Params ParseParams(std::string_view text);
// A user id in decimal digits only; nothing for anything else or one that
// does not fit.
std::optional<uint32_t> ParseUserId(std::string_view text);
// A signed 32-bit number in decimal digits only (a leading '-' allowed).
std::optional<int32_t> ParseInt(std::string_view text);

}  // namespace backend
