#pragma once
// UISprite: a widget showing one sprite of an atlas. A filled sprite shows
// the fraction `fillAmount` of itself (progress bars, cooldowns); a sliced
// one keeps its borders, so it cannot shrink below them.

#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_widget.h"

namespace engine::ui {

class UISprite : public UIWidget {
public:
    enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3, Advanced = 4 };
    enum class FillDirection : int32_t {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4,
    };
    enum class Flip : int32_t { Nothing = 0, Horizontally = 1, Vertically = 2, Both = 3 };

    UISprite() = default;
    UISprite(const UISprite&) = default;

    // [SECTION] Picture.
    const std::shared_ptr<const UIAtlas>& atlas() const { return atlas_; }
    void SetAtlas(std::shared_ptr<const UIAtlas> atlas) { atlas_ = std::move(atlas); }
    const std::string& spriteName() const { return spriteName_; }
    void SetSpriteName(std::string name) { spriteName_ = std::move(name); }
    // The atlas entry of the sprite name; null when either is missing.
    const UISpriteData* GetAtlasSprite() const;
    bool isValid() const { return GetAtlasSprite() != nullptr; }

    // [SECTION] Drawing.
    Type type() const { return type_; }
    void SetType(Type type) { type_ = type; }
    FillDirection fillDirection = FillDirection::Radial360;
    bool invert = false;
    Flip flip = Flip::Nothing;
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    // Left, bottom, right, top borders of the sprite in pixels.
    glm::vec4 border() const;

    int32_t minWidth() const override;
    int32_t minHeight() const override;
    // Takes the sprite's own size (with its padding).
    void MakePixelPerfect() override;

private:
    std::shared_ptr<const UIAtlas> atlas_;
    std::string spriteName_;
    Type type_ = Type::Simple;
    float fillAmount_ = 1.0f;
};

}  // namespace engine::ui
