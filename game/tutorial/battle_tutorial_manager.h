#pragma once
// The battle tutorial's director on "Training_camp": it raises the tutorial
// flag while its scene lives, loads the Tutorials, MapItems and
// WeaponEffects pool groups one after the other, then assembles the scene:
// the dummies under "Targets", the soldier from its templates, its weapons
// and the spawn.

#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

class TutorialManager : public engine::Component {
public:
    static constexpr int32_t TUTORIAL_TARGET_ID = 1337;

    static TutorialManager* Instance();
    static bool isTutorialActive();
    // Whether the tutorial's end hands over to the menu tutorial; the
    // settings window's replay turns it off for the rest of the process.
    static bool& showMenuTutorAfter();
    // Once the menu has loaded after either exit: the contract is counted
    // and the menu tutorial started, unless the replay turned it off.
    static void HandOver();
    // Starts the menu tutorial; filled by the menu tutorial.
    static std::function<void()>& StartMenuTutorialSlot();

    engine::Ref<engine::Transform> Targets;
    engine::Ref<engine::Transform> _spawnPoint;
    engine::Event<> OnAssembled;

    bool IsAssembled() const { return assembled_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void LoadGroup(int32_t index);
    void Assemble();

    engine::Subscription groupLoaded_;
    bool assembled_ = false;
};
