#pragma once
// The behaviour of the exit scene "UnloadBattleScene", through which every
// way out of a battle passes on its way to "Menu": it switches the log back
// on, may show the leave-battle advert, then lets the connection hub speak
// again and loads "Menu"; once "Menu" has loaded it raises
// OnMenuSceneLoadedEvent.

#include "engine/core/component.h"
#include "engine/core/event.h"

class UnloadBattleScene final : public engine::Component {
public:
    static engine::Event<> OnMenuSceneLoadedEvent;

    void Start() override;

private:
    void Complete();
    bool completed_ = false;
};
