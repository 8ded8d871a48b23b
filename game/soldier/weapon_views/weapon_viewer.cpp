/*
 * Shows one instance of a weapon template and plays the clip named in the shared editing state by
 * setting its time and sampling it by hand. OnEnable makes the model, OnPlayAnimation starts a
 * run, Update advances it until the clip's length is passed, and OnDisable tears the model down.
 * The derived previews build on that model: one copies a character's clips onto it, another poses
 * its first child. The shake preview adds lookup tables by weapon type.
 */
#include "game/soldier/weapon_views/weapon_viewer.h"

#include <algorithm>
#include <memory>

#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/resources/resources.h"
#include "game/fx/sound_manager.h"

namespace WeaponsData {

// [SECTION] the base preview

void WeaponViewer::OnEnable() {
    MakeInstance();
}

void WeaponViewer::OnDisable() {
    _playing = false;
    if (engine::GameObject* instance = _instance.Get())
        engine::DestroyImmediate(instance);
    // MakeInstance may have hung the spark under the model, so its reference is read only after
    // the model is gone.
    if (engine::GameObject* spark = _testSpark.Get())
        engine::DestroyImmediate(spark);
    _instance = nullptr;
    _target = nullptr;
    _animation = nullptr;
}

void WeaponViewer::MakeInstance() {
    engine::GameObject* from = _template.Get();
    // A second call while a model exists must not make another, and without a template the preview
    // stays empty.
    if (!from || _instance)
        return;
    engine::GameObject* instance = engine::Instantiate(from, transform());
    instance->SetActive(true);
    _instance = instance;
    _animation = instance->GetComponentInChildren<engine::Animation>(true);
    if (_findTarget)
        _target = instance->transform()->Find(WeaponDataHelper::TargetObjName);
    if (engine::GameObject* spark = _testSpark.Get(); spark && _target)
        spark->transform()->SetParent(_target.Get(), false);
}

void WeaponViewer::OnPlayAnimation() {
    engine::Animation* clips = _animation.Get();
    const std::string& name = WeaponDataHelper::Editing().CurrentAnimClip;
    engine::AnimationState* state = clips ? clips->GetState(name) : nullptr;
    if (!state)
        return;
    SampleStartTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    SampleAnimTime = 0;
    SampleAnimFullTime = state->length();
    _playing = true;
    Sample(0);
    PlayAudioClip();
    PlayShotEffect();
}

void WeaponViewer::Update() {
    if (!_playing)
        return;
    SampleAnimTime += engine::Time::unscaledDeltaTime();
    // A time equal to the length is still sampled, a later one is not. In a 1 s clip at 0.98 s, a
    // step of 0.03 gives 1.01, so the run ends on the pose of 0.98. The flag is cleared before the
    // hook, so a run started by the hook is not cancelled.
    if (SampleAnimTime > SampleAnimFullTime) {
        _playing = false;
        AnimationEnded();
        return;
    }
    Sample(SampleAnimTime);
}

void WeaponViewer::Sample(float time) {
    engine::Animation* clips = _animation.Get();
    if (!clips)
        return;
    if (engine::AnimationState* state =
            clips->GetState(WeaponDataHelper::Editing().CurrentAnimClip)) {
        state->SetTime(time);
        clips->Sample();
    }
}

void WeaponViewer::OnSetNeededAnimationFrameAction(float frame, float frames) {
    engine::Animation* clips = _animation.Get();
    engine::AnimationState* state =
        clips ? clips->GetState(WeaponDataHelper::Editing().CurrentAnimClip) : nullptr;
    if (!state || frames <= 0)
        return;
    // Frame 15 of 30 in a 2 s clip gives 1 s. The frame itself is not clamped.
    Sample(state->length() * frame / frames);
}

WeaponTypeMark* WeaponViewer::GetTypeMark() const {
    const auto& editing = WeaponDataHelper::Editing();
    if (!editing.CurrentEditingWeapon)
        return nullptr;
    const std::string& name = editing.CurrentEditingWeapon->SystemName;
    // The cut keeps the underscore: "SG_Winchester1887" gives "SG_", while a name without one is
    // compared whole.
    const size_t cut = name.find('_');
    const std::string prefix = cut == std::string::npos ? name : name.substr(0, cut + 1);
    for (WeaponTypeMark* mark : engine::FindObjectsOfType<WeaponTypeMark>(true))
        if (mark->TypePrefix == prefix)
            return mark;
    return nullptr;
}

// [SECTION] the third-person preview

void WeaponEnemyView::Start() {
    engine::GameObject* character = engine::Resources::LoadPrefab(kCharacter);
    if (!character)
        return;
    engine::Animation* own = Clips();
    if (!own) {
        if (engine::GameObject* instance = Instance())
            own = instance->AddComponent<engine::Animation>();
        _animation = own;
    }
    // The clips are copied because the character they come from is destroyed below. With no model
    // there is no player to add them to, and the character is destroyed all the same.
    if (auto* theirs = character->GetComponentInChildren<engine::Animation>(true); theirs && own)
        for (size_t i = 0; i < theirs->stateCount(); ++i)
            if (engine::AnimationState* state = theirs->GetStateAt(i); !state->isQueuedCopy())
                own->AddClip(std::make_shared<engine::AnimationClip>(*state->clip()),
                             state->name());
    engine::DestroyImmediate(character);
}

void WeaponEnemyView::PlayAudioClip() {
    const auto& editing = WeaponDataHelper::Editing();
    if (!editing.CurrentEditingWeapon)
        return;
    if (SoundManager* sounds = SoundManager::Instance())
        sounds->Play(GetComponent<engine::AudioSource>(),
                     WeaponDataHelper::GetSoundPath(editing.CurrentEditingWeapon->SystemName,
                                                    editing.CurrentAnimClip),
                     AudioPlayMode::Play);
}

void WeaponEnemyView::AnimationEnded() {
    engine::Animation* clips = Clips();
    if (!clips)
        return;
    for (size_t i = 0; i < clips->stateCount(); ++i) {
        engine::AnimationState* state = clips->GetStateAt(i);
        // The prefix may stand anywhere in the name, and the first match wins. Its middle is the
        // pose shown: a 1 s clip is sampled at 0.5 s.
        if (state->name().find(WeaponDataHelper::BendClipPrefix) == std::string::npos)
            continue;
        state->SetTime(state->length() / 2);
        clips->Sample();
        return;
    }
}

// [SECTION] the shop pose

void WeaponShopView::Start() {
    if (engine::GameObject* instance = Instance())
        instance->transform()->SetLocalPosition(kModelPosition);
}

void WeaponShopView::Update() {
    // The base samples the clip first, so the editing pose set below wins over what the clip did
    // to the first child.
    WeaponViewer::Update();
    engine::GameObject* instance = Instance();
    if (!instance || instance->transform()->childCount() == 0)
        return;
    const auto& editing = WeaponDataHelper::Editing();
    engine::Transform* first = instance->transform()->GetChild(0);
    first->SetLocalPosition(editing.Position);
    first->SetLocalEulerAngles(editing.Angle);
    first->SetLocalScale(glm::vec3(editing.Scale));
}

// [SECTION] the shake preview

int32_t WeaponShakeView::FireRate(WeaponType type) {
    // A pace of 600 leaves 0.1 s between shots and 240 leaves 0.25 s. A caller that divides by the
    // result must handle 0 first.
    switch (type) {
        case WeaponType::MACHINE_GUN:
            return 600;
        case WeaponType::HAND_GUN:
            return 240;
        case WeaponType::SNIPER_RIFLE:
            return 30;
        case WeaponType::SHOT_GUN:
            return 60;
        case WeaponType::GATLING_GUN:
            return 850;
        default:
            return 0;
    }
}

// The views point at string literals, so they outlive the call.
std::string_view WeaponShakeView::DefaultModel(WeaponType type) {
    switch (type) {
        case WeaponType::MACHINE_GUN:
            return "MG_AK47";
        case WeaponType::HAND_GUN:
            return "HG_TT";
        case WeaponType::SNIPER_RIFLE:
            return "SR_Steyr";
        case WeaponType::SHOT_GUN:
            return "SG_Winchester1887";
        case WeaponType::GATLING_GUN:
            return "GG_M249";
        default:
            return {};
    }
}

engine::Task WeaponShakeView::WaitFireRate(float fireRate) {
    co_await engine::Seconds(fireRate);
}

}  // namespace WeaponsData
