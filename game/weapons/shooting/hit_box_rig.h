#pragma once
// The named hit colliders of another player's soldier model. A model
// waiting in the object pool sits with the others at the pool's place, so
// its colliders are switched off there and back on when it is taken.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/foundation/pool_wrapper.h"

class HitBoxRig final : public engine::Component, public IPoolObject {
public:
    void OnPop() override { gameObject()->SetActive(true); }
    void OnSendToPool() override { gameObject()->SetActive(false); }
};
