// Sections: [instance] creation and load; [sound]; [graphics]; [controls];
// [resets and save].

#include "game/foundation/options_manager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"
#include "engine/settings/settings.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/rounding.h"
#include "game/foundation/wiring.h"

// Carries the kind of option and its old value, held as float for the resolution, bool for the two
// auto options and the enumeration for the switch scheme. The setters store the new value before
// raising it, so a handler can read that from the getter.
engine::Event<OptionsManager::OptionFieldType, const std::any&> OptionsManager::OnOptionChanged;

namespace {
// The battle HUD and the battle tutorial's HUD follow the options.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareEvent("OptionsManager::OnOptionChanged", "foundation", "battle_ui",
                         [] { return !OptionsManager::OnOptionChanged.Empty(); });
}  // namespace
// A static copy of the instance's invertMouse. SetInvertMouse writes both; SetInvertMouseY writes
// only this one, and Save stores the instance field.
bool OptionsManager::invertMouseY = false;

namespace {

// Placed after the two statics it resets, since objects in one source file are constructed in
// order of definition. It uses SetInvertMouseY because that touches only the static, while
// SetInvertMouse would go through Instance() and could create the manager.
const engine::StaticReset kReset{"OptionsManager.statics", [] {
                                     OptionsManager::OnOptionChanged.Clear();
                                     OptionsManager::SetInvertMouseY(false);
                                 }};

using engine::Settings;

// "True"/"False" in any case; none for another text.
std::optional<bool> ParseBool(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    return std::nullopt;
}

std::optional<WeaponSwitchScheme> ParseScheme(std::string_view text) {
    // A new scheme must be added to this list and given its own name in WeaponSwitchSchemeName, or
    // its stored text cannot be read back.
    for (WeaponSwitchScheme s : {WeaponSwitchScheme::Swipe, WeaponSwitchScheme::Buttons}) {
        const std::string_view name = WeaponSwitchSchemeName(s);
        // The sizes are compared first because this form of std::equal reads as many characters
        // from text as name has, and would run past the end of a shorter one.
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return s;
    }
    return std::nullopt;
}

// Writes the spellings that ParseBool reads back.
const char* BoolText(bool value) {
    return value ? "True" : "False";
}

}  // namespace

std::string_view WeaponSwitchSchemeName(WeaponSwitchScheme scheme) {
    // Any value other than Swipe is named "Buttons".
    return scheme == WeaponSwitchScheme::Swipe ? "Swipe" : "Buttons";
}

// [SECTION] instance

OptionsManager* OptionsManager::Instance() {
    // Set by the factory, so Load runs only in the call that created the instance and not in the
    // nested Instance() calls its setters make.
    bool made = false;
    OptionsManager* instance = engine::LazyInstance<OptionsManager>([&made] {
        made = true;
        return new OptionsManager();
    });
    // Loading applies the stored values through the setters, which reach
    // the instance again; so it runs once the instance is in place.
    if (made)
        instance->Load();
    return instance;
}

// Applies each stored key that exists; a missing key, or a text that cannot be parsed, leaves the
// current value. Because most values pass through the setters, loading can raise OnOptionChanged:
// the auto options and the switch scheme raise it even when the value is the same, the resolution
// only when it changes.
void OptionsManager::Load() {
    engine::Log::Info("[OptionManager] Load {}", engine::Time::time());
    if (Settings::HasKey("smute")) {
        if (auto mute = ParseBool(Settings::GetString("smute")))
            SetSoundIsMute(*mute);
    }
    if (Settings::HasKey("sma"))
        SetSoundVolumeMaster(Settings::GetFloat("sma", soundVolMaster));
    if (Settings::HasKey("smu"))
        soundVolMusic = Settings::GetFloat("smu", soundVolMusic);
    if (Settings::HasKey("sme"))
        soundVolEffect = Settings::GetFloat("sme", soundVolEffect);
    if (Settings::HasKey("resKoef"))
        SetResoulutionKoef(Settings::GetFloat("resKoef", resolutionKoef));
    if (Settings::HasKey("qli"))
        SetQualityLevelIndex(Settings::GetInt("qli", QualityLevelIndex()));
    // The integer flags in this function count only 1 as on; a stored 0, 2 or -1 turns the option
    // off.
    if (Settings::HasKey("aframrate"))
        SetAllowFrameRate(Settings::GetInt("aframrate") == 1);
    if (Settings::HasKey("vsync2"))
        engine::QualitySettings::SetVSyncCount(Settings::GetInt("vsync2") == 1 ? 1 : 0);
    if (Settings::HasKey("uautosh"))
        SetEnableAutoshot(Settings::GetInt("uautosh") == 1);
    if (Settings::HasKey("uautoaim"))
        SetEnableAutoaim(Settings::GetInt("uautoaim") == 1);
    if (Settings::HasKey("switchWScheme")) {
        if (auto scheme = ParseScheme(Settings::GetString("switchWScheme")))
            SetWeaponSwitchScheme(*scheme);
    }
    if (Settings::HasKey("cmsensity"))
        SetSensivity(Settings::GetFloat("cmsensity", sensivity));
    if (Settings::HasKey("cminvert")) {
        if (auto invert = ParseBool(Settings::GetString("cminvert")))
            SetInvertMouse(*invert);
    }
}

// [SECTION] sound

bool OptionsManager::SoundIsMute() {
    return Instance()->soundIsMute;
}

void OptionsManager::SetSoundIsMute(bool value) {
    Instance()->soundIsMute = value;
    engine::AudioListener::SetPause(value);
}

float OptionsManager::SoundVolumeMaster() {
    return Instance()->soundVolMaster;
}

void OptionsManager::SetSoundVolumeMaster(float value) {
    engine::AudioListener::SetVolume(value);
    // Read back from the listener, so the field, and later the saved value, is the volume the
    // engine actually holds.
    Instance()->soundVolMaster = engine::AudioListener::volume();
}

float OptionsManager::SoundVolumeMusic() {
    return Instance()->soundVolMusic;
}

void OptionsManager::SetSoundVolumeMusic(float value) {
    Instance()->soundVolMusic = value;
}

float OptionsManager::SoundVolumeEffect() {
    return Instance()->soundVolEffect;
}

void OptionsManager::SetSoundVolumeEffect(float value) {
    Instance()->soundVolEffect = value;
}

// [SECTION] graphics

int32_t OptionsManager::QualityLevelIndex() {
    // The engine is the only holder of the quality level, as it is of the vsync count; this class
    // keeps no copy, and Save asks the engine too.
    return engine::QualitySettings::GetQualityLevel();
}

void OptionsManager::SetQualityLevelIndex(int32_t value) {
    if (value == engine::QualitySettings::GetQualityLevel())
        return;
    engine::Log::Info("[OptionManager] SetQualityLevel: {}", value);
    engine::QualitySettings::SetQualityLevel(value);
}

bool OptionsManager::VSync() {
    // Only a count of exactly 1 reads as on. A count of 2 reads as off and is saved as 0.
    return engine::QualitySettings::vSyncCount() == 1;
}

void OptionsManager::SetVSync(bool value) {
    engine::QualitySettings::SetVSyncCount(value ? 1 : 0);
}

int32_t OptionsManager::FrameRate() {
    return engine::Application::targetFrameRate();
}

void OptionsManager::SetFrameRate(int32_t value) {
    engine::Application::SetTargetFrameRate(value);
}

bool OptionsManager::AllowFrameRate() {
    return Instance()->allowFrameRate;
}

void OptionsManager::SetAllowFrameRate(bool value) {
    // Stored before the rate is changed, so a read of AllowFrameRate during the calls below sees
    // the new value.
    Instance()->allowFrameRate = value;
    if (!value) {
        SetFrameRate(30);
        return;
    }
    // When allowed, the scene manager chooses the rate for the loaded scene. Without a manager the
    // earlier target stays, for example the 30 set when the option was turned off.
    if (CustomSceneManager* scenes = CustomSceneManager::Instance())
        scenes->SetTargetFramerate(scenes->CurrentLoaded());
}

float OptionsManager::RoundResolution(float value) {
    // Rounds to one decimal, with ties going to the even digit: 0.74 becomes 7.4, then 7, then
    // 0.7, while 0.25 becomes 2.5, then 2, then 0.2, and 0.75 becomes 0.8.
    return static_cast<float>(game::RoundHalfToEven(static_cast<double>(value) * 10.0) / 10.0);
}

float OptionsManager::ResoulutionKoef() {
    return Instance()->resolutionKoef;
}

void OptionsManager::SetResoulutionKoef(float value) {
    OptionsManager* self = Instance();
    // Taken once, before this function first changes the screen, and used as the base for every
    // factor. Scaling the current size instead would compound: a width of 1920 set to 0.5 and then
    // 0.8 would end at 768 rather than 1536.
    if (self->nativeResolution.x == 0 || self->nativeResolution.y == 0) {
        const engine::Resolution current = engine::Screen::currentResolution();
        self->nativeResolution = {static_cast<float>(current.width),
                                  static_cast<float>(current.height)};
    }
    const float rounded = RoundResolution(value);
    // Compared after rounding, so asking for 0.52 while 0.5 is set neither switches the screen nor
    // raises the event. Exact comparison works because a factor stored here came from the same
    // rounding.
    if (rounded == self->resolutionKoef)
        return;
    const float old = self->resolutionKoef;
    self->resolutionKoef = rounded;
    // The casts drop the fraction: a side of 1334 at 0.7 is 933.8 and becomes 933.
    engine::Screen::SetResolution(static_cast<int32_t>(self->nativeResolution.x * rounded),
                                  static_cast<int32_t>(self->nativeResolution.y * rounded), true);
    OnOptionChanged(OptionFieldType::Resolution, std::any(old));
}

float OptionsManager::ResolutionMin() {
    return Instance()->resolutionMin;
}

float OptionsManager::ResolutionMax() {
    return Instance()->resolutionMax;
}

// [SECTION] controls

bool OptionsManager::EnableAutoshot() {
    return Instance()->enableAutoshot;
}

void OptionsManager::SetEnableAutoshot(bool value) {
    // Read before the write, since the event carries it. There is no check for an unchanged value,
    // so setting true over true still raises the event; SetEnableAutoaim and SetWeaponSwitchScheme
    // work the same way.
    const bool old = Instance()->enableAutoshot;
    Instance()->enableAutoshot = value;
    OnOptionChanged(OptionFieldType::AutoShooting, std::any(old));
}

bool OptionsManager::EnableAutoaim() {
    return Instance()->enableAutoaim;
}

void OptionsManager::SetEnableAutoaim(bool value) {
    const bool old = Instance()->enableAutoaim;
    Instance()->enableAutoaim = value;
    OnOptionChanged(OptionFieldType::AutoAiming, std::any(old));
}

WeaponSwitchScheme OptionsManager::WeaponSwitchScheme() {
    return Instance()->_wpnSwitchScheme;
}

// Inside the class scope the plain name means the getter function, so the enumeration needs the
// leading "::".
void OptionsManager::SetWeaponSwitchScheme(::WeaponSwitchScheme value) {
    const ::WeaponSwitchScheme old = Instance()->_wpnSwitchScheme;
    Instance()->_wpnSwitchScheme = value;
    OnOptionChanged(OptionFieldType::SwitchWeaponScheme, std::any(old));
}

float OptionsManager::Sensivity() {
    return Instance()->sensivity;
}

void OptionsManager::SetSensivity(float value) {
    // An equal value is dropped without a log line. A change raises no OnOptionChanged, so code
    // that keeps a copy must read the getter again.
    if (value == Instance()->sensivity)
        return;
    engine::Log::Info("Sensity: {}", value);
    Instance()->sensivity = value;
}

float OptionsManager::MouseSensityX() {
    // Derived on each call, so it follows Sensivity at once: 0.2 gives 10.
    return Sensivity() * 50.0f;
}

bool OptionsManager::InvertMouse() {
    return Instance()->invertMouse;
}

void OptionsManager::SetInvertMouse(bool value) {
    Instance()->invertMouse = value;
    invertMouseY = value;
}

bool OptionsManager::InvertMouseY() {
    return invertMouseY;
}

void OptionsManager::SetInvertMouseY(bool value) {
    invertMouseY = value;
}

// The shot assist values and the filter flag below have no key in Load or Save, so they last only
// as long as the instance.
bool OptionsManager::EnableShotAssistFPSDepedned() {
    return Instance()->enableShotAssistFPSDepended;
}

void OptionsManager::SetEnableShotAssistFPSDepedned(bool value) {
    Instance()->enableShotAssistFPSDepended = value;
}

bool OptionsManager::EnableShotAssistSensityDepended() {
    return Instance()->enableShotAssistSensityDepended;
}

void OptionsManager::SetEnableShotAssistSensityDepended(bool value) {
    Instance()->enableShotAssistSensityDepended = value;
}

float OptionsManager::ShotAssistPower() {
    return Instance()->shotAssistPower;
}

void OptionsManager::SetShotAssistPower(float value) {
    Instance()->shotAssistPower = value;
}

float OptionsManager::ShotAssistRadius() {
    return Instance()->shotAssistRadius;
}

void OptionsManager::SetShotAssistRadius(float value) {
    Instance()->shotAssistRadius = value;
}

bool OptionsManager::EnableBadWorldFilter() {
    return Instance()->enableBadWorldFilter;
}

void OptionsManager::SetEnableBadWorldFilter(bool value) {
    Instance()->enableBadWorldFilter = value;
}

// [SECTION] resets and save

void OptionsManager::ResetGameSettings() {
    // Writes the fields directly, so subscribers get no OnOptionChanged and must read the values
    // again. Mouse inversion is left as it is, and the stored settings change only with Save.
    OptionsManager* self = Instance();
    self->sensivity = DEFAULT_SENS;
    self->enableAutoshot = DEFAULT_AUTO_SHOOTING_VALUE;
    self->enableAutoaim = DEFAULT_AUTO_AIM_VALUE;
    self->_wpnSwitchScheme = DEFAULT_WPN_SWITCH_SCHEME;
}

void OptionsManager::ResetMediaSettings() {
    // Quality, mute and frame rate go through their setters because the engine has to follow them,
    // not just the fields. The music and effect volumes and the resolution factor keep their
    // values.
    SetQualityLevelIndex(DEFAULT_QUALITY_LVL_INDEX);
    Instance()->soundVolMaster = DEFAULT_GENERAL_VOLUME;
    SetSoundIsMute(DEFAULT_MUTE_STATE);
    engine::QualitySettings::SetVSyncCount(0);
    SetAllowFrameRate(DEFAULT_ALLOW_FRAMERATE);
}

// Writes the keys that Load reads, in the form it expects: "True" or "False" for mute and
// inversion, 1 or 0 for the other flags, and the name for the switch scheme. A new stored option
// needs the same key and form in both functions.
void OptionsManager::Save() {
    OptionsManager* self = Instance();
    Settings::SetString("smute", BoolText(self->soundIsMute));
    Settings::SetFloat("sma", self->soundVolMaster);
    Settings::SetFloat("smu", self->soundVolMusic);
    Settings::SetFloat("sme", self->soundVolEffect);
    Settings::SetInt("qli", engine::QualitySettings::GetQualityLevel());
    Settings::SetFloat("resKoef", self->resolutionKoef);
    Settings::SetInt("aframrate", self->allowFrameRate ? 1 : 0);
    Settings::SetInt("vsync2", engine::QualitySettings::vSyncCount() == 1 ? 1 : 0);
    Settings::SetInt("uautosh", self->enableAutoshot ? 1 : 0);
    Settings::SetInt("uautoaim", self->enableAutoaim ? 1 : 0);
    Settings::SetString("switchWScheme", WeaponSwitchSchemeName(self->_wpnSwitchScheme));
    Settings::SetFloat("cmsensity", self->sensivity);
    Settings::SetString("cminvert", BoolText(self->invertMouse));
    Settings::Save();
}
