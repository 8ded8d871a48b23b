#include "engine/render/material.h"

namespace engine {

void Material::SetTexture(std::string_view property, std::shared_ptr<const Texture> texture) {
    if (!texture) {
        if (auto it = textures_.find(property); it != textures_.end())
            textures_.erase(it);
        return;
    }
    textures_.insert_or_assign(std::string(property), std::move(texture));
}

std::shared_ptr<const Texture> Material::GetTexture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

void Material::SetColor(std::string_view property, glm::vec4 color) {
    colors_.insert_or_assign(std::string(property), color);
}

glm::vec4 Material::GetColor(std::string_view property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? glm::vec4(1.0f) : it->second;
}

}  // namespace engine
