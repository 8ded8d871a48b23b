/*
 * Flags the component first, then destroys its object, if still alive, and itself.
 */
#include "game/foundation/dont_destroy_on_load_object.h"

#include "engine/core/game_object.h"

void DontDestroyOnLoadObject::NeedDestroy() {
    destroyRequested_ = true;
    if (engine::GameObject* go = gameObject(); go && go->IsAlive())
        engine::Destroy(go);
    engine::Destroy(this);
}
