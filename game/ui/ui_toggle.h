#pragma once
// UIToggle: a two-state control made of an "on" object and an "off" object
// and a button that flips it. QualityUIToggle is one level of the quality
// choice, which knows the highest level the device allows. ComplexUIToggle
// keeps one toggle of a group selected and reports the change of index.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/event_delegate.h"

namespace engine::ui {
class UIButton;
}

namespace GameUI::Additional {

class UIToggle : public engine::Component {
public:
    UIToggle() = default;
    UIToggle(const UIToggle& other);

    // [SECTION] Parts (set where the toggle is built).
    engine::Ref<engine::GameObject> _onObj;
    engine::Ref<engine::GameObject> _offObj;
    engine::Ref<engine::ui::UIButton> _btn;
    // While on, the button is disabled.
    bool _disableBtnColliderOnActive = false;
    // Run after every click, in order.
    std::vector<engine::ui::EventDelegate> _onClickedHandlers;

    // Raised by Toggle (never by SetState) with the new state.
    engine::Event<UIToggle*, bool> OnStateToggled;

    bool State() const { return _defaultState; }
    // Shows the state's object; raises nothing.
    void SetState(bool value);

    // The scene editor's set-up: takes the button on the toggle's own object
    // and adds OnBtnClicked to its clicks.
    virtual void SetUpInEditor();
    // Flips the state and raises OnStateToggled.
    virtual void Toggle();
    // The button's click: sound, Toggle, then the click handlers.
    virtual void OnBtnClicked();

    engine::GameObject* CachedGameObject();

    // Adds `target`'s member to the toggle's OnStateToggled, kept in
    // `subscriptions`; nothing for a missing toggle.
    template <class T, class M>
    static void Follow(engine::Subscriptions& subscriptions, const engine::Ref<UIToggle>& toggle,
                       T* target, M member) {
        if (UIToggle* t = toggle.Get())
            subscriptions += t->OnStateToggled.Subscribe(engine::Bind(target, member));
    }

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool _defaultState = false;
    engine::Ref<engine::GameObject> _cachedGO;
};

class QualityUIToggle : public UIToggle {
public:
    static constexpr const char* MAX_LEVEL_KEY = "MAX_ALLOW_LEVEL2";

    QualityUIToggle() = default;
    QualityUIToggle(const QualityUIToggle&) = default;

    int32_t _currQuality = 0;
    // The highest level the device calibration allowed; 10 when none is stored.
    int32_t _maxQualty = 10;

protected:
    void Awake() override;
};

class ComplexUIToggle : public engine::Component {
public:
    using ToggleEnabled = engine::Event<int32_t, int32_t>;

    ComplexUIToggle() = default;
    ComplexUIToggle(const ComplexUIToggle& other);

    std::vector<engine::Ref<UIToggle>> _toggles;
    // (new index, previous index; -1 when none was selected)
    ToggleEnabled OnToggleEnabled;

    int32_t SelectedIndex() const { return _prevIndex; }
    // Selects a toggle without an event; an index outside the group is ignored.
    void EnableByIndex(int32_t index);
    // Shows or hides a toggle's object.
    void SetVisibleStateByIndex(int32_t index, bool visible);
    // Turns every toggle off; the selected index stays.
    void DisableAll();

protected:
    void Start() override;
    void OnDestroy() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnStateToggled(UIToggle* toggle, bool state);
    UIToggle* At(int32_t index) const;

    int32_t _prevIndex = -1;
    engine::Subscriptions _subscriptions;
};

}  // namespace GameUI::Additional
