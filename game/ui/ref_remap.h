#pragma once
// Points a handle into a cloned template at the matching object of the
// copy; a handle to something outside the template stays as it is.

#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace GameUI {

template <class T>
void RemapRef(engine::Ref<T>& ref, const engine::CloneMap& map) {
    if (T* target = ref.Get()) ref = map.Map(target);
}

}  // namespace GameUI
