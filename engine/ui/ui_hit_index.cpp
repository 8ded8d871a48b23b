/*
 * Finds the top-most collider under a screen point within one root. Index flattens the transform
 * tree into nodes_, parent before children, caching component pointers and where each subtree
 * ends. Raycast rebuilds that array when the root change version differs, then Walk goes through
 * it reading positions, alpha, depths and clipping live, and keeps the best hit in the WalkState.
 * Walk also compares the array with the real children, and a mismatch makes Raycast rebuild and
 * try once more.
 */
#include "engine/ui/ui_hit_index.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {
namespace {

constexpr float kMinAlpha = 0.001f;

// The point in a node's own XY plane that maps onto `world`; false when the
// node's plane is degenerate (zero scale).
bool ToLocal(const glm::mat3& l, const glm::vec3& t, const glm::vec3& world, glm::vec2& out) {
    // Solves the 2x2 system for X and Y only; Z plays no part. With scale 2 and translation 10 on
    // X, world x = 30 gives dx = 20, det = 4 and a local x of 2 * 20 / 4 = 10.
    const float a00 = l[0].x, a01 = l[1].x, a10 = l[0].y, a11 = l[1].y;
    const float det = a00 * a11 - a01 * a10;
    if (det == 0.0f)
        return false;
    const float dx = world.x - t.x, dy = world.y - t.y;
    out.x = (a11 * dx - a01 * dy) / det;
    out.y = (a00 * dy - a10 * dx) / det;
    return true;
}

}  // namespace

bool UIHit::Above(const UIHit& other) const {
    if (!object)
        return false;
    if (!other.object)
        return true;
    // Compared key by key, so a later key matters only when those before it are equal. Full
    // equality is not above, which keeps the hit found first.
    return std::tie(panelDepth, depth, rootOrder, order) >
           std::tie(other.panelDepth, other.depth, other.rootOrder, other.order);
}

void UIHitIndex::Rebuild() {
    version_ = UIRoot::changeVersion();
    ++rebuilds_;
    nodes_.clear();
    Index(root_->transform());
}

void UIHitIndex::Index(const Transform* t) {
    // Kept as an index because the recursive calls push to nodes_ and may reallocate it, which
    // would leave a reference dangling.
    const auto i = static_cast<uint32_t>(nodes_.size());
    Node n{t, 0, static_cast<uint32_t>(t->childCount()), nullptr, nullptr, nullptr, nullptr};
    const GameObject* go = t->gameObject();
    for (size_t c = 0; c < go->componentCount(); ++c) {
        Component* comp = go->GetComponentAt(c);
        if (!comp->IsAlive())
            continue;
        if (!n.widget)
            n.widget = dynamic_cast<UIWidget*>(comp);
        if (!n.panel)
            n.panel = dynamic_cast<UIPanel*>(comp);
        if (!n.collider)
            n.collider = dynamic_cast<BoxCollider2D*>(comp);
    }
    // On an object with both, the widget supplies the alpha and the panel's is not applied.
    n.rect = n.widget ? static_cast<UIRect*>(n.widget) : static_cast<UIRect*>(n.panel);
    nodes_.push_back(n);
    for (const Transform* child : t->children())
        Index(child);
    // The subtree fills the slots from i up to end, so end is also the slot of the next sibling.
    nodes_[i].end = static_cast<uint32_t>(nodes_.size());
}

UIHit UIHitIndex::Raycast(const glm::vec2& screen) {
    if (!root_->IsAlive() || !root_->isActiveAndEnabled())
        return {};
    root_->UpdateScale();
    const Transform* rt = root_->transform();
    // The root may itself sit under other transforms, so the walk starts from its parent's world
    // matrix.
    Affine parent{glm::mat3(1.0f), glm::vec3(0.0f)};
    if (const Transform* p = rt->parent()) {
        const glm::mat4 m = p->localToWorldMatrix();
        parent = {glm::mat3(m), glm::vec3(m[3])};
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (version_ != UIRoot::changeVersion() || nodes_.empty())
            Rebuild();
        WalkState s;
        s.point = root_->ScreenToWorld(screen);
        Walk(0, parent, 1.0f, 0, true, s);
        if (!s.mismatch) {
            s.best.worldPoint = s.point;
            return s.best;
        }
        // The version check then fails and forces a rebuild, on the second attempt or, if that
        // mismatches too, on the next Raycast.
        version_ = UINT64_MAX;  // the tree changed shape: index it again
    }
    return {};
}

// Returns the lowest depth of the enabled widgets in this subtree, or INT32_MAX when there are
// none, which leaves the caller's std::min unchanged. Hits go into s.best instead.
int32_t UIHitIndex::Walk(uint32_t i, const Affine& parent, float alpha, int32_t panelDepth,
                         bool visible, WalkState& s) {
    const Node& n = nodes_[i];
    const Transform* t = n.transform;
    if (!t->gameObject()->activeSelf())
        return INT32_MAX;

    // World placement: parent * translate * rotate * scale. Most UI nodes
    // are unrotated, which skips the rotation product.
    Affine m;
    const glm::vec3& lp = t->localPosition();
    const glm::vec3& ls = t->localScale();
    const glm::quat& q = t->localRotation();
    m.translation = parent.linear * lp + parent.translation;
    if (q.w == 1.0f && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f) {
        m.linear[0] = parent.linear[0] * ls.x;
        m.linear[1] = parent.linear[1] * ls.y;
        m.linear[2] = parent.linear[2] * ls.z;
    } else {
        glm::mat3 r = glm::mat3_cast(q);
        r[0] *= ls.x;
        r[1] *= ls.y;
        r[2] *= ls.z;
        m.linear = parent.linear * r;
    }

    // Alpha multiplies down the tree: 0.5 inside 0.5 leaves 0.25 for the children.
    if (n.rect && n.rect->enabled())
        alpha *= n.rect->alpha();
    if (n.panel && n.panel->enabled()) {
        // A nested panel replaces the depth inherited from the outer one; the two are not added.
        panelDepth = n.panel->depth();
        if (visible && n.panel->hasClipping()) {
            glm::vec2 p;
            const glm::vec4 r = n.panel->finalClipRegion();
            // The region holds its centre in x and y and its full size in z and w: (0, 0, 100, 50)
            // accepts x from -50 to 50 and y from -25 to 25. Once false, visible stays false for
            // the whole subtree, but the walk goes on.
            visible = ToLocal(m.linear, m.translation, s.point, p) &&
                      std::abs(p.x - r.x) <= r.z * 0.5f && std::abs(p.y - r.y) <= r.w * 0.5f;
        }
    }
    const bool ownWidget = n.widget && n.widget->enabled();
    int32_t minDepth = ownWidget ? n.widget->depth() : INT32_MAX;

    const auto& kids = t->children();
    if (kids.size() != n.children) {
        s.mismatch = true;
        return minDepth;
    }
    uint32_t k = i + 1;
    for (const Transform* child : kids) {
        // The count above catches added or removed children; this catches a reorder or a swap that
        // leaves the count the same.
        if (k >= nodes_.size() || nodes_[k].transform != child) {
            s.mismatch = true;
            return minDepth;
        }
        minDepth = std::min(minDepth, Walk(k, m, alpha, panelDepth, visible, s));
        if (s.mismatch)
            return minDepth;
        k = nodes_[k].end;
    }

    // The collider is tested after the children: a collider without a widget
    // of its own sorts by the lowest widget depth below it.
    if (n.collider && visible && alpha > kMinAlpha && n.collider->enabled() &&
        (!n.widget || ownWidget)) {
        glm::vec2 p;
        if (ToLocal(m.linear, m.translation, s.point, p)) {
            // p is in the node's own units, so offset and size apply unscaled. Size 100 with
            // offset 10 accepts x from -40 to 60, edges included.
            const glm::vec2 d = p - n.collider->offset;
            const glm::vec2 half = n.collider->size * 0.5f;
            if (std::abs(d.x) <= half.x && std::abs(d.y) <= half.y) {
                UIHit hit;
                hit.object = const_cast<GameObject*>(t->gameObject());
                hit.panelDepth = panelDepth;
                // Without an own widget, child widgets at depths 7 and 4 give 4, and no widgets at
                // all gives 0.
                hit.depth = ownWidget ? n.widget->depth() : (minDepth == INT32_MAX ? 0 : minDepth);
                // A child's slot comes after its parent's, so when the other keys tie the child
                // wins over the parent and a later sibling over an earlier one.
                hit.order = i;
                if (hit.Above(s.best))
                    s.best = hit;
            }
        }
    }
    return minDepth;
}

}  // namespace engine::ui
