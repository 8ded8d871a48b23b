#include "game/progression/profile_hooks.h"

#include "engine/core/singleton.h"

ProfileHooks* ProfileHooks::Instance() {
    return engine::LazyInstance<ProfileHooks>();
}
