/*
 * Turns the JSON text of weapon assets into typed records. Both FromJson functions parse the text
 * and pass each record to ReadWeaponData for the shared fields; the custom reader then adds the
 * system name and the spread. A context travels down with the object being read and grows by
 * member or index, so a failure can name its place. Small readers supply empty text, zero or no
 * record for what an asset leaves out.
 */
#include "game/soldier/weapon_views/weapons_data.h"

#include <fmt/format.h>

#include "engine/json/json_read.h"

namespace WeaponsData {

namespace json = engine::json;
using J = nlohmann::json;

namespace {

std::string Text(const J& o, std::string_view key, const json::Context& ctx) {
    return json::ReadOr(o, key, "", ctx);
}

float Number(const J& o, std::string_view key, const json::Context& ctx) {
    return json::ReadOr<float>(o, key, 0.0f, ctx);
}

// Leaving the list out gives zeros, but a list of another length fails, since the reads below
// index three elements.
glm::vec3 Vector(const J& o, std::string_view key, const json::Context& ctx) {
    const J* a = json::ArrayOr(o, key, ctx);
    if (!a)
        return glm::vec3(0);
    const json::Context at = ctx.Member(key);
    if (a->size() != 3)
        at.Fail("is not a list of three numbers");
    return {json::As<float>((*a)[0], at.Element(0)), json::As<float>((*a)[1], at.Element(1)),
            json::As<float>((*a)[2], at.Element(2))};
}

std::vector<AudioClipWithDelay> Steps(const J& o, const json::Context& ctx) {
    std::vector<AudioClipWithDelay> steps;
    if (const J* list = json::ArrayOr(o, "steps", ctx)) {
        const json::Context at = ctx.Member("steps");
        for (size_t i = 0; i < list->size(); ++i) {
            // The index goes into the context, so a bad delay in the third step is reported at
            // element 2 of "steps".
            const json::Context one = at.Element(i);
            const J& step = json::AsObject((*list)[i], one);
            steps.push_back({Number(step, "delay", one), Text(step, "clip", one)});
        }
    }
    return steps;
}

// An object left out gives nullopt, while an empty one gives a record of empty texts and zeros.
// WeaponsDataWrapper depends on the difference, because nullopt adds no table entry.
template <class T, class F>
std::optional<T> Record(const J& o, std::string_view key, const json::Context& ctx, F&& read) {
    const J* r = json::ObjectOr(o, key, ctx);
    if (!r)
        return std::nullopt;
    return read(*r, ctx.Member(key));
}

void ReadWeaponData(const J& o, const json::Context& ctx, WeaponData& d) {
    // The type has no fallback: the per-type tables are keyed by it, and it picks the reload kind
    // that is kept.
    d.wt = static_cast<WeaponType>(json::Read<uint8_t>(o, "wt", ctx));
    const auto zoom = json::ReadOr<uint8_t>(o, "zoomType", 0, ctx);
    // The kinds run without a gap from 0 to 4, so one upper bound is enough: 4 passes and 5 fails.
    // A kind added after the last needs this bound moved.
    if (zoom > static_cast<uint8_t>(ZoomType::SniperOpticNoShot))
        ctx.Member("zoomType").Fail("is not a zoom kind");
    d.zoomType = static_cast<ZoomType>(zoom);
    d.shotEffects = Record<ShotEffects>(o, "shotEffects", ctx, [](const J& r, const auto& c) {
        return ShotEffects{Text(r, "shot", c), Text(r, "shotShaft", c), Text(r, "tracer", c)};
    });
    d.threeStepsReload =
        Record<ThreeStepsReload>(o, "threeStepsReload", ctx, [](const J& r, const auto& c) {
            // Values land by position, so this order must follow the struct's members: the second
            // value is firstAmmoDelay and the fourth ammoClip. Swapping two delays would still
            // compile.
            return ThreeStepsReload{Text(r, "startClip", c),       Number(r, "firstAmmoDelay", c),
                                    Number(r, "nextAmmoDelay", c), Text(r, "ammoClip", c),
                                    Number(r, "endDelay", c),      Text(r, "endClip", c)};
        });
    d.manyStepsShot = Record<ManyStepsShot>(o, "manyStepsShot", ctx, [](const J& r, const auto& c) {
        return ManyStepsShot{Steps(r, c)};
    });
    d.manyStepsReload = Record<ManyStepsReload>(
        o, "manyStepsReload", ctx,
        [](const J& r, const auto& c) { return ManyStepsReload{Steps(r, c)}; });
    d.spinSounds = Record<SpinSounds>(o, "spinSounds", ctx, [](const J& r, const auto& c) {
        return SpinSounds{Text(r, "startSpin", c), Text(r, "spin", c), Text(r, "endSpin", c)};
    });
    d.animationNames = Record<
        AnimationNames>(o, "animationNames", ctx, [](const J& r, const auto& c) {
        return AnimationNames{Text(r, "BendAnimationName", c), Text(r, "ReloadAnimationName", c)};
    });
    d.ZoomPosition = Vector(o, "ZoomPosition", ctx);
    d.ZoomRotation = Vector(o, "ZoomRotation", ctx);
    // Without this object the preset keeps the struct's own defaults. The two nested groups can
    // each be left out in the same way.
    if (const J* s = json::ObjectOr(o, "defualtShotSpreadData", ctx)) {
        const json::Context c = ctx.Member("defualtShotSpreadData");
        DefaultShotSpreadData& p = d.defualtShotSpreadData;
        p.ShakeReturn = Number(*s, "ShakeReturn", c);
        p.LimitReturn = json::ReadOr(*s, "LimitReturn", false, c);
        p.Random = json::ReadOr(*s, "Random", false, c);
        p.Additive = json::ReadOr(*s, "Additive", false, c);
        p.ShakeType = json::ReadOr<int32_t>(*s, "ShakeType", 0, c);
        p.IsActivated = json::ReadOr(*s, "IsActivated", false, c);
        if (const J* spot = json::ObjectOr(*s, "WeaponSpreadSpot", c)) {
            const json::Context sc = c.Member("WeaponSpreadSpot");
            p.Spot = {Number(*spot, "MinX", sc), Number(*spot, "MaxX", sc),
                      Number(*spot, "MinY", sc), Number(*spot, "MaxY", sc),
                      Number(*spot, "MinZ", sc), Number(*spot, "MaxZ", sc)};
        }
        if (const J* radius = json::ObjectOr(*s, "WeaponSpreadRadius", c)) {
            const json::Context rc = c.Member("WeaponSpreadRadius");
            p.Radius = {Number(*radius, "MinRadius", rc), Number(*radius, "MaxRadius", rc)};
        }
    }
}

}  // namespace

const std::string* AnimationNames::GetAnimationByType(AnimationNameTypes type) const {
    switch (type) {
        case AnimationNameTypes::Bend:
            return &BendAnimationName;
        case AnimationNameTypes::Reload:
            return &ReloadAnimationName;
    }
    // Reached by a value cast from outside the enum. The pointers returned above lead into this
    // record and last no longer than it does.
    return nullptr;
}

// FillTypes and FillCustoms ask this to choose which reload record they keep. HaveManyStepsReload
// is its plain negation, so a type added here loses its many-step record.
bool WeaponDataHelper::Have3StepsReload(WeaponType type) {
    return type == WeaponType::SHOT_GUN || type == WeaponType::GRENADE_LAUNCHER ||
           type == WeaponType::BOMB_LAUNCHER;
}

// For other types the wrapper leaves a spin record out of its tables even when the asset has one.
bool WeaponDataHelper::HaveSpinSounds(WeaponType type) {
    return type == WeaponType::FLAMER || type == WeaponType::GATLING_GUN ||
           type == WeaponType::SNOW_GUN;
}

std::string WeaponData::GetName() const {
    return std::string(WeaponTypeName(wt));
}

std::string NewWeaponData::GetCustomName() const {
    return fmt::format("{0} ({1})", systemName, WeaponTypeName(wt));
}

WeaponsDataAsset WeaponsDataAsset::FromJson(std::string_view text, std::string_view source) {
    const json::Context ctx{std::string(source)};
    const J doc = json::ParseObject(text, ctx);
    WeaponsDataAsset asset;
    // An asset without the list gives an empty result, not an error. Two records of one type pass
    // here and are refused when the tables are filled.
    if (const J* list = json::ArrayOr(doc, "DefaultWeaponsData", ctx)) {
        const json::Context at = ctx.Member("DefaultWeaponsData");
        for (size_t i = 0; i < list->size(); ++i) {
            const json::Context one = at.Element(i);
            WeaponData d;
            ReadWeaponData(json::AsObject((*list)[i], one), one, d);
            asset.DefaultWeaponsData.push_back(std::move(d));
        }
    }
    return asset;
}

NewWeaponsDataAsset NewWeaponsDataAsset::FromJson(std::string_view text, std::string_view source) {
    const json::Context ctx{std::string(source)};
    const J doc = json::ParseObject(text, ctx);
    const json::Context c = ctx.Member("CustomDataForWeapon");
    const J* record = json::ObjectOr(doc, "CustomDataForWeapon", ctx);
    // The record is dereferenced below, so Fail has to leave the function by throwing.
    if (!record)
        c.Fail("is missing");
    const J& o = *record;
    NewWeaponsDataAsset asset;
    NewWeaponData& d = asset.CustomDataForWeapon;
    // Passes the derived record as its base, so the common fields go through the same code as
    // those of a per-type record.
    ReadWeaponData(o, c, d);
    d.systemName = json::Read<std::string>(o, "systemName", c);
    if (const J* s = json::ObjectOr(o, "shotSpreadData", c)) {
        const json::Context sc = c.Member("shotSpreadData");
        NewWeaponShotSpreadData& p = d.shotSpreadData;
        // Pairs with kNames by index, so both lists must keep one order and one length. Entry 5,
        // for example, is CrouchMinMovementSpread in each. A name without its pointer would make
        // the loop read past this array.
        float* values[] = {&p.StandMinSpread,      &p.StandMinMovementSpread,
                           &p.StandMaxSpread,      &p.StandIncreasSpread,
                           &p.CrouchMinSpread,     &p.CrouchMinMovementSpread,
                           &p.CrouchMaxSpread,     &p.CrouchIncreasSpread,
                           &p.StandHeapMinSpread,  &p.StandHeapMinMovementSpread,
                           &p.StandHeapMaxSpread,  &p.StandHeapIncreasSpread,
                           &p.CrouchHeapMinSpread, &p.CrouchHeapMinMovementSpread,
                           &p.CrouchHeapMaxSpread, &p.CrouchHeapIncreasSpread};
        static constexpr std::string_view kNames[] = {
            "StandMinSpread",      "StandMinMovementSpread",
            "StandMaxSpread",      "StandIncreasSpread",
            "CrouchMinSpread",     "CrouchMinMovementSpread",
            "CrouchMaxSpread",     "CrouchIncreasSpread",
            "StandHeapMinSpread",  "StandHeapMinMovementSpread",
            "StandHeapMaxSpread",  "StandHeapIncreasSpread",
            "CrouchHeapMinSpread", "CrouchHeapMinMovementSpread",
            "CrouchHeapMaxSpread", "CrouchHeapIncreasSpread"};
        for (size_t i = 0; i < std::size(kNames); ++i)
            *values[i] = Number(*s, kNames[i], sc);
        // False without the key or the whole object, so the zeros of an absent spread are not
        // marked for use.
        p.UseThis = json::ReadOr(*s, "UseThis", false, sc);
    }
    return asset;
}

}  // namespace WeaponsData
