// The program's menu reaches the HUD layout editor from the settings' game
// tab; a control the player drags there and saves is where the battle HUD's
// layout store finds it.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/settings/settings.h"
#include "game/battle_ui/battle_ui_templates.h"
#include "game/battle_ui/hud_layout.h"
#include "game/battle_ui/hud_layout_editor.h"
#include "game/ui/windows_manager.h"
#include "tests/apps/client/client_set_up_fixture.h"

namespace {

using GameHUDConstructor::HUDConstructorWindow;
using GameHUDConstructor::HUDLayout;

// Walks the running client from the idle menu to the layout editor, drags controls on the editor's
// copy of the HUD and saves. The stored JSON is then the only link to the second half of each
// test, where a HUD freshly built from the template restores it and its controls' places are
// compared. OpenEditor has to succeed before Save, since it finds the windows manager that Save
// polls.
class ClientHudEditorTest : public test::ClientSetUpTest {
protected:
    // The editor opened from the settings' game tab, its copy of the HUD
    // ready; null when it did not open.
    HUDConstructorWindow* OpenEditor() {
        if (!ToIdleMenu())
            return nullptr;
        player.Tap(Named("BtnSettings"));
        if (!Drive([&] { return Shown("TabGame"); }))
            return nullptr;
        player.Tap(Named("TabGame"));
        if (!Drive([&] { return Shown("BtnHudLayout"); }))
            return nullptr;
        player.Tap(Named("BtnHudLayout"));
        windows = engine::FindObjectOfType<GameUI::WindowsManager>();
        // The active window may be null between windows, so each poll checks it before reading its
        // type.
        if (!windows || !Drive([&] {
                return windows->ActiveWindow() &&
                       windows->ActiveWindow()->Type() == GameUI::WindowType::HUDLayout;
            }))
            return nullptr;
        auto* editor = dynamic_cast<HUDConstructorWindow*>(windows->ActiveWindow());
        // An active editor window is not enough: the tests go straight to the constructor's copy,
        // so both the constructor and its readiness are awaited.
        if (!editor ||
            !Drive([&] { return editor->Constructor() && editor->Constructor()->Ready(); }))
            return nullptr;
        return editor;
    }
    // Succeeds once a window other than the editor is active; a moment with no active window does
    // not count as closed.
    bool Save() {
        player.Tap(Named("BtnSave"));
        return Drive([&] {
            return windows->ActiveWindow() &&
                   windows->ActiveWindow()->Type() != GameUI::WindowType::HUDLayout;
        });
    }

    GameUI::WindowsManager* windows = nullptr;
};

TEST_F(ClientHudEditorTest, TheSettingsOpenTheEditorAndASavedMoveIsStored) {
    HUDConstructorWindow* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    engine::GameObject* copy = editor->Constructor()->Copy();
    engine::Transform* fire = copy->transform()->Find("FireBtn");
    ASSERT_NE(fire, nullptr);
    const glm::vec3 start = fire->localPosition();
    player.Drag(fire->gameObject(), {-700.0f, 250.0f}, 8);
    // An ignored drag would leave the control at its start, and the comparison at the end could
    // then pass without any move being stored.
    ASSERT_NE(fire->localPosition(), start);
    // The expected place is read back from the control, so the test does not depend on how the
    // drag's -700, 250 maps to local units.
    const glm::vec3 moved = fire->localPosition();
    ASSERT_TRUE(Save());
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

// A stored place that does not read (a coordinate gone non-finite) is
// refused for its own control; the others keep the player's places.
TEST_F(ClientHudEditorTest, AStoredPlaceThatDoesNotReadLeavesOnlyItsControlAtItsOwnPlace) {
    HUDConstructorWindow* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    engine::GameObject* copy = editor->Constructor()->Copy();
    std::map<std::string, glm::vec3> moved;
    for (const char* name : {"FireBtn", "JumpBtn"}) {
        engine::Transform* control = copy->transform()->Find(name);
        ASSERT_NE(control, nullptr) << name;
        player.Drag(control->gameObject(), {-500.0f, 200.0f}, 8);
        moved[name] = control->localPosition();
    }
    ASSERT_TRUE(Save());
    const std::optional<std::string> stored = HUDLayout::GetUserLayoutJSON();
    ASSERT_TRUE(stored.has_value());
    // This HUD is never restored, so it gives the template's own place for the button.
    const glm::vec3 fireAtFirst = GameUI::BuildHudTemplate(engine::GameObject::Create("First"))
                                      ->transform()
                                      ->Find("FireBtn")
                                      ->localPosition();
    // Were the two places equal, a refused record could not be told from an applied one.
    ASSERT_NE(fireAtFirst, moved["FireBtn"]);
    // The values go in as JSON strings, as JSON has no literal for NaN or infinity; 1e999 is a
    // well-formed number beyond a double's range of about 1.8e308.
    const struct {
        const char* what;
        const char* value;
    } cases[] = {{"not a number", "NaN"}, {"infinite", "inf"}, {"overflowing", "1e999"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed afresh from the saved text for each case, so one case's bad value does not carry
        // into the next.
        nlohmann::json layout = nlohmann::json::parse(*stored);
        bool spoiled = false;
        for (nlohmann::json& record : layout)
            if (record["name"] == "FireBtn") {
                record["position"]["y"] = c.value;
                spoiled = true;
            }
        // Without a FireBtn record the layout would be stored intact and the case would test
        // nothing.
        ASSERT_TRUE(spoiled);
        engine::Settings::SetString(HUDLayout::CURRENT_LAYOUT_PREFS_KEY, layout.dump());
        engine::GameObject* hud =
            GameUI::BuildHudTemplate(engine::GameObject::Create(std::string("Battle ") + c.what));
        ASSERT_NO_THROW(HUDLayout(hud).Restore());
        engine::Transform* fire = hud->transform()->Find("FireBtn");
        engine::Transform* jump = hud->transform()->Find("JumpBtn");
        ASSERT_NE(fire, nullptr);
        ASSERT_NE(jump, nullptr);
        // Compared exactly, and on the whole vector: only y was spoiled, yet the record's good x
        // must not be applied either.
        EXPECT_EQ(fire->localPosition(), fireAtFirst);
        EXPECT_NEAR(jump->localPosition().x, moved["JumpBtn"].x, 1e-3f);
        EXPECT_NEAR(jump->localPosition().y, moved["JumpBtn"].y, 1e-3f);
    }
}

}  // namespace
