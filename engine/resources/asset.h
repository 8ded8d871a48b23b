#pragma once
// Loaded assets: text assets (also the binary ones), and textures and audio
// clips as named records of their sizes and lengths, which is all a headless
// client reads of them. Assets are shared and immutable; a handle stays
// usable after the asset is dropped from the resource cache.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AssetType : uint8_t { Any, Text, Texture, AudioClip, Prefab };
std::string_view AssetTypeName(AssetType type);

class Asset {
public:
    virtual ~Asset() = default;
    AssetType type() const { return type_; }
    // The asset's own name: the last part of its path, in the case the data has.
    const std::string& name() const { return name_; }
    // The resource path it was found under, in the case the data has.
    const std::string& path() const { return path_; }
    // False once the bundle it came from was unloaded with its objects.
    bool IsLoaded() const { return loaded_; }

protected:
    Asset(AssetType type, std::string name, std::string path)
        : type_(type), name_(std::move(name)), path_(std::move(path)) {}

private:
    friend class AssetBundle;
    AssetType type_;
    std::string name_;
    std::string path_;
    bool loaded_ = true;
};

class TextAsset final : public Asset {
public:
    TextAsset(std::string name, std::string path, std::string content)
        : Asset(AssetType::Text, std::move(name), std::move(path)), content_(std::move(content)) {}

    const std::string& text() const { return content_; }
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(content_.data()), content_.size()};
    }
    // The lines of the text (see SplitLines).
    std::vector<std::string> Lines() const;

private:
    std::string content_;
};

class Texture final : public Asset {
public:
    Texture(std::string name, std::string path, int32_t width, int32_t height)
        : Asset(AssetType::Texture, std::move(name), std::move(path)),
          width_(width),
          height_(height) {}
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    int32_t width_;
    int32_t height_;
};

class AudioClip final : public Asset {
public:
    AudioClip(std::string name, std::string path, float length)
        : Asset(AssetType::AudioClip, std::move(name), std::move(path)), length_(length) {}
    // Seconds.
    float length() const { return length_; }

private:
    float length_;
};

// Lines as a line reader gives them: "\n", "\r\n" and "\r" each end a line;
// an empty line is a line; a line end at the very end adds no empty line;
// an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace engine
