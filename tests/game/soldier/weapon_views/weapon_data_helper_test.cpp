// The weapon authoring toolbox: the names and paths a new weapon's files
// and templates get, the form's readiness, the editing callbacks, the walk
// to a template's weapon container and the level-of-detail preparation.

#include "game/soldier/weapon_views/weapon_data_helper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "game/foundation/runtime_texture_loader.h"
#include "tests/support/fresh_engine.h"

namespace {

using WeaponsData::WeaponDataHelper;

// Fixture for the helper's static functions. Members are built in the order they are declared and
// destroyed in reverse, so the engine state exists before the clock and runtime and outlives them
// both.
class WeaponDataHelperTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    // The runtime is given the address of the clock, so the clock has to stay declared above it.
    engine::Runtime runtime{&clock};
};

TEST_F(WeaponDataHelperTest, PathsOfANewWeapon) {
    // The save paths start from this root, so it must be set before the table below is built: each
    // got is computed while the table is initialised, not in the loop. The asset paths do not use
    // the root and begin with "Assets/" or "Sounds/".
    WeaponDataHelper::Editing().AppDataPath = "/data";
    const std::string sg = "SG_Winchester1887";
    const struct {
        std::string got;
        const char* want;
    } cases[] = {
        {WeaponDataHelper::GetSaveFullPath(WeaponDataHelper::StartReloadClip, sg),
         "/data/Resources/Sounds/SG_Winchester1887_ReloadStart.wav"},
        {WeaponDataHelper::GetSaveFullPath(WeaponDataHelper::FBXFirst, sg),
         "/data/Meshes/Weapons//SG_Winchester1887.fbx"},
        {WeaponDataHelper::GetCustomAssetPath(sg),
         "Assets/Resources/Weapons/DataAssets/Custom/SG_Winchester1887.asset"},
        {WeaponDataHelper::GetMeOldTemplatePath(sg),
         "Assets/Resources/Weapons/WeaponMeOld/SG_Winchester1887_old.prefab"},
        {WeaponDataHelper::GetFBX_MePath(WeaponType::SHOT_GUN, sg),
         "Assets/Meshes/Weapons/SHOT_GUN/SG_Winchester1887.fbx"},
        {WeaponDataHelper::GetFBX_ThirdPathWithPack(WeaponType::SHOT_GUN, sg),
         "Assets/Meshes/Fighter/Weapon/SHOT_GUN/Winchester1887/Fighter@Winchester1887_Bend.fbx"},
        {WeaponDataHelper::GetEnemyMaterialPath(sg),
         "Assets/Resources/Weapons/Materials/SG_Winchester1887_enemy.mat"},
        {WeaponDataHelper::GetSoundPath(sg, "Shot"), "Sounds/SG_Winchester1887_Shot"},
        {WeaponDataHelper::GetRemovingManyStepsReloadPath(sg, "_Reload", 2),
         "Assets/Resources/Sounds/SG_Winchester1887_Reload2.wav"},
        {WeaponDataHelper::GetAtlasPath(WeaponDataHelper::KillFragAtlas),
         "Assets/Resources/Gui/Atlases/AtlasKillFrag.prefab"},
        {WeaponDataHelper::AddAssetFolderToPath("/Resources/x"), "Assets/Resources/x"},
    };
    // One side of the comparison is a std::string, so the text is compared and not the pointers.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(WeaponDataHelper::WeaponTypePrefixes(WeaponType::SNIPER_RIFLE), "SR_");
    // A type without a prefix yields an empty string, not an error, and the same holds below for
    // an animation type without a suffix.
    EXPECT_EQ(WeaponDataHelper::WeaponTypePrefixes(WeaponType::SNOW_GUN), "");
    EXPECT_EQ(WeaponDataHelper::GetAnimationPrefixByType("Bend"), "_Bend");
    EXPECT_EQ(WeaponDataHelper::GetAnimationPrefixByType("Shot"), "");
}

TEST_F(WeaponDataHelperTest, TheFormAndTheEditingCallbacks) {
    WeaponsData::WeaponDataNewWrapper form;
    // A blank form cannot be added. Name and type are then set together, so the check after them
    // covers the pair and not either one alone.
    EXPECT_FALSE(form.IsAddEnable());
    form.SystemName = "MG_AK47";
    form.SelectedType = WeaponType::MACHINE_GUN;
    EXPECT_TRUE(form.IsAddEnable());
    EXPECT_EQ(form.TypeStr(), "MACHINE_GUN");
    EXPECT_FALSE(form.IsAllNeededReady());
    // The chained assignment fills four of the needed paths with the same text. The skin is the
    // fifth, left out on purpose so the next check shows that a single gap is enough to hold the
    // form back.
    form.KillFragAtlasIconPath = form.BattleSwitchAtlasIconPath = form.FBXMeFilePath =
        form.IconFilePath = "x";
    EXPECT_FALSE(form.IsAllNeededReady()) << "the skin is missing";
    form.SkinFilePath = "x";
    EXPECT_TRUE(form.IsAllNeededReady());
    EXPECT_EQ(form.ThirdViewBendVideo, (WeaponsData::VideoClipSettings{"", 0, 36}));

    auto& editing = WeaponDataHelper::Editing();
    // The path below is derived from this shared state: the edit type picks the folder family, the
    // form's SelectedType gives "MACHINE_GUN" and SystemName gives "MG_AK47.fbx". Here the prefix
    // stays in the file name, unlike in the pack path.
    editing.CurrentEditingWeapon = form;
    editing.CurrentEditType = WeaponsData::EditTypes::Enemies;
    EXPECT_EQ(WeaponDataHelper::GetAnimationsPath(),
              "Assets/Meshes/Fighter/Weapon/MACHINE_GUN/MG_AK47.fbx");
    int played = 0;
    std::vector<float> frames;
    // Both callbacks capture locals by reference, so they may run only while this test body is
    // running.
    editing.PlayWeaponAnimation = [&] { ++played; };
    editing.SetNeededAnimationFrameAction = [&](float f, float n) { frames = {f, n}; };
    // A Shop click still plays but leaves the clip name alone; the MeOld click after it stores
    // "Reload". Two clicks therefore give two plays and one stored clip.
    WeaponDataHelper::PlayAnimationClicked("Reload", WeaponsData::EditTypes::Shop);
    EXPECT_EQ(editing.CurrentAnimClip, "") << "only the two animated previews take the clip";
    WeaponDataHelper::PlayAnimationClicked("Reload", WeaponsData::EditTypes::MeOld);
    EXPECT_EQ(editing.CurrentAnimClip, "Reload");
    EXPECT_EQ(played, 2);
    // The two numbers reach the callback unchanged and in the same order, 12 first and 24 second.
    WeaponDataHelper::SetNeededAnimationFrame("Shot", 12, 24);
    EXPECT_EQ(frames, (std::vector<float>{12, 24}));
    // After the refresh the state set above no longer yields an animation path, so the same call
    // that gave the MG_AK47 file now gives an empty string.
    WeaponDataHelper::RefreshCurrentOptions();
    EXPECT_EQ(WeaponDataHelper::GetAnimationsPath(), "");
    WeaponDataHelper::ApplyEditing();  // no callback set: nothing happens
}

TEST_F(WeaponDataHelperTest, TemplatesLodsAndTheWeaponContainer) {
    engine::GameObject* model = engine::GameObject::Create("SG_Test");
    // The names cover both spellings of the lower level, "_LOD1" and "_L1", next to a "_LOD0" part
    // and a part with no level at all. Only the last two may survive.
    for (const char* name : {"Body_LOD0", "Body_LOD1", "Pump_L1", "Stock"}) {
        engine::GameObject::Create(name, model->transform())->AddComponent<engine::MeshRenderer>();
    }
    WeaponDataHelper::HideLod1(model, "SG_Test");
    std::vector<std::string> left;
    // Passing true asks for renderers on inactive objects as well, so a part absent from this list
    // is really gone and not just switched off.
    for (auto* r : model->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        left.push_back(r->gameObject()->name());
        auto* loader = r->GetComponent<RuntimeTextureLoader>();
        // A fatal check, because the loader is dereferenced on the next lines.
        ASSERT_NE(loader, nullptr);
        EXPECT_EQ(loader->TextureID, "SG_Test");
        EXPECT_EQ(loader->Folder, "Textures/WeaponTextures/");
    }
    EXPECT_EQ(left, (std::vector<std::string>{"Body_LOD0", "Stock"}));

    engine::GameObject* fighter = engine::GameObject::Create("Fighter");
    // WeaponRight sits two levels below the fighter, so the container search has to go deeper than
    // the direct children.
    engine::GameObject* hand = engine::GameObject::Create("Hand", fighter->transform());
    engine::GameObject* right = engine::GameObject::Create("WeaponRight", hand->transform());
    engine::GameObject::Create("WeaponLeft", fighter->transform());  // empty: not taken
    // This has to run before the search below, since a container without children is passed over.
    // Afterwards WeaponRight holds the two remaining parts, with Body_LOD0 switched off and Stock
    // left on.
    WeaponDataHelper::AttachMeshesToTemplate(model, right->transform(), "SG_Test");
    EXPECT_EQ(right->transform()->childCount(), 2u);
    EXPECT_FALSE(right->transform()->Find("Body_LOD0")->gameObject()->activeSelf());
    EXPECT_TRUE(right->transform()->Find("Stock")->gameObject()->activeSelf());
    EXPECT_EQ(WeaponsData::TransformUtil::FindWeaponTransform(fighter->transform()),
              right->transform());

    engine::GameObject* target = WeaponDataHelper::CreateTargetObject(right->transform());
    EXPECT_EQ(target->name(), "Target");
    EXPECT_EQ(target->transform()->localScale(), glm::vec3(1));

    WeaponsData::WeaponTypeMark* mark =
        engine::GameObject::Create("Mark")->AddComponent<WeaponsData::WeaponTypeMark>();
    // The type must be set before Setup(), which derives the prefix from it: ROCKET_LAUNCHER gives
    // "RL_".
    mark->_weaponType = WeaponType::ROCKET_LAUNCHER;
    mark->Setup();
    EXPECT_EQ(mark->TypePrefix, "RL_");
}

}  // namespace
