/*
 * Stores material properties by name, in one map each for textures, colours and floats, and keeps
 * a process-wide library of materials by path. The maps compare with std::less<>, so lookups take
 * a string_view without building a string.
 */
#include "engine/render/material.h"

namespace engine {

void Material::SetTexture(std::string_view property, std::shared_ptr<const Texture> texture) {
    // Null erases the entry instead of storing it, so HasProperty does not report a cleared
    // texture.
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

void Material::SetFloat(std::string_view property, float value) {
    // Looks first, so updating a known float allocates no key string.
    if (auto it = floats_.find(property); it != floats_.end())
        it->second = value;
    else
        floats_.emplace(std::string(property), value);
}

float Material::GetFloat(std::string_view property) const {
    const auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

bool Material::HasProperty(std::string_view property) const {
    return textures_.find(property) != textures_.end() || colors_.find(property) != colors_.end() ||
           floats_.find(property) != floats_.end();
}

namespace {

// Created on first use, so registering works even during static initialisation.
std::map<std::string, std::shared_ptr<const Material>, std::less<>>& Library() {
    static std::map<std::string, std::shared_ptr<const Material>, std::less<>> library;
    return library;
}

}  // namespace

void Materials::Register(std::string path, Material material) {
    // Replaces the pointer, not the material behind it: whoever loaded the old one keeps it
    // unchanged.
    Library()[std::move(path)] = std::make_shared<const Material>(std::move(material));
}

std::shared_ptr<const Material> Materials::Load(std::string_view path) {
    auto& library = Library();
    auto it = library.find(path);
    return it == library.end() ? nullptr : it->second;
}

}  // namespace engine
