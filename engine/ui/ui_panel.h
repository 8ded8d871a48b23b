#pragma once
// UIPanel: a draw layer. Panels order their widgets (depth), fade them
// (alpha) and may clip them to a region of the panel's space; a tap outside
// a clipping panel's region does not reach its widgets. A scroll view moves
// its panel's transform and shifts the clip offset the other way, so the
// visible region stays put while the content moves.

#include <array>
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/bounds.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

class UIPanel : public UIRect {
public:
    enum class Clipping : int32_t {
        None = 0,
        TextureMask = 1,
        SoftClip = 3,
        ConstrainButDontClip = 4
    };

    UIPanel() = default;
    UIPanel(const UIPanel&) = default;

    // [SECTION] Draw order and fading.
    int32_t depth() const { return depth_; }
    void SetDepth(int32_t depth) { depth_ = depth; }
    float alpha() const override { return alpha_; }
    void SetAlpha(float alpha) override;
    int32_t sortingOrder = 0;
    std::string sortingLayerName = "Default";

    // [SECTION] Clipping. Regions are (centre x, centre y, width, height) in
    // the panel's own space.
    Clipping clipping() const { return clipping_; }
    void SetClipping(Clipping clipping) { clipping_ = clipping; }
    // Clips touches and content (soft clip or texture mask).
    bool hasClipping() const {
        return clipping_ == Clipping::SoftClip || clipping_ == Clipping::TextureMask;
    }
    // Constrains content (clipping of any kind).
    bool hasConstraint() const { return clipping_ != Clipping::None; }
    const glm::vec4& baseClipRegion() const { return baseClipRegion_; }
    void SetBaseClipRegion(const glm::vec4& region) { baseClipRegion_ = region; }
    const glm::vec2& clipOffset() const { return clipOffset_; }
    void SetClipOffset(const glm::vec2& offset) { clipOffset_ = offset; }
    const glm::vec2& clipSoftness() const { return clipSoftness_; }
    void SetClipSoftness(const glm::vec2& softness) { clipSoftness_ = softness; }
    // The base region moved by the clip offset; without clipping, the
    // screen's size around the offset.
    glm::vec4 finalClipRegion() const;
    glm::vec2 GetViewSize() const;

    std::array<glm::vec3, 4> localCorners() const override;

    // Whether a world point lies inside the clip region (always without clipping).
    bool IsVisible(const glm::vec3& worldPoint) const;

    // [SECTION] Keeping content inside the region. The offset that moves a
    // box (min, max in the panel's space) back inside the region; content
    // bigger than the region is aligned by its nearer edge.
    glm::vec3 CalculateConstrainOffset(const glm::vec2& min, const glm::vec2& max) const;
    // Moves `target` so that `targetBounds` (in the panel's space) fits the
    // region: at once, or with a spring. Returns whether it had to move.
    bool ConstrainTargetToBounds(Transform* target, const Bounds& targetBounds, bool immediate);

    // The panel an object draws in: the nearest one at or above it.
    static UIPanel* Find(const Transform* t);

protected:
    void OnAnchor(float left, float bottom, float right, float top) override;

private:
    int32_t depth_ = 0;
    float alpha_ = 1.0f;
    Clipping clipping_ = Clipping::None;
    glm::vec4 baseClipRegion_{0.0f, 0.0f, 300.0f, 200.0f};
    glm::vec2 clipOffset_{0.0f};
    glm::vec2 clipSoftness_{4.0f, 4.0f};
};

}  // namespace engine::ui
