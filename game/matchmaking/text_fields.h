#pragma once
// The plain text forms of room data: separated lists (room names, word
// lists, player counts, room rows) and whole numbers in decimal text.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace matchmaking {

// The parts between separators, empty ones kept in place; nothing for "".
inline std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> out;
    if (text.empty())
        return out;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        out.emplace_back(text.substr(start, at - start));
        if (at == std::string_view::npos)
            return out;
        start = at + 1;
    }
}

// An optional sign, then digits only. Nothing for any other text or a number
// outside the type.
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
