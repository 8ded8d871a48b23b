#pragma once
// What the battle tutorial's HUD shows, as the director and the lessons set
// it: the lesson message, the progress checker, each control shown or
// hidden, the help pointers and the attention effects. The drawn panels
// follow this state.

#include <array>
#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "game/soldier/control/soldier_hooks.h"

namespace GameUI::HUD {
enum class TutorialMessageType : int32_t {
    OverlookTrainingMessage = 1,
    MovingTrainingMessage = 2,
    ShotingTrainingMessage = 3,
    ChangeWeaponTrainingMessage = 4,
    ThrowGrenadeTutorial = 5,
    SuccesTrainingMessage = 6,
};
}  // namespace GameUI::HUD

enum class TutorialControl : int32_t {
    FireButton,
    Joystick,
    ShotgunJumpButton,
    ReloadButton,
    WeaponPanel,
    ZoomButton,
    HelpPointer,
    JoystickHelpPointer,
    EdgeHelpPointer,
    Count,
};

// It is also the soldier's HUD while the tutorial runs: the movement
// joystick's ring in the lower left, no menu and no windows over it.
class TutorialHUDManager : public engine::Component, public SoldierHud {
public:
    static TutorialHUDManager* Instance();

    bool IsControllsBlocked() const override { return false; }
    bool IsShowMenu() const override { return false; }
    bool HasHUD() const override { return true; }
    glm::vec2 GetLeftJoystickScreenPos() const override;
    float GetLeftJoystickScreenRadius() const override;
    bool IsCrouchBtnPressed() const override { return false; }
    bool IsJumpBtnPressed() const override { return false; }
    void SetLeftJoystickInsideMarkerPos(float x, float y) override { marker_ = {x, y}; }
    glm::vec2 JoystickMarker() const { return marker_; }

    void Awake() override;
    void OnDestroy() override;

    void ShowTutorialMessage(GameUI::HUD::TutorialMessageType type, float time);
    std::optional<GameUI::HUD::TutorialMessageType> Message() const { return message_; }
    void InitTutorailMessagePanel(int32_t steps) { steps_ = steps; }
    int32_t Steps() const { return steps_; }
    // The checker marks the first `done` of the steps.
    void ShowChecker(int32_t done);
    void HideChecker() { checkerShown_ = false; }
    bool CheckerShown() const { return checkerShown_; }
    int32_t CheckerDone() const { return checkerDone_; }

    void Show(TutorialControl c) { shown_[Index(c)] = true; }
    void Hide(TutorialControl c) { shown_[Index(c)] = false; }
    bool Shown(TutorialControl c) const { return shown_[Index(c)]; }
    // Hides what a lesson that does not use them keeps off the screen.
    void HideLessonControls();
    void SetEdgeScreenPointerDirection(bool left) { edgeLeft_ = left; }
    bool EdgePointsLeft() const { return edgeLeft_; }
    void SetGreanadeButtonState(bool on) { grenadeOn_ = on; }
    bool GrenadeButtonOn() const { return grenadeOn_; }
    void PlayCrosshairButtonEffect(bool on) { crosshairEffect_ = on; }
    void PlayGrenadeButtonEffect(bool on) { grenadeEffect_ = on; }
    bool CrosshairButtonEffect() const { return crosshairEffect_; }
    bool GrenadeButtonEffect() const { return grenadeEffect_; }
    void SetHUDPointerState(bool on) { offScreenPointer_ = on; }
    bool HUDPointerOn() const { return offScreenPointer_; }

private:
    static size_t Index(TutorialControl c) { return static_cast<size_t>(c); }

    std::optional<GameUI::HUD::TutorialMessageType> message_;
    int32_t steps_ = 0;
    int32_t checkerDone_ = 0;
    bool checkerShown_ = false;
    std::array<bool, static_cast<size_t>(TutorialControl::Count)> shown_{};
    bool edgeLeft_ = true;
    bool grenadeOn_ = true;
    bool crosshairEffect_ = false;
    bool grenadeEffect_ = false;
    bool offScreenPointer_ = false;
    glm::vec2 marker_{0};
};
