/*
 * Reads single members of a JSON object leniently: a missing, null, mistyped or out-of-range value
 * gives the default or an empty optional instead of an exception. The public readers go through
 * Member, and the two 32-bit ones share ReadNumber, which does the range checks.
 */
#include "game/net/json_fields.h"

#include <cmath>
#include <limits>

namespace GameLogic::JSON {
namespace {

// Treats null like a missing key. The pointer refers into `object`, so it must not outlive it.
const nlohmann::json* Member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

template <class T>
T ReadNumber(const nlohmann::json& object, std::string_view key, T defaultValue) {
    const nlohmann::json* m = Member(object, key);
    if (!m || !m->is_number())
        return defaultValue;
    if (m->is_number_float()) {
        // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5
        // gives 4.
        const double rounded = std::nearbyint(m->get<double>());
        // The check must precede the cast, since converting an out-of-range double to an integer
        // is undefined. The limits of 32-bit types are exact as doubles; those of 64-bit types
        // would not all be.
        if (!std::isfinite(rounded) ||
            rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
            rounded > static_cast<double>(std::numeric_limits<T>::max()))
            return defaultValue;
        return static_cast<T>(rounded);
    }
    // The parser stores non-negative integers as unsigned. For example, 3000000000 fits uint32_t
    // and is returned, but as int32_t it exceeds 2147483647 and gives the default.
    if (m->is_number_unsigned()) {
        const uint64_t v = m->get<uint64_t>();
        return v <= static_cast<uint64_t>(std::numeric_limits<T>::max()) ? static_cast<T>(v)
                                                                         : defaultValue;
    }
    const int64_t v = m->get<int64_t>();
    // For uint32_t the minimum is 0, so -1 gives the default. The test for v > 0 keeps a negative
    // value from turning into a huge unsigned one in the second comparison.
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
        return defaultValue;
    return static_cast<T>(v);
}

}  // namespace

std::optional<nlohmann::json> ParseObject(std::string_view text) {
    // Malformed text gives a discarded value instead of an exception, and the object test below
    // rejects it too.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

bool ReadBool(const nlohmann::json& object, std::string_view key, bool defaultValue) {
    const nlohmann::json* m = Member(object, key);
    // Only true and false count; 1 or "true" gives the default.
    return m && m->is_boolean() ? m->get<bool>() : defaultValue;
}

int32_t ReadInt32(const nlohmann::json& object, std::string_view key, int32_t defaultValue) {
    return ReadNumber<int32_t>(object, key, defaultValue);
}

uint32_t ReadUInt32(const nlohmann::json& object, std::string_view key, uint32_t defaultValue) {
    return ReadNumber<uint32_t>(object, key, defaultValue);
}

std::string ReadString(const nlohmann::json& object, std::string_view key,
                       std::string_view defaultValue) {
    // A member that holds an empty string is returned as it is; the default doesn't replace it.
    return ReadOptionalString(object, key).value_or(std::string(defaultValue));
}

std::optional<std::string> ReadOptionalString(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* m = Member(object, key);
    if (!m || !m->is_string())
        return std::nullopt;
    return m->get<std::string>();
}

std::optional<int64_t> ReadInteger(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* m = Member(object, key);
    // Floats are refused here: 5.0 gives nothing, while ReadInt32 would return 5.
    if (!m || !m->is_number_integer())
        return std::nullopt;
    // Values above 9223372036854775807 would come out negative after the conversion below.
    if (m->is_number_unsigned() &&
        m->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return m->get<int64_t>();
}

}  // namespace GameLogic::JSON
