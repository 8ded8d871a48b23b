/*
 * Holds the tutorial HUD's state: which controls are shown, the current message and the checker's
 * count. One live manager is reachable through Instance(), which gives null before Awake and after
 * OnDestroy.
 */
#include "game/tutorial/tutorial_hud_state.h"

#include "engine/core/object.h"
#include "engine/core/statics.h"
#include "engine/render/screen.h"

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
    // Everything starts shown except the two help pointers hidden next.
    shown_.fill(true);
    Hide(TutorialControl::EdgeHelpPointer);
    Hide(TutorialControl::JoystickHelpPointer);
}

void TutorialHUDManager::OnDestroy() {
    // Clears the reference only if it is still this object, so destroying an older manager does
    // not drop a newer one.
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

glm::vec2 TutorialHUDManager::GetLeftJoystickScreenPos() const {
    return {static_cast<float>(engine::Screen::width()) * 0.15f,
            static_cast<float>(engine::Screen::height()) * 0.3f};
}

// Returns the radius squared, to be compared with a squared distance: a screen 1000 high gives
// 120, returned as 14400.
float TutorialHUDManager::GetLeftJoystickScreenRadius() const {
    const float r = static_cast<float>(engine::Screen::height()) * 0.12f;
    return r * r;
}
