/*
 * Turns drag events into movement of the object. OnDragStart sets dragging_, which OnDrag and
 * OnDragEnd both require, and the collider stays off between start and end. OnDrag converts screen
 * pixels to UI units, and OnDragDropMove takes them through world space into the parent's local
 * space.
 */
#include "engine/ui/ui_drag_drop_item.h"

#include "engine/core/game_object.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_camera.h"
#include "engine/ui/ui_root.h"

namespace engine::ui {

void UIDragDropItem::OnPress(bool) {}

void UIDragDropItem::OnDragStart() {
    if (!interactable || dragging_)
        return;
    dragging_ = true;
    OnDragDropStart();
}

void UIDragDropItem::OnDrag(glm::vec2 delta) {
    if (!interactable || !dragging_)
        return;
    const UIRoot* root = UIRoot::Find(transform());
    OnDragDropMove(root ? delta * root->pixelSizeAdjustment() : delta);
}

// interactable is not checked here, so an item made non-interactable during a drag still finishes
// it and restores its collider.
void UIDragDropItem::OnDragEnd() {
    if (!dragging_)
        return;
    dragging_ = false;
    const UICamera::MouseOrTouch* touch = UICamera::currentTouch();
    OnDragDropEnd(touch ? touch->current.Get() : nullptr);
}

void UIDragDropItem::OnDragDropStart() {
    if (BoxCollider2D* box = GetComponent<BoxCollider2D>()) {
        // Remembered so that a collider already off before the drag stays off after it.
        colliderWasOn_ = box->enabled();
        box->SetEnabled(false);
    }
}

void UIDragDropItem::OnDragDropMove(glm::vec2 delta) {
    const UIRoot* root = UIRoot::Find(transform());
    glm::vec3 world(delta, 0.0f);
    if (root)
        world = root->transform()->TransformVector(world);
    const Transform* parent = transform()->parent();
    const glm::vec3 local = parent ? parent->InverseTransformVector(world) : world;
    transform()->SetLocalPosition(transform()->localPosition() + local);
}

void UIDragDropItem::OnDragDropEnd(GameObject*) {
    if (BoxCollider2D* box = GetComponent<BoxCollider2D>(); box && colliderWasOn_)
        box->SetEnabled(true);
}

}  // namespace engine::ui
