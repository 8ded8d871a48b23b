#pragma once
// Reading the members of the chest answers: a missing or null member is its
// default; a member of another type or out of its range is an
// engine::json::Error naming the chest answer and the key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"

namespace chest_answer {

inline const engine::json::Context& Source() {
    static const engine::json::Context context("the chest answer");
    return context;
}
inline std::optional<nlohmann::json> Parse(std::string_view text) {
    return engine::json::TryParseObject(text);
}
inline bool Flag(const nlohmann::json& o, std::string_view key) {
    return engine::json::ReadOr(o, key, false, Source());
}
inline int32_t Int(const nlohmann::json& o, std::string_view key) {
    return engine::json::ReadOr<int32_t>(o, key, 0, Source());
}
inline uint32_t UInt(const nlohmann::json& o, std::string_view key) {
    return engine::json::ReadOr<uint32_t>(o, key, 0, Source());
}
inline int64_t Long(const nlohmann::json& o, std::string_view key) {
    return engine::json::ReadOr<int64_t>(o, key, 0, Source());
}
inline std::string Text(const nlohmann::json& o, std::string_view key) {
    return engine::json::ReadOr(o, key, "", Source());
}

}  // namespace chest_answer
