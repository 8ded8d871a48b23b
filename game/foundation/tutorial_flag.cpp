/*
 * Holds one program-wide flag in a function-local static; the first Active or Set call also
 * registers its reset to false.
 */
#include "game/foundation/tutorial_flag.h"

#include "engine/core/statics.h"

namespace {

bool& Flag() {
    static bool active = false;
    static const engine::StaticReset reset{"TutorialManager.isTutorialActive",
                                           [] { active = false; }};
    return active;
}

}  // namespace

bool TutorialFlag::Active() {
    return Flag();
}

void TutorialFlag::Set(bool active) {
    Flag() = active;
}
