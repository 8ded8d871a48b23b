/*
 * Holds the weapon records in lookup tables, one set keyed by weapon type and one by system name.
 * The first call of Instance loads the assets from resources, or settles for an empty registry
 * when that throws. Loading runs from texts through parsed assets to Build, which fills the
 * tables. The getters look under the system name first and, where a per-type table exists, fall
 * back to the type. The pointers they return lead into the tables and last no longer than the
 * registry they came from.
 */
#include "game/soldier/weapon_views/weapons_data_wrapper.h"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/resources/resources.h"
#include "game/foundation/exception_analytic.h"

using namespace WeaponsData;

namespace {

// The reset just empties the slot, and the next Instance call loads again.
std::unique_ptr<WeaponsDataWrapper>& Held() {
    static std::unique_ptr<WeaponsDataWrapper> instance;
    static const engine::StaticReset reset{"WeaponsDataWrapper.Instance", [] { instance.reset(); }};
    return instance;
}

std::string KeyText(WeaponType type) {
    return std::string(WeaponTypeName(type));
}
const std::string& KeyText(const std::string& name) {
    return name;
}

// emplace does not overwrite, so a repeated key would otherwise be dropped in silence; the throw
// stops the build instead. The value is copied into the table.
template <class Table, class Key, class V>
void Add(Table& table, const Key& key, const V& value, std::string_view tableName) {
    if (!table.emplace(key, value).second)
        throw std::runtime_error(fmt::format("WeaponsDataWrapper: {0} already holds the key {1}",
                                             tableName, KeyText(key)));
}

// Keeps a name within the custom folder when it is joined to a path: "SG_Winchester1887" passes,
// while a dot, a slash or a space fails, as does empty text.
bool NamedPath(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

std::unique_ptr<WeaponsDataWrapper> LoadFromResources() {
    std::optional<std::string> defaults;
    if (auto text = engine::Resources::LoadText(WeaponsDataAsset::kPath))
        defaults = text->text();
    std::vector<std::string> customs;
    for (const std::string& path :
         engine::Resources::ListPaths(NewWeaponsDataAsset::kFolder, engine::AssetType::Text)) {
        auto text = engine::Resources::LoadText(path);
        // Each text loaded so far added one entry, so customs.size() is the index of the path that
        // failed.
        if (!text)
            throw std::runtime_error(fmt::format(
                "KXM-1074 WeaponsDataWrapper.Setup() assets[{0}] == null", customs.size()));
        customs.push_back(text->text());
    }
    // The views are made after the loop because growing the vector moves its strings, which could
    // leave earlier views dangling.
    std::vector<std::string_view> views(customs.begin(), customs.end());
    return WeaponsDataWrapper::FromTexts(
        defaults ? std::optional<std::string_view>(*defaults) : std::nullopt, views);
}

}  // namespace

WeaponsDataWrapper& WeaponsDataWrapper::Instance() {
    std::unique_ptr<WeaponsDataWrapper>& held = Held();
    if (!held) {
        try {
            held = LoadFromResources();
        } catch (const std::exception& e) {
            // Served empty from now on: a broken asset is not read again per
            // lookup.
            ExceptionAnalytic::Instance()->AddException(std::string(e.what()));
            engine::Log::Error("{0}", e.what());
            held = std::make_unique<WeaponsDataWrapper>();
        }
    }
    return *held;
}

// Destroys the registry held before, and with it the records behind pointers already handed out. A
// null argument makes the next Instance call load from resources.
void WeaponsDataWrapper::SetInstance(std::unique_ptr<WeaponsDataWrapper> registry) {
    Held() = std::move(registry);
}

std::unique_ptr<WeaponsDataWrapper> WeaponsDataWrapper::Build(
    const WeaponsDataAsset* defaults, const std::vector<const NewWeaponsDataAsset*>& customs) {
    std::vector<const NewWeaponData*> list;
    for (size_t i = 0; i < customs.size(); ++i) {
        if (!customs[i])
            throw std::runtime_error(
                fmt::format("KXM-1074 WeaponsDataWrapper.Setup() assets[{0}] == null", i));
        list.push_back(&customs[i]->CustomDataForWeapon);
    }
    if (!defaults)
        throw std::runtime_error(
            "KXM-1074 WeaponsDataWrapper.Setup() WeaponsDataAsset.Instance.DefaultWeaponsData == "
            "null");
    // Filling copies the records, so the assets may go once this returns. A duplicate key throws,
    // and the half-filled registry is destroyed with its pointer.
    auto registry = std::make_unique<WeaponsDataWrapper>();
    registry->FillTypes(defaults->DefaultWeaponsData);
    registry->FillCustoms(list);
    return registry;
}

std::unique_ptr<WeaponsDataWrapper> WeaponsDataWrapper::FromTexts(
    std::optional<std::string_view> defaults, const std::vector<std::string_view>& customs) {
    std::optional<WeaponsDataAsset> d;
    if (defaults)
        d = WeaponsDataAsset::FromJson(*defaults, WeaponsDataAsset::kPath);
    std::vector<NewWeaponsDataAsset> assets;
    assets.reserve(customs.size());
    for (size_t i = 0; i < customs.size(); ++i)
        assets.push_back(NewWeaponsDataAsset::FromJson(
            customs[i], fmt::format("{0}[{1}]", NewWeaponsDataAsset::kFolder, i)));
    std::vector<const NewWeaponsDataAsset*> pointers;
    for (const auto& a : assets)
        pointers.push_back(&a);
    return Build(d ? &*d : nullptr, pointers);
}

void WeaponsDataWrapper::FillTypes(const std::vector<WeaponData>& list) {
    for (const WeaponData& r : list) {
        const WeaponType k = r.wt;
        if (r.shotEffects)
            Add(_typeShotEffects, k, *r.shotEffects, "shot effects");
        // The type decides which reload record counts: a SHOT_GUN with only manyStepsReload gets
        // no reload entry at all.
        if (r.Have3StepsReload()) {
            if (r.threeStepsReload)
                Add(_typeThreeStepsReload, k, *r.threeStepsReload, "three-step reloads");
        } else if (r.manyStepsReload) {
            Add(_typeManyStepsReload, k, *r.manyStepsReload, "many-step reloads");
        }
        if (r.manyStepsShot)
            Add(_typeManyStepsShot, k, *r.manyStepsShot, "many-step shots");
        if (r.HaveSpinSounds() && r.spinSounds)
            Add(_typeSpinSounds, k, *r.spinSounds, "spin sounds");
        if (r.animationNames)
            Add(_typeAnimationNames, k, *r.animationNames, "animation names");
        // Added for each record, so a second record of the same type throws even if it carries
        // nothing optional.
        Add(_typeZoom, k, r.zoomType, "zoom types");
    }
}

void WeaponsDataWrapper::FillCustoms(const std::vector<const NewWeaponData*>& list) {
    for (const NewWeaponData* r : list) {
        const std::string& k = r->systemName;
        if (r->shotEffects)
            Add(_customShotEffects, k, *r->shotEffects, "custom shot effects");
        if (r->Have3StepsReload()) {
            if (r->threeStepsReload)
                Add(_customThreeStepsReload, k, *r->threeStepsReload, "custom three-step reloads");
        } else if (r->manyStepsReload) {
            Add(_customManyStepsReload, k, *r->manyStepsReload, "custom many-step reloads");
        }
        if (r->manyStepsShot)
            Add(_customManyStepsShot, k, *r->manyStepsShot, "custom many-step shots");
        if (r->HaveSpinSounds() && r->spinSounds)
            Add(_customSpinSounds, k, *r->spinSounds, "custom spin sounds");
        if (r->animationNames)
            Add(_customAnimationNames, k, *r->animationNames, "custom animation names");
        // These four are added whether or not the asset gives them, so a known custom name has an
        // entry in each, perhaps all zeros.
        Add(_customZoomPositions, k, r->ZoomPosition, "custom zoom positions");
        Add(_customZoomRotations, k, r->ZoomRotation, "custom zoom rotations");
        Add(_customZoomTypes, k, r->zoomType, "custom zoom types");
        Add(_customWeaponsSpreads, k, r->shotSpreadData, "custom spreads");
    }
}

template <class T>
const T* WeaponsDataWrapper::Lookup(const ByName<T>& table, Name name) {
    // Absent and empty names count as no custom weapon, so the getters go on to their fallback.
    if (!name || name->empty())
        return nullptr;
    auto it = table.find(*name);
    return it == table.end() ? nullptr : &it->second;
}

template <class T>
const T* WeaponsDataWrapper::Lookup(const ByType<T>& table, WeaponType type) {
    auto it = table.find(type);
    return it == table.end() ? nullptr : &it->second;
}

const ShotEffects* WeaponsDataWrapper::GetShotEffects(WeaponType wt, Name systemName) const {
    // Records are not merged: a custom one with just a shot gives empty shaft and tracer texts,
    // even if the type has them.
    if (const auto* custom = Lookup(_customShotEffects, systemName))
        return custom;
    return Lookup(_typeShotEffects, wt);
}

const ThreeStepsReload* WeaponsDataWrapper::GetThreeStepsReloadSounds(WeaponType wt,
                                                                      Name systemName) const {
    if (const auto* custom = Lookup(_customThreeStepsReload, systemName))
        return custom;
    return Lookup(_typeThreeStepsReload, wt);
}

const ManyStepsReload* WeaponsDataWrapper::GetManyStepsReload(WeaponType wt,
                                                              Name systemName) const {
    const auto* custom = Lookup(_customManyStepsReload, systemName);
    // An empty step list counts as no override, unlike in the two getters above, so the type's
    // steps are used.
    if (custom && !custom->steps.empty())
        return custom;
    return Lookup(_typeManyStepsReload, wt);
}

const ManyStepsShot* WeaponsDataWrapper::GetManyStepsShot(WeaponType wt, Name systemName) const {
    const auto* custom = Lookup(_customManyStepsShot, systemName);
    if (custom && !custom->steps.empty())
        return custom;
    return Lookup(_typeManyStepsShot, wt);
}

const std::string* WeaponsDataWrapper::GetSpinEffectSound(LaunchModes mode, WeaponType wt,
                                                          Name systemName) const {
    const SpinSounds* record = Lookup(_customSpinSounds, systemName);
    // A custom set counts as a whole or not at all. With endSpin missing, LAUNCH also takes the
    // type's startSpin, so the sounds of two sets do not mix.
    if (!record || !record->Complete())
        record = Lookup(_typeSpinSounds, wt);
    if (!record)
        return nullptr;
    const std::string* clip = nullptr;
    switch (mode) {
        case LaunchModes::LAUNCH:
            clip = &record->startSpin;
            break;
        case LaunchModes::SPIN:
            clip = &record->spin;
            break;
        case LaunchModes::BLOW:
            clip = &record->endSpin;
            break;
        default:
            return nullptr;
    }
    // The type's set is not checked for completeness, so a single clip can still be empty here.
    return clip->empty() ? nullptr : clip;
}

const std::string* WeaponsDataWrapper::GetAnimationName(WeaponType wt, Name systemName,
                                                        AnimationNameTypes nameType) const {
    if (const auto* custom = Lookup(_customAnimationNames, systemName)) {
        const std::string* name = custom->GetAnimationByType(nameType);
        // Here the override works per name: a custom record with just a reload name leaves Bend to
        // the type. The type's own name is returned even when empty.
        if (name && !name->empty())
            return name;
    }
    if (const auto* type = Lookup(_typeAnimationNames, wt))
        return type->GetAnimationByType(nameType);
    return nullptr;
}

ZoomType WeaponsDataWrapper::GetZoomType(WeaponType weaponType, Name systemName) const {
    // A custom record decides even when its asset gives no zoom: the reader makes that None, which
    // hides, say, a SniperOptic of the type.
    if (const auto* custom = Lookup(_customZoomTypes, systemName))
        return *custom;
    if (const auto* type = Lookup(_typeZoom, weaponType))
        return *type;
    return ZoomType::None;
}

// Kept for custom weapons alone: FillTypes stores no position, so other weapons get zeros.
glm::vec3 WeaponsDataWrapper::GetZoomPosition(Name systemName) const {
    const auto* v = Lookup(_customZoomPositions, systemName);
    return v ? *v : glm::vec3(0);
}

glm::vec3 WeaponsDataWrapper::GetZoomRotation(Name systemName) const {
    const auto* v = Lookup(_customZoomRotations, systemName);
    return v ? *v : glm::vec3(0);
}

// Null for an unknown name. A known one gives a record even if its asset had no spread, so callers
// need to look at UseThis.
const NewWeaponShotSpreadData* WeaponsDataWrapper::GetWeaponSpread(Name systemName) const {
    return Lookup(_customWeaponsSpreads, systemName);
}

// Reads the asset anew on each call, past the tables, and finds it by its name in the folder, not
// by systemName. A refused name, an absent asset and a malformed one all give nullopt; the last is
// also logged.
std::optional<NewWeaponsDataAsset> WeaponsDataWrapper::GetCustomWeaponByName(
    std::string_view name) {
    if (!NamedPath(name))
        return std::nullopt;
    const std::string path = fmt::format("{0}/{1}", NewWeaponsDataAsset::kFolder, name);
    auto text = engine::Resources::LoadText(path);
    if (!text)
        return std::nullopt;
    try {
        return NewWeaponsDataAsset::FromJson(text->text(), path);
    } catch (const std::exception& e) {
        engine::Log::Error("{0}", e.what());
        return std::nullopt;
    }
}
