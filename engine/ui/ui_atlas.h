#pragma once
// UIAtlas: a named set of sprites with their sizes, borders and paddings.
// Sprite names are a data contract between the screens and the atlases.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

struct UISpriteData {
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t borderLeft = 0;
    int32_t borderRight = 0;
    int32_t borderTop = 0;
    int32_t borderBottom = 0;
    int32_t paddingLeft = 0;
    int32_t paddingRight = 0;
    int32_t paddingTop = 0;
    int32_t paddingBottom = 0;

    bool hasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
};

class UIAtlas {
public:
    explicit UIAtlas(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    const std::vector<UISpriteData>& spriteList() const { return sprites_; }
    // Exact, case-sensitive match; null when the atlas has no such sprite.
    const UISpriteData* GetSprite(std::string_view name) const;
    // Adds a sprite, replacing one of the same name.
    void AddSprite(UISpriteData sprite);
    std::vector<std::string> GetListOfSprites() const;

private:
    std::string name_;
    std::vector<UISpriteData> sprites_;
};

}  // namespace engine::ui
