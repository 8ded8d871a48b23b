#pragma once
// The steps the menu-window tests take like a player: what is shown, back
// to the home screen, a purchase question answered yes, and what the
// game-logic server heard.

#include <gtest/gtest.h>

#include <cstdint>

#include "backend/game_logic/game_logic_server.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/profile/local_user.h"
#include "game/ui/prompt_popup.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace test {

class MenuWindowTest : public ClientSetUpTest {
protected:
    static bool Active(const engine::Component* c) {
        return c && c->gameObject()->activeInHierarchy();
    }
    static bool Shown(const engine::Component* under, const char* path) {
        engine::Transform* t = under->transform()->Find(path);
        return t && t->gameObject()->activeInHierarchy();
    }
    // A list springing to its selection moves under the finger for a few
    // frames: the tap waits until it reaches the object itself.
    bool TapWhenReachable(const engine::GameObject* go) {
        return Drive([&] { return player.Tap(go) == go; });
    }
    void Back() {
        ASSERT_NE(player.Tap(Named("BtnBack")), nullptr);
        ASSERT_TRUE(Drive([&] {
            auto* wm = GameUI::WindowsManager::Instance();
            return wm->ActiveWindow() && wm->ActiveWindow()->Type() == GameUI::WindowType::Home &&
                   !wm->IsBlocked();
        }));
    }
    // Answers the purchase question yes.
    void Confirm() {
        GameUI::PromptPopup* prompt = nullptr;
        ASSERT_TRUE(Drive([&] {
            for (GameUI::PopupInfo* p : GameUI::PopupManager::Instance()->Popups())
                if ((prompt = dynamic_cast<GameUI::PromptPopup*>(p)) && Active(prompt))
                    return true;
            return false;
        }));
        ASSERT_NE(player.Tap(prompt->transform()->Find("BtnYes")->gameObject()), nullptr);
    }
    bool Reported(uint8_t kind) {
        for (const auto& change : server.local.GameLogic().Changes(LocalUser::UserID()))
            if (change.kind == kind)
                return true;
        return false;
    }
};

}  // namespace test
