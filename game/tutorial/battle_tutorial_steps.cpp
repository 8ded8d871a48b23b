/*
 * Implements the lessons on one shared frame: keepWaiting starts a lesson on its first poll, asks
 * its condition on each poll and cleans up at the end. Looking, shooting and grenades make
 * progress through events that only update members, while the walking lesson measures its distance
 * in the poll itself. The lessons also share the HUD, the control gates and the dummies, and what
 * one switches on often stays on for the next, so their order matters.
 */
#include "game/tutorial/battle_tutorial_steps.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/battle/shot.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/fx/effect_manager.h"
#include "game/tutorial/tutorial_hud_state.h"
#include "game/tutorial/tutorial_shot_controller.h"
#include "game/tutorial/tutorial_soldier.h"
#include "game/tutorial/tutorial_targets.h"

namespace {

using Message = GameUI::HUD::TutorialMessageType;

TutorialHUDManager* Hud() {
    return TutorialHUDManager::Instance();
}

void ShowMessage(Message type) {
    if (TutorialHUDManager* hud = Hud())
        hud->ShowTutorialMessage(type, -1);
}

void ClearDecals() {
    if (EffectManager* fx = EffectManager::Instance())
        fx->ClearDeacls();
}

void RiseAll() {
    for (const engine::Ref<TargetView>& t : TutorialTargets::targets())
        if (TargetView* dummy = t.Get())
            dummy->RiseUpTarget();
}

}  // namespace

// [SECTION] the lesson frame

bool Tutorial::keepWaiting(bool skip) {
    // A skip on the very first poll still runs StartHandle, so the gates and controls that later
    // lessons build on are opened anyway.
    if (!started_) {
        started_ = true;
        StartHandle();
    }
    // True means still waiting. The condition is asked first, so its side effects happen even in a
    // poll that skips.
    if (ConditionalUpdate() && !skip)
        return true;
    CompleteHandle();
    engine::Log::Info("Complete tutorial:{0}", Name());
    return false;
}

// [SECTION] look around

OverlookTutorial::OverlookTutorial(TutorialSoldierCamera& camera, float needOrbitalRotation)
    : camera_(&camera), need_(needOrbitalRotation) {
    look_ = camera.OnSoldierLook.Subscribe([this](float x, float y) { OnLeft(x, y); });
}

void OverlookTutorial::StartHandle() {
    OrbitalOriginAngle = camera_ ? camera_->x : 0;
    ShowMessage(Message::OverlookTrainingMessage);
    // Walking, shooting and weapon changes are shut, which leaves looking around as the only task.
    if (TutorialSoldierController* c = camera_ ? camera_->soldierController.Get() : nullptr)
        c->MoveControllState = false;
    if (TutorialShotController* shots = TutorialShotController::Instance()) {
        shots->ShotControllState = false;
        shots->ChangeWeaponState = false;
    }
    if (TutorialHUDManager* hud = Hud()) {
        hud->HideLessonControls();
        hud->Show(TutorialControl::EdgeHelpPointer);
        hud->SetEdgeScreenPointerDirection(true);
        hud->SetGreanadeButtonState(false);
    }
}

// The origin follows the largest x seen, so the left turn is measured from the furthest point to
// the right. With need_ 45, a start at 10 and a swing to 30, the origin becomes 30 and the turn is
// done at x = -15.
void OverlookTutorial::OnLeft(float x, float y) {
    if (x > OrbitalOriginAngle)
        OrbitalOriginAngle = x;
    if (x > OrbitalOriginAngle - need_)
        return;
    if (TutorialHUDManager* hud = Hud())
        hud->SetEdgeScreenPointerDirection(false);
    look_ = camera_->OnSoldierLook.Subscribe([this](float x2, float y2) { OnRight(x2, y2); });
    (void)y;
}

// Mirrors OnLeft with the smallest x. The origin still holds the left phase's maximum, so the
// first event usually pulls it down: 30 becomes -15, and with need_ 45 the turn is done at x = 30.
void OverlookTutorial::OnRight(float x, float) {
    if (x < OrbitalOriginAngle)
        OrbitalOriginAngle = x;
    if (x < OrbitalOriginAngle + need_)
        return;
    look_ = {};
    overlookCondition_ = false;
}

void OverlookTutorial::CompleteHandle() {
    // Needed for a skipped lesson, where OnRight has not dropped the subscription.
    look_ = {};
    if (TutorialHUDManager* hud = Hud())
        hud->Hide(TutorialControl::EdgeHelpPointer);
}

// [SECTION] walk to the goal

PlayerMoveTutorial::PlayerMoveTutorial(engine::Transform& player, const glm::vec3& goal,
                                       float threshold)
    : player_(&player), goal_(goal), threshold_(threshold) {}

void PlayerMoveTutorial::StartHandle() {
    // Kept only to notice that the player has moved; it is not updated afterwards.
    lastPlayerPosition_ = player_ ? player_->position() : glm::vec3(0);
    ShowMessage(Message::MovingTrainingMessage);
    // The marker is only a visual aid: completion depends on goal_, so the lesson works without
    // it.
    if (PoolWrapper* pool = PoolWrapper::Instance())
        if (engine::GameObject* marker =
                pool->GetObjectInstance(GroupKey::Tutorials, "tutorial_pointer_new")) {
            marker->transform()->SetPosition(goal_);
            pointer_ = marker;
        }
    if (TutorialShotController* shots = TutorialShotController::Instance())
        if (auto* c = shots->GetComponent<TutorialSoldierController>())
            c->MoveControllState = true;
    if (TutorialHUDManager* hud = Hud()) {
        hud->Show(TutorialControl::Joystick);
        hud->Show(TutorialControl::JoystickHelpPointer);
        hud->SetHUDPointerState(true);
    }
}

bool PlayerMoveTutorial::ConditionalUpdate() {
    engine::Transform* p = player_.Get();
    // With no player there is no distance to measure, so the lesson goes on waiting.
    if (!p)
        return true;
    if (p->position() != lastPlayerPosition_)
        if (TutorialHUDManager* hud = Hud())
            hud->Hide(TutorialControl::JoystickHelpPointer);
    // This is the full distance, height included. Standing exactly at the threshold counts as
    // arrived: with a threshold of 2, a distance of 2 ends the lesson.
    return glm::distance(p->position(), goal_) > threshold_;
}

void PlayerMoveTutorial::CompleteHandle() {
    if (engine::GameObject* marker = pointer_.Get())
        engine::DestroyImmediate(marker);
    if (TutorialHUDManager* hud = Hud())
        hud->SetHUDPointerState(false);
}

// [SECTION] machine gun

ShotTutorial::ShotTutorial(TutorialShotController& shots, int32_t need)
    : shots_(&shots), needUniqTargets(need) {
    // OnShot is virtual and is called when the event fires, so ChangeWeaponTutorial inherits this
    // constructor and still gets its own handler.
    shotSub_ = shots.OnShotEvent.Subscribe([this](const Shot* shot) { OnShot(shot); });
}

void ShotTutorial::StartHandle() {
    OptionsManager::SetEnableAutoaim(true);
    ShowMessage(Message::ShotingTrainingMessage);
    if (TutorialShotController* shots = shots_.Get())
        shots->ShotControllState = true;
    if (TutorialHUDManager* hud = Hud())
        hud->Show(TutorialControl::FireButton);
}

TargetView* ShotTutorial::HitDummy(const Shot* shot) const {
    if (!shot || !shot->HasTargets())
        return nullptr;
    // Only the shot's first target is looked up, so one shot affects at most one dummy.
    return TutorialTargets::Find(shot->GetTargets()->front().TargetTransform.Get());
}

void ShotTutorial::OnShot(const Shot* shot) {
    TargetView* dummy = HitDummy(shot);
    if (!dummy || dummy->isDropped)
        return;
    dummy->DamageTarget();
    // Counts felled dummies, not hits: a dummy that still has Lifes left after the damage adds
    // nothing.
    if (dummy->Lifes == 0)
        ++currenHitCounter;
}

// [SECTION] sniper rifle

void ChangeWeaponTutorial::StartHandle() {
    // OnShot ignores dropped dummies, so those felled in the previous lesson must stand again
    // before they can count here.
    RiseAll();
    ClearDecals();
    ShowMessage(Message::ChangeWeaponTrainingMessage);
    if (TutorialHUDManager* hud = Hud()) {
        hud->Show(TutorialControl::WeaponPanel);
        hud->Show(TutorialControl::ZoomButton);
    }
    if (TutorialShotController* shots = shots_.Get()) {
        // The gate is open only around this one call, so the lesson makes the switch itself and
        // then shuts weapon changes again.
        shots->ChangeWeaponState = true;
        shots->OnChangeWeapon(2);
        shots->ChangeWeaponState = false;
    }
    if (TutorialHUDManager* hud = Hud())
        hud->PlayCrosshairButtonEffect(true);
}

void ChangeWeaponTutorial::OnShot(const Shot* shot) {
    TutorialShotController* shots = shots_.Get();
    // This lesson is subscribed from its construction and also hears the shots of ShotTutorial;
    // the weapon check keeps those from counting.
    if (!shots || shots->CurrentWeaponType() != WeaponType::SNIPER_RIFLE)
        return;
    TargetView* dummy = HitDummy(shot);
    if (!dummy || dummy->isDropped)
        return;
    // One sniper hit fells a dummy, whatever its Lifes.
    dummy->DropDownTarget();
    ++currenHitCounter;
}

// [SECTION] grenade

GrenadeTutorial::GrenadeTutorial(TutorialShotController& shots) : shots_(&shots) {
    explode_ = shots.OnGrenadeExplode.Subscribe(
        [this](const glm::vec3& at, float radius) { OnExplode(at, radius); });
}

void GrenadeTutorial::StartHandle() {
    ClearDecals();
    ShowMessage(Message::ThrowGrenadeTutorial);
    if (TutorialHUDManager* hud = Hud()) {
        hud->SetGreanadeButtonState(true);
        hud->PlayGrenadeButtonEffect(true);
    }
    RiseAll();
    // The sniper lesson offers the zoom button, so the zoom may still be on.
    if (TutorialShotController* shots = shots_.Get())
        shots->SetZoom(false);
}

void GrenadeTutorial::OnExplode(const glm::vec3& at, float radius) {
    const std::vector<TargetView*> hit = TutorialTargets::GetTargetsInArea(at, radius);
    for (TargetView* dummy : hit)
        dummy->DropDownTarget();
    engine::Log::Info("EXPLODE");
    // One dummy in the blast is enough; a grenade that reaches none leaves the lesson open for
    // another throw.
    if (!hit.empty())
        condition_ = false;
}
