/*
 * Keeps a countdown label in step with one timed item. Enabling the panel subscribes it to
 * DurationManager's tick and end events and draws the time at once; disabling drops both
 * subscriptions, so a hidden panel gets neither.
 */
#include "game/profile/timer_panel.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_localize.h"
#include "game/foundation/time_utils.h"
#include "game/profile/duration_manager.h"
#include "game/ui/ref_remap.h"

namespace GameUI::Additional {

TimerPanel::TimerPanel(const TimerPanel& other)
    : Component(other),
      _timerLocLabel(other._timerLocLabel),
      _timerParams(other._timerParams),
      _item(other._item),
      _onEndHandler(other._onEndHandler) {}

// The copy constructor takes the label references as they are, so they are remapped here for the
// clone.
void TimerPanel::OnCloned(const engine::CloneMap& map) {
    RemapRef(_timerLocLabel, map);
    RemapRef(_timerParams, map);
}

void TimerPanel::OnEnable() {
    _tickSub =
        DurationManager::OnTick.Subscribe(engine::Bind(this, &TimerPanel::DurationManager_OnTick));
    _endSub =
        DurationManager::OnEnd.Subscribe(engine::Bind(this, &TimerPanel::DurationManager_OnEnd));
    // Init is virtual: passing the current item again reruns a derived panel's set-up at each
    // enabling.
    Init(_item);
    UpdateTimer();
}

void TimerPanel::OnDisable() {
    _tickSub.Reset();
    _endSub.Reset();
}

void TimerPanel::UpdateTimer() {
    if (!_item)
        return;
    const std::shared_ptr<Duration> duration = _item->GetDuration();
    if (!duration)
        return;
    TimeUtils::SetTimeLocalization(duration->TotalSec(), _timerLocLabel.Get(), _timerParams.Get());
}

void TimerPanel::DurationManager_OnTick(const Item& item) {
    if (item && item == _item)
        UpdateTimer();
}

void TimerPanel::DurationManager_OnEnd(const Item& item) {
    // The events carry other items too. The null test keeps a panel without an item from matching
    // an empty event.
    if (item && item == _item && _onEndHandler)
        _onEndHandler();
}

}  // namespace GameUI::Additional
