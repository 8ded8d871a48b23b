#pragma once
// The previews of the weapon authoring scene: a weapon model made from its
// template and played clip by clip (sampled by hand, so an author can stop
// at any frame), the third-person preview on the character's own clips, the
// shop pose and the camera-shake preview's tables. Nothing in the game's own
// scenes makes them.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/animation/animation.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/foundation/weapon_type.h"
#include "game/soldier/weapon_views/weapon_data_helper.h"

namespace WeaponsData {

class WeaponViewer : public engine::Component {
public:
    WeaponViewer() = default;
    WeaponViewer(const WeaponViewer&) = delete;

    // [SECTION] Authored.
    engine::Ref<engine::GameObject> _template;
    engine::Ref<engine::GameObject> _testSpark;
    bool _findTarget = true;

    // [SECTION] State.
    engine::GameObject* Instance() const { return _instance.Get(); }
    engine::Transform* Target() const { return _target.Get(); }
    engine::Animation* Clips() const { return _animation.Get(); }
    bool Playing() const { return _playing; }
    float SampleAnimTime = 0, SampleAnimFullTime = 0, SampleStartTime = 0;

    // [SECTION] The editor's calls, in slot order.
    virtual void OnPlayAnimation();
    virtual void ApplyClicked() {}
    virtual void PlayAudioClip() {}
    virtual void PlayShotEffect() {}
    virtual void AnimationEnded() {}
    void OnSetNeededAnimationFrameAction(float frame, float frames);
    // The marker whose prefix is the edited name up to and including its
    // first "_"; null when none.
    WeaponTypeMark* GetTypeMark() const;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

protected:
    void MakeInstance();
    void Sample(float time);

    engine::Ref<engine::GameObject> _instance;
    engine::Ref<engine::Transform> _target;
    engine::Ref<engine::Animation> _animation;
    bool _playing = false;
};

// The third-person preview: the character's clips, and the bend pose after
// each clip.
class WeaponEnemyView final : public WeaponViewer {
public:
    static constexpr std::string_view kCharacter = "Characters/Enemy_Fighter_locomotion";
    void Start() override;
    void OnPlayAnimation() override {}
    void PlayAudioClip() override;
    void AnimationEnded() override;
};

// The shop pose: the model's first child posed from the editing state.
class WeaponShopView final : public WeaponViewer {
public:
    static constexpr glm::vec3 kModelPosition{0, 0, 15};
    void Start() override;
    void Update() override;
};

class WeaponShakeView final : public WeaponViewer {
public:
    // Shots per minute; 0 for a type without one.
    static int32_t FireRate(WeaponType type);
    // The model shown for a type; empty for a type without one.
    static std::string_view DefaultModel(WeaponType type);
    engine::Task WaitFireRate(float fireRate);
};

}  // namespace WeaponsData
