/*
 * Fills the hover with the right localized text and builds the widget template it is cloned from.
 * SetLevel chooses between the coming-soon term and the level term; the builder wires up the label
 * and the parameters that SetLevel writes to.
 */
#include "game/matchmaking/acces_limiter_ui_hover.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "game/matchmaking/access_limiter.h"
#include "game/ui/ref_remap.h"
#include "game/ui/template_widgets.h"

namespace GameUI {

void AccesLimiterUIHover::SetLevel(int32_t level) {
    _level = level;
    engine::ui::UILocalize* label = _locLabel.Get();
    engine::ui::UILocalizeParams* params = _params.Get();
    if (level == AccessLimiter::COMING_SOON) {
        if (params)
            params->SetEnabled(false);
        if (label)
            label->SetTerm(COMING_SOON_TERM);
        return;
    }
    if (params) {
        params->SetEnabled(true);
        // Level 10 arrives in the text as LEVEL = "10"; the value is in place before the term that
        // uses it is set.
        params->SetParameterValue("LEVEL", std::to_string(level), false);
    }
    if (label)
        label->SetTerm(LEVEL_TERM);
}

// A clone starts with the template's references; without the remap, SetLevel on the copy would
// change the template's label.
void AccesLimiterUIHover::OnCloned(const engine::CloneMap& map) {
    RemapRef(_locLabel, map);
    RemapRef(_params, map);
}

namespace {

engine::GameObject* BuildHover() {
    namespace W = TemplateWidgets;
    engine::GameObject* root = W::Root("AccessLimiterUIHover");
    auto* hover = root->AddComponent<AccesLimiterUIHover>();
    W::Sprite(root, "Back", {0.0f, 0.0f, 0.0f}, 360, 90, "HoverBack");
    engine::ui::UILocalize* text = W::Term(root, "Text", {0.0f, 0.0f, 0.0f}, 340, 24, "");
    text->GetComponent<engine::ui::UILabel>()->SetDepth(1);
    hover->_locLabel = text;
    hover->_params = text->gameObject()->AddComponent<engine::ui::UILocalizeParams>();
    return root;
}

}  // namespace

void RegisterAccesLimiterUIHoverTemplate() {
    // UiHover comes here for each hover it builds, so a path already registered is left alone.
    if (!engine::Resources::HasPrefab(AccessLimiter::HOVER_RES_PATH))
        engine::Resources::RegisterPrefab(AccessLimiter::HOVER_RES_PATH, BuildHover);
}

}  // namespace GameUI
