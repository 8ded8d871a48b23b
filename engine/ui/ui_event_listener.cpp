/*
 * Finds the object's listener or adds one, so repeated calls for one object share its
 * subscriptions.
 */
#include "engine/ui/ui_event_listener.h"

#include "engine/core/game_object.h"

namespace engine::ui {

UIEventListener* UIEventListener::Get(GameObject* go) {
    if (!go)
        return nullptr;
    if (auto* l = go->GetComponent<UIEventListener>())
        return l;
    return go->AddComponent<UIEventListener>();
}

}  // namespace engine::ui
