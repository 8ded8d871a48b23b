#pragma once
// A text shown in the world (a 3D text). Headless, the text and its
// alignment settings are what is kept; its renderer is the object's
// MeshRenderer, whose material carries the colour.

#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {

class TextMesh final : public Component {
public:
    TextMesh() = default;
    TextMesh(const TextMesh& other) = default;
    const std::string& text() const { return text_; }
    void SetText(std::string_view text) { text_.assign(text); }
    float characterSize() const { return characterSize_; }
    void SetCharacterSize(float size) { characterSize_ = size; }

private:
    std::string text_;
    float characterSize_ = 1;
};

}  // namespace engine
