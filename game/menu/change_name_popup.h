#pragma once
// The name change popup: the player types a new display name and sees the
// server's verdict. The request, its price and the profile update belong to
// ChangeNameManager; the popup only collects the name, sends it and shows
// the answer. A refused name shows its error code's name in the field for a
// second, then the player can type again; any other verdict closes it.
//
// A player with a name gets the paid panel. A player without one (a first
// name costs nothing) gets the free panel instead, so the popup always has
// a working change button.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/profile/change_name_manager.h"
#include "game/ui/popup_info.h"

namespace engine::ui {
class UIButton;
class UIInput;
class UILabel;
}  // namespace engine::ui

namespace GameUI {

// The paid-change panel.
class ChangeNameBuyNewName : public engine::Component {
public:
    ChangeNameBuyNewName() = default;
    // A copy starts without subscribers.
    ChangeNameBuyNewName(const ChangeNameBuyNewName& other)
        : Component(other), applyButton(other.applyButton) {}

    // (paid) — always true here.
    engine::Event<bool> ChangeButtonClickedAction;
    engine::Event<> CloseButtonClickedAction;
    engine::Ref<engine::ui::UIButton> applyButton;

    void ChangeButtonClicked();
    void CloseButtonClicked();
    // Enables or disables the apply button, its look switched at once.
    void EnableApplyButton(bool isEnable);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// The free-change panel of a player without a name.
class ChangeNameFreeName : public engine::Component {
public:
    ChangeNameFreeName() = default;
    ChangeNameFreeName(const ChangeNameFreeName& other)
        : Component(other), applyButton(other.applyButton) {}

    engine::Ref<engine::ui::UIButton> applyButton;
    // (paid) — always false here.
    engine::Event<bool> ChangeButtonClickedAction;

    void ChangeButtonClicked();
    void EnableApplyButton(bool isEnable);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

// A change-name button of the menu screens.
class ChangeNameButton : public engine::Component {
public:
    ChangeNameButton() = default;
    ChangeNameButton(const ChangeNameButton&) = default;

    void OnChangeNameBtnClicked();
};

class ChangeNamePopup : public PopupInfo {
public:
    static constexpr double ERROR_SHOW_SECONDS = 1.0;
    // In UTF-16 units; the server decides what it accepts.
    static constexpr int32_t NAME_CHARACTER_LIMIT = 24;

    ChangeNamePopup() = default;
    ChangeNamePopup(const ChangeNamePopup& other);

    engine::Ref<engine::ui::UIButton> _changeBtn;
    engine::Ref<ChangeNameBuyNewName> _buyNewNamePart;
    engine::Ref<engine::ui::UILabel> _changeNameLabel;
    // The proposed name; it also shows a refusal.
    engine::Ref<engine::ui::UIInput> _changeNameInput;
    engine::Ref<ChangeNameFreeName> _freeNamePart;

    // Shows the popup (normal priority), its template registered on first use.
    static ChangeNamePopup* Show();

    void OnChangeButtonClicked(bool isPaid);
    void OnCloseButtonClicked();
    void OnChangeNameCheck(ChangeNameManager::NameState state, const std::string& name,
                           const std::optional<std::vector<std::string>>& alternativeNames);
    // Bound to the input's change.
    void InputNameChanged();

    bool IsErrorShown() const { return _errorShown; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void ShowError(const std::string& text);
    void ClearError();
    void EnableApplyButtons(bool enable);
    engine::Task ClearErrorLater();

    bool _errorShown = false;
    engine::TaskHandle _clearError;
    engine::Subscriptions _subscriptions;
};

// Registers the popup's template (built from UI widgets) at the popup
// manager's path unless one is there already.
void RegisterChangeNamePopupTemplate();

}  // namespace GameUI
