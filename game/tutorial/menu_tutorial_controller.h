#pragma once
// The menu tutorial's runner on the menu scene: makes the overlay from its
// template and the ten steps, runs them one after the other handing each
// one's result to the next, and removes the overlay at the end. A step that
// throws while it starts, or reports a failure later (a refused purchase),
// ends the tutorial: the menu is never left dimmed.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/tutorial/menu_tutorial_view.h"

namespace MenuTutorial {

class MenuTutorialController;
class BaseMenuTutorialStep;

class MenuTutorialController : public engine::Component {
public:
    static constexpr int32_t TUTOR_QUEST_ID = 250;
    static constexpr int32_t ARMOR_TO_BUY_ID = 332;
    static constexpr int32_t kStepsCount = 10;

    MenuTutorialController();
    MenuTutorialController(const MenuTutorialController& other);
    ~MenuTutorialController() override;

    // The scene's controller; null when there is none.
    static MenuTutorialController* Instance();

    engine::Ref<engine::GameObject> _menuTutorPrefab;
    engine::Ref<TutorRefCollector> _referencesCollector;
    engine::Ref<MenuTutorialView> _view;
    std::vector<std::unique_ptr<BaseMenuTutorialStep>> _steps;

    void Init();
    void StartTutor(std::function<void()> onTutorialDoneHandler);
    // Back to the home window: every window of the back stack in turn.
    void ShowFirstWindow();
    engine::ui::UIButton* CloneAndPrepareButton(engine::ui::UIButton* button,
                                                MenuTutorialView::ClickHandler onClickHandler,
                                                bool clearAllOtherHandlers);
    engine::ui::UIButton* CloneAndPrepareButton(engine::ui::UIButton* button,
                                                MenuTutorialView::ClickHandler onClickHandler,
                                                bool clearAllOtherHandlers,
                                                std::vector<engine::GameObject*>& clonedGOs,
                                                const std::vector<engine::GameObject*>& goToClone);
    void SetHighlight(engine::ui::UIWidget* widgetToHighlight);

    // A running step that cannot finish (its purchase was refused): the
    // tutorial ends as after a step that threw.
    void FailCurrentStep(const std::string& reason);

    // [SECTION] For what watches the tutorial (the program's console).
    bool IsRunning() const { return _running; }
    // The step running (0-9), -1 before the first and after the last.
    int32_t CurrentStep() const { return _current; }
    MenuTutorialView* View() const { return _view.Get(); }
    // Steps finished, failed, and the analytics values sent, in order.
    const std::vector<std::string>& FinishedSteps() const { return _finished; }
    const std::string& Failure() const { return _failure; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task ExecuteSteps(std::function<void()> onAllStepsDone);
    void OnStepDone(int32_t index, std::any additionalData);
    void Fail(const std::string& reason, int32_t step);
    // Removes the view and calls the completion callback, once.
    void Complete();

    std::function<void()> _onAllStepsDone;

    bool _running = false;
    int32_t _current = -1;
    // The data slot shared by the steps, and the running step's done flag.
    std::any _handedOn;
    bool _stepFinished = false;
    std::string _failure;
    std::string _pendingFailure;
    std::vector<std::string> _finished;
};

// One step; the runner calls Execute once and the step later reports done
// exactly once.
class BaseMenuTutorialStep {
public:
    using StepDone = std::function<void(std::any additionalData)>;

    struct BaseData {
        engine::Ref<MenuTutorialController> TutorCtrl;
        engine::Ref<TutorRefCollector> ReferencesCollector;
        engine::Ref<MenuTutorialMessagePanel> MsgPanel;
        engine::Ref<TutorialArrow> Arrow;
    };

    explicit BaseMenuTutorialStep(std::shared_ptr<BaseData> baseData)
        : _baseData(std::move(baseData)) {}
    virtual ~BaseMenuTutorialStep() = default;
    BaseMenuTutorialStep(const BaseMenuTutorialStep&) = delete;
    BaseMenuTutorialStep& operator=(const BaseMenuTutorialStep&) = delete;

    // The class's short name, as the analytics funnel reports it.
    virtual std::string Name() const = 0;
    virtual std::string StepLocKey() const { return {}; }
    virtual void Execute(std::any additionalData, StepDone onStepDoneHandler) = 0;
    virtual void Dispose();

    // "TutorialLoc/<key>"; empty without a key.
    std::string LocalizationTerm() const;

protected:
    MenuTutorialController* Ctrl() const { return _baseData->TutorCtrl.Get(); }
    engine::GameObject* Ref(TutorGOType type) const;
    void PrepareArrow(engine::ui::UIWidget* btnWidget, int32_t worldCornerIndex1,
                      int32_t worldCornerIndex2, glm::vec2 normal);
    void ShowMessage(engine::ui::UIAnchor::Side side);
    engine::TaskHandle StartCoroutine(engine::Task task);
    // Dispose, then done with no data.
    void Skip();
    void Done(std::any data);

    std::shared_ptr<BaseData> _baseData;
    StepDone _onStepDoneHandler;
    std::any _additionalData;
};

}  // namespace MenuTutorial
