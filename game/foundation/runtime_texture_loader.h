#pragma once
// RuntimeTextureLoader: loads up to three textures of one material (main,
// alpha and normal map) from the packaged resources in the background when
// its object starts. On devices whose memory test switched runtime textures
// off it stays idle during battles. It also takes the answer of a texture
// bundle load (TextureLoader), after which it removes itself.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/resources/asset_bundle.h"
#include "game/foundation/asset_loader.h"

class RuntimeTextureLoader : public engine::Component {
public:
    RuntimeTextureLoader() = default;
    RuntimeTextureLoader(const RuntimeTextureLoader&) = default;

    engine::MaterialPtr material;
    std::string TextureID;
    std::string AlphaID;
    std::string NormalID;
    // Put in front of each id, without a separator.
    std::string Folder;
    // 0: the renderer's own material; n: its n-th material, counting from 1.
    int32_t materialID = 0;

    void Start() override;
    void ForceLoad();
    void LoadTexture(const std::string& textureID, const std::string& textureName);
    // The answer of a bundle load: the bundle's first asset becomes the main
    // texture; then the component destroys itself.
    virtual void OnTextureLoaded(bool success, const std::shared_ptr<engine::AssetBundle>& bundle,
                                 AssetLoaderParameters& parameters);

private:
    engine::Task LoadInBackground(std::string path, std::string textureName);
};
