#pragma once
// UIRect: the base of widgets and panels: an alpha that multiplies down the
// tree, four corners, and anchors. Each side may be anchored to a target:
// a point between the target's two matching sides (`relative`, 0 = left or
// bottom, 1 = right or top) plus `absolute` virtual pixels. A target with a
// rect gives its sides; a UI root gives the screen's; any other object gives
// its position.

#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine::ui {

class UIRoot;

class UIRect : public Component {
public:
    class AnchorPoint {
    public:
        Ref<Transform> target;
        float relative = 0.0f;
        int32_t absolute = 0;

        void Set(Transform* t, float rel, int32_t abs) {
            target = t;
            relative = rel;
            absolute = abs;
        }
        void Set(float rel, int32_t abs) {
            relative = rel;
            absolute = abs;
        }
    };

    enum class AnchorUpdate : int32_t { OnEnable = 0, OnUpdate = 1, OnStart = 2 };

    UIRect();
    UIRect(const UIRect& other);
    ~UIRect() override;

    // [SECTION] Alpha. finalAlpha multiplies the alphas of every enabled rect
    // from here up to the top of the tree.
    virtual float alpha() const = 0;
    virtual void SetAlpha(float alpha) = 0;
    float finalAlpha() const;

    // [SECTION] Geometry. Corners go bottom-left, top-left, top-right,
    // bottom-right; sides go left, top, right, bottom (midpoints).
    virtual std::array<glm::vec3, 4> localCorners() const = 0;
    std::array<glm::vec3, 4> worldCorners() const;
    // Side midpoints in the space of `relativeTo` (world when null).
    std::array<glm::vec3, 4> GetSides(const Transform* relativeTo) const;

    // The nearest rect above this one, and the root of its tree.
    UIRect* parent() const;
    UIRoot* root() const;

    // [SECTION] Anchors.
    AnchorPoint leftAnchor;
    AnchorPoint rightAnchor;
    AnchorPoint bottomAnchor;
    AnchorPoint topAnchor;
    AnchorUpdate updateAnchors = AnchorUpdate::OnUpdate;

    bool isAnchored() const;
    // Anchors every side to `target`'s matching side with the given offsets
    // in virtual pixels; a null target removes every anchor.
    void SetAnchor(GameObject* target, int32_t left = 0, int32_t bottom = 0, int32_t right = 0,
                   int32_t top = 0);
    void SetAnchor(Transform* target, int32_t left = 0, int32_t bottom = 0, int32_t right = 0,
                   int32_t top = 0);
    // Forgets cached anchor state; the next update reads the targets afresh.
    void ResetAnchors();
    // Applies the anchors now.
    void UpdateAnchors();
    void ResetAndUpdateAnchors() {
        ResetAnchors();
        UpdateAnchors();
    }

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnCloned(const CloneMap& map) override;

    // Receives the anchored rect, in the parent's space: left, bottom,
    // right, top.
    virtual void OnAnchor(float left, float bottom, float right, float top) = 0;
    // This rect's current sides in the parent's space (for unanchored sides).
    void CurrentRectInParent(float& left, float& bottom, float& right, float& top) const;

private:
    bool anchorsStarted_ = false;
};

}  // namespace engine::ui
