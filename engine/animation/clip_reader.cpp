/*
 * Builds animation clips from JSON, either from a list inside another document or from the text of
 * a clip set. ReadClipSet parses the text and passes its "clips" list to ReadClipList, which
 * checks each clip, attaches its events and keeps the list's order. The first fault ends the read
 * with an error naming the member.
 */
#include "engine/animation/clip_reader.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

namespace js = engine::json;
using Json = nlohmann::json;

// A controller applies the same limit to its "clips" before the list gets here, so raising this
// one alone changes nothing for controllers.
constexpr size_t kMaxClips = 1024;
constexpr size_t kMaxEvents = 256;
// An hour: no clip of a model runs longer.
constexpr float kMaxLength = 3600;

// "wrap" takes precedence and "loop" is looked at only when "wrap" is missing or empty: {"wrap":
// "Once", "loop": true} gives Once.
WrapMode ReadWrap(const Json& c, const js::Context& ctx) {
    const std::string wrap = js::ReadOr(c, "wrap", "", ctx);
    if (wrap.empty())
        return js::ReadOr<bool>(c, "loop", false, ctx) ? WrapMode::Loop : WrapMode::Default;
    if (wrap == "Default")
        return WrapMode::Default;
    if (wrap == "Once")
        return WrapMode::Once;
    if (wrap == "Loop")
        return WrapMode::Loop;
    if (wrap == "PingPong")
        return WrapMode::PingPong;
    if (wrap == "ClampForever")
        return WrapMode::ClampForever;
    ctx.Member("wrap").Fail("is not Default, Once, Loop, PingPong or ClampForever");
}

}  // namespace

std::vector<AnimationClipPtr> ReadClipList(const Json& list, const js::Context& ctx) {
    js::AsArray(list, ctx);
    if (list.size() > kMaxClips)
        ctx.Fail("has more than 1024 clips");
    std::vector<AnimationClipPtr> clips;
    for (size_t i = 0; i < list.size(); ++i) {
        const js::Context cc = ctx.Element(i);
        const Json& c = list[i];
        js::AsObject(c, cc);
        const auto name = js::Read<std::string>(c, "name", cc);
        if (name.empty())
            cc.Member("name").Fail("is empty");
        // States pick their clip by name, so names must be unique within the list.
        for (const auto& other : clips)
            if (other->name() == name)
                cc.Member("name").Fail("repeats a clip's name");
        const auto length = js::Read<float>(c, "length", cc);
        // Written as a negated range so that NaN, which fails every comparison, is refused as
        // well. A length of 0 is allowed.
        if (!(length >= 0 && length <= kMaxLength))
            cc.Member("length").Fail("is not between 0 and 3600 seconds");
        auto clip = std::make_shared<AnimationClip>(name, length, ReadWrap(c, cc));
        if (const Json* events = js::ArrayOr(c, "events", cc)) {
            if (events->size() > kMaxEvents)
                cc.Member("events").Fail("has more than 256 events");
            for (size_t k = 0; k < events->size(); ++k) {
                const js::Context ec = cc.Member("events").Element(k);
                const Json& e = (*events)[k];
                js::AsObject(e, ec);
                AnimationEvent event;
                event.time = js::Read<float>(e, "time", ec);
                // Both ends count as inside: a clip of 0.4 seconds may have an event at 0 or at
                // 0.4. NaN is refused here too.
                if (!(event.time >= 0 && event.time <= length))
                    ec.Member("time").Fail("lies outside the clip");
                event.functionName = js::Read<std::string>(e, "function", ec);
                event.floatParameter = js::ReadOr<float>(e, "float", 0.0f, ec);
                if (!std::isfinite(event.floatParameter))
                    ec.Member("float").Fail("is not a finite number");
                event.intParameter = js::ReadOr<int32_t>(e, "int", 0, ec);
                event.stringParameter = js::ReadOr(e, "string", "", ec);
                clip->AddEvent(std::move(event));
            }
        }
        clips.push_back(std::move(clip));
    }
    return clips;
}

// The list must be present, though it may be empty, which gives an empty result.
std::vector<AnimationClipPtr> ReadClipSet(std::string_view text, const std::string& source) {
    const js::Context ctx(source);
    const Json doc = js::ParseObject(text, ctx);
    const Json* list = js::ArrayOr(doc, "clips", ctx);
    if (!list)
        ctx.Member("clips").Fail("is missing");
    return ReadClipList(*list, ctx.Member("clips"));
}

}  // namespace engine
