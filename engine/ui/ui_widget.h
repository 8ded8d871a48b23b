#pragma once
// UIWidget: a rectangle that draws something: a size in virtual pixels
// around a pivot, a depth within its panel, and a colour whose alpha is the
// widget's own alpha. Sprites, labels and textures derive from it; a bare
// widget serves as an invisible container or touch area.

#include <array>
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/ui_rect.h"

namespace engine::ui {

class UIPanel;

class UIWidget : public UIRect {
public:
    enum class Pivot : int32_t {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
    };

    UIWidget() = default;
    UIWidget(const UIWidget&) = default;

    // [SECTION] Size, in virtual pixels; never below the minimum size.
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    void SetWidth(int32_t width) { SetDimensions(width, height_); }
    void SetHeight(int32_t height) { SetDimensions(width_, height); }
    void SetDimensions(int32_t width, int32_t height);
    glm::vec2 localSize() const {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }
    virtual int32_t minWidth() const { return 2; }
    virtual int32_t minHeight() const { return 2; }

    // [SECTION] Pivot. SetPivot keeps the widget where it is on screen;
    // SetRawPivot moves it around its transform instead.
    Pivot pivot() const { return pivot_; }
    void SetPivot(Pivot pivot);
    void SetRawPivot(Pivot pivot);
    glm::vec2 pivotOffset() const;

    // [SECTION] Draw order within the panel.
    int32_t depth() const { return depth_; }
    void SetDepth(int32_t depth) { depth_ = depth; }

    // [SECTION] Colour.
    const glm::vec4& color() const { return color_; }
    void SetColor(const glm::vec4& color);
    float alpha() const override { return color_.a; }
    void SetAlpha(float alpha) override;
    // Enabled, on an active object, and not faded out.
    bool isVisible() const;

    // [SECTION] Geometry in the widget's own space.
    // x0, y0, x1, y1 of the drawn area (the draw region of the rectangle).
    glm::vec4 drawingDimensions() const;
    // The part of the rectangle drawn, as fractions (x0, y0, x1, y1).
    glm::vec4 drawRegion{0.0f, 0.0f, 1.0f, 1.0f};
    std::array<glm::vec3, 4> localCorners() const override;
    glm::vec3 localCenter() const;
    glm::vec3 worldCenter() const;

    // The panel this widget draws in: the nearest panel above it.
    UIPanel* panel() const;

    // [SECTION] Collider. With autoResizeBoxCollider, a box collider on the
    // widget's object follows the widget's rectangle.
    bool autoResizeBoxCollider = false;
    void ResizeCollider();

    // Sizes the widget to its content (sprite, texture, text) and rounds its
    // position to whole virtual pixels.
    virtual void MakePixelPerfect();

protected:
    // Called after the size changes.
    virtual void OnDimensionsChanged() {}
    void OnAnchor(float left, float bottom, float right, float top) override;

private:
    int32_t width_ = 100;
    int32_t height_ = 100;
    Pivot pivot_ = Pivot::Center;
    int32_t depth_ = 0;
    glm::vec4 color_{1.0f};
};

// Offset of a pivot inside its rectangle: (0, 0) bottom-left, (1, 1) top-right.
glm::vec2 PivotOffset(UIWidget::Pivot pivot);

}  // namespace engine::ui
