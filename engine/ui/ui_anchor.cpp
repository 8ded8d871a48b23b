/*
 * Places an object at a point of a rectangle in world space. Apply finds the bottom-left and
 * top-right corners from a widget, a panel or the screen, picks a point between them by side and
 * relative offset, then adds the pixel offset. Update applies this and, with runOnlyOnce, switches
 * the component off.
 */
#include "engine/ui/ui_anchor.h"

#include "engine/core/game_object.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_root.h"

namespace engine::ui {
namespace {

// Fractions across the container for each side: (0, 0) bottom-left.
glm::vec2 SideFraction(UIAnchor::Side side) {
    switch (side) {
        case UIAnchor::Side::BottomLeft:
            return {0.0f, 0.0f};
        case UIAnchor::Side::Left:
            return {0.0f, 0.5f};
        case UIAnchor::Side::TopLeft:
            return {0.0f, 1.0f};
        case UIAnchor::Side::Top:
            return {0.5f, 1.0f};
        case UIAnchor::Side::TopRight:
            return {1.0f, 1.0f};
        case UIAnchor::Side::Right:
            return {1.0f, 0.5f};
        case UIAnchor::Side::BottomRight:
            return {1.0f, 0.0f};
        case UIAnchor::Side::Bottom:
            return {0.5f, 0.0f};
        case UIAnchor::Side::Center:
            break;
    }
    return {0.5f, 0.5f};
}

}  // namespace

void UIAnchor::Apply() {
    const UIRoot* myRoot = UIRoot::Find(transform());
    GameObject* c = container.Get();
    // The container's rectangle in world space: bottom-left and top-right.
    glm::vec3 bl, tr;
    const UIRect* rect = c ? c->GetComponent<UIRect>() : nullptr;
    // A rect on the container wins over a root on it. A container with neither leaves both
    // pointers null, and the object stays where it is.
    const UIRoot* screenRoot = rect ? nullptr : (c ? c->GetComponent<UIRoot>() : myRoot);
    if (rect) {
        const auto corners = rect->worldCorners();
        bl = corners[0];
        tr = corners[2];
    } else if (screenRoot) {
        const glm::vec2 size = glm::vec2(UIRoot::screenSize());
        bl = screenRoot->ScreenToWorld({0.0f, 0.0f});
        tr = screenRoot->ScreenToWorld(size);
    } else {
        return;
    }
    // The offset adds to the side's fraction: Right with a relative offset of -0.1 gives 0.9, so a
    // container spanning x 0 to 200 yields x 180.
    const glm::vec2 f = SideFraction(side) + relativeOffset;
    glm::vec3 world = bl + (tr - bl) * glm::vec3(f, 0.0f);
    // The root's transform turns virtual pixels into world units; the container's root serves when
    // there is none above the object.
    if (const UIRoot* r = myRoot ? myRoot : screenRoot)
        world += r->transform()->TransformVector(glm::vec3(pixelOffset, 0.0f));
    // The object keeps its own depth; only x and y follow the container.
    world.z = transform()->position().z;
    transform()->SetPosition(world);
}

void UIAnchor::Update() {
    Apply();
    if (runOnlyOnce)
        SetEnabled(false);
}

void UIAnchor::OnCloned(const CloneMap& map) {
    if (container)
        container = map.Map(container.Get());
}

}  // namespace engine::ui
