#pragma once
// UI sound events and their clips. Any screen plays an event by name; the
// clip is "UI Sounds/" + its name under the sound player's "Sounds/" folder.
//
// The sound player lives above the UI layer: it subscribes to SoundPlayer
// when it starts and plays what it is handed. A sound asked for while no
// player is subscribed, no window manager is alive (between scenes) or the
// manager's object has no audio source is not played.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/event.h"

namespace engine {
class AudioSource;
}

enum class UIEventTypes : int32_t {
    BtnCancel = 0,
    BtnEquip = 1,
    BtnMain = 2,
    BtnMoney = 3,
    BntMoney_second = 4,
    BtnPlay = 5,
    BtnSecondary = 6,
    EnterRoom_second = 7,
    Message = 8,
    PopupError = 9,
    PopupGood_fifth = 10,
    UseEquip = 11,
};

class UISounds {
public:
    static constexpr std::string_view FOLDER = "UI Sounds/";

    // The sound player's play: (the audio source to play on, the clip path
    // under "Sounds/"), always in the player's plain play mode.
    static engine::Event<engine::AudioSource*, const std::string&> SoundPlayer;

    // Plays the event's clip on the current window manager's audio source
    // (the battle UI's during a battle).
    static void PlaySoundByEvent(UIEventTypes type);
    // "UI Sounds/" + the clip name; the folder alone for a value without a clip.
    static const std::string& GetSoundByType(UIEventTypes soundType);
    // The clip's length in seconds; 0 when it cannot be loaded.
    static float GetUISoundDuration(UIEventTypes soundType);
};
