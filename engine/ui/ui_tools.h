#pragma once
// Helpers for building UI trees in code: child objects with widgets, and
// colliders fitted to the widgets of an object.

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/box_collider_2d.h"

namespace engine::ui {

class UITools {
public:
    // A new active child of `parent` at its local origin.
    static GameObject* AddChild(GameObject* parent, std::string name = "GameObject");
    // A new child carrying a T (a widget, panel, ...).
    template <class T>
    static T* AddWidget(GameObject* parent, std::string name = "Widget") {
        return AddChild(parent, std::move(name))->AddComponent<T>();
    }

    // Gives `go` a box collider fitted to its widgets (in its own space), or
    // refits the one it has. Inactive children count with `considerInactive`.
    static BoxCollider2D* AddWidgetCollider(GameObject* go, bool considerInactive = false);
    static void UpdateWidgetCollider(GameObject* go, bool considerInactive = false);
};

}  // namespace engine::ui
