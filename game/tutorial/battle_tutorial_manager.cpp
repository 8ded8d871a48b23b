/*
 * Runs the battle tutorial from scene start to the return to the menu. Awake publishes the
 * director and saves the player's options, Start walks the pool groups, and Assemble then prepares
 * dummies, soldier and lesson queue before starting MachineLoop. That loop polls one lesson per
 * frame until the queue is empty, and End shuts the controls and loads the menu. The options are
 * process-wide, so the copy taken in Awake has to come before Assemble changes them; OnDestroy
 * writes it back.
 */
#include "game/tutorial/battle_tutorial_manager.h"

#include <fmt/format.h>
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"

#include "engine/input/input.h"
#include "game/foundation/configuration.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/options_manager.h"
#include "game/foundation/pool_wrapper.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/tutorial_flag.h"
#include "game/platform/analytic.h"
#include "game/progression/quests_manager.h"
#include "game/tutorial/battle_tutorial_steps.h"
#include "game/tutorial/menu_tutorial_template.h"
#include "game/tutorial/tutorial_configuration.h"
#include "game/tutorial/tutorial_hud_state.h"
#include "game/tutorial/tutorial_player.h"
#include "game/tutorial/tutorial_shot_controller.h"
#include "game/tutorial/tutorial_soldier.h"
#include "game/tutorial/tutorial_soldier_assembly.h"
#include "game/tutorial/tutorial_targets.h"

namespace {

// LoadGroup's index runs over this array, so its order is the load order. Indexes 0 to 2 name a
// group; 3, one past the end, means everything is loaded and Assemble may run.
constexpr GroupKey kChain[] = {GroupKey::Tutorials, GroupKey::MapItems, GroupKey::WeaponEffects};

// Holds the one director slot. The reset's lambda can name the variable without capturing it
// because it is a function-local static.
engine::Ref<TutorialManager>& TheDirector() {
    static engine::Ref<TutorialManager> director;
    static const engine::StaticReset reset{"TutorialManager.Instance", [] { director = nullptr; }};
    return director;
}

}  // namespace

// Defined here because the header only forward-declares Tutorial; destroying the unique_ptr
// members needs the full type from battle_tutorial_steps.h.
TutorialManager::TutorialManager() = default;
TutorialManager::~TutorialManager() = default;

TutorialManager* TutorialManager::Instance() {
    return TheDirector().Get();
}

// Returned by reference so that callers can write it: the settings replay handler assigns false
// through this call. The registered reset puts it back to true.
bool& TutorialManager::showMenuTutorAfter() {
    static bool show = true;
    static const engine::StaticReset reset{"TutorialManager.showMenuTutorAfter",
                                           [] { show = true; }};
    return show;
}

void TutorialManager::HandOver() {
    // It checks showMenuTutorAfter and counts the contract itself.
    MenuTutorial::StartAfterBattleTutorial();
}

bool TutorialManager::isTutorialActive() {
    return TutorialFlag::Active();
}

engine::Event<>& TutorialManager::OnTutorialReady() {
    static engine::Event<> event;
    static const engine::StaticReset reset{"TutorialManager.OnTutorialReady",
                                           [] { event.Clear(); }};
    return event;
}

engine::Event<>& TutorialManager::OnMachineLoopEnd() {
    static engine::Event<> event;
    static const engine::StaticReset reset{"TutorialManager.OnMachineLoopEnd",
                                           [] { event.Clear(); }};
    return event;
}

void TutorialManager::Awake() {
    TheDirector() = this;
    TutorialFlag::Set(true);
    // Must be read before Assemble and ShotTutorial overwrite these options, or the lessons'
    // values would be saved as the player's own.
    stored_ = StoredOptions{OptionsManager::EnableAutoaim(), OptionsManager::EnableAutoshot(),
                            OptionsManager::WeaponSwitchScheme()};
}

void TutorialManager::OnDestroy() {
    // The handler captures a raw this, so the subscription is dropped before anything else is torn
    // down.
    groupLoaded_ = {};
    // Both exits end the scene: the lessons' switches never outlive it.
    if (stored_) {
        OptionsManager::SetEnableAutoaim(stored_->autoaim);
        OptionsManager::SetEnableAutoshot(stored_->autoshot);
        OptionsManager::SetWeaponSwitchScheme(stored_->scheme);
        stored_.reset();
    }
    // Only the registered director clears the slot and the flag. If another one has awoken in the
    // meantime, its registration stays untouched.
    if (TheDirector().Get() == this) {
        TheDirector() = nullptr;
        TutorialFlag::Set(false);
    }
}

void TutorialManager::Start() {
    LoadGroup(0);
}

// The groups load strictly one after the other; a loaded group answers at
// once, inside the call that asks.
void TutorialManager::LoadGroup(int32_t index) {
    if (index >= static_cast<int32_t>(std::size(kChain))) {
        Assemble();
        return;
    }
    PoolWrapper* pool = PoolWrapper::Instance();
    pool->Init();
    ResourceGroup* group = pool->Item(kChain[index]);
    // A missing group stops the chain here: Assemble is not reached and IsAssembled stays false.
    if (!group) {
        engine::Log::Error("[Tutorial] no pool group {0}", GroupKeyName(kChain[index]));
        return;
    }
    // Subscribe before InitializeContent: a group that is already loaded answers inside that call,
    // and a later subscription would miss it.
    groupLoaded_ = group->OnLoadAll.Subscribe([this, index] {
        groupLoaded_ = {};
        LoadGroup(index + 1);
    });
    group->InitializeContent();
}

void TutorialManager::Assemble() {
    // Autoaim stays off through the looking and walking lessons; ShotTutorial turns it on when it
    // starts.
    OptionsManager::SetEnableAutoaim(false);
    std::vector<engine::Ref<TargetView>>& targets = TutorialTargets::targets();
    // The target list is static and outlives the scene, so entries from an earlier run are removed
    // before this scene's dummies go in.
    targets.clear();
    if (engine::Transform* root = Targets.Get())
        for (TargetView* t : root->gameObject()->GetComponentsInChildren<TargetView>(false)) {
            targets.push_back(t);
            t->Init();
        }
    const glm::vec3 spawn = _spawnPoint ? _spawnPoint->position() : glm::vec3(0);
    // Without a soldier nothing is queued and the loop does not start. The options changed so far
    // are still restored by OnDestroy.
    if (!TutorialSoldierAssembly::Assemble(spawn))
        return;
    if (engine::Transform* point = _spawnPoint.Get())
        point->gameObject()->SetActive(false);
    OptionsManager::SetWeaponSwitchScheme(WeaponSwitchScheme::Buttons);
    OptionsManager::SetEnableAutoshot(true);
    // Has to precede the HUD set-up below, which takes its task count from the queue: five lessons
    // queued give leftTaskCount() 5.
    QueueLessons();
    if (TutorialHUDManager* hud = TutorialHUDManager::Instance()) {
        hud->InitTutorailMessagePanel(leftTaskCount());
        hud->HideChecker();
    }
    // Raised before the task starts, so code run by the first poll already sees the machine as
    // active.
    machineActive_ = true;
    StartTask(MachineLoop());
    // Set before the events are raised, so their listeners find IsAssembled() true.
    assembled_ = true;
    OnAssembled();
    // The first pair of parentheses fetches the static event, the second raises it.
    OnTutorialReady()();
}

// Queue order is lesson order. The local player, its camera and the shot controller must exist, so
// this runs only after the soldier is assembled. All lessons are built now, and those driven by
// events subscribe in their constructors, so their handlers are connected before their own
// StartHandle runs.
void TutorialManager::QueueLessons() {
    TutorialCombatPlayer* player = TutorialPlayerManager::Instance()->LocalPlayer.Get();
    TutorialShotController* shots = TutorialShotController::Instance();
    tutorialQueue_.push_back(std::make_unique<OverlookTutorial>(
        *player->SoldierCamera(), TutorialConfiguration::ROTATION_TASK_ANGLE));
    tutorialQueue_.push_back(std::make_unique<PlayerMoveTutorial>(
        *player->transform(), TutorialConfiguration::MOVE_TASK_POSITION,
        TutorialConfiguration::MOVE_TASK_POINTER_RADIUS));
    tutorialQueue_.push_back(
        std::make_unique<ShotTutorial>(*shots, TutorialConfiguration::SHOT_TASK_NEED_TARGETS));
    tutorialQueue_.push_back(std::make_unique<ChangeWeaponTutorial>(
        *shots, TutorialConfiguration::SNIPER_SHOT_TASK_NEED_TARGETS));
    tutorialQueue_.push_back(std::make_unique<GrenadeTutorial>(*shots));
}

// Developers may skip a lesson with P; a player's build has no such key.
bool TutorialManager::SkipKey() const {
    return Configuration::BuildType() == BuildType::Dev &&
           engine::Input::GetKeyDown(engine::KeyCode::P);
}

engine::Task TutorialManager::MachineLoop() {
    using Message = GameUI::HUD::TutorialMessageType;
    while (!tutorialQueue_.empty()) {
        // The current lesson leaves the queue before it is polled, so leftTaskCount() counts only
        // lessons still to come: 4 while the first of five runs.
        current_ = std::move(tutorialQueue_.front());
        tutorialQueue_.pop_front();
        for (;;) {
            // Stays false when keepWaiting throws, which is what leaves the polling loop; the
            // lesson is then counted and reported like a completed one.
            bool waiting = false;
            try {
                waiting = current_->keepWaiting(SkipKey());
            } catch (const std::exception& e) {
                // A broken lesson is reported and skipped, never a stall.
                ExceptionAnalytic::Instance()->AddException(
                    fmt::format("[Tutorial] {0}: {1}", current_->Name(), e.what()));
            }
            if (!waiting)
                break;
            co_await engine::NextFrame();
        }
        // Raised before the HUD reads it, so the first lesson shows checker 1.
        ++completed_;
        if (TutorialHUDManager* hud = TutorialHUDManager::Instance()) {
            hud->ShowTutorialMessage(Message::SuccesTrainingMessage, -1);
            hud->ShowChecker(completed_);
        }
        co_await engine::Seconds(TutorialConfiguration::DELAY_BETWEEN_TASKS);
        // Fetched again instead of kept across the delay, since the HUD may have gone in the
        // meantime.
        if (TutorialHUDManager* hud = TutorialHUDManager::Instance())
            hud->HideChecker();
        Analytic::AddFirstEntranceEvent(Analytic::FirstEntranceStep::BattleTutorialStep,
                                        current_->Name());
        OnMoveNextTask();
        // Released only after the analytics call and OnMoveNextTask, so the name is still readable
        // and listeners can still ask for CurrentTutorial().
        current_.reset();
    }
    End();
}

void TutorialManager::End() {
    TutorialCombatPlayer* player = TutorialPlayerManager::Instance()
                                       ? TutorialPlayerManager::Instance()->LocalPlayer.Get()
                                       : nullptr;
    if (TutorialSoldierController* c = player ? player->SoldierController() : nullptr)
        c->MoveControllState = false;
    if (TutorialShotController* shots = TutorialShotController::Instance()) {
        shots->ShotControllState = false;
        shots->ChangeWeaponState = false;
    }
    if (TutorialHUDManager* hud = TutorialHUDManager::Instance()) {
        hud->HideLessonControls();
        hud->SetGreanadeButtonState(false);
    }
    // Cleared before the event, so listeners already see the machine as stopped.
    machineActive_ = false;
    OnMachineLoopEnd()();
    // The callback runs once the menu has loaded, when this director's scene may be gone; it
    // therefore captures nothing and calls a static method.
    CustomSceneManager::Instance()->LoadScene(
        ScenesNames::Menu, [](const engine::Scene&) { HandOver(); }, false);
}
