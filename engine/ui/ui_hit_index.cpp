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
    return std::tie(panelDepth, depth, rootOrder, order) >
           std::tie(other.panelDepth, other.depth, other.rootOrder, other.order);
}

void UIHitIndex::Rebuild() {
    version_ = UIRoot::changeVersion();
    ++rebuilds_;
    nodes_.clear();
    Index(root_->transform(), false);
}

void UIHitIndex::Index(const Transform* t, bool depthWanted) {
    const auto i = static_cast<uint32_t>(nodes_.size());
    const GameObject* go = t->gameObject();
    Node n{t, go, 0, static_cast<uint32_t>(t->childCount()), false, nullptr, nullptr, nullptr};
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
    n.passive = n.children == 0 && !n.collider && !n.panel && !depthWanted;
    nodes_.push_back(n);
    depthWanted = depthWanted || (n.collider && !n.widget);
    for (const Transform* child : t->children())
        Index(child, depthWanted);
    nodes_[i].end = static_cast<uint32_t>(nodes_.size());
}

UIHit UIHitIndex::Raycast(const glm::vec2& screen) {
    if (!root_->IsAlive() || !root_->isActiveAndEnabled())
        return {};
    root_->UpdateScale();
    const Transform* rt = root_->transform();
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
        version_ = UINT64_MAX;  // the tree changed shape: index it again
    }
    return {};
}

int32_t UIHitIndex::Walk(uint32_t i, const Affine& parent, float alpha, int32_t panelDepth,
                         bool visible, WalkState& s) {
    const Node& n = nodes_[i];
    const Transform* t = n.transform;
    if (n.passive) {
        // Something attached below a leaf changes the tree's shape.
        if (t->childCount() != 0)
            s.mismatch = true;
        return INT32_MAX;
    }
    if (!n.object->activeSelf())
        return INT32_MAX;

    const bool ownWidget = n.widget && n.widget->enabled();
    int32_t minDepth = ownWidget ? n.widget->depth() : INT32_MAX;
    const auto& kids = t->children();
    if (kids.size() != n.children) {
        s.mismatch = true;
        return minDepth;
    }
    // Most nodes are plain leaves (icons, labels): they only give their depth.
    const bool clips = n.panel && n.panel->enabled() && n.panel->hasClipping();
    if (kids.empty() && !n.collider && !clips)
        return minDepth;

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

    if (ownWidget)
        alpha *= n.widget->alpha();
    if (n.panel && n.panel->enabled()) {
        alpha *= n.panel->alpha();
        panelDepth = n.panel->depth();
        if (visible && clips) {
            glm::vec2 p;
            const glm::vec4 r = n.panel->finalClipRegion();
            visible = ToLocal(m.linear, m.translation, s.point, p) &&
                      std::abs(p.x - r.x) <= r.z * 0.5f && std::abs(p.y - r.y) <= r.w * 0.5f;
        }
    }

    uint32_t k = i + 1;
    for (const Transform* child : kids) {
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
            const glm::vec2 d = p - n.collider->offset;
            const glm::vec2 half = n.collider->size * 0.5f;
            if (std::abs(d.x) <= half.x && std::abs(d.y) <= half.y) {
                UIHit hit;
                hit.object = const_cast<GameObject*>(n.object);
                hit.panelDepth = panelDepth;
                hit.depth = ownWidget ? n.widget->depth() : (minDepth == INT32_MAX ? 0 : minDepth);
                hit.order = i;
                if (hit.Above(s.best))
                    s.best = hit;
            }
        }
    }
    return minDepth;
}

}  // namespace engine::ui
