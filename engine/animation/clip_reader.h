#pragma once
// Clips as data: a list of {"name", "length", "wrap", "events"} objects, in
// a clip-set file of its own ({"clips": [...]}, under data/Animation/Clips)
// or inside a controller or model. Wrap is "Default", "Once", "Loop",
// "PingPong" or "ClampForever" ("loop": true is short for "Loop"). An event
// is {"time", "function", "float", "int", "string"}, its time within the
// clip. Errors are engine::json::Error naming the source and the member.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/animation/animation_clip.h"
#include "engine/json/json_read.h"

namespace engine {

std::vector<AnimationClipPtr> ReadClipList(const nlohmann::json& list, const json::Context& ctx);
// A clip-set file's text.
std::vector<AnimationClipPtr> ReadClipSet(std::string_view text, const std::string& source);

}  // namespace engine
