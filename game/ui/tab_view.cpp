/*
 * Switches tabs between shown and hidden. A state change first goes through SetContentState, which
 * handles the content object and the hooks, and then the derived tab updates its own look from the
 * same flag.
 */
#include "game/ui/tab_view.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_localize.h"
#include "engine/ui/ui_sprite.h"
#include "game/foundation/exception_analytic.h"
#include "game/ui/ref_remap.h"

namespace GameUI {

// [SECTION] TabViewBase

void TabViewBase::SetContentState(bool active) {
    engine::GameObject* content = _content.Get();
    // IsAlive also covers a tab destroyed before it ever woke (no OnDestroy).
    if (isDestoyed || !IsAlive() || !content || content->activeSelf() == active) return;
    // Switched before the hook runs, so a hook finds the content already in its new state.
    content->SetActive(active);
    if (active) {
        OnContentEnabled();
    } else {
        OnContentDisabled();
    }
}

void TabViewBase::OnCloned(const engine::CloneMap& map) { RemapRef(_content, map); }

// [SECTION] TabView

void TabView::SetState(bool active) {
    // This may return early, but the look below is still set, so the button matches the requested
    // state even when the content needed no change.
    SetContentState(active);
    SetView(active);
}

void TabView::SetView(bool active) {
    if (engine::ui::UILabel* label = _textLabel.Get())
        label->SetColor(active ? _activeTextColor : _inactiveTextColor);
    SetSpriteState(_activeSprite.Get(), active);
    SetSpriteState(_inactiveSprite.Get(), !active);
}

void TabView::Fill(const std::string& term, bool active) {
    // The label decides whether there is a caption: a tab with a localiser but no label handle
    // gets no term.
    if (_textLabel)
        if (engine::ui::UILocalize* localize = _textLocalize.Get()) localize->SetTerm(term);
    SetView(active);
}

void TabView::SetSpriteState(engine::ui::UISprite* sprite, bool active) {
    if (sprite) sprite->SetEnabled(active);
}

void TabView::OnCloned(const engine::CloneMap& map) {
    // The base remaps the content handle; without this call a copied tab would show and hide the
    // template's content.
    TabViewBase::OnCloned(map);
    RemapRef(_textLocalize, map);
    RemapRef(_textLabel, map);
    RemapRef(_activeSprite, map);
    RemapRef(_inactiveSprite, map);
}

// [SECTION] TabViewOld

void TabViewOld::SetState(bool active) {
    SetContentState(active);
    if (engine::GameObject* on = _activeStateObj.Get()) on->SetActive(active);
    if (engine::GameObject* off = _disableStateObj.Get()) off->SetActive(!active);
}

void TabViewOld::AddException(const std::string& text) {
    ExceptionAnalytic::Instance()->AddException(text);
}

void TabViewOld::OnCloned(const engine::CloneMap& map) {
    TabViewBase::OnCloned(map);
    RemapRef(_activeStateObj, map);
    RemapRef(_disableStateObj, map);
    RemapRef(_gridParent, map);
}

}  // namespace GameUI
