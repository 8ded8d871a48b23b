#pragma once
// The steps the menu-window tests take like a player beyond the set-up
// fixture's: a tap on a list entry that may still be moving, and what the
// game-logic server heard.

#include <gtest/gtest.h>

#include <cstdint>

#include "backend/game_logic/game_logic_server.h"
#include "engine/core/game_object.h"
#include "game/profile/local_user.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace test {

class MenuWindowTest : public ClientSetUpTest {
protected:
    // A list springing to its selection moves under the finger for a few
    // frames: the tap waits until it reaches the object itself.
    bool TapWhenReachable(const engine::GameObject* go) {
        return Drive([&] { return player.Tap(go) == go; });
    }
    bool Reported(uint8_t kind) {
        for (const auto& change : server.local.GameLogic().Changes(LocalUser::UserID()))
            if (change.kind == kind)
                return true;
        return false;
    }
};

}  // namespace test
