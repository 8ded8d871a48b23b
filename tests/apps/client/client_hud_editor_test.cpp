// The program's menu reaches the HUD layout editor from the settings' game
// tab; a control the player drags there and saves is where the battle HUD's
// layout store finds it.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/battle_ui/battle_ui_templates.h"
#include "game/battle_ui/hud_layout.h"
#include "game/battle_ui/hud_layout_editor.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

using GameHUDConstructor::HUDConstructorWindow;
using GameHUDConstructor::HUDLayout;

class ClientHudEditorTest : public test::ClientSetUpTest {};

TEST_F(ClientHudEditorTest, TheSettingsOpenTheEditorAndASavedMoveIsStored) {
    ASSERT_TRUE(ToIdleMenu());
    player.Tap(Named("BtnSettings"));
    ASSERT_TRUE(Drive([&] { return Shown("TabGame"); }));
    player.Tap(Named("TabGame"));
    ASSERT_TRUE(Drive([&] { return Shown("BtnHudLayout"); }));
    player.Tap(Named("BtnHudLayout"));
    auto* windows = engine::FindObjectOfType<GameUI::WindowsManager>();
    ASSERT_NE(windows, nullptr);
    ASSERT_TRUE(Drive([&] {
        return windows->ActiveWindow() &&
               windows->ActiveWindow()->Type() == GameUI::WindowType::HUDLayout;
    }));
    auto* editor = dynamic_cast<HUDConstructorWindow*>(windows->ActiveWindow());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Drive([&] { return editor->Constructor() && editor->Constructor()->Ready(); }));
    engine::GameObject* copy = editor->Constructor()->Copy();
    engine::Transform* fire = copy->transform()->Find("FireBtn");
    ASSERT_NE(fire, nullptr);
    const glm::vec3 start = fire->localPosition();
    player.Drag(fire->gameObject(), {-700.0f, 250.0f}, 8);
    ASSERT_NE(fire->localPosition(), start);
    const glm::vec3 moved = fire->localPosition();
    player.Tap(Named("BtnSave"));
    ASSERT_TRUE(Drive([&] {
        return windows->ActiveWindow() &&
               windows->ActiveWindow()->Type() != GameUI::WindowType::HUDLayout;
    }));
    const std::optional<std::string> stored = HUDLayout::GetUserLayoutJSON();
    ASSERT_TRUE(stored.has_value());
    // A battle HUD made from its template takes the stored place.
    engine::GameObject* hud = GameUI::BuildHudTemplate(engine::GameObject::Create("Battle"));
    HUDLayout(hud).Restore();
    engine::Transform* battleFire = hud->transform()->Find("FireBtn");
    ASSERT_NE(battleFire, nullptr);
    EXPECT_NEAR(battleFire->localPosition().x, moved.x, 1e-3f);
    EXPECT_NEAR(battleFire->localPosition().y, moved.y, 1e-3f);
}

}  // namespace
