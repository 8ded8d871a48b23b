#pragma once
// ItemViewStateBase: one state view of an item panel (equipped, owned,
// locked, ...), shown or hidden as the item's state changes.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace GameUI {

class ItemViewStateBase : public engine::Component {
public:
    ItemViewStateBase() = default;
    // A copy looks up its own object.
    ItemViewStateBase(const ItemViewStateBase& other) : Component(other) {}

    // Its own object's flag, parents not counted.
    bool IsStateActive();
    // Touches the object only when the state differs.
    void SetState(bool newState);

protected:
    engine::GameObject* CachedGameObject();

private:
    engine::Ref<engine::GameObject> _cachedGO;
};

}  // namespace GameUI
