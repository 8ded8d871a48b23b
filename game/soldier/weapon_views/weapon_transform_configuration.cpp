/*
 * Turns a JSON list of named poses into lookups of a rotation and a position by weapon name. The
 * two weapon getters go through Data, which loads and parses the resource on its first call and
 * hands the same object to later ones. Both lookups share Find, so the rotation and offset of one
 * name come from the same entry. Load and parse failures are logged and end in an empty
 * configuration, so callers get defaults rather than an exception.
 */
#include "game/soldier/weapon_views/weapon_transform_configuration.h"

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/json/json_read.h"
#include "engine/resources/resources.h"

namespace json = engine::json;

// The fields are listed x, y, z, w, while glm's quaternion constructor takes w first, so
// CreateOrientation has to reorder them when it builds the value back.
OrientationData::OrientationData(std::string n, const glm::vec3& position,
                                 const glm::quat& rotation)
    : name(std::move(n)),
      QuatX(rotation.x),
      QuatY(rotation.y),
      QuatZ(rotation.z),
      QuatW(rotation.w),
      PosX(position.x),
      PosY(position.y),
      PosZ(position.z) {}

WeaponConfigData::WeaponConfigData(const std::vector<engine::Transform*>& transforms) {
    for (engine::Transform* t : transforms)
        if (t)
            data.emplace_back(t->gameObject()->name(), t->position(), t->rotation());
}

WeaponConfigData WeaponConfigData::FromJson(std::string_view text, std::string_view source) {
    const json::Context ctx{std::string(source)};
    const nlohmann::json doc = json::ParseObject(text, ctx);
    WeaponConfigData config;
    if (const nlohmann::json* list = json::ArrayOr(doc, "data", ctx)) {
        const json::Context at = ctx.Member("data");
        for (size_t i = 0; i < list->size(); ++i) {
            const json::Context c = at.Element(i);
            const nlohmann::json& e = json::AsObject((*list)[i], c);
            OrientationData o;
            o.name = json::ReadOr(e, "name", "", c);
            o.QuatX = json::ReadOr<float>(e, "QuatX", 0, c);
            o.QuatY = json::ReadOr<float>(e, "QuatY", 0, c);
            o.QuatZ = json::ReadOr<float>(e, "QuatZ", 0, c);
            // W falls back to 0 like the other components, so an entry meant to be unrotated has
            // to spell out QuatW as 1; the identity is supplied only for a name that is not found.
            o.QuatW = json::ReadOr<float>(e, "QuatW", 0, c);
            o.PosX = json::ReadOr<float>(e, "PosX", 0, c);
            o.PosY = json::ReadOr<float>(e, "PosY", 0, c);
            o.PosZ = json::ReadOr<float>(e, "PosZ", 0, c);
            config.data.push_back(std::move(o));
        }
    }
    return config;
}

// The result points into data and holds only until that list changes; both callers copy the value
// out at once.
const OrientationData* WeaponConfigData::Find(std::optional<std::string_view> name) const {
    if (!name)
        return nullptr;
    for (const OrientationData& o : data)
        if (o.name == *name)
            return &o;
    return nullptr;
}

glm::quat WeaponConfigData::GetOrientation(std::optional<std::string_view> name) const {
    const OrientationData* o = Find(name);
    return o ? o->CreateOrientation() : glm::quat(1, 0, 0, 0);
}

glm::vec3 WeaponConfigData::GetPosition(std::optional<std::string_view> name) const {
    const OrientationData* o = Find(name);
    return o ? o->CreatePosition() : glm::vec3(0);
}

const WeaponConfigData& WeaponTransformConfiguration::Data() {
    static std::unique_ptr<WeaponConfigData> loaded;
    // After a reset the next call loads again, so a reference returned earlier must not be kept
    // across it.
    static const engine::StaticReset reset{"WeaponTransformConfiguration.data",
                                           [] { loaded.reset(); }};
    if (!loaded) {
        const std::string path = std::string(resourcesPathToConfig) + "config";
        // The empty configuration is stored before the load is tried, so a missing or malformed
        // resource is logged once instead of being read again on each lookup. FromJson fills its
        // own object, so a throw halfway through the list leaves this one empty, not half filled.
        loaded = std::make_unique<WeaponConfigData>();
        if (auto text = engine::Resources::LoadText(path)) {
            try {
                *loaded = WeaponConfigData::FromJson(text->text(), path);
            } catch (const std::exception& e) {
                engine::Log::Error(
                    "[WeaponTransformConfiguration] {0}; dropped weapons lie as "
                    "they are",
                    e.what());
            }
        } else {
            engine::Log::Error(
                "[WeaponTransformConfiguration] no {0}; dropped weapons lie as they "
                "are",
                path);
        }
    }
    return *loaded;
}

glm::quat WeaponTransformConfiguration::GetWeaponDropOrientation(
    std::optional<std::string_view> weaponSystemName) {
    return Data().GetOrientation(weaponSystemName);
}

glm::vec3 WeaponTransformConfiguration::GetWeaponDropPositionOffset(
    std::optional<std::string_view> weaponSystemName) {
    return Data().GetPosition(weaponSystemName);
}
