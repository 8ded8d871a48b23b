/*
 * Checks how weapon presentation records are read from JSON and looked up. The registry takes one
 * text of per-type defaults and a list of custom records, and a lookup tries the record of the
 * system name before that of the weapon type, with its own rule for when the custom one counts.
 * Malformed data fails the whole creation, while the shared instance logs the failure and answers
 * from empty tables. The dropped-weapon configuration is tested the same way, first from text and
 * then through files in a temporary data folder. Tests that use shared instances restart the
 * engine and refresh the resources before they load other data.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/soldier/weapon_views/weapon_transform_configuration.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "tests/support/data_folder.h"
#include "tests/support/fresh_engine.h"

namespace {

using WeaponsData::AnimationNameTypes;
using WeaponsData::ZoomType;

// Per type: a gatling gun with spin sounds and a many-step reload, an
// assault rifle with optics and names, a shotgun with a three-step reload.
constexpr std::string_view kDefaults = R"({"DefaultWeaponsData": [
  {"wt": 6, "zoomType": 1, "shotEffects": {"shotShaft": "gatling_flash"},
   "spinSounds": {"startSpin": "g_up", "spin": "g_loop", "endSpin": "g_down"},
   "manyStepsReload": {"steps": [{"delay": 0.1, "clip": "g_mag"}]}},
  {"wt": 4, "zoomType": 2, "animationNames": {"BendAnimationName": "mg_bend",
   "ReloadAnimationName": "mg_reload"},
   "manyStepsShot": {"steps": [{"delay": 0, "clip": "mg_shot"}]},
   "manyStepsReload": {"steps": [{"delay": 0.2, "clip": "mg_mag"}]}},
  {"wt": 7, "threeStepsReload": {"startClip": "sg_open", "firstAmmoDelay": 0.3,
   "ammoClip": "sg_shell", "endClip": "sg_close"},
   "manyStepsReload": {"steps": [{"delay": 0.2, "clip": "never"}]}}
]})";

// Incomplete in two places so that the fallbacks show: the spin record has no "spin" clip and the
// reload has an empty step list. The zoom position and spread are complete, as they have no
// per-type record to fall back to.
constexpr std::string_view kCustomGatling = R"({"CustomDataForWeapon": {
  "systemName": "GG_Custom", "wt": 6, "zoomType": 0,
  "spinSounds": {"startSpin": "c_up", "endSpin": "c_down"},
  "manyStepsReload": {"steps": []}, "ZoomPosition": [1, 2, 3],
  "shotSpreadData": {"StandMaxSpread": 2.5, "UseThis": true}}})";

// Overrides the bend name but not the reload name, and sets zoomType 0 against the type's 2, so
// one record tests both a field-by-field fallback and an explicit None.
constexpr std::string_view kCustomRifle = R"({"CustomDataForWeapon": {
  "systemName": "MG_Custom", "wt": 4, "zoomType": 0,
  "animationNames": {"BendAnimationName": "custom_bend"},
  "shotEffects": {"shotShaft": "custom_flash"}}})";

class WeaponPresentationTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
};

TEST_F(WeaponPresentationTest, CustomRecordsWinByTheRulesOfEachLookup) {
    // The registry is held here for the whole test because r only refers to it.
    auto registry = WeaponsDataWrapper::FromTexts(kDefaults, {kCustomGatling, kCustomRifle});
    const WeaponsDataWrapper& r = *registry;
    const std::optional<std::string_view> none;
    using LM = LaunchModes;

    // A spin record missing its loop clip is passed over whole.
    ASSERT_NE(r.GetSpinEffectSound(LM::LAUNCH, WeaponType::GATLING_GUN, "GG_Custom"), nullptr);
    // The custom record does have "c_up", yet the answer is "g_up": without the loop clip none of
    // its sounds is used, so start and end never come from different records.
    EXPECT_EQ(*r.GetSpinEffectSound(LM::LAUNCH, WeaponType::GATLING_GUN, "GG_Custom"), "g_up");
    EXPECT_EQ(*r.GetSpinEffectSound(LM::BLOW, WeaponType::GATLING_GUN, none), "g_down");
    // LAUNCH maps to the start clip and BLOW to the end clip. SHOT has no spin sound, so the
    // result is null even though the type's record is complete.
    EXPECT_EQ(r.GetSpinEffectSound(LM::SHOT, WeaponType::GATLING_GUN, none), nullptr);
    EXPECT_EQ(r.GetSpinEffectSound(LM::LAUNCH, WeaponType::ACID_THROWER, none), nullptr);
    // An empty custom step list yields the type's record.
    ASSERT_NE(r.GetManyStepsReload(WeaponType::GATLING_GUN, "GG_Custom"), nullptr);
    EXPECT_EQ(r.GetManyStepsReload(WeaponType::GATLING_GUN, "GG_Custom")->steps[0].clip, "g_mag");
    // The gatling defaults carry no many-step shot, and a missing record is reported as null.
    EXPECT_EQ(r.GetManyStepsShot(WeaponType::GATLING_GUN, none), nullptr);
    // The shotgun's reload is three-step: its many-step record is not filed.
    EXPECT_EQ(r.GetManyStepsReload(WeaponType::SHOT_GUN, none), nullptr);
    EXPECT_EQ(r.GetThreeStepsReloadSounds(WeaponType::SHOT_GUN, none)->ammoClip, "sg_shell");
    // Names: the custom bend, the type's reload.
    EXPECT_EQ(*r.GetAnimationName(WeaponType::MACHINE_GUN, "MG_Custom", AnimationNameTypes::Bend),
              "custom_bend");
    // The fallback works per name: the custom record has only the bend, so the reload is taken
    // from the type.
    EXPECT_EQ(*r.GetAnimationName(WeaponType::MACHINE_GUN, "MG_Custom", AnimationNameTypes::Reload),
              "mg_reload");
    // The cast makes a value that neither name slot handles, and the lookup answers null instead
    // of picking one of them.
    EXPECT_EQ(r.GetAnimationName(WeaponType::MACHINE_GUN, "MG_Custom",
                                 static_cast<AnimationNameTypes>(7)),
              nullptr);
    // A custom None zoom wins over the type's Optic.
    EXPECT_EQ(r.GetZoomType(WeaponType::MACHINE_GUN, "MG_Custom"), ZoomType::None);
    EXPECT_EQ(r.GetZoomType(WeaponType::MACHINE_GUN, none), ZoomType::Optic);
    // No record is filed for this type, and the zoom lookup then returns None, since it gives a
    // value and cannot answer null.
    EXPECT_EQ(r.GetZoomType(WeaponType::SNIPER_RIFLE, none), ZoomType::None);
    EXPECT_EQ(r.GetShotEffects(WeaponType::MACHINE_GUN, "MG_Custom")->shotShaft, "custom_flash");
    // "Default" matches no custom record, so the type decides: the machine gun has no shot effects
    // and gives null, the gatling gun gives "gatling_flash".
    EXPECT_EQ(r.GetShotEffects(WeaponType::MACHINE_GUN, "Default"), nullptr);
    EXPECT_EQ(r.GetShotEffects(WeaponType::GATLING_GUN, "Default")->shotShaft, "gatling_flash");
    // Zoom pose and spread exist only per system name.
    EXPECT_EQ(r.GetZoomPosition("GG_Custom"), glm::vec3(1, 2, 3));
    EXPECT_EQ(r.GetZoomPosition(none), glm::vec3(0));
    // The rifle record exists but has no zoom rotation, which gives zero just like a missing name.
    EXPECT_EQ(r.GetZoomRotation("MG_Custom"), glm::vec3(0));
    ASSERT_NE(r.GetWeaponSpread("GG_Custom"), nullptr);
    EXPECT_TRUE(r.GetWeaponSpread("GG_Custom")->UseThis);
    EXPECT_FLOAT_EQ(r.GetWeaponSpread("GG_Custom")->StandMaxSpread, 2.5f);
    EXPECT_EQ(r.GetWeaponSpread(none), nullptr);
    // Names are matched with their case, so the lower-case spelling finds nothing.
    EXPECT_EQ(r.GetWeaponSpread("gg_custom"), nullptr);
}

TEST_F(WeaponPresentationTest, BrokenDataFailsTheCreation) {
    // In order: a type filed twice, a type number out of range, an unknown zoom type, a vector
    // with two components instead of three, an object where the array belongs, and text that is
    // not JSON. One bad record is enough to reject the whole set.
    const std::vector<std::string_view> cases = {
        R"({"DefaultWeaponsData": [{"wt": 4}, {"wt": 4}]})",
        R"({"DefaultWeaponsData": [{"wt": 300}]})",
        R"({"DefaultWeaponsData": [{"wt": 4, "zoomType": 9}]})",
        R"({"DefaultWeaponsData": [{"wt": 4, "ZoomPosition": [1, 2]}]})",
        R"({"DefaultWeaponsData": {"wt": 4}})",
        "not json",
    };
    for (std::string_view text : cases) {
        SCOPED_TRACE(std::string(text));
        EXPECT_THROW(WeaponsDataWrapper::FromTexts(text, {}), std::runtime_error);
    }
    // An absent defaults text is an error, unlike the present but empty list at the end of this
    // test, which is accepted.
    EXPECT_THROW(WeaponsDataWrapper::FromTexts(std::nullopt, {}), std::runtime_error);
    // Two custom records may not share a system name.
    EXPECT_THROW(WeaponsDataWrapper::FromTexts(kDefaults, {kCustomRifle, kCustomRifle}),
                 std::runtime_error);
    // A custom record must carry its system name, because that is the key it is filed under.
    EXPECT_THROW(
        WeaponsDataWrapper::FromTexts(kDefaults, {R"({"CustomDataForWeapon": {"wt": 4}})"}),
        std::runtime_error);
    EXPECT_NO_THROW(WeaponsDataWrapper::FromTexts(R"({"DefaultWeaponsData": []})", {}));
}

TEST_F(WeaponPresentationTest, TheInstanceLoadsTheResourcesOnceAndServesEmptyAfterAFailure) {
    test::DataFolder data;
    data.Write("Weapons/DataAssets/WeaponsDataAsset.json", kDefaults);
    data.Write("Weapons/DataAssets/Custom/GG_Custom.json", kCustomGatling);
    // The files are written first and the resources refreshed before the first Instance() call,
    // since that call does the loading and its result is kept.
    engine::Resources::Refresh();
    const WeaponsDataWrapper& loaded = WeaponsDataWrapper::Instance();
    EXPECT_EQ(loaded.GetZoomPosition("GG_Custom"), glm::vec3(1, 2, 3));
    EXPECT_EQ(&WeaponsDataWrapper::Instance(), &loaded);
    ASSERT_TRUE(WeaponsDataWrapper::GetCustomWeaponByName("GG_Custom"));
    // A name holding a path step is not resolved to the record, and a name without a file gives an
    // empty result too.
    EXPECT_FALSE(WeaponsDataWrapper::GetCustomWeaponByName("../GG_Custom"));
    EXPECT_FALSE(WeaponsDataWrapper::GetCustomWeaponByName("Missing"));

    // The restart drops the shared instance so that the next call loads again. The reference taken
    // above is not used past this point.
    fresh.Restart();
    test::DataFolder broken;
    broken.Write("Weapons/DataAssets/WeaponsDataAsset.json",
                 R"({"DefaultWeaponsData": [{"wt": 4}, {"wt": 4}]})");
    engine::Resources::Refresh();
    // Capture starts before the failing load so that its error is counted.
    engine::LogCapture log;
    const WeaponsDataWrapper& empty = WeaponsDataWrapper::Instance();
    EXPECT_EQ(empty.GetZoomType(WeaponType::MACHINE_GUN, std::nullopt), ZoomType::None);
    // The count is stored here and compared after a second request; a repeated load attempt would
    // log again and raise it.
    const size_t errors = log.Count(engine::LogLevel::Error);
    EXPECT_GE(errors, 1u);
    // Served from the empty tables, not built again per request.
    EXPECT_EQ(&WeaponsDataWrapper::Instance(), &empty);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), errors);
}

TEST_F(WeaponPresentationTest, DroppedWeaponOrientationByExactName) {
    // Both entries carry the same name to show that the first one is kept: the position is (1, 2,
    // 3), not (9, 9, 9).
    const auto config = WeaponConfigData::FromJson(R"({"data": [
        {"name": "SG_A", "QuatX": 0, "QuatY": 0, "QuatZ": 2, "QuatW": 0, "PosX": 1, "PosY": 2, "PosZ": 3},
        {"name": "SG_A", "QuatX": 1, "QuatY": 0, "QuatZ": 0, "QuatW": 0, "PosX": 9, "PosY": 9, "PosZ": 9}]})",
                                                   "config");
    // The glm::quat constructor takes w first, so QuatZ 2 ends up as the last argument.
    EXPECT_EQ(config.GetOrientation("SG_A"), glm::quat(0, 0, 0, 2));  // kept unnormalised
    EXPECT_EQ(config.GetPosition("SG_A"), glm::vec3(1, 2, 3));
    // A name that differs only in case is not found and gives the identity rotation, w = 1.
    EXPECT_EQ(config.GetOrientation("sg_a"), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(config.GetPosition(std::nullopt), glm::vec3(0));
    EXPECT_THROW(WeaponConfigData::FromJson(R"({"data": [{"name": 3}]})", "config"),
                 std::runtime_error);

    test::DataFolder data;
    // Fields left out of an entry count as zero, so PosY alone gives the offset (0, 0.5, 0).
    data.Write("WeaponConfig/config.json",
               R"({"data": [{"name": "HG_B", "QuatW": 1, "PosY": 0.5}]})");
    engine::Resources::Refresh();
    EXPECT_EQ(WeaponTransformConfiguration::GetWeaponDropPositionOffset("HG_B"),
              glm::vec3(0, 0.5f, 0));

    // The configuration was already loaded by the call above; the restart makes the next call look
    // for the file again, this time in a folder without it.
    fresh.Restart();
    test::DataFolder without;
    engine::Resources::Refresh();
    engine::LogCapture log;
    EXPECT_EQ(WeaponTransformConfiguration::GetWeaponDropOrientation("HG_B"),
              glm::quat(1, 0, 0, 0));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "WeaponConfig/config"));
}

}  // namespace
