#pragma once
// UITexture: a widget showing a whole texture (item and achievement icons,
// map pictures). Pixel-perfect takes the texture's size.

#include <memory>

#include "engine/resources/asset.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {

class UITexture : public UIWidget {
public:
    UITexture() = default;
    UITexture(const UITexture&) = default;

    const std::shared_ptr<const Texture>& mainTexture() const { return texture_; }
    void SetMainTexture(std::shared_ptr<const Texture> texture) { texture_ = std::move(texture); }

    void MakePixelPerfect() override;

private:
    std::shared_ptr<const Texture> texture_;
};

}  // namespace engine::ui
