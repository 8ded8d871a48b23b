/*
 * Copies typed members of a parsed JSON object into the caller's variables. Each reader finds its
 * member through one shared lookup, checks type and range, and only then writes, so a default set
 * by the caller survives both an absent member and an error. An empty result means success, which
 * includes the absent member.
 */
#include "engine/resources/manifest_fields.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace engine::detail {
namespace {

const nlohmann::json* Member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string NotA(const char* key, const char* what) {
    return std::string("\"") + key + "\" is not " + what;
}

}  // namespace

std::string ReadInt32(const nlohmann::json& object, const char* key, int32_t& value) {
    const nlohmann::json* m = Member(object, key);
    if (!m)
        return {};
    // Tested before the signed case, because is_number_integer also holds for unsigned values, and
    // one above the int64 range would wrap when read as int64_t.
    if (m->is_number_unsigned()) {
        if (m->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return NotA(key, "a 32-bit whole number");
        value = static_cast<int32_t>(m->get<uint64_t>());
        return {};
    }
    if (m->is_number_integer()) {
        const int64_t v = m->get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return NotA(key, "a 32-bit whole number");
        value = static_cast<int32_t>(v);
        return {};
    }
    if (m->is_number_float()) {
        const double d = m->get<double>();
        // 512.0 passes as 512 and 1.5 is refused; the range test must precede the cast, which is
        // undefined for values that do not fit.
        if (std::trunc(d) != d || d < std::numeric_limits<int32_t>::min() ||
            d > std::numeric_limits<int32_t>::max())
            return NotA(key, "a 32-bit whole number");
        value = static_cast<int32_t>(d);
        return {};
    }
    return NotA(key, "a number");
}

std::string ReadFloat(const nlohmann::json& object, const char* key, float& value) {
    const nlohmann::json* m = Member(object, key);
    if (!m)
        return {};
    if (!m->is_number())
        return NotA(key, "a number");
    const double d = m->get<double>();
    // Written as a negation so that NaN, which fails each comparison, is refused too.
    if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
        return NotA(key, "a number in the range of a float");
    value = static_cast<float>(d);
    return {};
}

std::string ReadText(const nlohmann::json& object, const char* key, std::string& value) {
    const nlohmann::json* m = Member(object, key);
    if (!m)
        return {};
    if (!m->is_string())
        return NotA(key, "a text");
    value = m->get<std::string>();
    return {};
}

}  // namespace engine::detail
