/*
 * Creates child objects and fits box colliders to the widgets of an object. AddWidgetCollider
 * finds or adds the box and leaves the fitting to UpdateWidgetCollider, which does nothing without
 * a box and can be called again when the widgets change.
 */
#include "engine/ui/ui_tools.h"

#include "engine/ui/ui_math.h"

namespace engine::ui {

GameObject* UITools::AddChild(GameObject* parent, std::string name) {
    GameObject* go = GameObject::Create(std::move(name), parent ? parent->transform() : nullptr);
    if (parent)
        go->SetLayer(parent->layer());
    return go;
}

BoxCollider2D* UITools::AddWidgetCollider(GameObject* go, bool considerInactive) {
    if (!go)
        return nullptr;
    BoxCollider2D* box = go->GetComponent<BoxCollider2D>();
    if (!box)
        box = go->AddComponent<BoxCollider2D>();
    UpdateWidgetCollider(go, considerInactive);
    return box;
}

void UITools::UpdateWidgetCollider(GameObject* go, bool considerInactive) {
    BoxCollider2D* box = go ? go->GetComponent<BoxCollider2D>() : nullptr;
    if (!box)
        return;
    // With the object as its own reference, the bounds come out in its local space, whatever its
    // position or scale.
    const Bounds b =
        UIMath::CalculateRelativeWidgetBounds(go->transform(), go->transform(), considerInactive);
    box->offset = {b.center.x, b.center.y};
    box->size = {b.size().x, b.size().y};
}

}  // namespace engine::ui
