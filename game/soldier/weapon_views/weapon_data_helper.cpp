/*
 * Supports the editing of weapon assets: it composes asset paths, holds one shared editing state
 * and prepares weapon models in the scene. The path functions only join strings and do not look at
 * the disk; GetSaveFullPath and GetAnimationsPath also read the editing state, so that must be
 * filled first. The scene operations collect the mesh objects of a model before they reparent or
 * destroy any, then attach loaders that find the skin by file name. WeaponTrans is a second shared
 * value, written by the container search.
 */
#include "game/soldier/weapon_views/weapon_data_helper.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "game/foundation/runtime_texture_loader.h"
#include "game/soldier/appearance/character_manager.h"

// Sections: the form, the type marker and the walk to the weapon container,
// the editing state, the paths, the scene operations.

namespace WeaponsData {

namespace {

// Joins the parts in order and adds no separators, so slashes, dots and underscores must be in the
// parts. The views may point into temporaries such as Type(type), which live until the full return
// expression ends.
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts)
        out += p;
    return out;
}

// This text serves as a folder name in the FBX paths, so it must match the folders on disk.
std::string Type(WeaponType type) {
    return std::string(WeaponTypeName(type));
}

// The match is case-sensitive and may fall anywhere in the name.
bool Contains(std::string_view name, std::string_view mark) {
    return name.find(mark) != std::string_view::npos;
}

// Held by reference: destroying one mesh object may take others under it.
std::vector<engine::Ref<engine::GameObject>> MeshObjects(engine::GameObject* model) {
    // The list is complete before the caller acts on it, so reparenting or destroying does not
    // disturb the walk over the children. The model must not be null.
    std::vector<engine::Ref<engine::GameObject>> out;
    for (engine::MeshRenderer* r : model->GetComponentsInChildren<engine::MeshRenderer>(true))
        out.emplace_back(r->gameObject());
    return out;
}

void AddSkinLoader(engine::GameObject* mesh, std::string_view fileName) {
    auto* loader = mesh->AddComponent<RuntimeTextureLoader>();
    // Uses the same suffix from Skin as the skin path functions, which keeps the texture name in
    // step with the file name.
    loader->TextureID = Cat({fileName, WeaponDataHelper::Skin.nameAdd});
    loader->Folder = "Textures/WeaponTextures/";
}

}  // namespace

// [SECTION] the form, the marker, the walk

bool WeaponDataNewWrapper::IsAllNeededReady() const {
    // Tests only that the five paths are set, not that the files exist.
    return !KillFragAtlasIconPath.empty() && !BattleSwitchAtlasIconPath.empty() &&
           !FBXMeFilePath.empty() && !IconFilePath.empty() && !SkinFilePath.empty();
}

// The prefix is a copy, so call this again after _weaponType changes. A type without a prefix
// gives an empty one.
void WeaponTypeMark::Setup() {
    TypePrefix = std::string(WeaponDataHelper::WeaponTypePrefixes(_weaponType));
}

// Returned by reference so that the search can write its result here. The pointer is raw and does
// not notice when its transform is destroyed.
engine::Transform*& TransformUtil::WeaponTrans() {
    static engine::Transform* found = nullptr;
    static const engine::StaticReset reset{"WeaponsData.TransformUtil.WeaponTrans",
                                           [] { found = nullptr; }};
    return found;
}

// Walks the children depth first and leaves its result in WeaponTrans, which is why the recursive
// call's return value is ignored. The last match wins: if WeaponLeft comes before WeaponRight and
// both hold a child, the right one is returned. A null start, or a search without a match, returns
// what an earlier search left there.
engine::Transform* TransformUtil::FindWeaponTransform(engine::Transform* from) {
    if (!from)
        return WeaponTrans();
    for (size_t i = 0; i < from->childCount(); ++i) {
        engine::Transform* child = from->GetChild(i);
        const std::string& name = child->gameObject()->name();
        if (name == "WeaponLeft" || name == "WeaponRight") {
            // An empty container is passed over, so the result has something mounted in it.
            // Containers are not searched any deeper either way.
            if (child->childCount() > 0)
                WeaponTrans() = child;
            continue;
        }
        FindWeaponTransform(child);
    }
    return WeaponTrans();
}

// [SECTION] constants and the editing state

const WeaponBrowseSettings WeaponDataHelper::FBXFirst{"FBX First View Model", "fbx",
                                                      "/Meshes/Weapons/", "", ""};
const WeaponBrowseSettings WeaponDataHelper::FBXThird{"FBX Third Person View Model", "fbx",
                                                      "/Meshes/Fighter/Weapon/", "", ""};
const WeaponBrowseSettings WeaponDataHelper::Icon{"Icon texture", "png",
                                                  "/Resources/Gui/Icons/Items/Weapon", "", ""};
const WeaponBrowseSettings WeaponDataHelper::Skin{"Skin texture", "tga",
                                                  "/Game/Textures/Cloth/WeaponTextures", "", ""};
// Shares its label and file type with Skin; only the folder tells the two apart.
const WeaponBrowseSettings WeaponDataHelper::SkinFullRes{
    "Skin texture", "tga", "/Resources/Textures/WeaponTextures", "", ""};
const WeaponBrowseSettings WeaponDataHelper::KillFragAtl{
    "Kill Frag Atlas", "png", "/ResourceUnused/Textures/Weapons/KillFrag", "", ""};
const WeaponBrowseSettings WeaponDataHelper::BattleSwitchAtl{
    "Battle Switch Atlas", "png", "/ResourceUnused/Textures/Weapons/BattleSwitch", "", ""};
// This clip and the five after it are saved to one folder, so their differing endings keep one
// weapon's sounds from overwriting each other.
const WeaponBrowseSettings WeaponDataHelper::StartReloadClip{
    "Start reload clip", "wav", "/Resources/Sounds", "", "_ReloadStart"};
const WeaponBrowseSettings WeaponDataHelper::AmmoReloadClip{"Ammo reload clip", "wav",
                                                            "/Resources/Sounds", "", "_ReloadAmmo"};
const WeaponBrowseSettings WeaponDataHelper::EndReloadClip{"End reload clip", "wav",
                                                           "/Resources/Sounds", "", "_ReloadEnd"};
const WeaponBrowseSettings WeaponDataHelper::StartSpinClip{"Start spin clip", "wav",
                                                           "/Resources/Sounds", "", "_StartSpin"};
const WeaponBrowseSettings WeaponDataHelper::SpinClip{"Spin clip", "wav", "/Resources/Sounds", "",
                                                      "_Spin"};
const WeaponBrowseSettings WeaponDataHelper::EndSpinClip{"End spin clip", "wav",
                                                         "/Resources/Sounds", "", "_EndSpin"};
const WeaponBrowseSettings WeaponDataHelper::ManyStepsReloadClip{"Many steps reload clip", "wav",
                                                                 "/Resources/Sounds", "", ""};
const WeaponBrowseSettings WeaponDataHelper::ManyStepsShotClip{"Many steps shot clip", "wav",
                                                               "/Resources/Sounds", "", ""};

// The views point at string literals and stay valid for the whole run. A type not listed gives an
// empty view.
std::string_view WeaponDataHelper::WeaponTypePrefixes(WeaponType type) {
    switch (type) {
        case WeaponType::GATLING_GUN:
            return "GG_";
        case WeaponType::BOMB_LAUNCHER:
            return "BL_";
        case WeaponType::HAND_GUN:
            return "HG_";
        case WeaponType::MACHINE_GUN:
            return "MG_";
        case WeaponType::ONE_HANDED_COLD_ARMS:
            return "OHCA_";
        case WeaponType::FLAMER:
            return "FL_";
        case WeaponType::TWO_HANDED_COLD_ARMS:
            return "THCA_";
        case WeaponType::GRENADE_LAUNCHER:
            return "GL_";
        case WeaponType::ROCKET_LAUNCHER:
            return "RL_";
        case WeaponType::SHOT_GUN:
            return "SG_";
        case WeaponType::SNIPER_RIFLE:
            return "SR_";
        default:
            return {};
    }
}

// One state serves the whole process. A reset replaces all of it, including the callbacks and
// AppDataPath, so these must be set again before the functions that use them.
WeaponDataHelper::State& WeaponDataHelper::Editing() {
    static State state;
    static const engine::StaticReset reset{"WeaponsData.WeaponDataHelper.Editing",
                                           [] { state = State(); }};
    return state;
}

// Clears the clips and the placement but keeps the edited weapon and edit type, which
// RefreshCurrentOptions drops.
void WeaponDataHelper::DropVariables() {
    State& s = Editing();
    s.Clips.clear();
    s.CurrentAnimClip.clear();
    s.Position = glm::vec3(0);
    s.Angle = glm::vec3(0);
}

// Afterwards GetAnimationsPath returns an empty string until a weapon and an edit type are chosen
// again.
void WeaponDataHelper::RefreshCurrentOptions() {
    Editing().CurrentEditingWeapon.reset();
    Editing().CurrentEditType = EditTypes::NONE;
}

void WeaponDataHelper::PlayAnimationClicked(const std::string& clipName, EditTypes type) {
    // The name is stored before the action runs, because the action takes no arguments and can
    // learn the clip only from the state. For other edit types the previous name stays.
    if (type == EditTypes::MeOld || type == EditTypes::Enemies)
        Editing().CurrentAnimClip = clipName;
    SendAction(Editing().PlayWeaponAnimation);
}

void WeaponDataHelper::SetNeededAnimationFrame(const std::string& clipName, float frame,
                                               float frames) {
    // Stored for any edit type, unlike in PlayAnimationClicked, and even when no frame action is
    // set.
    Editing().CurrentAnimClip = clipName;
    if (Editing().SetNeededAnimationFrameAction)
        Editing().SetNeededAnimationFrameAction(frame, frames);
}

// Calling an empty std::function throws, so an action nobody has set is skipped.
void WeaponDataHelper::SendAction(const std::function<void()>& action) {
    if (action)
        action();
}

// [SECTION] paths

std::string WeaponDataHelper::AddAssetFolderToPath(std::string_view path) {
    // The path must bring its own leading slash: "/Meshes/Weapons/" becomes
    // "Assets/Meshes/Weapons/".
    return Cat({"Assets", path});
}

std::string WeaponDataHelper::GetSaveFullPath(const WeaponBrowseSettings& s,
                                              std::string_view systemName) {
    // With AppDataPath "Data", savePath "/Sounds", pathAdd "/Guns", name "Ak", nameAdd "_Spin" and
    // type "wav" this gives "Data/Sounds/Guns/Ak_Spin.wav". pathAdd follows savePath directly, so
    // it needs its own slash.
    return Cat({Editing().AppDataPath, s.savePath, s.pathAdd, "/", systemName, s.nameAdd, ".",
                s.fileType});
}

// Starts at "Assets/", like the template paths below, and so does not depend on AppDataPath.
std::string WeaponDataHelper::GetCustomAssetPath(std::string_view name) {
    return Cat({"Assets/Resources/Weapons/DataAssets/Custom/", name, DataAssetExtension});
}

std::string WeaponDataHelper::GetViewTemplatePath(std::string_view name) {
    return Cat({"Assets/Resources/Weapons/WeaponView/", name, TemplateExtension});
}

std::string WeaponDataHelper::GetEnemyTemplatePath(std::string_view name) {
    return Cat({"Assets/Resources/Weapons/WeaponEnemy/", name, TemplateExtension});
}

std::string WeaponDataHelper::GetFighterTemplatePath(std::string_view name) {
    return Cat({"Assets/Resources/Weapons/WeaponsFighters/", name, TemplateExtension});
}

std::string WeaponDataHelper::GetMeOldTemplatePath(std::string_view name) {
    return Cat(
        {"Assets/Resources/Weapons/WeaponMeOld/", name, OldTemplateSuffix, TemplateExtension});
}

std::string WeaponDataHelper::GetFBX_MePath(WeaponType type, std::string_view name) {
    return Cat({"Assets/Meshes/Weapons/", Type(type), "/", name, ".fbx"});
}

std::string WeaponDataHelper::GetFBX_ThirdPath(WeaponType type, std::string_view name) {
    return Cat({"Assets/Meshes/Fighter/Weapon/", Type(type), "/", name, ".fbx"});
}

std::string WeaponDataHelper::GetFBX_ThirdPathWithPack(WeaponType type, std::string_view name) {
    // Only the part after the last underscore counts: "Pack_Gold_Ak" gives "Ak", used for both the
    // folder and the file. A name without an underscore is used whole. BendClipPrefix, despite its
    // name, goes after the weapon's name.
    const size_t last = name.rfind('_');
    const std::string_view n = last == std::string_view::npos ? name : name.substr(last + 1);
    return Cat({"Assets/Meshes/Fighter/Weapon/", Type(type), "/", n, "/", "Fighter", "@", n,
                BendClipPrefix, ".fbx"});
}

// View and enemy materials share one folder, so only the suffix keeps them apart.
std::string WeaponDataHelper::GetViewMaterialPath(std::string_view name) {
    return Cat(
        {"Assets/Resources/Weapons/Materials/", name, ViewMaterialSuffix, MaterialExtension});
}

std::string WeaponDataHelper::GetEnemyMaterialPath(std::string_view name) {
    return Cat(
        {"Assets/Resources/Weapons/Materials/", name, EnemyMaterialSuffix, MaterialExtension});
}

// Gives a name without the "Assets/Resources/" root or an extension: "Ak" and "Shot" make
// "Sounds/Ak_Shot".
std::string WeaponDataHelper::GetSoundPath(std::string_view name, std::string_view kind) {
    return Cat({"Sounds/", name, "_", kind});
}

// Adds no underscore or kind, so the name must already carry them: "Ak_Shot" gives
// "Assets/Resources/Sounds/Ak_Shot.wav".
std::string WeaponDataHelper::GetRemovingSoundPath(std::string_view name) {
    return Cat({"Assets/Resources/Sounds/", name, ".wav"});
}

std::string WeaponDataHelper::GetRemovingManyStepsReloadPath(std::string_view name,
                                                             std::string_view suffix,
                                                             int32_t step) {
    // The step follows the suffix without padding: "Ak", "_Reload" and 3 end in "Ak_Reload3.wav".
    return Cat({"Assets/Resources/Sounds/", name, suffix, std::to_string(step), ".wav"});
}

std::string WeaponDataHelper::GetAtlasPath(std::string_view atlas) {
    return Cat({"Assets/Resources/Gui/Atlases/", atlas, TemplateExtension});
}

std::string WeaponDataHelper::GetIconPath(std::string_view name) {
    return Cat({"Assets/Resources/Gui/Icons/Items/Weapon/", name, ".png"});
}

std::string WeaponDataHelper::GetSkinHighResPath(std::string_view name) {
    return Cat({"Assets/Resources/Textures/WeaponTextures/", name, Skin.nameAdd, ".tga"});
}

// Takes a complete file name, as neither the skin suffix nor the extension is added.
std::string WeaponDataHelper::GetSimpleSkinHighResPath(std::string_view name) {
    return Cat({"Assets/Resources/Textures/WeaponTextures/", name});
}

std::string WeaponDataHelper::GetSkinResPath(std::string_view name) {
    return Cat({"Assets/Game/Textures/Cloth/WeaponTextures/", name, Skin.nameAdd, ".tga"});
}

std::string WeaponDataHelper::GetKillFragImagePath(std::string_view name) {
    return Cat(
        {"Assets/ResourceUnused/Textures/Weapons/KillFrag/", name, KillFragAtl.nameAdd, ".png"});
}

std::string WeaponDataHelper::GetBattleSwitchImagePath(std::string_view name) {
    return Cat({"Assets/ResourceUnused/Textures/Weapons/BattleSwitch/", name,
                BattleSwitchAtl.nameAdd, ".png"});
}

std::string WeaponDataHelper::GetAnimationsPath() {
    const State& s = Editing();
    if (!s.CurrentEditingWeapon)
        return {};
    const WeaponDataNewWrapper& w = *s.CurrentEditingWeapon;
    // The edit type picks the model: Enemies uses the third-person FBX and MeOld the first-person
    // one. Other types have no animations path and give an empty string, as does a missing weapon.
    switch (s.CurrentEditType) {
        case EditTypes::Enemies:
            return GetFBX_ThirdPath(w.SelectedType, w.SystemName);
        case EditTypes::MeOld:
            return GetFBX_MePath(w.SelectedType, w.SystemName);
        default:
            return {};
    }
}

// The kind must match exactly, case included; any other text gives an empty view.
std::string_view WeaponDataHelper::GetAnimationPrefixByType(std::string_view kind) {
    if (kind == "Bend")
        return BendClipPrefix;
    if (kind == "Reload")
        return ReloadClipPrefix;
    return {};
}

engine::Transform* WeaponDataHelper::FindWeaponContainer(engine::Transform* weaponTemplate) {
    if (!weaponTemplate)
        return nullptr;
    // The right container wins when both exist. Unlike FindWeaponTransform, this accepts an empty
    // container and neither reads nor writes WeaponTrans.
    if (engine::Transform* right = weaponTemplate->Find("WeaponRight"))
        return right;
    return weaponTemplate->Find("WeaponLeft");
}

// [SECTION] scene operations

void WeaponDataHelper::SetupGloves(engine::GameObject* gloves, engine::MaterialPtr gloveMaterial) {
    if (!gloves)
        return;
    if (auto* renderer = gloves->GetComponent<engine::Renderer>())
        renderer->SetMaterial(std::move(gloveMaterial));
    // The loader is added even when the gloves have no renderer to take the material.
    gloves->AddComponent<HandTextureLoader>();
}

engine::GameObject* WeaponDataHelper::CreateTargetObject(engine::Transform* parent) {
    engine::GameObject* target = engine::GameObject::Create(std::string(TargetObjName), parent);
    NormalizeTransform(target->transform());
    return target;
}

void WeaponDataHelper::NormalizeTransform(engine::Transform* t) {
    t->SetLocalPosition(glm::vec3(0));
    // The glm constructor takes w first, so this is the identity rotation.
    t->SetRotation(glm::quat(1, 0, 0, 0));
    t->SetLocalScale(glm::vec3(1));
}

void WeaponDataHelper::ChangeLayerRecursevly(engine::GameObject* go, int32_t layer) {
    if (go)
        go->SetLayerRecursively(layer);
}

void WeaponDataHelper::HideLod1(engine::GameObject* model, std::string_view fileName) {
    for (const auto& ref : MeshObjects(model)) {
        engine::GameObject* mesh = ref.Get();
        // Destroying an earlier mesh may have taken this one with it, which leaves the reference
        // empty.
        if (!mesh)
            continue;
        // Both naming styles are covered: "Ak_LOD1" and "Ak_L1" are destroyed, while "Ak_LOD0"
        // stays and gets a skin loader.
        if (Contains(mesh->name(), "_LOD1") || Contains(mesh->name(), "_L1"))
            engine::DestroyImmediate(mesh);
        else
            AddSkinLoader(mesh, fileName);
    }
}

void WeaponDataHelper::AttachMeshesToTemplate(engine::GameObject* model, engine::Transform* parent,
                                              std::string_view fileName) {
    for (const auto& ref : MeshObjects(model)) {
        engine::GameObject* mesh = ref.Get();
        // Each mesh goes directly under the parent, so meshes nested in one another end up side by
        // side.
        mesh->transform()->SetParent(parent, false);
        mesh->SetActive(true);
        AddSkinLoader(mesh, fileName);
        // Must follow SetActive(true), which would otherwise show these meshes again. "Ak_LOD0"
        // ends hidden and "Ak_LOD1" shown, whereas HideLod1 keeps the former and removes the
        // latter.
        if (Contains(mesh->name(), "_LOD0") || Contains(mesh->name(), "_L0"))
            mesh->SetActive(false);
    }
}

// Covers every mesh whatever its detail level. AddSkinLoader does not look for an existing loader,
// so call this once for a model.
void WeaponDataHelper::AddRuntimeTextureLoadersToMeshes(engine::GameObject* model,
                                                        std::string_view fileName) {
    for (const auto& ref : MeshObjects(model))
        AddSkinLoader(ref.Get(), fileName);
}

void WeaponDataHelper::ChangeMaterial(engine::GameObject* model,
                                      const engine::MaterialPtr& material) {
    // Nothing is destroyed or moved here, so the renderers are walked directly without held
    // references. They all get the same material object.
    for (engine::MeshRenderer* r : model->GetComponentsInChildren<engine::MeshRenderer>(true))
        r->SetSharedMaterial(material);
}

// Null entries are skipped, but these raw pointers do not show that an object is already gone. The
// list must therefore hold no duplicates and no object together with one of its descendants.
void WeaponDataHelper::DestroyObjects(const std::vector<engine::GameObject*>& objects) {
    for (engine::GameObject* go : objects)
        if (go)
            engine::DestroyImmediate(go);
}

}  // namespace WeaponsData
