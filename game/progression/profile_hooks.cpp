/*
 * Hands out the shared ProgressionProfileHooks object, obtained through engine::LazyInstance.
 */
#include "game/progression/profile_hooks.h"

#include "engine/core/singleton.h"

ProgressionProfileHooks* ProgressionProfileHooks::Instance() {
    return engine::LazyInstance<ProgressionProfileHooks>();
}
