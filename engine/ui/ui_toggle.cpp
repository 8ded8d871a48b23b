/*
 * Keeps a shared list of live toggles and uses it to enforce radio groups. Clicks go through
 * SetValue, which applies the group's rule, to Set, which turns the others off, changes the state,
 * shows it in the sprite's alpha and runs the change list. Changes made before Start are held in
 * `startsActive`, which Start applies without notifying.
 */
#include "engine/ui/ui_toggle.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {
namespace {

struct ToggleState {
    std::vector<UIToggle*> toggles;
    UIToggle* current = nullptr;
};

ToggleState& S() {
    static ToggleState s;
    // The list is left alone here: constructors and the destructor keep it in step with the live
    // toggles.
    static StaticReset reset("engine.ui.UIToggle", [] { s.current = nullptr; });
    return s;
}

}  // namespace

UIToggle::UIToggle() {
    S().toggles.push_back(this);
}

// `started_` is not copied, so the copy goes through its own Start.
UIToggle::UIToggle(const UIToggle& other)
    : Component(other),
      group(other.group),
      startsActive(other.startsActive),
      optionCanBeNone(other.optionCanBeNone),
      activeSprite(other.activeSprite),
      onChange(other.onChange),
      active_(other.active_) {
    S().toggles.push_back(this);
}

UIToggle::~UIToggle() {
    auto& t = S().toggles;
    t.erase(std::remove(t.begin(), t.end(), this), t.end());
}

const std::vector<UIToggle*>& UIToggle::list() {
    return S().toggles;
}
UIToggle* UIToggle::current() {
    return S().current;
}

UIToggle* UIToggle::GetActiveToggle(int32_t group) {
    for (UIToggle* t : S().toggles)
        if (t->IsAlive() && t->group == group && t->active_)
            return t;
    return nullptr;
}

void UIToggle::Start() {
    if (!started_) {
        started_ = true;
        Set(startsActive, false);
        // Set returns early when the state already matches, so the alpha is written here as well.
        if (UIWidget* w = activeSprite.Get())
            w->SetAlpha(active_ ? 1.0f : 0.0f);
    }
}

void UIToggle::SetValue(bool on) {
    if (!started_) {
        startsActive = on;
        return;
    }
    // Refuses one case: turning off a member of a group that must keep one on.
    if (group == 0 || on || optionCanBeNone)
        Set(on);
}

void UIToggle::Set(bool on, bool notify) {
    if (!started_) {
        // Before Start the state is only remembered.
        startsActive = on;
        active_ = on;
        if (UIWidget* w = activeSprite.Get())
            w->SetAlpha(on ? 1.0f : 0.0f);
        return;
    }
    if (active_ == on)
        return;
    if (group != 0 && on) {
        // A copy: turning others off may run their change lists.
        const std::vector<UIToggle*> all = S().toggles;
        for (UIToggle* t : all)
            if (t != this && t->IsAlive() && t->group == group && t->active_)
                t->Set(false, notify);
    }
    // Changed after the loop, so the change lists of the others still read this toggle as off.
    active_ = on;
    if (UIWidget* w = activeSprite.Get())
        w->SetAlpha(on ? 1.0f : 0.0f);
    if (notify && !onChange.empty()) {
        // Saved because a change list may set another toggle, which runs this block again inside
        // it.
        UIToggle* before = S().current;
        S().current = this;
        EventDelegate::Execute(onChange);
        S().current = before;
    }
}

void UIToggle::OnClick() {
    // An object without a collider still takes the click; only a disabled one blocks it.
    const BoxCollider2D* box = GetComponent<BoxCollider2D>();
    if (box && !box->enabled())
        return;
    SetValue(!value());
}

void UIToggle::OnCloned(const CloneMap& map) {
    if (activeSprite)
        activeSprite = map.Map(activeSprite.Get());
    EventDelegate::Remap(onChange, map);
}

}  // namespace engine::ui
