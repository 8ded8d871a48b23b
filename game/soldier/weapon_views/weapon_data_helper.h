#pragma once
// The authoring side of the weapon presentation data: what a content author
// fills in for a new weapon (its system name, type and files), where each
// file and template of it is saved, the editing state and callbacks that
// drive the previews of the editing scene, and the scene operations that
// prepare a weapon's model templates. The game's own scenes never call it;
// it is the developer build's toolbox.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "game/foundation/weapon_type.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace WeaponsData {

enum class EditTypes : int32_t { NONE = 0, MeOld = 1, MeOldZoom = 2, Enemies = 3, Shop = 4 };

struct WeaponBrowseSettings {
    std::string labelText;
    std::string fileType;
    std::string savePath;
    std::string pathAdd;
    std::string nameAdd;
};

struct VideoClipSettings {
    std::string clipName;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    VideoClipSettings() = default;
    explicit VideoClipSettings(std::string name) : clipName(std::move(name)) {}
    VideoClipSettings(std::string name, int32_t first, int32_t last)
        : clipName(std::move(name)), firstFrame(first), lastFrame(last) {}
    bool operator==(const VideoClipSettings&) const = default;
};

// The editing form of a new weapon.
struct WeaponDataNewWrapper {
    std::string SystemName;
    WeaponType SelectedType = WeaponType::NONE;
    std::string FBXMeFilePath, FBXThirdFilePath, IconFilePath, SkinFilePath, SkinHighResFilePath,
        KillFragAtlasIconPath, BattleSwitchAtlasIconPath, ShotAudioPath, Shot1AudioPath,
        ReloadAudioPath, ReloadStartAudioPath, ReloadAmmoAudioPath, ReloadEndAudioPath;
    float FirstAmmoDelay = 0, NextAmmoDelay = 0, EndDelay = 0;
    std::string StartSpinAudioPath, SpinAudioPath, EndSpinAudioPath;
    std::vector<std::string> ManyStepsReloadAudioPaths, ManyStepsShotAudioPaths;
    std::vector<VideoClipSettings> VideoClips;
    std::optional<VideoClipSettings> ThirdViewReloadVideo;
    VideoClipSettings ThirdViewBendVideo{"", 0, 36};

    std::string TypeStr() const { return std::string(WeaponTypeName(SelectedType)); }
    // The atlases, the first-person model, the icon and the skin are chosen.
    bool IsAllNeededReady() const;
    bool IsAddEnable() const { return !SystemName.empty() && SelectedType != WeaponType::NONE; }
};

// Placed on the type-specific parts of a preview scene.
class WeaponTypeMark final : public engine::Component {
public:
    WeaponType _weaponType = WeaponType::NONE;
    std::string TypePrefix;
    void Setup();
    WeaponType GetWeaponType() const { return _weaponType; }
};

class TransformUtil {
public:
    // The last "WeaponLeft" or "WeaponRight" below `from` that has children;
    // those two are not searched further.
    static engine::Transform* FindWeaponTransform(engine::Transform* from);
    static engine::Transform*& WeaponTrans();
};

class WeaponDataHelper {
public:
    // [SECTION] Constants.
    static constexpr std::string_view TargetObjName = "Target";
    static constexpr std::string_view KillFragAtlas = "AtlasKillFrag";
    static constexpr std::string_view BattleSwitchAtlas = "AtlasBattleSwitchWeapon";
    static constexpr std::string_view BendClipPrefix = "_Bend";
    static constexpr std::string_view ReloadClipPrefix = "_Reload";
    static constexpr std::string_view DefaultWeaponsAssetPath =
        "Weapons/DataAssets/WeaponsDataAsset";
    static constexpr std::string_view ViewShader = "Custom/WeaponView";
    static constexpr std::string_view EnemyShader = "Mobile/Diffuse";
    static constexpr std::string_view ViewMaterialSuffix = "_view";
    static constexpr std::string_view EnemyMaterialSuffix = "_enemy";
    static constexpr std::string_view OldTemplateSuffix = "_old";
    static constexpr std::string_view IgnorePhysicsLayer = "Ignore Physics";
    static constexpr std::string_view EditorShakeWeaponNameKey = "EditorShakeWeaponName";
    static constexpr std::string_view EditorShakeWeaponTypeKey = "EditorShakeWeaponType";
    // The asset files' extensions of the editing environment.
    static constexpr std::string_view DataAssetExtension = ".asset";
    static constexpr std::string_view TemplateExtension = ".prefab";
    static constexpr std::string_view MaterialExtension = ".mat";

    static const WeaponBrowseSettings FBXFirst, FBXThird, Icon, Skin, SkinFullRes, KillFragAtl,
        BattleSwitchAtl, StartReloadClip, AmmoReloadClip, EndReloadClip, StartSpinClip, SpinClip,
        EndSpinClip, ManyStepsReloadClip, ManyStepsShotClip;

    // The system-name prefix of a type ("MG_"); empty for types without one.
    static std::string_view WeaponTypePrefixes(WeaponType type);

    // [SECTION] Editing state and the previews' callbacks.
    struct State {
        std::optional<WeaponDataNewWrapper> CurrentEditingWeapon;
        EditTypes CurrentEditType = EditTypes::NONE;
        int32_t ThreeStepsReloadAmmoCount = 0;
        bool IsEnemyViewLimited = false;
        std::string AppDataPath;
        std::function<glm::vec3()> GetWeaponMeOldZoomPosition, GetWeaponMeOldZoomRotation;
        std::function<void()> RefreshMenu, ApplyEditingAction, PlayWeaponAnimation;
        std::function<void(float frame, float frames)> SetNeededAnimationFrameAction;
        // WeaponParameters
        std::vector<VideoClipSettings> Clips;
        std::string CurrentAnimClip;
        glm::vec3 Position{0}, Angle{0};
        bool IsNewWeapon = true;  // WeaponMyOldParameters
        float Scale = 1;          // WeaponViewParameters
    };
    static State& Editing();
    static void DropVariables();
    static void RefreshCurrentOptions();
    static void PlayAnimationClicked(const std::string& clipName, EditTypes type);
    static void SetNeededAnimationFrame(const std::string& clipName, float frame, float frames);
    static void ApplyEditing() { SendAction(Editing().ApplyEditingAction); }
    static void SendAction(const std::function<void()>& action);

    // [SECTION] Paths.
    static std::string AddAssetFolderToPath(std::string_view path);
    static std::string GetSaveFullPath(const WeaponBrowseSettings& settings,
                                       std::string_view systemName);
    static std::string GetCustomAssetPath(std::string_view name);
    static std::string GetViewTemplatePath(std::string_view name);
    static std::string GetEnemyTemplatePath(std::string_view name);
    static std::string GetFighterTemplatePath(std::string_view name);
    static std::string GetMeOldTemplatePath(std::string_view name);
    static std::string GetFBX_MePath(WeaponType type, std::string_view name);
    static std::string GetFBX_ThirdPath(WeaponType type, std::string_view name);
    static std::string GetFBX_ThirdPathWithPack(WeaponType type, std::string_view name);
    static std::string GetViewMaterialPath(std::string_view name);
    static std::string GetEnemyMaterialPath(std::string_view name);
    static std::string GetSoundsPath() { return "Sounds/"; }
    static std::string GetSoundPath(std::string_view name, std::string_view kind);
    static std::string GetRemovingSoundPath(std::string_view name);
    static std::string GetRemovingManyStepsReloadPath(std::string_view name,
                                                      std::string_view suffix, int32_t step);
    static std::string GetAtlasPath(std::string_view atlas);
    static std::string GetIconPath(std::string_view name);
    static std::string GetSkinHighResPath(std::string_view name);
    static std::string GetSimpleSkinHighResPath(std::string_view name);
    static std::string GetSkinResPath(std::string_view name);
    static std::string GetKillFragImagePath(std::string_view name);
    static std::string GetBattleSwitchImagePath(std::string_view name);
    static std::string GetAnimationsPath();
    static std::string_view GetAnimationPrefixByType(std::string_view kind);
    // "Weapon" or "Left": the container of a weapon template.
    static engine::Transform* FindWeaponContainer(engine::Transform* weaponTemplate);

    // [SECTION] Scene operations.
    static void SetupGloves(engine::GameObject* gloves, engine::MaterialPtr gloveMaterial);
    static engine::GameObject* CreateTargetObject(engine::Transform* parent);
    static void NormalizeTransform(engine::Transform* t);
    static void ChangeLayerRecursevly(engine::GameObject* go, int32_t layer);
    static void HideLod1(engine::GameObject* model, std::string_view fileName);
    static void AttachMeshesToTemplate(engine::GameObject* model, engine::Transform* parent,
                                       std::string_view fileName);
    static void AddRuntimeTextureLoadersToMeshes(engine::GameObject* model,
                                                 std::string_view fileName);
    static void ChangeMaterial(engine::GameObject* model, const engine::MaterialPtr& material);
    static void DestroyObjects(const std::vector<engine::GameObject*>& objects);
};

}  // namespace WeaponsData
