/*
 * Turns the local player's fights into HUD motion. Kills arrive through the score's frag event,
 * subscribed in OnEnable and dropped in OnDisable, and a pulse runs a pair of tweens forward
 * twice, first growing, then with their ends swapped. The scope overlay works frame by frame
 * instead: Update reads the shot controller, and Step keeps a swell factor between 0 and 1 that
 * becomes the transform's scale. Hit arrows are copies of a template put under the panel; the
 * child list is their only record, so showing, hiding and counting all search it.
 */
#include "game/battle_ui/hud_hit_feedback.h"

#include <algorithm>

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/ui/tweens.h"
#include "game/battle/combat_player.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"
#include "game/battle_ui/hud_nameplates.h"
#include "game/foundation/configuration.h"
#include "game/ui/ref_remap.h"
#include "game/weapons/model/combat_weapon.h"
#include "game/weapons/shooting/shot_controller.h"

namespace GameUI::HUD {

// [SECTION] Kill indicator

void HUDCrosshairKillIndicator::OnEnable() {
    KXPlayerManager* roster = PlayerManager::Instance();
    ::GameScore* score = roster ? roster->GameScore() : nullptr;
    // Nothing is subscribed without a roster and a score, and the marker then gets no kills until
    // it is enabled again.
    if (!score)
        return;
    *_fragSub = score->OnAddFrag.Subscribe([this](const std::vector<FragPtr>& frags) {
        // One pulse per batch: the first kill of the local player that is no suicide plays it and
        // ends the search, so two such kills in one batch pulse once.
        for (const FragPtr& frag : frags)
            if (frag && !frag->IsSuicide() && frag->IsKillerALocalPlayer()) {
                Play();
                return;
            }
    });
}

// The handler captures `this`, so it must not outlive the enabled state. Preparing the forward way
// also stops a pulse caught halfway.
void HUDCrosshairKillIndicator::OnDisable() {
    _fragSub->Reset();
    PrepareForward();
}

void HUDCrosshairKillIndicator::PrepareForward() {
    engine::ui::TweenScale* scale = _tweenScale.Get();
    engine::ui::TweenAlpha* alpha = _tweenAlpha.Get();
    if (scale) {
        scale->SetEnabled(false);
        scale->from = glm::vec3(_scaleStartValue);
        scale->to = glm::vec3(_scaleEndValue);
        scale->delay = _scaleForwardDelay;
        scale->duration = _scaleForwardDuration;
        scale->ResetToBeginning();
    }
    if (alpha) {
        alpha->SetEnabled(false);
        alpha->from = _alphaStartValue;
        alpha->to = _alphaEndValue;
        alpha->delay = _alphaForwardDelay;
        alpha->duration = _alphaForwardDuration;
        alpha->ResetToBeginning();
    }
}

// Swaps the ends instead of playing the tweens in reverse, so that the way back has its own delays
// and durations.
void HUDCrosshairKillIndicator::PrepareBackward() {
    if (engine::ui::TweenScale* scale = _tweenScale.Get()) {
        scale->from = glm::vec3(_scaleEndValue);
        scale->to = glm::vec3(_scaleStartValue);
        scale->delay = _scaleBackwardDelay;
        scale->duration = _scaleBackwardDuration;
        scale->ResetToBeginning();
    }
    if (engine::ui::TweenAlpha* alpha = _tweenAlpha.Get()) {
        alpha->from = _alphaEndValue;
        alpha->to = _alphaStartValue;
        alpha->delay = _alphaBackwardDelay;
        alpha->duration = _alphaBackwardDuration;
        alpha->ResetToBeginning();
    }
}

void HUDCrosshairKillIndicator::Play() {
    ++_pulses;
    PrepareForward();
    if (engine::ui::TweenScale* scale = _tweenScale.Get()) {
        // The end of the scale tween starts the way back for both: a longer alpha tween is cut off
        // there, and without a scale tween the marker only fades in.
        scale->AddOnFinished([this] { OnScaleForwardFinished(); }, true);
        scale->PlayForward();
    }
    if (engine::ui::TweenAlpha* alpha = _tweenAlpha.Get())
        alpha->PlayForward();
}

void HUDCrosshairKillIndicator::OnScaleForwardFinished() {
    PrepareBackward();
    if (engine::ui::TweenScale* scale = _tweenScale.Get())
        scale->PlayForward();
    if (engine::ui::TweenAlpha* alpha = _tweenAlpha.Get())
        alpha->PlayForward();
}

// The defaulted copy constructor takes the refs as they are, so each ref set in the template must
// pass through the clone map here, a newly added one too.
void HUDCrosshairKillIndicator::OnCloned(const engine::CloneMap& map) {
    RemapRef(_tweenScale, map);
    RemapRef(_tweenAlpha, map);
}

// [SECTION] Scope swell

void AimOverlayScaler::Awake() {
    // Step computes each scale from this one, not from the current scale, so the swell can't add
    // up over frames.
    _originScale = transform()->localScale();
}

void AimOverlayScaler::Update() {
    ShotController* shots = ShotController::Instance();
    const CombatWeapon* weapon = shots ? shots->CurrentWeapon() : nullptr;
    const bool scoped = weapon && weapon->Type() == WeaponType::MACHINE_GUN && shots->ZoomVisual();
    // The shot time divided by ten million gives seconds: 1,000,000 becomes 0.1 s.
    const float shotSeconds =
        weapon ? static_cast<float>(weapon->ShotTime()) / 10'000'000.0f : 0.0f;
    Step(scoped, scoped && shots->IsShooting(), shotSeconds, engine::Time::deltaTime());
}

void AimOverlayScaler::Step(bool scoped, bool firing, float shotSeconds, float deltaTime) {
    if (!scoped) {
        _time = 0;
        transform()->SetLocalScale(_originScale);
        return;
    }
    // The timer counts down to the next kick. With 0.1 s per shot and frames of 0.04 s it goes
    // from 0 to -0.04 (kick, back to 0.1), 0.06, 0.02, then -0.02 and the next kick; the frames
    // between let the swell fall.
    if (firing) {
        _time -= deltaTime;
        if (_time <= 0) {
            _time = shotSeconds;
            _factor = glm::clamp(
                _factor + deltaTime * Configuration::AimOverlayRecoilSpeed() + _recoilPower, 0.0f,
                1.0f);
        } else {
            _factor = glm::clamp(_factor - deltaTime * Configuration::AimOverlayReturnSpeed(), 0.0f,
                                 1.0f);
        }
        // Grows on each firing frame, not per shot, so later kicks of a burst are stronger until
        // the clamp at 1 holds them.
        _recoilPower += Configuration::AimOverlayRecoilAdd();
    } else {
        _time = 0;
        _recoilPower = 0;
        _factor =
            glm::clamp(_factor - deltaTime * Configuration::AimOverlayReturnSpeed(), 0.0f, 1.0f);
    }
    // A factor of 0.5 with the default offset adds 0.075 to x and y and nothing to z.
    transform()->SetLocalScale(glm::mix(_originScale, _originScale + maximumScaleOffset, _factor));
}

// [SECTION] Hit pointers

void HUDHitsPointers::Show(engine::Transform* me, engine::Transform* enemy, int32_t enemyID) {
    KXPlayerManager* roster = PlayerManager::Instance();
    CombatPlayer* local = roster ? roster->LocalPlayer() : nullptr;
    if (local && local->IsDead())
        return;
    TargetPointer* last = nullptr;
    // The search ends before anything is destroyed, because DestroyImmediate would change the
    // child list under the loop.
    for (engine::Transform* child : transform()->children())
        if (auto* pointer = child->gameObject()->GetComponent<TargetPointer>();
            pointer && pointer->TargetID == enemyID)
            last = pointer;
    if (last)
        engine::DestroyImmediate(last->gameObject());
    engine::GameObject* model = _enemyHitPointerTemplate.Get();
    if (!model)
        return;
    engine::GameObject* copy = engine::Instantiate(model);
    auto* pointer = copy->GetComponent<TargetPointer>();
    if (!pointer)
        return;
    pointer->Me = me;
    pointer->Target = enemy;
    pointer->TargetID = enemyID;
    engine::Transform* t = copy->transform();
    t->SetParent(transform(), false);
    t->SetLocalScale(glm::vec3(128.0f));
    t->SetLocalPosition({0.0f, 0.0f, 2.0f});
    // The four numbers have length sqrt(5), so they must be normalized to be a rotation.
    t->SetLocalRotation(glm::normalize(glm::quat(1.0f, 0.0f, 0.0f, 2.0f)));
    // Switched on last, when its target and place are set.
    copy->SetActive(true);
}

void HUDHitsPointers::HideAll() {
    // Collected first, since destroying a child while walking the children would upset the walk.
    // The template may be a child too and must survive for later arrows.
    std::vector<engine::GameObject*> pointers;
    for (engine::Transform* child : transform()->children())
        if (child->gameObject()->GetComponent<TargetPointer>() &&
            child->gameObject() != _enemyHitPointerTemplate.Get())
            pointers.push_back(child->gameObject());
    for (engine::GameObject* go : pointers)
        engine::DestroyImmediate(go);
}

int32_t HUDHitsPointers::Count() const {
    int32_t n = 0;
    for (engine::Transform* child : transform()->children())
        if (child->gameObject()->GetComponent<TargetPointer>() &&
            child->gameObject() != _enemyHitPointerTemplate.Get())
            ++n;
    return n;
}

void HUDHitsPointers::OnCloned(const engine::CloneMap& map) {
    RemapRef(_enemyHitPointerTemplate, map);
}

}  // namespace GameUI::HUD
