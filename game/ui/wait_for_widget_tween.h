#pragma once
// WaitForWidgetTween: lets a task wait for a widget tween of class T on an
// object: the object's tween of that class is played from its beginning
// over the given duration (one is added when it has none), and the wait
// ends when the tween finishes.
//
//   co_await WaitForWidgetTween<engine::ui::TweenAlpha>(go, 0.3f);

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/ui/ui_tweener.h"

template <class T>
class WaitForWidgetTween {
public:
    WaitForWidgetTween(engine::GameObject* holder, float tweenDuration)
        : _keepWaiting(std::make_shared<bool>(true)) {
        if (!holder) {
            *_keepWaiting = false;
            return;
        }
        T* found = holder->GetComponent<T>();
        if (found) {
            found->duration = tweenDuration;
            found->ResetToBeginning();
            found->PlayForward();
        } else {
            found = engine::ui::UITweener::Begin<T>(holder, tweenDuration, 0.0f);
        }
        tween = found;
        std::shared_ptr<bool> flag = _keepWaiting;
        found->AddOnFinished([flag] { *flag = false; }, true);
    }

    bool keepWaiting() const { return *_keepWaiting; }

    auto operator co_await() const {
        return engine::While([flag = _keepWaiting] { return *flag; });
    }

    engine::Ref<T> tween;

private:
    std::shared_ptr<bool> _keepWaiting;
};
