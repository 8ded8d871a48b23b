#pragma once
// Typed members of the resource and bundle manifests (internal). A member
// that is missing or null leaves the value as it is; one of another type, or
// a number the value cannot hold, is an error text naming the key, never an
// exception.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine::detail {

// A whole number in the int32 range.
std::string ReadInt32(const nlohmann::json& object, const char* key, int32_t& value);
// A number whose float is finite.
std::string ReadFloat(const nlohmann::json& object, const char* key, float& value);
std::string ReadText(const nlohmann::json& object, const char* key, std::string& value);

}  // namespace engine::detail
