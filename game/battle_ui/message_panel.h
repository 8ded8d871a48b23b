#pragma once
// The centre message panel: one localised message in the middle of the
// battle screen, optionally with a button that opens the in-battle menu. A
// message stays until the caller's condition turns false, its time runs
// out, or it is hidden or replaced.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/battle_ui/fresh.h"

namespace engine::ui {
class UILocalize;
class UILocalizeParams;
}  // namespace engine::ui

namespace GameUI {

enum class CenterMessageType : int32_t {
    WaitingPlayers = 0,
    WaitingTeamPlayers = 1,
    WaitingForNewRound = 2,
    WaitnigForEndRound = 3,
    WaitingBossInfection = 4,
    ZombieEndOfRoundInfo = 5,
};

class MessagePanel final : public engine::Component {
public:
    using Condition = std::function<bool()>;
    using OnHide = std::function<void()>;

    MessagePanel() = default;
    MessagePanel(const MessagePanel&) = default;

    // [SECTION] Set in the template.
    engine::Ref<engine::GameObject> mainMenuButton;
    engine::Ref<engine::ui::UILocalize> _messageTextLocalization;

    // Takes the parameter binding of the text.
    void Init();
    static std::string GetMessageTerm(CenterMessageType type);

    void ShowMessage(CenterMessageType type, OnHide onHide, const std::vector<std::string>& prms);
    void ShowMessageConditionaly(CenterMessageType type, OnHide onHide, Condition condition);
    void ShowMessageTemporary(CenterMessageType type, float showTime, OnHide onHide,
                              bool setTimeAsParameter, const std::vector<std::string>& prms);
    void HideMessage();
    void ChangeMessageType(CenterMessageType type);
    void SetParameters(const std::vector<std::string>& prms);
    void SetMenuButtonState(bool state);
    void OnMenuButtonClick();

    bool IsVisible() const;
    bool IsTempMessageRuned() const { return _messageRoutine->IsRunning(); }
    int32_t paramCount() const;

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Task MessageTask(Condition condition);

    engine::Ref<engine::ui::UILocalizeParams> _params;
    Fresh<engine::TaskHandle> _messageRoutine;
    OnHide _onHideCurrentMessage;
};

}  // namespace GameUI
