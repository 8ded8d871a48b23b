/*
 * Maps UI events to clip paths and hands them to the subscriber of SoundPlayer. PlaySoundByEvent
 * needs a subscriber, a window manager and an audio source, checked in that order, and raises the
 * event only when it has all three. The paths are built at the first lookup and returned by
 * reference from one static object, so callers need not copy them.
 */
#include "game/ui/ui_sounds.h"

#include <array>
#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/resources/resources.h"
#include "game/ui/windows_manager.h"

namespace {

// More rows than the stated 12 do not compile, and fewer would leave empty pairs at the end, so
// the size changes together with the rows.
constexpr std::array<std::pair<UIEventTypes, std::string_view>, 12> kClips{{
    {UIEventTypes::BtnCancel, "ui_btn_cancel"},
    {UIEventTypes::BtnEquip, "ui_btn_equip"},
    {UIEventTypes::BtnMain, "ui_btn_main"},
    {UIEventTypes::BtnMoney, "ui_btn_money"},
    {UIEventTypes::BntMoney_second, "ui_btn_money_v2"},
    {UIEventTypes::BtnPlay, "ui_btn_play"},
    {UIEventTypes::BtnSecondary, "ui_btn_secondary"},
    {UIEventTypes::EnterRoom_second, "ui_enter_room_v2"},
    {UIEventTypes::Message, "ui_message"},
    {UIEventTypes::PopupError, "ui_popup_error"},
    {UIEventTypes::PopupGood_fifth, "ui_popup_good_v5"},
    {UIEventTypes::UseEquip, "ui_use_equip"},
}};

// The paths, made once, so a tap builds no text.
struct Paths {
    Paths() {
        // Entry i belongs to row i of kClips, so BtnEquip gets "UI Sounds/ui_btn_equip".
        for (size_t i = 0; i < kClips.size(); ++i)
            byEvent[i] = std::string(UISounds::FOLDER) + std::string(kClips[i].second);
        folder = std::string(UISounds::FOLDER);
    }
    std::array<std::string, kClips.size()> byEvent;
    std::string folder;
};

const Paths& ClipPaths() {
    static const Paths paths;
    return paths;
}

}  // namespace

engine::Event<engine::AudioSource*, const std::string&> UISounds::SoundPlayer;
namespace {
engine::StaticReset g_reset("UISounds", [] { UISounds::SoundPlayer.Clear(); });
}

const std::string& UISounds::GetSoundByType(UIEventTypes soundType) {
    const Paths& paths = ClipPaths();
    // The search compares the event itself, so the rows need not follow the order of the enum.
    for (size_t i = 0; i < kClips.size(); ++i)
        if (kClips[i].first == soundType)
            return paths.byEvent[i];
    return paths.folder;
}

float UISounds::GetUISoundDuration(UIEventTypes soundType) {
    // Stored paths lack the "Sounds/" prefix, which has to be added here because the clip is
    // loaded directly.
    const auto clip = engine::Resources::LoadAudioClip("Sounds/" + GetSoundByType(soundType));
    return clip ? clip->length() : 0.0f;
}

void UISounds::PlaySoundByEvent(UIEventTypes type) {
    if (SoundPlayer.Empty())
        return;
    GameUI::WindowsManager* wm = GameUI::WindowsManager::Instance();
    if (!wm)
        return;
    engine::AudioSource* source = wm->GetComponent<engine::AudioSource>();
    if (!source)
        return;
    SoundPlayer(source, GetSoundByType(type));
}
