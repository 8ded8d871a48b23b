/*
 * Looks the sprite up in its atlas by name whenever it is needed and derives borders, minimum size
 * and natural size from the entry. Without an entry the borders are zero and the base widget's
 * sizes stand.
 */
#include "engine/ui/ui_sprite.h"

#include <algorithm>

namespace engine::ui {

const UISpriteData* UISprite::GetAtlasSprite() const {
    return atlas_ ? atlas_->GetSprite(spriteName_) : nullptr;
}

void UISprite::SetFillAmount(float amount) {
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

glm::vec4 UISprite::border() const {
    const UISpriteData* s = GetAtlasSprite();
    if (!s)
        return glm::vec4(0.0f);
    return {static_cast<float>(s->borderLeft), static_cast<float>(s->borderBottom),
            static_cast<float>(s->borderRight), static_cast<float>(s->borderTop)};
}

// For the two bordered types left and right borders of 12 and 8 hold the width at 20 or the base
// minimum, whichever is larger.
int32_t UISprite::minWidth() const {
    if (type_ != Type::Sliced && type_ != Type::Advanced)
        return UIWidget::minWidth();
    const glm::vec4 b = border();
    return std::max(UIWidget::minWidth(), static_cast<int32_t>(b.x + b.z));
}

int32_t UISprite::minHeight() const {
    if (type_ != Type::Sliced && type_ != Type::Advanced)
        return UIWidget::minHeight();
    const glm::vec4 b = border();
    return std::max(UIWidget::minHeight(), static_cast<int32_t>(b.y + b.w));
}

void UISprite::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    const UISpriteData* s = GetAtlasSprite();
    if (!s)
        return;
    // Sliced and tiled sprites are sized by layout, not by their picture.
    if (type_ == Type::Sliced || type_ == Type::Tiled)
        return;
    // The padding counts as part of the picture: 60 wide with 2 on both sides gives 64.
    SetDimensions(s->width + s->paddingLeft + s->paddingRight,
                  s->height + s->paddingTop + s->paddingBottom);
}

}  // namespace engine::ui
