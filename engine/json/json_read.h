#pragma once
// Typed reading of JSON members, with errors that say where: the file or
// answer, and the key path inside it. A member of the wrong type, a number
// out of its type's range or a fractional number where a whole one belongs
// is an engine::json::Error (never nlohmann's type_error); an absent or null
// optional member takes the caller's default. Error texts never quote a
// value: a mistyped member may be a secret.
//
//   const engine::json::Context ctx(path.string());
//   const auto doc = engine::json::ParseObject(text, ctx);
//   auto version = engine::json::ReadOr(doc, "version", "", ctx);      // std::string
//   auto port = engine::json::Read<int32_t>(doc, "port", ctx);         // required
//   if (const auto* srvs = engine::json::ArrayOr(doc, "srvs", ctx))
//       for (size_t i = 0; i < srvs->size(); ++i)
//           ReadItem((*srvs)[i], ctx.Member("srvs").Element(i));
//
// Works with nlohmann::json and nlohmann::ordered_json alike.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace engine::json {

template <class J>
concept Value = nlohmann::detail::is_basic_json<J>::value;

// A read that failed: "<source>: \"<path>\" <problem>", or "<source>:
// <problem>" for the document itself.
class Error : public std::runtime_error {
public:
    Error(std::string source, std::string path, std::string problem);
    const std::string& source() const { return source_; }
    // "srvs[2].h"; empty for the document itself.
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

private:
    std::string source_;
    std::string path_;
    std::string problem_;
};

// Where a value sits: the source (a file's path, "the sign-in answer") and
// the key path of the value inside it.
class Context {
public:
    explicit Context(std::string source, std::string path = {})
        : source_(std::move(source)), path_(std::move(path)) {}

    const std::string& source() const { return source_; }
    const std::string& path() const { return path_; }
    // The member `key` of the value here, and the element `index`.
    Context Member(std::string_view key) const;
    Context Element(size_t index) const;

    [[noreturn]] void Fail(std::string problem) const;

private:
    std::string source_;
    std::string path_;
};

// Parses a whole text; an Error unless it is valid JSON (an object for
// ParseObject).
template <Value J = nlohmann::json>
J Parse(std::string_view text, const Context& ctx);
template <Value J = nlohmann::json>
J ParseObject(std::string_view text, const Context& ctx);
// A whole file parsed; an Error naming the file when it cannot be read or
// is not valid JSON. Its members are read with Context(file.string()).
template <Value J = nlohmann::json>
J ParseFile(const std::filesystem::path& file);
// The text as a JSON object; nothing when it is not valid JSON or not an object.
template <Value J = nlohmann::json>
std::optional<J> TryParseObject(std::string_view text);

// The value itself as T: bool, a text (std::string), an integral type
// (range-checked; a whole floating-point number such as 1e3 counts) or
// float and double (any finite number).
template <class T, Value J>
T As(const J& value, const Context& ctx);

// A member that must be there and not null.
template <class T, Value J>
T Read(const J& object, std::string_view key, const Context& ctx);
// A member that may be absent or null; nothing then.
template <class T, Value J>
std::optional<T> ReadOptional(const J& object, std::string_view key, const Context& ctx);
// A member that may be absent or null; `fallback` then. A text fallback
// reads a std::string.
template <class T, Value J>
T ReadOr(const J& object, std::string_view key, const T& fallback, const Context& ctx);
template <Value J>
std::string ReadOr(const J& object, std::string_view key, const char* fallback, const Context& ctx);

// The value itself, which must be an object (a list).
template <Value J>
const J& AsObject(const J& value, const Context& ctx);
template <Value J>
const J& AsArray(const J& value, const Context& ctx);
// A member that must be an object (a list) when present; null when absent or null.
template <Value J>
const J* ObjectOr(const J& object, std::string_view key, const Context& ctx);
template <Value J>
const J* ArrayOr(const J& object, std::string_view key, const Context& ctx);

// [SECTION] implementation

namespace detail {

// "a text", "a whole number", "a list", ... for error texts.
std::string_view KindName(nlohmann::json::value_t kind);
[[noreturn]] void FailKind(const Context& ctx, nlohmann::json::value_t actual,
                           std::string_view wanted);
[[noreturn]] void FailRange(const Context& ctx, const std::string& range);
[[noreturn]] void FailParse(const Context& ctx, size_t byte);
std::string ReadWholeFile(const std::filesystem::path& file);

template <class T>
T Integral(const Context& ctx, nlohmann::json::value_t kind, int64_t i, uint64_t u, double d) {
    using L = std::numeric_limits<T>;
    switch (kind) {
        case nlohmann::json::value_t::number_integer:
            if constexpr (std::is_signed_v<T>) {
                if (i >= static_cast<int64_t>(L::min()) && i <= static_cast<int64_t>(L::max()))
                    return static_cast<T>(i);
            } else {
                if (i >= 0 && static_cast<uint64_t>(i) <= static_cast<uint64_t>(L::max()))
                    return static_cast<T>(i);
            }
            break;
        case nlohmann::json::value_t::number_unsigned:
            if (u <= static_cast<uint64_t>(L::max()))
                return static_cast<T>(u);
            break;
        case nlohmann::json::value_t::number_float: {
            if (std::isfinite(d) && std::trunc(d) != d)
                ctx.Fail("is not a whole number");
            // 2^digits is exact in a double and lies just past the type's end.
            const double end = std::ldexp(1.0, L::digits);
            const double start = std::is_signed_v<T> ? -end : 0.0;
            if (std::isfinite(d) && d >= start && d < end)
                return static_cast<T>(d);
            break;
        }
        default:
            FailKind(ctx, kind, "a whole number");
    }
    FailRange(ctx, std::to_string(L::min()) + " to " + std::to_string(L::max()));
}

template <Value J>
const J* Member(const J& object, std::string_view key, const Context& ctx) {
    if (!object.is_object())
        FailKind(ctx, object.type(), "an object");
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace detail

template <Value J>
J Parse(std::string_view text, const Context& ctx) {
    try {
        return J::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // Only the place: the text around it may hold a secret.
        detail::FailParse(ctx, e.byte);
    } catch (const nlohmann::json::out_of_range&) {
        // A number past what a double holds ("1e999").
        ctx.Fail("holds a number too large to read");
    }
}

template <Value J>
J ParseObject(std::string_view text, const Context& ctx) {
    J value = Parse<J>(text, ctx);
    AsObject(value, ctx);
    return value;
}

template <Value J>
J ParseFile(const std::filesystem::path& file) {
    return Parse<J>(detail::ReadWholeFile(file), Context(file.string()));
}

template <Value J>
std::optional<J> TryParseObject(std::string_view text) {
    J value = J::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    return value;
}

template <class T, Value J>
T As(const J& value, const Context& ctx) {
    using nlohmann::json;
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            detail::FailKind(ctx, value.type(), "true or false");
        return value.template get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            detail::FailKind(ctx, value.type(), "a text");
        return value.template get<std::string>();
    } else if constexpr (std::is_integral_v<T>) {
        const auto kind = value.type();
        const bool integer = kind == json::value_t::number_integer;
        const bool natural = kind == json::value_t::number_unsigned;
        const bool real = kind == json::value_t::number_float;
        return detail::Integral<T>(ctx, kind, integer ? value.template get<int64_t>() : 0,
                                   natural ? value.template get<uint64_t>() : 0,
                                   real ? value.template get<double>() : 0.0);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number())
            detail::FailKind(ctx, value.type(), "a number");
        const double d = value.template get<double>();
        if (!std::isfinite(d))
            detail::FailKind(ctx, value.type(), "a finite number");
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
            detail::FailRange(ctx, std::is_same_v<T, float> ? "of a float" : "of a double");
        return static_cast<T>(d);
    } else {
        static_assert(std::is_same_v<T, bool>, "no typed reader for this type");
    }
}

template <class T, Value J>
T Read(const J& object, std::string_view key, const Context& ctx) {
    const J* member = detail::Member(object, key, ctx);
    if (!member) {
        const auto it = object.find(key);
        ctx.Member(key).Fail(it == object.end() ? "is missing" : "is null");
    }
    return As<T>(*member, ctx.Member(key));
}

template <class T, Value J>
std::optional<T> ReadOptional(const J& object, std::string_view key, const Context& ctx) {
    const J* member = detail::Member(object, key, ctx);
    if (!member)
        return std::nullopt;
    return As<T>(*member, ctx.Member(key));
}

template <class T, Value J>
T ReadOr(const J& object, std::string_view key, const T& fallback, const Context& ctx) {
    const J* member = detail::Member(object, key, ctx);
    return member ? As<T>(*member, ctx.Member(key)) : fallback;
}

template <Value J>
std::string ReadOr(const J& object, std::string_view key, const char* fallback,
                   const Context& ctx) {
    return ReadOr<std::string>(object, key, std::string(fallback), ctx);
}

template <Value J>
const J& AsObject(const J& value, const Context& ctx) {
    if (!value.is_object())
        detail::FailKind(ctx, value.type(), "an object");
    return value;
}

template <Value J>
const J& AsArray(const J& value, const Context& ctx) {
    if (!value.is_array())
        detail::FailKind(ctx, value.type(), "a list");
    return value;
}

template <Value J>
const J* ObjectOr(const J& object, std::string_view key, const Context& ctx) {
    const J* member = detail::Member(object, key, ctx);
    return member ? &AsObject(*member, ctx.Member(key)) : nullptr;
}

template <Value J>
const J* ArrayOr(const J& object, std::string_view key, const Context& ctx) {
    const J* member = detail::Member(object, key, ctx);
    return member ? &AsArray(*member, ctx.Member(key)) : nullptr;
}

}  // namespace engine::json
