/*
 * Snaps the widget through its base, then takes the texture's size.
 */
#include "engine/ui/ui_texture.h"

namespace engine::ui {

void UITexture::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    if (texture_)
        SetDimensions(texture_->width(), texture_->height());
}

}  // namespace engine::ui
