// The HUD layout editor window's template: its own copy of the battle HUD
// template, the container the editable copy goes under, the selection
// frame, the scale slider with its percent label, and the save, cancel and
// default buttons.

#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_progress_bar.h"
#include "engine/ui/ui_sprite.h"
#include "engine/ui/ui_tools.h"
#include "game/battle_ui/battle_ui_templates.h"
#include "game/battle_ui/hud_layout_editor.h"
#include "game/ui/template_widgets.h"

namespace GameHUDConstructor {

using engine::GameObject;
using namespace GameUI::TemplateWidgets;

namespace {

// The boxes' materials: the selected control, it overlapping, the ones it
// overlaps, the others.
void RegisterBoundsMaterials() {
    struct Box {
        const char* path;
        glm::vec4 tint;
    };
    const Box boxes[] = {
        {"Gui/OpenGLMaterials/BoundsDrawerDefault", {0.2f, 0.9f, 0.3f, 0.35f}},
        {"Gui/OpenGLMaterials/BoundsDrawerWarn", {1.0f, 0.75f, 0.1f, 0.45f}},
        {"Gui/OpenGLMaterials/BoundsDrawerIntersection", {0.95f, 0.2f, 0.15f, 0.45f}},
        {"Gui/OpenGLMaterials/BoundsDrawerUninvolved", {0.6f, 0.6f, 0.6f, 0.2f}},
    };
    for (const Box& b : boxes) {
        // The material takes the last part of its path as its name, so
        // "Gui/OpenGLMaterials/BoundsDrawerWarn" gives "BoundsDrawerWarn". A path without a slash
        // would be used whole, since npos + 1 wraps to 0.
        engine::Material m(std::string(b.path).substr(std::string(b.path).rfind('/') + 1),
                           "Unlit/Transparent Colored");
        m.SetColor("_Color", b.tint);
        // Registration is under the full path, not the short name, so a lookup must use the whole
        // string.
        engine::Materials::Register(b.path, std::move(m));
    }
}

}  // namespace

HUDConstructorWindow* BuildHUDConstructorWindow(GameObject* parent) {
    constexpr glm::vec3 kCentre{0.0f};
    GameObject* go = Child(parent, "HUDConstructorWindow", kCentre);
    auto* panel = go->AddComponent<engine::ui::UIPanel>();
    panel->SetDepth(10);
    auto* window = go->AddComponent<HUDConstructorWindow>();
    window->_mainPanel = panel;
    RegisterBoundsMaterials();
    window->SetType(GameUI::WindowType::HUDLayout);
    window->SetNeedHead(false);
    Sprite(go, "Back", kCentre, 1920, 1080, "HudEditorBack");
    // The HUD template sits under a holder that is switched off, which keeps it out of sight
    // without touching the template's own active flag. HudContainer, where the editable copy goes,
    // is a separate object and stays on.
    GameObject* templates = Child(go, "Templates", kCentre);
    window->_hudPrefab = GameUI::BuildHudTemplate(templates);
    templates->SetActive(false);
    window->_hudContainer = Child(go, "HudContainer", kCentre)->transform();

    GameObject* frame = Child(go, "Highlighter", kCentre);
    auto* highlighter = frame->AddComponent<ObjectHighlighter>();
    highlighter->_sprite = Sprite(frame, "Frame", kCentre, 10, 10, "HighlightFrame");
    // Depths rise from the frame (30) to the slider's back (31) and its fill (32), so the slider
    // is drawn over the frame when the two meet.
    highlighter->_sprite->SetDepth(30);
    // Only the sprite is switched off and the object stays active. The 10 by 10 size is a
    // placeholder that SetSize replaces once a control is selected.
    highlighter->_sprite->SetEnabled(false);
    window->_highlighter = highlighter;

    engine::ui::UISprite* back = Sprite(go, "ScaleSlider", kCentre, 300, 30, "SliderBack");
    back->SetDepth(31);
    // The collider goes on the object that also holds the progress bar, so touches on the back
    // reach the slider.
    engine::ui::UITools::AddWidgetCollider(back->gameObject(), true);
    auto* slider = back->gameObject()->AddComponent<engine::ui::UIProgressBar>();
    engine::ui::UISprite* fill = Sprite(back->gameObject(), "Fill", kCentre, 300, 30, "SliderFill");
    fill->SetDepth(32);
    slider->backgroundWidget = back;
    slider->foregroundWidget = fill;
    slider->onChange.emplace_back(window, &HUDConstructorWindow::OnScaleSliderProgressChanged);
    window->_scaleSlider = slider;
    window->_sliderProgressLabel =
        Label(back->gameObject(), "Percent", {0.0f, 30.0f, 0.0f}, 120, 28);
    // The fill and the percent label are children of the back, so this one flag hides the whole
    // slider.
    back->gameObject()->SetActive(false);

    // Save and cancel lie 240 units apart and are 220 wide, which leaves a gap of 20; a wider
    // button needs new positions.
    Caption(Button(go, "BtnSave", {700.0f, -470.0f, 0.0f}, 220, 80, "BtnYellowBattle", window,
                   &HUDConstructorWindow::OnSaveBtnClicked))
        ->SetTerm("Settings/btnSave");
    Caption(Button(go, "BtnCancel", {460.0f, -470.0f, 0.0f}, 220, 80, "BtnRed", window,
                   &HUDConstructorWindow::OnCancelBtnClicked))
        ->SetTerm("Settings/btnCancel");
    Caption(Button(go, "BtnDefault", {-700.0f, -470.0f, 0.0f}, 220, 80, "BtnBlue", window,
                   &HUDConstructorWindow::OnDefaultBtnClicked))
        ->SetTerm("Settings/btnDefault");
    // The window is switched off last, with its references already set, so the caller must
    // activate it to show it.
    go->SetActive(false);
    return window;
}

}  // namespace GameHUDConstructor
