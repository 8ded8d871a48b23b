/*
 * Shows or hides an object through its own active flag, looking the object up once and keeping the
 * reference for later calls.
 */
#include "game/ui/item_view_state_base.h"

#include "engine/core/game_object.h"

namespace GameUI {

engine::GameObject* ItemViewStateBase::CachedGameObject() {
    if (!_cachedGO)
        _cachedGO = gameObject();
    return _cachedGO.Get();
}

bool ItemViewStateBase::IsStateActive() {
    return CachedGameObject()->activeSelf();
}

void ItemViewStateBase::SetState(bool newState) {
    if (IsStateActive() != newState)
        CachedGameObject()->SetActive(newState);
}

}  // namespace GameUI
