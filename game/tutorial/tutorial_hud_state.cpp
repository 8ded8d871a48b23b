#include "game/tutorial/tutorial_hud_state.h"

#include "engine/core/object.h"
#include "engine/core/statics.h"

namespace {

engine::Ref<TutorialHUDManager>& TheHud() {
    static engine::Ref<TutorialHUDManager> hud;
    static const engine::StaticReset reset{"TutorialHUDManager.Instance", [] { hud = nullptr; }};
    return hud;
}

}  // namespace

TutorialHUDManager* TutorialHUDManager::Instance() {
    return TheHud().Get();
}

void TutorialHUDManager::Awake() {
    TheHud() = this;
    shown_.fill(true);
    Hide(TutorialControl::EdgeHelpPointer);
    Hide(TutorialControl::JoystickHelpPointer);
}

void TutorialHUDManager::OnDestroy() {
    if (TheHud().Get() == this)
        TheHud() = nullptr;
}

void TutorialHUDManager::ShowTutorialMessage(GameUI::HUD::TutorialMessageType type, float) {
    message_ = type;
}

void TutorialHUDManager::ShowChecker(int32_t done) {
    checkerDone_ = done;
    checkerShown_ = true;
}

void TutorialHUDManager::HideLessonControls() {
    for (TutorialControl c :
         {TutorialControl::FireButton, TutorialControl::Joystick,
          TutorialControl::ShotgunJumpButton, TutorialControl::ReloadButton,
          TutorialControl::WeaponPanel, TutorialControl::ZoomButton, TutorialControl::HelpPointer})
        Hide(c);
}
