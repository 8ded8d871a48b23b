#pragma once
// TimerPanel: a countdown label bound to one timed thing; it follows the
// one-second ticker while shown and calls its end callback when the time is
// up. The shop's chest and offer timers and the clan's request timer derive
// from it. It lives with the profile, the lowest layer that knows timed
// things.

#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/profile/duration.h"

namespace engine::ui {
class UILocalize;
class UILocalizeParams;
}  // namespace engine::ui

namespace GameUI::Additional {

class TimerPanel : public engine::Component {
public:
    using Item = std::shared_ptr<IItemWithDuration>;

    TimerPanel() = default;
    // A copy starts unsubscribed, with the template's item and callback.
    TimerPanel(const TimerPanel& other);

    engine::Ref<engine::ui::UILocalize> _timerLocLabel;
    engine::Ref<engine::ui::UILocalizeParams> _timerParams;

    void InitCallbacks(std::function<void()> onEndHandler) {
        _onEndHandler = std::move(onEndHandler);
    }
    virtual void Init(Item item) { _item = std::move(item); }
    // Writes the seconds left as a duration text.
    virtual void UpdateTimer();

    const Item& CurrentItem() const { return _item; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const engine::CloneMap& map) override;

    virtual void DurationManager_OnTick(const Item& item);
    virtual void DurationManager_OnEnd(const Item& item);

    Item _item;
    std::function<void()> _onEndHandler;

private:
    engine::Subscription _tickSub;
    engine::Subscription _endSub;
};

}  // namespace GameUI::Additional
