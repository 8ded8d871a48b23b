#pragma once
// Materials of a headless client: a name, a shader name, named texture
// properties ("_MainTex", "_AlphaTex", "_BumpMap") and named colours. What
// the game sets is kept for it to read; nothing is drawn.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/resources/asset.h"

namespace engine {

class Material {
public:
    explicit Material(std::string name = "Default-Material", std::string shader = "Standard")
        : name_(std::move(name)), shader_(std::move(shader)) {}

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& shader() const { return shader_; }

    // Null clears the property (it then has no texture).
    void SetTexture(std::string_view property, std::shared_ptr<const Texture> texture);
    std::shared_ptr<const Texture> GetTexture(std::string_view property) const;
    bool HasTexture(std::string_view property) const { return GetTexture(property) != nullptr; }

    void SetColor(std::string_view property, glm::vec4 color);
    // White when the property was never set.
    glm::vec4 GetColor(std::string_view property) const;

private:
    std::string name_;
    std::string shader_;
    std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures_;
    std::map<std::string, glm::vec4, std::less<>> colors_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
