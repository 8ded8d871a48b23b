/*
 * Keeps a process-wide registry of UI roots with a shared change counter, and converts between
 * screen pixels, a root's virtual pixels and world space. The conversions rest on activeHeight,
 * which derives a virtual height from the screen size and the scaling settings. UpdateScale writes
 * that height into the transform, and the world conversions read the transform back, so it must
 * run after a settings or screen change before their results are right.
 */
#include "engine/ui/ui_root.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_hit_index.h"

namespace engine::ui {
namespace {

struct RootState {
    std::vector<UIRoot*> roots;
    uint64_t version = 0;
};

// Never destroyed: roots held by other statics end after it would have.
RootState& S() {
    static RootState* s = new RootState;
    return *s;
}

}  // namespace

UIRoot::UIRoot() : hits_(std::make_unique<UIHitIndex>(this)) {
    S().roots.push_back(this);
    MarkChanged();
}

// The hit index is bound to one root, so a copy builds its own and registers like a new root.
UIRoot::UIRoot(const UIRoot& other)
    : Component(other),
      scalingStyle(other.scalingStyle),
      manualWidth(other.manualWidth),
      manualHeight(other.manualHeight),
      minimumHeight(other.minimumHeight),
      maximumHeight(other.maximumHeight),
      fitWidth(other.fitWidth),
      fitHeight(other.fitHeight),
      hits_(std::make_unique<UIHitIndex>(this)) {
    S().roots.push_back(this);
    MarkChanged();
}

UIRoot::~UIRoot() {
    auto& roots = S().roots;
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    MarkChanged();
}

void UIRoot::Awake() {
    UpdateScale();
}
void UIRoot::OnEnable() {
    UpdateScale();
}
void UIRoot::Update() {
    UpdateScale();
}

// The root leaves the list here already; the destructor's erase then finds nothing more to remove.
void UIRoot::OnDestroy() {
    auto& roots = S().roots;
    roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    MarkChanged();
}

int32_t UIRoot::activeHeight() const {
    const glm::ivec2 screen = screenSize();
    const float aspect = static_cast<float>(screen.x) / static_cast<float>(screen.y);
    // The inner max keeps the bounds in order, because std::clamp is undefined when the upper one
    // is below the lower.
    if (scalingStyle == Scaling::Flexible)
        return std::clamp(screen.y, minimumHeight, std::max(minimumHeight, maximumHeight));
    const float manualAspect = static_cast<float>(manualWidth) / static_cast<float>(manualHeight);
    bool byWidth = fitWidth && !fitHeight;
    // Fitting both: the side that would overflow decides.
    if (fitWidth && fitHeight)
        byWidth = aspect < manualAspect;
    // The height follows from keeping manualWidth across the screen: 1280 on a 1024x768 screen
    // (aspect 1.333) gives 1280 / 1.333 = 960, so the whole manual area of 1280x720 fits.
    if (byWidth)
        return static_cast<int32_t>(std::lround(manualWidth / aspect));
    return manualHeight;
}

float UIRoot::activeWidth() const {
    const glm::ivec2 screen = screenSize();
    return static_cast<float>(activeHeight()) * static_cast<float>(screen.x) /
           static_cast<float>(screen.y);
}

float UIRoot::pixelSizeAdjustment() const {
    return static_cast<float>(activeHeight()) / static_cast<float>(screenSize().y);
}

void UIRoot::UpdateScale() {
    if (!gameObject())
        return;
    const float s = 2.0f / static_cast<float>(activeHeight());
    if (transform()->localScale() != glm::vec3(s))
        transform()->SetLocalScale(glm::vec3(s));
}

// Moves the origin from the bottom left to the screen centre, then scales. On a 1920x1080 screen
// with an activeHeight of 720 the top right corner becomes (960, 540) * 0.667 = (640, 360).
glm::vec2 UIRoot::ScreenToLocal(const glm::vec2& screen) const {
    const glm::vec2 size = screenSize();
    return (screen - size * 0.5f) * pixelSizeAdjustment();
}

glm::vec2 UIRoot::LocalToScreen(const glm::vec2& local) const {
    const glm::vec2 size = screenSize();
    return local / pixelSizeAdjustment() + size * 0.5f;
}

glm::vec3 UIRoot::ScreenToWorld(const glm::vec2& screen) const {
    return transform()->TransformPoint(glm::vec3(ScreenToLocal(screen), 0.0f));
}

glm::vec2 UIRoot::WorldToScreen(const glm::vec3& world) const {
    const glm::vec3 local = transform()->InverseTransformPoint(world);
    return LocalToScreen({local.x, local.y});
}

// A delta has no origin, so the half-screen shift is left out and the transform's position plays
// no part.
glm::vec3 UIRoot::ScreenDeltaToWorld(const glm::vec2& delta) const {
    return transform()->TransformVector(glm::vec3(delta * pixelSizeAdjustment(), 0.0f));
}

const std::vector<UIRoot*>& UIRoot::list() {
    return S().roots;
}

UIRoot* UIRoot::Find(const Transform* t) {
    return t ? t->gameObject()->GetComponentInParent<UIRoot>() : nullptr;
}

glm::ivec2 UIRoot::screenSize() {
    return {Screen::width(), Screen::height()};
}

void UIRoot::MarkChanged() {
    ++S().version;
}
uint64_t UIRoot::changeVersion() {
    return S().version;
}

}  // namespace engine::ui
