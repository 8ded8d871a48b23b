#pragma once
// Materials of a headless client: a name, a shader name, named texture
// properties ("_MainTex", "_AlphaTex", "_BumpMap"), named colours and named
// floats ("_Outline"). What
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
    // Properties set under the old shader are kept.
    void SetShader(std::string shader) { shader_ = std::move(shader); }

    // Null clears the property (it then has no texture).
    void SetTexture(std::string_view property, std::shared_ptr<const Texture> texture);
    std::shared_ptr<const Texture> GetTexture(std::string_view property) const;
    bool HasTexture(std::string_view property) const { return GetTexture(property) != nullptr; }

    void SetColor(std::string_view property, glm::vec4 color);
    // White when the property was never set.
    glm::vec4 GetColor(std::string_view property) const;

    // "_MainTex".
    std::shared_ptr<const Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<const Texture> texture) {
        SetTexture("_MainTex", std::move(texture));
    }

    void SetFloat(std::string_view property, float value);
    // 0 when the property was never set.
    float GetFloat(std::string_view property) const;
    // Whether a texture, colour or float of that name was set.
    bool HasProperty(std::string_view property) const;

private:
    std::string name_;
    std::string shader_;
    std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures_;
    std::map<std::string, glm::vec4, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
};

using MaterialPtr = std::shared_ptr<Material>;

// Materials by resource path, as the app's templates register them.
class Materials {
public:
    // Replaces one registered under the same path.
    static void Register(std::string path, Material material);
    // Null for a path nothing registered.
    static std::shared_ptr<const Material> Load(std::string_view path);
};

}  // namespace engine
