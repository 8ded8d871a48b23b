#pragma once
// Typed reading of web answers by member name, the way the answer records
// are read: a member that is missing, null or of another type reads as its
// default. An integer member accepts a whole JSON number in its range (a
// fractional one rounds to nearest, halves to even); anything else is the
// default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace GameLogic::JSON {

// The answer text as a JSON object; nothing when it is not one.
std::optional<nlohmann::json> ParseObject(std::string_view text);

bool ReadBool(const nlohmann::json& object, std::string_view key, bool defaultValue = false);
int32_t ReadInt32(const nlohmann::json& object, std::string_view key, int32_t defaultValue = 0);
uint32_t ReadUInt32(const nlohmann::json& object, std::string_view key, uint32_t defaultValue = 0);
std::string ReadString(const nlohmann::json& object, std::string_view key,
                       std::string_view defaultValue = {});
// A text member, or nothing when the member is missing or not a text.
std::optional<std::string> ReadOptionalString(const nlohmann::json& object, std::string_view key);
// An integral member's value; nothing when missing or not a whole number.
std::optional<int64_t> ReadInteger(const nlohmann::json& object, std::string_view key);

}  // namespace GameLogic::JSON
