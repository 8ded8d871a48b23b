#pragma once
// OptionsManager: the player's options. It applies those that belong to the
// engine (listener volume and pause, quality level, vertical sync, target
// frame rate, screen resolution) when they are set, keeps the rest for the
// systems that read them, and stores the player-facing ones in the device's
// key-value settings. Stored values are read once, when the instance is
// made on the first access to any option. Main thread only (the instance is
// made under a lock).

#include <any>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/event.h"

enum class WeaponSwitchScheme : int32_t { Swipe = 0, Buttons = 1 };
std::string_view WeaponSwitchSchemeName(WeaponSwitchScheme scheme);

class OptionsManager {
public:
    static constexpr float DEFAULT_SENS = 0.6f;
    static constexpr bool DEFAULT_AUTO_AIM_VALUE = true;
    static constexpr bool DEFAULT_AUTO_SHOOTING_VALUE = true;
    static constexpr ::WeaponSwitchScheme DEFAULT_WPN_SWITCH_SCHEME = ::WeaponSwitchScheme::Buttons;
    static constexpr int32_t DEFAULT_QUALITY_LVL_INDEX = 3;
    static constexpr float DEFAULT_GENERAL_VOLUME = 0.75f;
    static constexpr bool DEFAULT_MUTE_STATE = false;
    static constexpr bool DEFAULT_VSYNC_STATE = false;
    static constexpr bool DEFAULT_ALLOW_FRAMERATE = false;
    static constexpr float SENSITY_MIN = 0.3f;
    static constexpr float SENSITY_MAX = 1.3f;

    enum class OptionFieldType : int32_t {
        None = 0,
        AutoShooting = 1,
        AutoAiming = 2,
        SwitchWeaponScheme = 3,
        Resolution = 4,
    };
    // (the option, its old value: bool for 1 and 2, a switch scheme for
    // 3, float for 4)
    static engine::Event<OptionFieldType, const std::any&> OnOptionChanged;

    static OptionsManager* Instance();

    // [SECTION] Sound.
    static bool SoundIsMute();
    static void SetSoundIsMute(bool value);
    static float SoundVolumeMaster();
    static void SetSoundVolumeMaster(float value);
    static float SoundVolumeMusic();
    static void SetSoundVolumeMusic(float value);
    static float SoundVolumeEffect();
    static void SetSoundVolumeEffect(float value);

    // [SECTION] Graphics.
    // The engine's current quality level.
    static int32_t QualityLevelIndex();
    static void SetQualityLevelIndex(int32_t value);
    static bool VSync();
    static void SetVSync(bool value);
    // The engine's target frame rate; -1 is the platform's default.
    static int32_t FrameRate();
    static void SetFrameRate(int32_t value);
    static bool AllowFrameRate();
    // Off caps the rate at 30 at once; on sets the current scene's rate again.
    static void SetAllowFrameRate(bool value);
    static float ResoulutionKoef();
    // One decimal place, halves to even; a change resizes the screen to the
    // native size times the factor and raises OnOptionChanged.
    static void SetResoulutionKoef(float value);
    static float ResolutionMin();
    static float ResolutionMax();

    // [SECTION] Battle controls.
    static bool EnableAutoshot();
    static void SetEnableAutoshot(bool value);
    static bool EnableAutoaim();
    static void SetEnableAutoaim(bool value);
    static ::WeaponSwitchScheme WeaponSwitchScheme();
    static void SetWeaponSwitchScheme(::WeaponSwitchScheme value);
    static float Sensivity();
    static void SetSensivity(float value);
    // Sensivity × 50.
    static float MouseSensityX();
    static bool InvertMouse();
    static void SetInvertMouse(bool value);
    static bool InvertMouseY();
    static void SetInvertMouseY(bool value);

    // [SECTION] Aim assist and the chat filter (not stored).
    static bool EnableShotAssistFPSDepedned();
    static void SetEnableShotAssistFPSDepedned(bool value);
    static bool EnableShotAssistSensityDepended();
    static void SetEnableShotAssistSensityDepended(bool value);
    static float ShotAssistPower();
    static void SetShotAssistPower(float value);
    static float ShotAssistRadius();
    static void SetShotAssistRadius(float value);
    static bool EnableBadWorldFilter();
    static void SetEnableBadWorldFilter(bool value);

    // [SECTION] Resets, load and save.
    static void ResetGameSettings();
    static void ResetMediaSettings();
    // Writes the thirteen stored keys, then asks the store to write to disk.
    static void Save();

    // The factor as the setter stores it: one decimal place, halves to even.
    static float RoundResolution(float value);

private:
    OptionsManager() = default;
    void Load();

    bool enableBadWorldFilter = true;
    bool soundIsMute = false;
    glm::vec2 nativeResolution{0.0f, 0.0f};
    float resolutionMin = 0.5f;
    float resolutionMax = 1.0f;
    float resolutionKoef = 1.0f;
    bool enableAutoshot = true;
    bool enableAutoaim = true;
    ::WeaponSwitchScheme _wpnSwitchScheme = ::WeaponSwitchScheme::Buttons;
    bool enableShotAssistFPSDepended = true;
    bool enableShotAssistSensityDepended = true;
    float shotAssistPower = 0.014f;
    float shotAssistRadius = 0.075f;
    float soundVolMaster = 0.5f;
    float soundVolMusic = 0.0f;
    float soundVolEffect = 0.5f;
    bool allowFrameRate = false;
    float sensivity = 0.6f;
    bool invertMouse = false;

    static bool invertMouseY;
};
