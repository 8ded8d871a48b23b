/*
 * Runs the menu tutorial as a chain of steps, each receiving the data its predecessor handed on.
 * Init must come first: it creates the view and the steps, which reach the controller, message
 * panel and arrow through one shared BaseData. StartTutor then launches ExecuteSteps, which starts
 * a step and waits until OnStepDone or a failure sets a member. Success and failure both end in
 * Complete, which removes the view and calls the starter's handler once. The base step at the end
 * supplies the steps' common helpers and clean-up.
 */
#include "game/tutorial/menu_tutorial_controller.h"

#include <exception>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_widget.h"
#include "game/foundation/exception_analytic.h"
#include "game/platform/analytic.h"
#include "game/tutorial/menu_tutorial_steps.h"
#include "game/ui/ref_remap.h"
#include "game/ui/windows_manager.h"

namespace MenuTutorial {

// [SECTION] MenuTutorialController

MenuTutorialController::MenuTutorialController() = default;
MenuTutorialController::~MenuTutorialController() = default;

// A copy starts with no view and no steps.
MenuTutorialController::MenuTutorialController(const MenuTutorialController& other)
    : Component(other),
      _menuTutorPrefab(other._menuTutorPrefab),
      _referencesCollector(other._referencesCollector) {}

MenuTutorialController* MenuTutorialController::Instance() {
    return engine::SceneInstance<MenuTutorialController>::Get();
}

void MenuTutorialController::Awake() {
    engine::SceneInstance<MenuTutorialController>::Set(this);
}

void MenuTutorialController::OnDestroy() {
    engine::SceneInstance<MenuTutorialController>::Clear(this);
}

void MenuTutorialController::OnCloned(const engine::CloneMap& map) {
    GameUI::RemapRef(_menuTutorPrefab, map);
    GameUI::RemapRef(_referencesCollector, map);
}

void MenuTutorialController::Init() {
    if (!_menuTutorPrefab)
        throw std::runtime_error("[MenuTutorialController.Init] no view template");
    engine::GameObject* go = engine::Instantiate(_menuTutorPrefab.Get(), transform(), false);
    _view = go->GetComponent<MenuTutorialView>();
    if (!_view)
        throw std::runtime_error("[MenuTutorialController.Init] the template holds no view");
    // Hidden until ExecuteSteps has brought the menu back to its first window.
    _view->SetViewState(false);
    // All steps share this one object. It is filled after the view is created because the panel
    // and the arrow belong to the view.
    auto baseData = std::make_shared<BaseMenuTutorialStep::BaseData>();
    baseData->TutorCtrl = this;
    baseData->ReferencesCollector = _referencesCollector;
    baseData->MsgPanel = _view->MsgPanel();
    baseData->Arrow = _view->ArrowCtrl();
    _steps = MakeMenuTutorialSteps(baseData, TUTOR_QUEST_ID, ARMOR_TO_BUY_ID);
}

void MenuTutorialController::StartTutor(std::function<void()> onTutorialDoneHandler) {
    try {
        // Holds a checked reference instead of this, so the caller's handler still runs when the
        // controller or the view has already gone.
        auto onAllStepsDone = [self = engine::Ref<MenuTutorialController>(this),
                               onTutorialDoneHandler] {
            if (MenuTutorialController* ctrl = self.Get())
                if (MenuTutorialView* view = ctrl->_view.Get())
                    engine::Destroy(view->gameObject());
            if (onTutorialDoneHandler)
                onTutorialDoneHandler();
        };
        // Catches a start without a successful Init. The error is reported, not passed on, and the
        // caller's handler is not called.
        if (_steps.empty())
            throw std::runtime_error("the tutorial was not initialised");
        // Must be set before the task starts: the step loop, OnStepDone and Complete all do
        // nothing while it is false.
        _running = true;
        StartTask(ExecuteSteps(std::move(onAllStepsDone)));
    } catch (const std::exception& e) {
        _running = false;
        ExceptionAnalytic::Instance()->AddException(
            "[MenuTutorialController.StartTutor(Action)] Exception msg={0}, Stacktrace={1}",
            std::string(e.what()), std::string());
    }
}

void MenuTutorialController::ShowFirstWindow() {
    GameUI::WindowsManager* wm = GameUI::WindowsManager::Instance();
    if (!wm)
        return;
    // The call does the work: it goes back one window at a time until it returns false, so the
    // steps start from the first window.
    while (wm->ShowPrevWindowWithoutFader()) {
    }
}

engine::ui::UIButton* MenuTutorialController::CloneAndPrepareButton(
    engine::ui::UIButton* button, MenuTutorialView::ClickHandler onClickHandler,
    bool clearAllOtherHandlers) {
    // The longer overload needs a list to write its clones to; this one is simply discarded.
    std::vector<engine::GameObject*> none;
    return CloneAndPrepareButton(button, std::move(onClickHandler), clearAllOtherHandlers, none,
                                 {});
}

engine::ui::UIButton* MenuTutorialController::CloneAndPrepareButton(
    engine::ui::UIButton* button, MenuTutorialView::ClickHandler onClickHandler,
    bool clearAllOtherHandlers, std::vector<engine::GameObject*>& clonedGOs,
    const std::vector<engine::GameObject*>& goToClone) {
    // A step cannot go on without its button, so a missing view throws here, whereas SetHighlight
    // just does nothing.
    if (!_view)
        throw std::runtime_error("the tutorial has no view");
    return _view->CloneAndPrepareButton(button, std::move(onClickHandler), clearAllOtherHandlers,
                                        &clonedGOs, goToClone);
}

void MenuTutorialController::SetHighlight(engine::ui::UIWidget* widgetToHighlight) {
    if (_view)
        _view->SetHighlight(widgetToHighlight);
}

void MenuTutorialController::FailCurrentStep(const std::string& reason) {
    // The first reason wins. An empty _pendingFailure means no failure, so an empty reason is
    // replaced by a text; otherwise the waiting runner would not notice it.
    if (_running && _pendingFailure.empty())
        _pendingFailure = reason.empty() ? std::string("the step failed") : reason;
}

engine::Task MenuTutorialController::ExecuteSteps(std::function<void()> onAllStepsDone) {
    _onAllStepsDone = std::move(onAllStepsDone);
    ShowFirstWindow();
    co_await engine::EndOfFrame();
    co_await engine::EndOfFrame();
    if (_view)
        _view->SetViewState(true);
    // Clears data left from an earlier run, so the first step starts with nothing handed on.
    _handedOn.reset();
    for (size_t i = 0; i < _steps.size() && _running; ++i) {
        _current = static_cast<int32_t>(i);
        // Cleared before Execute because a step may report from inside that call; the wait below
        // is then skipped.
        _stepFinished = false;
        BaseMenuTutorialStep& step = *_steps[i];
        try {
            // A late report of an earlier step changes nothing.
            step.Execute(_handedOn, [self = engine::Ref<MenuTutorialController>(this),
                                     index = _current](std::any additionalData) {
                if (MenuTutorialController* ctrl = self.Get())
                    ctrl->OnStepDone(index, std::move(additionalData));
            });
        } catch (const std::exception& e) {
            // A step that throws ends the whole tutorial; the remaining steps are not tried.
            Fail(e.what(), static_cast<int32_t>(i));
            co_return;
        }
        // The predicate reads only members: it may be asked once more after
        // the wait is over.
        if (!_stepFinished && _pendingFailure.empty())
            co_await engine::Until([this] { return _stepFinished || !_pendingFailure.empty(); });
        // The wait ended through a failure. If the step has also reported itself done, the finish
        // takes precedence.
        if (!_stepFinished) {
            Fail(_pendingFailure, static_cast<int32_t>(i));
            co_return;
        }
    }
    // After the last step OnStepDone has already completed the run, so this call returns at once
    // on _running.
    Complete();
}

// The step's analytics event goes out with its report: the last step's
// button may leave the menu before the runner looks again.
void MenuTutorialController::OnStepDone(int32_t index, std::any additionalData) {
    // Also drops a second report from the same step and any report after the run has ended, so a
    // step is logged and counted only once.
    if (!_running || index != _current || _stepFinished)
        return;
    _handedOn = std::move(additionalData);
    _stepFinished = true;
    const std::string name = _steps[static_cast<size_t>(index)]->Name();
    _finished.push_back(name);
    Analytic::AddFirstEntranceEvent(Analytic::FirstEntranceStep::MenuTutorialStep, name);
    // Indexes start at 0: with five steps, index 4 is the last, since 4 + 1 == 5.
    if (static_cast<size_t>(index) + 1 == _steps.size())
        Complete();
}

void MenuTutorialController::Fail(const std::string& reason, int32_t step) {
    _failure = reason;
    ExceptionAnalytic::Instance()->AddException(
        "[MenuTutorialController.ExecuteSteps(Action)] Exception msg={0}, Stacktrace={1}, Step "
        "number={2}",
        reason, std::string(), step);
    // Failure ends like success: the view is removed and the starter's handler runs, so the menu
    // is not left blocked behind the tutorial.
    Complete();
}

void MenuTutorialController::Complete() {
    if (!_running)
        return;
    _current = -1;
    // Cleared before the handler runs, so a nested call to Complete returns at the check above.
    _running = false;
    // Moved into a local so that the function stays alive while it runs, even if the handler leads
    // to the controller's destruction.
    if (std::function<void()> done = std::move(_onAllStepsDone))
        done();
}

// [SECTION] BaseMenuTutorialStep

std::string BaseMenuTutorialStep::LocalizationTerm() const {
    const std::string key = StepLocKey();
    // A key "Buy" becomes "TutorialLoc/Buy"; an empty key stays empty instead of turning into a
    // bare prefix.
    return key.empty() ? std::string() : "TutorialLoc/" + key;
}

engine::GameObject* BaseMenuTutorialStep::Ref(TutorGOType type) const {
    TutorRefCollector* refs = _baseData->ReferencesCollector.Get();
    engine::GameObject* go = refs ? refs->GetRef(type) : nullptr;
    // Throws so that callers need no null check; during Execute the runner catches it and fails
    // the tutorial with this text.
    if (!go)
        throw std::runtime_error("the menu has no object " + TutorGOTypeName(type));
    return go;
}

void BaseMenuTutorialStep::PrepareArrow(engine::ui::UIWidget* btnWidget, int32_t worldCornerIndex1,
                                        int32_t worldCornerIndex2, glm::vec2 normal) {
    TutorialArrow* arrow = _baseData->Arrow.Get();
    // The arrow is optional: without one the step carries on.
    if (!arrow)
        return;
    arrow->SetArrowState(true);
    arrow->SetPoint(btnWidget, worldCornerIndex1, worldCornerIndex2, normal);
}

void BaseMenuTutorialStep::ShowMessage(engine::ui::UIAnchor::Side side) {
    if (MenuTutorialMessagePanel* panel = _baseData->MsgPanel.Get()) {
        panel->StarTypingProcess(LocalizationTerm());
        panel->SetSide(side);
    }
}

engine::TaskHandle BaseMenuTutorialStep::StartCoroutine(engine::Task task) {
    MenuTutorialController* ctrl = Ctrl();
    if (!ctrl)
        throw std::runtime_error("the tutorial's controller is gone");
    // The task is started on the controller, because a step is not itself the component that runs
    // tasks.
    return ctrl->StartTask(std::move(task));
}

void BaseMenuTutorialStep::Dispose() {
    if (MenuTutorialController* ctrl = Ctrl())
        ctrl->SetHighlight(nullptr);
    if (MenuTutorialMessagePanel* panel = _baseData->MsgPanel.Get())
        panel->SetState(false);
    if (TutorialArrow* arrow = _baseData->Arrow.Get())
        arrow->Dispose();
}

void BaseMenuTutorialStep::Skip() {
    // Cleans up before reporting, since Done on the last step completes the tutorial and destroys
    // the view. The runner sees a skipped step as finished, with no data handed on.
    Dispose();
    Done({});
}

void BaseMenuTutorialStep::Done(std::any data) {
    // The handler is moved out before the call, so it runs from a local even if the step is
    // destroyed meanwhile.
    if (StepDone done = std::move(_onStepDoneHandler))
        done(std::move(data));
}

}  // namespace MenuTutorial
