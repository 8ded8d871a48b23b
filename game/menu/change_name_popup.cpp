/*
 * Lets the user choose a new name, through a free panel when there is none yet and a paid panel
 * otherwise. The panels only raise events; the popup subscribes to them in OnEnable, passes the
 * typed name to ChangeNameManager and waits for its check callback. A refusal is shown inside the
 * input field for a short time, and any other result closes the popup. The buttons, the input and
 * _errorShown change together in ShowError and ClearError.
 */
#include "game/menu/change_name_popup.h"

#include <glm/vec4.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_input.h"
#include "engine/ui/ui_label.h"
#include "game/foundation/error_info.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"
#include "game/ui/ref_remap.h"
#include "game/ui/ui_sounds.h"

namespace GameUI {

namespace {

constexpr glm::vec4 kErrorColor{1.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 kTextColor{0.0f, 0.0f, 0.0f, 1.0f};

// Sets the flag and the visual state together so that the look matches what the button accepts. A
// missing button is ignored.
void EnableButton(engine::ui::UIButton* button, bool enable) {
    if (!button)
        return;
    button->SetIsEnabled(enable);
    button->SetState(
        enable ? engine::ui::UIButton::State::Normal : engine::ui::UIButton::State::Disabled, true);
}

}  // namespace

// [SECTION] Panels and button

void ChangeNameBuyNewName::ChangeButtonClicked() {
    // The flag tells the shared handler in the popup that this is the paid change; the free panel
    // sends false.
    ChangeButtonClickedAction(true);
}

void ChangeNameBuyNewName::CloseButtonClicked() {
    CloseButtonClickedAction();
}

void ChangeNameBuyNewName::EnableApplyButton(bool isEnable) {
    EnableButton(applyButton.Get(), isEnable);
}

void ChangeNameBuyNewName::OnCloned(const engine::CloneMap& map) {
    RemapRef(applyButton, map);
}

void ChangeNameFreeName::ChangeButtonClicked() {
    ChangeButtonClickedAction(false);
}

void ChangeNameFreeName::EnableApplyButton(bool isEnable) {
    EnableButton(applyButton.Get(), isEnable);
}

void ChangeNameFreeName::OnCloned(const engine::CloneMap& map) {
    RemapRef(applyButton, map);
}

void ChangeNameButton::OnChangeNameBtnClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnSecondary);
    ChangeNamePopup::Show();
}

// [SECTION] Popup

ChangeNamePopup::ChangeNamePopup(const ChangeNamePopup& other)
    : PopupInfo(other),
      _changeBtn(other._changeBtn),
      _buyNewNamePart(other._buyNewNamePart),
      _changeNameLabel(other._changeNameLabel),
      _changeNameInput(other._changeNameInput),
      _freeNamePart(other._freeNamePart) {}

void ChangeNamePopup::OnCloned(const engine::CloneMap& map) {
    RemapRef(_changeBtn, map);
    RemapRef(_buyNewNamePart, map);
    RemapRef(_changeNameLabel, map);
    RemapRef(_changeNameInput, map);
    RemapRef(_freeNamePart, map);
}

ChangeNamePopup* ChangeNamePopup::Show() {
    // Done on every call, before the manager is asked for the popup.
    RegisterChangeNamePopupTemplate();
    return PopupManager::Instance()->ShowPopup<ChangeNamePopup>(PopupType::ChangeNamePopup,
                                                                PopupPriority::Normal);
}

void ChangeNamePopup::OnEnable() {
    PopupInfo::OnEnable();
    ChangeNameBuyNewName* paid = _buyNewNamePart.Get();
    // Either panel may be missing, so each is checked both here and when it is switched on or off.
    if (paid) {
        _subscriptions += paid->ChangeButtonClickedAction.Subscribe(
            engine::Bind(this, &ChangeNamePopup::OnChangeButtonClicked));
        _subscriptions += paid->CloseButtonClickedAction.Subscribe(
            engine::Bind(this, &ChangeNamePopup::OnCloseButtonClicked));
    }
    ChangeNameFreeName* free = _freeNamePart.Get();
    if (free)
        _subscriptions += free->ChangeButtonClickedAction.Subscribe(
            engine::Bind(this, &ChangeNamePopup::OnChangeButtonClicked));
    _subscriptions += ChangeNameManager::Instance()->OnCheckCallback().Subscribe(
        engine::Bind(this, &ChangeNamePopup::OnChangeNameCheck));

    const std::optional<std::string>& current = LocalUser::Name();
    // An unset name and an empty one are treated alike: both show the free panel and hide the paid
    // one.
    const bool firstName = !current || current->empty();
    if (paid)
        paid->gameObject()->SetActive(!firstName);
    if (free)
        free->gameObject()->SetActive(firstName);
}

void ChangeNamePopup::OnDisable() {
    // OnEnable subscribes anew each time. Without this, a popup enabled twice would handle one
    // click twice, and results would still reach it while disabled.
    _subscriptions.Clear();
    // The second's wait stops with the object: editing comes back at once.
    if (_errorShown)
        ClearError();
    PopupInfo::OnDisable();
}

// Serves both panels; isPaid comes from the one that was clicked. An empty input sends nothing and
// shows no error.
void ChangeNamePopup::OnChangeButtonClicked(bool isPaid) {
    const engine::ui::UIInput* input = _changeNameInput.Get();
    if (!input || input->value().empty())
        return;
    ChangeNameManager* manager = ChangeNameManager::Instance();
    // One paid request at a time: the server charges every one it gets.
    if (manager->CurrentNameState() == ChangeNameManager::NameState::Checking)
        return;
    // The state is read again after the call because the buttons are blocked only while a check is
    // really pending. If ChangeName returns in another state, they are left as they are.
    manager->ChangeName(input->value(), isPaid);
    // Blocked until the verdict: a refusal opens it again after its second.
    if (manager->CurrentNameState() == ChangeNameManager::NameState::Checking)
        EnableApplyButtons(false);
}

void ChangeNamePopup::OnCloseButtonClicked() {
    UISounds::PlaySoundByEvent(UIEventTypes::BtnCancel);
    Destroy();
}

void ChangeNamePopup::OnChangeNameCheck(ChangeNameManager::NameState state,
                                        const std::string& /*name*/,
                                        const std::optional<std::vector<std::string>>&
                                        /*alternativeNames*/) {
    // Only NotValid keeps the popup open; every other state closes it, and nothing further may run
    // after Destroy here.
    if (state != ChangeNameManager::NameState::NotValid) {
        Destroy();
        return;
    }
    ShowError(ErrorInfoHelper::Name(ChangeNameManager::Instance()->CurrentLastError()));
    // A second refusal shows for its own full second.
    StopTask(_clearError);
    // The handle is kept so that the next refusal can stop this wait. With a one-second wait and
    // refusals at 0 and 0.6 seconds, the old task would otherwise clear the second message at 1.0
    // instead of 1.6.
    _clearError = StartTask(ClearErrorLater());
}

// Only logs the text; the name is not checked while typing.
void ChangeNamePopup::InputNameChanged() {
    if (const engine::ui::UIInput* input = _changeNameInput.Get())
        engine::Log::Debug("New Name is   {}", input->value());
}

// Switches both panels, whichever is visible, so the caller need not know which one is in use.
void ChangeNamePopup::EnableApplyButtons(bool enable) {
    if (ChangeNameBuyNewName* paid = _buyNewNamePart.Get())
        paid->EnableApplyButton(enable);
    if (ChangeNameFreeName* free = _freeNamePart.Get())
        free->EnableApplyButton(enable);
}

// The message replaces the typed name in the input itself. Input and buttons are therefore both
// blocked, or the message could be edited or sent as the new name.
void ChangeNamePopup::ShowError(const std::string& text) {
    _errorShown = true;
    if (engine::ui::UIInput* input = _changeNameInput.Get()) {
        input->RemoveFocus();
        input->activeTextColor = kErrorColor;
        input->Set(text, false);
        input->SetEnabled(false);
    }
    EnableApplyButtons(false);
}

// Empties the field instead of bringing back the refused name. The buttons work again, but a click
// does nothing until something is typed.
void ChangeNamePopup::ClearError() {
    _errorShown = false;
    if (engine::ui::UIInput* input = _changeNameInput.Get()) {
        input->activeTextColor = kTextColor;
        input->Set("", false);
        input->SetEnabled(true);
    }
    EnableApplyButtons(true);
}

// Runs as a task started by OnChangeNameCheck; when OnDisable has to end the error early, it calls
// ClearError directly.
engine::Task ChangeNamePopup::ClearErrorLater() {
    co_await engine::Seconds(ERROR_SHOW_SECONDS);
    ClearError();
}

}  // namespace GameUI
