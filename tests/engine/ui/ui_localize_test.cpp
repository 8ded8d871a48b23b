// Localised labels following the current language.

#include "engine/ui/ui_localize.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/localization/localization.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_test_driver.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::Localization;
using engine::ui::UILabel;
using engine::ui::UILocalize;
using engine::ui::UILocalizeParams;
using engine::ui::UITools;

// Checks that a label with a localiser shows its term in the current language and changes when the
// language does. The constructor registers English and German texts and ends by selecting English,
// so each test starts from the same language. The tests then switch languages while labels are
// enabled, disabled, hidden, cloned or destroyed, and the last one counts the subscribers of the
// language event to see that none is left over.
class UILocalizeTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};

    UILocalizeTest() {
        Localization::SetText("English", "Menu/play", "Play");
        Localization::SetText("German", "Menu/play", "Spielen");
        Localization::SetText("English", "Menu/level", "Level {[LEVEL]} of {[MAX]} in {[MODE]}");
        Localization::SetText("German", "Menu/level", "Stufe {[LEVEL]} von {[MAX]} in {[MODE]}");
        Localization::SetText("English", "Modes/dm", "Deathmatch");
        Localization::SetText("German", "Modes/dm", "Jeder gegen jeden");
        Localization::SetCurrentLanguage("English");
    }

    // The localiser writes to the label on its own object, so the label is added first.
    GameObject* MakeLabel(const std::string& name, const std::string& term) {
        GameObject* go = UITools::AddChild(ui.panelObject, name);
        go->AddComponent<UILabel>();
        go->AddComponent<UILocalize>()->SetTerm(term);
        return go;
    }
};

TEST_F(UILocalizeTest, LabelFollowsTheLanguage) {
    GameObject* play = MakeLabel("Play", "Menu/play");
    EXPECT_EQ(driver.Text(play), "Play");
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(driver.Text(play), "Spielen");
    ASSERT_TRUE(Localization::SetCurrentLanguage("English"));
    EXPECT_EQ(driver.Text(play), "Play");
}

TEST_F(UILocalizeTest, NamedParametersAreFilledInAndMayBeTerms) {
    GameObject* level = UITools::AddChild(ui.panelObject, "Level");
    level->AddComponent<UILabel>();
    auto* params = level->AddComponent<UILocalizeParams>();
    // These three calls pass false because the object has no localiser yet. The later call leaves
    // the argument out, and the label is expected to change with it.
    params->SetParameterValue("LEVEL", "3", false);
    params->SetParameterValue("MAX", "10", false);
    // MODE holds a term and not finished text, so it is looked up again when the language changes:
    // "Deathmatch" turns into "Jeder gegen jeden".
    params->SetParameterTerm("MODE", "Modes/dm", false);
    level->AddComponent<UILocalize>()->SetTerm("Menu/level");
    EXPECT_EQ(driver.Text(level), "Level 3 of 10 in Deathmatch");

    // Index 0 is LEVEL, the parameter set first.
    params->SetParameterValue(size_t{0}, "4");
    EXPECT_EQ(driver.Text(level), "Level 4 of 10 in Deathmatch");
    // An index past the end is refused and adds nothing, so the count stays at three.
    EXPECT_FALSE(params->SetParameterValue(size_t{7}, "x"));
    EXPECT_EQ(params->count(), 3);

    Localization::SetCurrentLanguage("German");
    EXPECT_EQ(driver.Text(level), "Stufe 4 von 10 in Jeder gegen jeden");
}

TEST_F(UILocalizeTest, DisabledLocaliserLeavesPlainTextAlone) {
    GameObject* play = MakeLabel("Play", "Menu/play");
    play->GetComponent<UILocalize>()->SetEnabled(false);
    play->GetComponent<UILabel>()->SetText("Custom");
    Localization::SetCurrentLanguage("German");
    EXPECT_EQ(driver.Text(play), "Custom");
    // Enabling applies the term again in the language now current, which overwrites "Custom".
    play->GetComponent<UILocalize>()->SetEnabled(true);
    EXPECT_EQ(driver.Text(play), "Spielen");
}

TEST_F(UILocalizeTest, HiddenAndClonedLabelsCatchUp) {
    GameObject* play = MakeLabel("Play", "Menu/play");
    GameObject* copy = engine::Instantiate(play, ui.panelObject->transform());
    // The original is inactive during the switch and must pick up German when it is shown again,
    // while the active clone changes straight away.
    play->SetActive(false);
    Localization::SetCurrentLanguage("German");
    EXPECT_EQ(driver.Text(copy), "Spielen");
    play->SetActive(true);
    EXPECT_EQ(driver.Text(play), "Spielen");

    // The clone has to keep following the language without the object it was copied from.
    engine::DestroyImmediate(play);
    Localization::SetCurrentLanguage("English");
    EXPECT_EQ(driver.Text(copy), "Play");
}

TEST_F(UILocalizeTest, DestroyedLabelIsNotCalledAndLeavesNoHandler) {
    // Handlers are counted relative to this number, so subscribers from elsewhere do not matter.
    const size_t handlers = Localization::languageChanged.Count();
    GameObject* play = MakeLabel("Play", "Menu/play");
    GameObject* kept = MakeLabel("Kept", "Menu/play");
    // The pointer is taken before the object is destroyed and may be read only until the next
    // step.
    UILabel* label = play->GetComponent<UILabel>();
    EXPECT_EQ(Localization::languageChanged.Count(), handlers + 2);

    engine::DestroyImmediate(play);
    // Its memory lasts to the end of the frame, so a call would still show.
    ASSERT_TRUE(Localization::SetCurrentLanguage("German"));
    EXPECT_EQ(label->text(), "Play");
    EXPECT_EQ(driver.Text(kept), "Spielen");

    runtime.Step();
    EXPECT_EQ(Localization::languageChanged.Count(), handlers + 1);
    // Destroy takes effect later, so a step has to pass before the count drops.
    engine::Destroy(kept);
    runtime.Step();
    EXPECT_EQ(Localization::languageChanged.Count(), handlers);
}

}  // namespace
