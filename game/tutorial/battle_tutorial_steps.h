#pragma once
// The battle tutorial's five lessons, each polled once a frame by the
// director until it is done: look 45 degrees left then right, walk to the
// marked place, knock down four dummies with the machine gun, four with the
// sniper rifle, and some with a grenade. Each opens and closes the soldier's
// and the firing controller's gates and shows its message and controls.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

class Shot;
class TargetView;
class TutorialShotController;
class TutorialSoldierCamera;

class Tutorial {
public:
    virtual ~Tutorial() = default;
    // Starts the lesson on its first poll; false once it is done, after its
    // clean-up. `skip` completes it at once.
    bool keepWaiting(bool skip);
    bool IsStarted() const { return started_; }
    virtual std::string Name() const = 0;

protected:
    virtual bool ConditionalUpdate() = 0;
    virtual void StartHandle() = 0;
    virtual void CompleteHandle() {}

private:
    bool started_ = false;
};

class OverlookTutorial final : public Tutorial {
public:
    OverlookTutorial(TutorialSoldierCamera& camera, float needOrbitalRotation);
    std::string Name() const override { return "OverlookTutorial"; }
    float OrbitalOriginAngle = 0;

protected:
    bool ConditionalUpdate() override { return overlookCondition_; }
    void StartHandle() override;
    void CompleteHandle() override;

private:
    void OnLeft(float x, float y);
    void OnRight(float x, float y);

    engine::Ref<TutorialSoldierCamera> camera_;
    float need_;
    bool overlookCondition_ = true;
    engine::Subscription look_;
};

class PlayerMoveTutorial final : public Tutorial {
public:
    PlayerMoveTutorial(engine::Transform& player, const glm::vec3& goal, float threshold);
    std::string Name() const override { return "PlayerMoveTutorial"; }

protected:
    bool ConditionalUpdate() override;
    void StartHandle() override;
    void CompleteHandle() override;

private:
    engine::Ref<engine::Transform> player_;
    glm::vec3 goal_;
    float threshold_;
    glm::vec3 lastPlayerPosition_{0};
    engine::Ref<engine::GameObject> pointer_;
};

class ShotTutorial : public Tutorial {
public:
    ShotTutorial(TutorialShotController& shots, int32_t needUniqTargets);
    std::string Name() const override { return "ShotTutorial"; }
    int32_t Hits() const { return currenHitCounter; }

protected:
    bool ConditionalUpdate() override { return currenHitCounter < needUniqTargets; }
    void StartHandle() override;
    void CompleteHandle() override { shotSub_ = {}; }
    virtual void OnShot(const Shot* shot);
    TargetView* HitDummy(const Shot* shot) const;

    engine::Ref<TutorialShotController> shots_;
    int32_t needUniqTargets;
    int32_t currenHitCounter = 0;
    engine::Subscription shotSub_;
};

class ChangeWeaponTutorial final : public ShotTutorial {
public:
    using ShotTutorial::ShotTutorial;
    std::string Name() const override { return "ChangeWeaponTutorial"; }

protected:
    void StartHandle() override;
    void OnShot(const Shot* shot) override;
};

class GrenadeTutorial final : public Tutorial {
public:
    explicit GrenadeTutorial(TutorialShotController& shots);
    std::string Name() const override { return "GrenadeTutorial"; }

protected:
    bool ConditionalUpdate() override { return condition_; }
    void StartHandle() override;
    void CompleteHandle() override { explode_ = {}; }

private:
    void OnExplode(const glm::vec3& at, float radius);

    engine::Ref<TutorialShotController> shots_;
    bool condition_ = true;
    engine::Subscription explode_;
};
