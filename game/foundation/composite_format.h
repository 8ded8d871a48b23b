#pragma once
// Composite formatting with numbered placeholders, as the system's format
// texts are written: "{0}", "{1:000}", "{2,5}", with "{{" and "}}" for
// braces. Numbers are formatted culture-invariant (no grouping, "." as the
// decimal point). Supported number formats: none, "D<n>", zero patterns
// such as "00" or "000" (at least that many digits), and for floating
// values "F<n>" and "0.00". A malformed text, a missing argument or another
// format fails with FormatError, so callers can fall back to the raw text.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace game {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument of a composite format.
class FormatArg {
public:
    template <class T>
    requires std::same_as<T, bool> FormatArg(T value) : value_(value) {}
    template <std::signed_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T value)
        : value_(static_cast<int64_t>(value)) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T value)
        : value_(static_cast<uint64_t>(value)) {}
    FormatArg(float value) : value_(value) {}
    FormatArg(double value) : value_(value) {}
    FormatArg(std::string_view value) : value_(std::string(value)) {}
    FormatArg(const char* value) : value_(std::string(value ? value : "")) {}
    FormatArg(const std::string& value) : value_(value) {}

    // The argument's text under a format (empty for none).
    std::string Format(std::string_view format) const;

private:
    std::variant<bool, int64_t, uint64_t, float, double, std::string> value_;
};

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);

template <class... A>
requires(std::constructible_from<FormatArg, const A&>&&...) std::string
    FormatComposite(std::string_view format, const A&... args) {
    const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
    return FormatComposite(format, std::span<const FormatArg>(list));
}

}  // namespace game
