/*
 * Operates the UI from code through the same camera entry points for every gesture. Objects are
 * found by path or label text, ScreenPoint turns them into a screen position, and UICamera
 * receives the press, move, release or tap there. Drags advance the runtime between moves so that
 * the UI sees them spread over frames, while a tap advances none by itself.
 */
#include "engine/ui/ui_test_driver.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/touch_screen_keyboard.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {

// For "/Top/Panel/Button" the first part is matched against the topmost object above each live
// root and the rest is looked up below it. When one tree lacks the rest the search goes on with
// the next, and GameObject::Find is the last resort, without the leading slash.
GameObject* UITestDriver::Find(std::string_view path) const {
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view top = path.substr(0, slash);
    for (const UIRoot* root : UIRoot::list()) {
        if (!root->IsAlive() || !root->gameObject())
            continue;
        Transform* t = root->transform()->root();
        if (t->gameObject()->name() != top)
            continue;
        if (slash == std::string_view::npos)
            return t->gameObject();
        if (Transform* found = t->Find(path.substr(slash + 1)))
            return found->gameObject();
    }
    return GameObject::Find(path);
}

UILabel* UITestDriver::FindLabel(std::string_view text) const {
    for (UILabel* label : FindObjectsOfType<UILabel>()) {
        if (!label->enabled())
            continue;
        // Either form matches, so a caller can pass the raw text with its symbols or the text
        // without them.
        if (label->text() == text || UIText::StripSymbols(label->text()) == text)
            return label;
    }
    return nullptr;
}

std::string UITestDriver::ShownText(const UILabel& label) {
    return label.supportEncoding() ? UIText::StripSymbols(label.text()) : label.text();
}

std::string UITestDriver::Text(const GameObject* go) const {
    if (!go)
        return {};
    for (const UILabel* label : go->GetComponentsInChildren<UILabel>())
        if (label->enabled())
            return label->text();
    return {};
}

std::string UITestDriver::Text(std::string_view path) const {
    return Text(Find(path));
}

// The object's own rect decides, else the nearest one above it. With no rect at all, being active
// in the hierarchy is enough.
bool UITestDriver::IsShown(const GameObject* go) const {
    if (!go || !go->activeInHierarchy())
        return false;
    if (const UIRect* rect = go->GetComponent<UIRect>())
        return rect->finalAlpha() > 0.001f;
    if (const UIRect* rect = go->GetComponentInParent<UIRect>())
        return rect->finalAlpha() > 0.001f;
    return true;
}

glm::vec2 UITestDriver::ScreenPoint(const GameObject* go) const {
    if (!go)
        return {};
    const Transform* t = go->transform();
    // Later choices override the pivot position: the collider's centre comes first, since the
    // pivot may lie outside it, then the widget's centre.
    glm::vec3 world = t->position();
    if (const BoxCollider2D* box = go->GetComponent<BoxCollider2D>())
        world = t->TransformPoint(glm::vec3(box->offset, 0.0f));
    else if (const UIWidget* w = go->GetComponent<UIWidget>())
        world = w->worldCenter();
    // An object outside any UI tree is mapped through the first listed root; with no roots its
    // world x and y are returned unchanged.
    const UIRoot* root = UIRoot::Find(t);
    if (!root && !UIRoot::list().empty())
        root = UIRoot::list().front();
    return root ? root->WorldToScreen(world) : glm::vec2(world);
}

GameObject* UITestDriver::TapAt(const glm::vec2& screen) {
    return UICamera::Tap(screen);
}

GameObject* UITestDriver::Tap(const GameObject* go) {
    if (!go) {
        Log::Warning("[UITestDriver] tap on a missing object");
        return nullptr;
    }
    return TapAt(ScreenPoint(go));
}

GameObject* UITestDriver::Tap(std::string_view path) {
    GameObject* go = Find(path);
    if (!go)
        Log::Warning("[UITestDriver] nothing at \"{}\" to tap", path);
    return go ? Tap(go) : nullptr;
}

GameObject* UITestDriver::TapLabel(std::string_view text) {
    UILabel* label = FindLabel(text);
    if (!label)
        Log::Warning("[UITestDriver] no label shows \"{}\"", text);
    return label ? Tap(label->gameObject()) : nullptr;
}

bool UITestDriver::Type(const GameObject* input, const std::string& text, bool submit) {
    // The tap is expected to open the keyboard. The text goes to whichever keyboard is visible
    // afterwards, and false means there was none.
    Tap(input);
    const auto keyboard = TouchScreenKeyboard::visibleKeyboard();
    if (!keyboard)
        return false;
    keyboard->Type(text);
    if (submit)
        keyboard->Submit();
    return true;
}

void UITestDriver::Drag(const GameObject* go, const glm::vec2& delta, int steps) {
    const glm::vec2 from = ScreenPoint(go);
    DragAt(from, from + delta, steps);
}

void UITestDriver::DragAt(const glm::vec2& from, const glm::vec2& to, int steps) {
    // At least one step keeps the division below valid and makes sure the pointer reaches the end
    // point.
    steps = std::max(1, steps);
    UICamera::Press(from);
    // From 0 to 100 in 4 steps the pointer moves to 25, 50, 75 and 100, with a frame before each
    // move. The release follows the last move with no frame in between.
    for (int i = 1; i <= steps; ++i) {
        Step();
        UICamera::Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    }
    UICamera::Release(to);
}

// Without a runtime no frames pass, but the gestures are still sent.
void UITestDriver::Step() {
    if (runtime_)
        runtime_->Step(secondsPerFrame_);
}

}  // namespace engine::ui
