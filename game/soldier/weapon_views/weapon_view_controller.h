#pragma once
// The components of a weapon model in the scene: the view controller on
// its root (muzzle, clip animation, visibility, weapon name), the marker of
// the soldier's weapon containers, and the emitter mark.

#include <string>

#include "engine/animation/animation.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

class WeaponViewController : public engine::Component {
public:
    void Awake() override;
    // A copy looks its muzzle and clip player up again in its own tree.
    void OnCloned(const engine::CloneMap&) override {
        targetTransform.Reset();
        _animation.Reset();
    }

    // The direct child "Target"; searched again on each read while absent.
    engine::Transform* TargetTransform();
    // The object's name without "_old" and "(Clone)".
    const std::string& WeaponName();
    // The clip player on the model or its active descendants, else (logged)
    // the model object's own, which may be none.
    engine::Animation* Animation();
    void SetActive(bool enable);

    // The bare name of a model object's name.
    static std::string BareName(std::string name);

private:
    engine::Ref<engine::Transform> targetTransform;
    std::string weaponName;
    engine::Ref<engine::Animation> _animation;
};

// Marks an object of the soldier model as a weapon container, found by its
// name. The look fields are kept as the model sets them; nothing reads them.
class WeaponLook : public engine::Component {
public:
    float sensitivityX = 200;
    float sensitivityY = 200;
    float minimumX = -360;
    float maximumX = 360;
    float minimumY = -13;
    float maximumY = 25;
    float rotationY = 0;
    bool Active = false;
    float lastY = 0;
};

class OverralWeaponView : public engine::Component {
public:
    engine::Transform* weaponEmmiter() const { return WeaponEmmiter.Get(); }
    engine::Ref<engine::Transform> WeaponEmmiter;
};
