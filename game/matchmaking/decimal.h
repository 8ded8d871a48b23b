#pragma once
// Whole numbers in decimal text, as room rows and player-count lists carry
// them: an optional sign, then digits only. Nothing for any other text or a
// number outside the type.

#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>

namespace matchmaking {

template <class T>
requires std::is_integral_v<T> std::optional<T> ParseDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || (text.front() == '-' && std::is_unsigned_v<T>))
        return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace matchmaking
