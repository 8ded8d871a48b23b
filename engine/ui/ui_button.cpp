/*
 * Turns press, hover and drag events into a state, and the state into a colour tween and a sprite
 * name on the target. The target's normal look is read once, through EnsureInit, before the first
 * state change, since later its colour may be that of another state. UIButton extends SetState
 * with sprites, ties being enabled to the collider and runs the click list.
 */
#include "engine/ui/ui_button.h"

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/tweens.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_sprite.h"

namespace engine::ui {
namespace {
UIButton* g_current = nullptr;
StaticReset g_reset("engine.ui.UIButton", [] { g_current = nullptr; });
}  // namespace

// [SECTION] UIButtonColor.

void UIButtonColor::SetTweenTarget(GameObject* target) {
    tweenTarget_ = target;
    targetChosen_ = true;
    // The new target has its own normal look, so the next EnsureInit reads it again.
    initDone_ = false;
}

void UIButtonColor::EnsureInit() {
    if (initDone_)
        return;
    initDone_ = true;
    OnInit();
}

void UIButtonColor::OnInit() {
    // The own object is the default only while no target was chosen; a target explicitly set to
    // null stays null and turns the effect off.
    if (!targetChosen_ && !tweenTarget_)
        tweenTarget_ = gameObject();
    if (GameObject* t = tweenTarget_.Get())
        if (const UIWidget* w = t->GetComponent<UIWidget>())
            defaultColor_ = w->color();
}

glm::vec4 UIButtonColor::defaultColor() {
    EnsureInit();
    return defaultColor_;
}

void UIButtonColor::SetDefaultColor(const glm::vec4& color) {
    // Runs first because a later initialisation would overwrite the given colour with the
    // target's.
    EnsureInit();
    defaultColor_ = color;
    if (state_ == State::Normal)
        SetState(State::Normal, true);
}

bool UIButtonColor::isEnabled() const {
    return enabled();
}

void UIButtonColor::SetState(State state, bool instant) {
    EnsureInit();
    // The state is recorded even when there is no widget to colour, so state() stays right without
    // a target.
    state_ = state;
    GameObject* target = tweenTarget_.Get();
    if (!target || !target->GetComponent<UIWidget>())
        return;
    glm::vec4 color = defaultColor_;
    if (state == State::Hover)
        color = hover;
    if (state == State::Pressed)
        color = pressed;
    if (state == State::Disabled)
        color = disabledColor;
    // A duration of zero makes the tween apply the colour at once.
    TweenColor::Begin(target, instant ? 0.0f : duration, color);
}

// The look of the target is read, and the disabled look applied, from Start
// on (or the first state change): a button built in code gets its collider
// and its target's sprite and colour after the button itself.
void UIButtonColor::Start() {
    started_ = true;
    EnsureInit();
    if (!isEnabled())
        SetState(State::Disabled, true);
}

void UIButtonColor::OnEnable() {
    if (started_ && !isEnabled())
        SetState(State::Disabled, true);
}

// Puts the normal look back so the target does not stay tinted. A button that was not initialised
// has changed nothing and is skipped.
void UIButtonColor::OnDisable() {
    if (initDone_ && tweenTarget_)
        SetState(State::Normal, true);
}

void UIButtonColor::OnPress(bool isPressed) {
    if (!isEnabled())
        return;
    // Only the pointer hovers; a lifted finger leaves the normal look.
    const bool over = UICamera::currentTouchID() == UICamera::kMouse && UICamera::currentTouch() &&
                      UICamera::currentTouch()->current.Get() == gameObject();
    SetState(isPressed ? State::Pressed : (over ? State::Hover : State::Normal), false);
}

void UIButtonColor::OnHover(bool isOver) {
    if (!isEnabled())
        return;
    SetState(isOver ? State::Hover : State::Normal, false);
}

void UIButtonColor::OnDragOver(GameObject*) {
    if (isEnabled())
        SetState(State::Pressed, false);
}

void UIButtonColor::OnDragOut(GameObject*) {
    if (isEnabled())
        SetState(State::Normal, false);
}

void UIButtonColor::OnCloned(const CloneMap& map) {
    if (tweenTarget_)
        tweenTarget_ = map.Map(tweenTarget_.Get());
}

// [SECTION] UIButton.

UIButton* UIButton::current() {
    return g_current;
}

// A button without a collider counts as disabled, because it needs an enabled one in addition to
// its own enabled flag.
bool UIButton::isEnabled() const {
    if (!enabled() || !gameObject())
        return false;
    const BoxCollider2D* box = GetComponent<BoxCollider2D>();
    return box && box->enabled();
}

void UIButton::SetIsEnabled(bool on) {
    if (isEnabled() == on)
        return;
    if (BoxCollider2D* box = GetComponent<BoxCollider2D>()) {
        box->SetEnabled(on);
        // Buttons on the same object share the collider, so each of them has to show the new
        // state.
        for (UIButton* b : gameObject()->GetComponents<UIButton>())
            b->SetState(on ? State::Normal : State::Disabled, false);
    } else {
        SetEnabled(on);
    }
}

UISprite* UIButton::TargetSprite() const {
    GameObject* t = tweenTarget_.Get();
    return t ? t->GetComponent<UISprite>() : nullptr;
}

// The base runs first because it settles the target from which the sprite name is then read.
void UIButton::OnInit() {
    UIButtonColor::OnInit();
    if (const UISprite* s = TargetSprite())
        normalSprite_ = s->spriteName();
}

const std::string& UIButton::normalSprite() {
    EnsureInit();
    return normalSprite_;
}

void UIButton::SetNormalSprite(std::string name) {
    // Without this, a later OnInit would replace the given name with the one on the target.
    EnsureInit();
    normalSprite_ = std::move(name);
    if (state_ == State::Normal)
        if (UISprite* s = TargetSprite())
            s->SetSpriteName(normalSprite_);
}

void UIButton::SetState(State state, bool instant) {
    UIButtonColor::SetState(state, instant);
    UISprite* s = TargetSprite();
    if (!s)
        return;
    // An empty name for a state falls back to the normal sprite. With only pressedSprite set,
    // hovering shows the normal sprite, and so does releasing after a press.
    const std::string* name = &normalSprite_;
    if (state == State::Hover && !hoverSprite.empty())
        name = &hoverSprite;
    if (state == State::Pressed && !pressedSprite.empty())
        name = &pressedSprite;
    if (state == State::Disabled && !disabledSprite.empty())
        name = &disabledSprite;
    if (!name->empty())
        s->SetSpriteName(*name);
}

void UIButton::OnClick() {
    // g_current is shared by the buttons, so a click raised from inside a running click list is
    // dropped, whichever button it is for.
    if (g_current || !isEnabled())
        return;
    g_current = this;
    EventDelegate::Execute(onClick);
    g_current = nullptr;
}

// The click list is remapped as well as the target, so that both go through the clone map.
void UIButton::OnCloned(const CloneMap& map) {
    UIButtonColor::OnCloned(map);
    EventDelegate::Remap(onClick, map);
}

}  // namespace engine::ui
