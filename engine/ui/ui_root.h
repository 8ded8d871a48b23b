#pragma once
// UIRoot: the top of a UI tree. It scales its transform so that the tree's
// local units are virtual pixels (`activeHeight` of them from the bottom to
// the top of the screen) while world space spans -1..+1 vertically and
// -aspect..+aspect horizontally, which is what world-space UI maths expects.
// Screen points are pixels with the origin at the bottom left.
//
// Each root keeps a hit index of its tree for tap resolution (see
// ui_hit_index.h); UI components report creation and destruction through
// MarkChanged so the index knows when to rebuild.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace engine::ui {

class UIHitIndex;

class UIRoot final : public Component {
public:
    enum class Scaling : int32_t { Flexible = 0, Constrained = 1, ConstrainedOnMobiles = 2 };

    UIRoot();
    UIRoot(const UIRoot& other);
    ~UIRoot() override;

    // [SECTION] Settings (call UpdateScale after changing them).
    Scaling scalingStyle = Scaling::Flexible;
    int32_t manualWidth = 1280;
    int32_t manualHeight = 720;
    int32_t minimumHeight = 320;
    int32_t maximumHeight = 1536;
    bool fitWidth = false;
    bool fitHeight = true;

    // Virtual pixels from the bottom to the top of the screen.
    int32_t activeHeight() const;
    float activeWidth() const;
    // Virtual pixels per screen pixel.
    float pixelSizeAdjustment() const;
    // Scales the root's transform for the current screen; done every frame
    // and before every hit test.
    void UpdateScale();

    // [SECTION] Conversions between screen pixels, root space and world space.
    glm::vec2 ScreenToLocal(const glm::vec2& screen) const;
    glm::vec2 LocalToScreen(const glm::vec2& local) const;
    glm::vec3 ScreenToWorld(const glm::vec2& screen) const;
    glm::vec2 WorldToScreen(const glm::vec3& world) const;
    // A screen-pixel delta as a world-space vector.
    glm::vec3 ScreenDeltaToWorld(const glm::vec2& delta) const;

    // [SECTION] Every live root, in creation order.
    static const std::vector<UIRoot*>& list();
    static UIRoot* Find(const Transform* t);  // the root above t (t included)

    // The screen the roots map to (engine::Screen), in pixels.
    static glm::ivec2 screenSize();

    // [SECTION] Change tracking for the hit index.
    static void MarkChanged();
    static uint64_t changeVersion();
    UIHitIndex& hitIndex() { return *hits_; }

protected:
    void Awake() override;
    void OnEnable() override;
    // Follows screen size changes.
    void Update() override;
    void OnDestroy() override;

private:
    std::unique_ptr<UIHitIndex> hits_;
};

}  // namespace engine::ui
