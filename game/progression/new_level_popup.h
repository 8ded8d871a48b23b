#pragma once
// The popup that acknowledges new levels: it shows one reached level with
// the level-up reward, queues that level's confirmation when the player
// presses its button, and, once the confirmation is done, shows the next
// pending level or closes after the last (or after a refusal).

#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/ui/popup_info.h"

class GameEvent;
class GameNewLvlEvent;

namespace engine::ui {
class UIButton;
class UILabel;
}  // namespace engine::ui

namespace GameUI {

class NewLevelPopup : public PopupInfo {
public:
    NewLevelPopup() = default;
    // A copy starts unsubscribed and without an event.
    NewLevelPopup(const NewLevelPopup& other);

    engine::Ref<engine::ui::UILabel> _levelLabel;
    engine::Ref<engine::ui::UILabel> _rewardLabel;
    engine::Ref<engine::ui::UIButton> _confirmBtn;

    // None closes the popup.
    void ProcessNewLvlData(std::shared_ptr<GameNewLvlEvent> event);
    void FillView(const GameNewLvlEvent& event);
    void OnButtonClicked();
    const std::shared_ptr<GameNewLvlEvent>& CurrentEvent() const { return _current; }

    static void RegisterTemplate();

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override;

private:
    void OnEventProcessingDone(bool success, const std::string& answer, GameEvent& event);

    std::shared_ptr<GameNewLvlEvent> _current;
    engine::Subscription _processingDone;
};

}  // namespace GameUI
