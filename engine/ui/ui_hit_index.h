#pragma once
// The hit index of one UI root: the root's tree flattened in hierarchy order
// with the UI components of each node, so that resolving a tap is one walk
// over flat arrays with no lookups and no allocation.
//
// The index is rebuilt when a UI component was created or destroyed since
// it was built (UIRoot::MarkChanged). Everything else is read fresh on each
// walk: transforms, active flags, enabled flags, depths, alphas and clip
// regions. The walk also checks every node's children against the index, so
// a reparented or reordered child triggers a rebuild instead of a wrong hit.

#include <cstdint>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::ui {

class UIRoot;
class UIRect;
class UIWidget;
class UIPanel;
class BoxCollider2D;

// What a tap at a point reaches: the object of the top-most collider.
struct UIHit {
    GameObject* object = nullptr;
    // Ordering: panel depth, then widget depth, then root order, then
    // hierarchy order (later draws on top).
    int32_t panelDepth = 0;
    int32_t depth = 0;
    int32_t rootOrder = 0;
    uint32_t order = 0;
    glm::vec3 worldPoint{0.0f};

    explicit operator bool() const { return object != nullptr; }
    // True when this hit lies above `other`.
    bool Above(const UIHit& other) const;
};

class UIHitIndex {
public:
    explicit UIHitIndex(UIRoot* root) : root_(root) {}

    // The top-most collider under `screen` within this root's tree.
    UIHit Raycast(const glm::vec2& screen);

    // Number of nodes indexed (for tests and benchmarks).
    size_t nodeCount() const { return nodes_.size(); }
    uint64_t rebuildCount() const { return rebuilds_; }

private:
    struct Node {
        const Transform* transform;
        uint32_t end;       // index after this node's subtree
        uint32_t children;  // child count when indexed
        UIRect* rect;       // the widget or panel on the node
        UIWidget* widget;
        UIPanel* panel;
        BoxCollider2D* collider;
    };
    struct Affine {
        glm::mat3 linear;
        glm::vec3 translation;
    };
    struct WalkState {
        glm::vec3 point;
        UIHit best;
        bool mismatch = false;
    };

    void Rebuild();
    void Index(const Transform* t);
    // Returns the lowest enabled widget depth in the subtree (INT32_MAX if none).
    int32_t Walk(uint32_t i, const Affine& parent, float alpha, int32_t panelDepth, bool visible,
                 WalkState& s);

    UIRoot* root_;
    std::vector<Node> nodes_;
    uint64_t version_ = UINT64_MAX;
    uint64_t rebuilds_ = 0;
};

}  // namespace engine::ui
