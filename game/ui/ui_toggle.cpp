/*
 * Runs two-state toggles and groups that track a selected one. A click enters OnBtnClicked, which
 * calls Toggle and then the click handlers; Toggle changes the state through SetState and raises
 * OnStateToggled. A group listens to that event from Start on, switches its previous toggle off
 * and raises its own event with both indices. Calling SetState or EnableByIndex directly updates
 * the view without raising these events.
 */
#include "game/ui/ui_toggle.h"

#include "engine/core/game_object.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_button.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI::Additional {

// [SECTION] UIToggle

UIToggle::UIToggle(const UIToggle& other)
    : Component(other),
      _onObj(other._onObj),
      _offObj(other._offObj),
      _btn(other._btn),
      _disableBtnColliderOnActive(other._disableBtnColliderOnActive),
      _onClickedHandlers(other._onClickedHandlers),
      _defaultState(other._defaultState) {}

void UIToggle::OnCloned(const engine::CloneMap& map) {
    RemapRef(_onObj, map);
    RemapRef(_offObj, map);
    RemapRef(_btn, map);
    // The click handlers refer to components as well, so they go through the clone map along with
    // the references.
    engine::ui::EventDelegate::Remap(_onClickedHandlers, map);
}

engine::GameObject* UIToggle::CachedGameObject() {
    // The copy constructor leaves this cache out, so a copy looks up its own object instead of
    // keeping the source's.
    if (!_cachedGO)
        _cachedGO = gameObject();
    return _cachedGO.Get();
}

void UIToggle::SetState(bool value) {
    _defaultState = value;
    if (engine::GameObject* on = _onObj.Get())
        on->SetActive(value);
    if (engine::GameObject* off = _offObj.Get())
        off->SetActive(!value);
    // With this flag set, the button is disabled while the toggle is on, so switching it off is
    // left to code, such as the group's.
    if (_disableBtnColliderOnActive)
        if (engine::ui::UIButton* btn = _btn.Get())
            btn->SetIsEnabled(!value);
}

void UIToggle::SetUpInEditor() {
    _btn = GetComponent<engine::ui::UIButton>();
    if (engine::ui::UIButton* btn = _btn.Get())
        engine::ui::EventDelegate::Add(btn->onClick,
                                       engine::ui::EventDelegate(this, &UIToggle::OnBtnClicked));
}

void UIToggle::Toggle() {
    // The state changes before the event is raised, so a subscriber that reads State() gets the
    // new value.
    SetState(!State());
    OnStateToggled(this, State());
}

void UIToggle::OnBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    Toggle();
    engine::ui::EventDelegate::Execute(_onClickedHandlers);
}

// [SECTION] QualityUIToggle

void QualityUIToggle::Awake() {
    _maxQualty =
        engine::Settings::HasKey(MAX_LEVEL_KEY) ? engine::Settings::GetInt(MAX_LEVEL_KEY) : 10;
}

// [SECTION] ComplexUIToggle

ComplexUIToggle::ComplexUIToggle(const ComplexUIToggle& other)
    : Component(other), _toggles(other._toggles), _prevIndex(other._prevIndex) {}

void ComplexUIToggle::OnCloned(const engine::CloneMap& map) {
    for (auto& toggle : _toggles)
        RemapRef(toggle, map);
}

void ComplexUIToggle::Start() {
    // Only toggles in the list at this point are followed. The copy constructor does not copy the
    // subscriptions, so a copied group makes its own here.
    for (const auto& toggle : _toggles)
        if (UIToggle* t = toggle.Get())
            _subscriptions +=
                t->OnStateToggled.Subscribe(engine::Bind(this, &ComplexUIToggle::OnStateToggled));
}

void ComplexUIToggle::OnDestroy() {
    _subscriptions.Clear();
}

// An index of -1, which stands for no selection, gives null like any other index outside the list.
UIToggle* ComplexUIToggle::At(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(_toggles.size()))
        return nullptr;
    return _toggles[static_cast<size_t>(index)].Get();
}

void ComplexUIToggle::OnStateToggled(UIToggle* toggle, bool /*state*/) {
    int32_t index = -1;
    for (size_t i = 0; i < _toggles.size(); ++i)
        if (_toggles[i].Get() == toggle)
            index = static_cast<int32_t>(i);
    const int32_t previous = _prevIndex;
    // The index is stored before the event goes out, so a listener reading SelectedIndex() sees
    // the new one. Moving from toggle 0 to toggle 2 switches 0 off and reports (2, 0).
    _prevIndex = index;
    if (UIToggle* prev = At(previous))
        prev->SetState(false);
    OnToggleEnabled(index, previous);
}

void ComplexUIToggle::EnableByIndex(int32_t index) {
    UIToggle* toggle = At(index);
    if (!toggle)
        return;
    // The previous toggle goes off before the new one goes on, so choosing the selected index
    // again leaves it on.
    if (UIToggle* prev = At(_prevIndex))
        prev->SetState(false);
    toggle->SetState(true);
    _prevIndex = index;
}

void ComplexUIToggle::SetVisibleStateByIndex(int32_t index, bool visible) {
    UIToggle* toggle = At(index);
    if (toggle && toggle->gameObject()->activeSelf() != visible)
        toggle->gameObject()->SetActive(visible);
}

void ComplexUIToggle::DisableAll() {
    for (const auto& toggle : _toggles)
        if (UIToggle* t = toggle.Get())
            t->SetState(false);
}

}  // namespace GameUI::Additional
