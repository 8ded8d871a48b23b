/*
 * Stores sprites in a list searched from the front by name, which suits small sets.
 */
#include "engine/ui/ui_atlas.h"

namespace engine::ui {

const UISpriteData* UIAtlas::GetSprite(std::string_view name) const {
    for (const UISpriteData& s : sprites_)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Replacing keeps the sprite's place in the list. Appending may move the storage, so pointers from
// GetSprite should not be held across this call.
void UIAtlas::AddSprite(UISpriteData sprite) {
    for (UISpriteData& s : sprites_) {
        if (s.name == sprite.name) {
            s = std::move(sprite);
            return;
        }
    }
    sprites_.push_back(std::move(sprite));
}

std::vector<std::string> UIAtlas::GetListOfSprites() const {
    std::vector<std::string> names;
    names.reserve(sprites_.size());
    for (const UISpriteData& s : sprites_)
        names.push_back(s.name);
    return names;
}

}  // namespace engine::ui
