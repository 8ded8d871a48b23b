#pragma once
// The battle tutorial's director on "Training_camp": it raises the tutorial
// flag while its scene lives, loads the Tutorials, MapItems and
// WeaponEffects pool groups one after the other, then assembles the scene:
// the dummies under "Targets", the soldier from its templates, its weapons
// and the spawn.

#include <cstdint>
#include <functional>

#include <deque>
#include <memory>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/foundation/options_manager.h"

class Tutorial;

class TutorialManager : public engine::Component {
public:
    static constexpr int32_t TUTORIAL_TARGET_ID = 1337;

    TutorialManager();
    ~TutorialManager() override;

    static TutorialManager* Instance();
    static bool isTutorialActive();
    // Whether the tutorial's end hands over to the menu tutorial; the
    // settings window's replay turns it off for the rest of the process.
    static bool& showMenuTutorAfter();
    // Once the menu has loaded after either exit: the contract is counted
    // and the menu tutorial started, unless the replay turned it off.
    static void HandOver();

    engine::Ref<engine::Transform> Targets;
    engine::Ref<engine::Transform> _spawnPoint;
    engine::Event<> OnAssembled;
    engine::Event<> OnMoveNextTask;
    static engine::Event<>& OnTutorialReady();
    static engine::Event<>& OnMachineLoopEnd();

    bool IsAssembled() const { return assembled_; }
    int32_t completedTaskCount() const { return completed_; }
    int32_t leftTaskCount() const { return static_cast<int32_t>(tutorialQueue_.size()); }
    int32_t overralTasksCount() const { return leftTaskCount() + completed_; }
    bool isMachineActive() const { return machineActive_; }
    // The lesson being polled; none between lessons.
    Tutorial* CurrentTutorial() const { return current_.get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void LoadGroup(int32_t index);
    void Assemble();
    void QueueLessons();
    engine::Task MachineLoop();
    void End();
    bool SkipKey() const;

    // The player's own choices, put back at either exit.
    struct StoredOptions {
        bool autoaim;
        bool autoshot;
        WeaponSwitchScheme scheme;
    };
    std::optional<StoredOptions> stored_;
    std::deque<std::unique_ptr<Tutorial>> tutorialQueue_;
    std::unique_ptr<Tutorial> current_;
    int32_t completed_ = 0;
    bool machineActive_ = false;

    engine::Subscription groupLoaded_;
    bool assembled_ = false;
};
