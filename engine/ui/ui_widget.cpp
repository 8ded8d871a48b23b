/*
 * Holds a widget's rectangle, pivot and colour, and derives its corners, centre and collider from
 * them. The rectangle is laid out around the object's origin by the pivot, so a change of pivot or
 * size changes what localCorners returns, and the other geometry follows. Size changes go through
 * SetDimensions, which applies the minimums, refits the collider if asked and then tells the
 * subclass.
 */
#include "engine/ui/ui_widget.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/box_collider_2d.h"
#include "engine/ui/ui_panel.h"

namespace engine::ui {

// Pivots are numbered row by row from the top left, while y grows upwards: 5 is column 2, row 1,
// giving (1, 0.5).
glm::vec2 PivotOffset(UIWidget::Pivot pivot) {
    const int p = static_cast<int>(pivot);
    const int column = p % 3;  // 0 left, 1 centre, 2 right
    const int row = p / 3;     // 0 top, 1 middle, 2 bottom
    return {static_cast<float>(column) * 0.5f, 1.0f - static_cast<float>(row) * 0.5f};
}

void UIWidget::SetDimensions(int32_t width, int32_t height) {
    width = std::max(width, minWidth());
    height = std::max(height, minHeight());
    // Compared after the minimums are applied, so a request below them does not notify again.
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    if (autoResizeBoxCollider)
        ResizeCollider();
    OnDimensionsChanged();
}

glm::vec2 UIWidget::pivotOffset() const {
    return PivotOffset(pivot_);
}

// Changes the pivot alone: the object stays and the rectangle shifts around it, unlike SetPivot.
void UIWidget::SetRawPivot(Pivot pivot) {
    pivot_ = pivot;
}

void UIWidget::SetPivot(Pivot pivot) {
    if (pivot == pivot_)
        return;
    // Without an object there is no transform to move.
    if (!gameObject()) {
        pivot_ = pivot;
        return;
    }
    // Moves the object so that the bottom-left corner stays in place. At width 100 and no scaling,
    // going from left to centre shifts that corner by -50, so the object moves by +50.
    const glm::vec3 before = worldCorners()[0];
    pivot_ = pivot;
    const glm::vec3 after = worldCorners()[0];
    Transform* t = transform();
    t->SetPosition(t->position() + (before - after));
}

void UIWidget::SetColor(const glm::vec4& color) {
    color_ = color;
}

void UIWidget::SetAlpha(float alpha) {
    color_.a = alpha;
}

bool UIWidget::isVisible() const {
    return isActiveAndEnabled() && finalAlpha() > 0.001f;
}

glm::vec4 UIWidget::drawingDimensions() const {
    const glm::vec2 po = pivotOffset();
    const float x0 = -po.x * static_cast<float>(width_);
    const float y0 = -po.y * static_cast<float>(height_);
    const float x1 = x0 + static_cast<float>(width_);
    const float y1 = y0 + static_cast<float>(height_);
    // `drawRegion` holds left, bottom, right and top as fractions of the rectangle: with a centred
    // width of 100, a left of 0.25 gives -25.
    return {x0 + (x1 - x0) * drawRegion.x, y0 + (y1 - y0) * drawRegion.y,
            x0 + (x1 - x0) * drawRegion.z, y0 + (y1 - y0) * drawRegion.w};
}

std::array<glm::vec3, 4> UIWidget::localCorners() const {
    const glm::vec2 po = pivotOffset();
    const float x0 = -po.x * static_cast<float>(width_);
    const float y0 = -po.y * static_cast<float>(height_);
    const float x1 = x0 + static_cast<float>(width_);
    const float y1 = y0 + static_cast<float>(height_);
    // Bottom left, top left, top right, bottom right. SetPivot relies on the first, and
    // localCenter on 0 and 2 being opposite.
    return {glm::vec3(x0, y0, 0), glm::vec3(x0, y1, 0), glm::vec3(x1, y1, 0), glm::vec3(x1, y0, 0)};
}

glm::vec3 UIWidget::localCenter() const {
    const auto c = localCorners();
    return (c[0] + c[2]) * 0.5f;
}

glm::vec3 UIWidget::worldCenter() const {
    return transform()->TransformPoint(localCenter());
}

UIPanel* UIWidget::panel() const {
    return UIPanel::Find(transform());
}

void UIWidget::ResizeCollider() {
    if (!gameObject())
        return;
    if (BoxCollider2D* box = GetComponent<BoxCollider2D>()) {
        const glm::vec3 c = localCenter();
        box->offset = {c.x, c.y};
        box->size = localSize();
    }
}

void UIWidget::MakePixelPerfect() {
    Transform* t = transform();
    glm::vec3 p = t->localPosition();
    p.x = std::nearbyint(p.x);
    p.y = std::nearbyint(p.y);
    t->SetLocalPosition(p);
    const glm::vec3 s = t->localScale();
    // Drops the scale to 1 but keeps its sign, so a mirrored widget stays mirrored.
    t->SetLocalScale({std::copysign(1.0f, s.x), std::copysign(1.0f, s.y), 1.0f});
}

// Fits the widget between four sides given in its parent's space, as the result is a local
// position.
void UIWidget::OnAnchor(float left, float bottom, float right, float top) {
    Transform* t = transform();
    const glm::vec3 s = t->localScale();
    const glm::vec2 po = pivotOffset();
    // Whole virtual pixels: sides pass through world space and pick up
    // rounding on the way.
    glm::vec3 p = t->localPosition();
    // Places the pivot between the sides: 10 and 110 with a centred pivot give 60.
    p.x = std::nearbyint(left + (right - left) * po.x);
    p.y = std::nearbyint(bottom + (top - bottom) * po.y);
    t->SetLocalPosition(p);
    // The size is measured before scaling, so a span of 100 at scale 2 needs a width of 50. A zero
    // scale counts as 1 to avoid dividing by it.
    const float sx = s.x != 0.0f ? std::abs(s.x) : 1.0f;
    const float sy = s.y != 0.0f ? std::abs(s.y) : 1.0f;
    SetDimensions(static_cast<int32_t>(std::nearbyint((right - left) / sx)),
                  static_cast<int32_t>(std::nearbyint((top - bottom) / sy)));
}

}  // namespace engine::ui
