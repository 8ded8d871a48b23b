#pragma once
// TextureLoader: shares one AssetLoader per texture bundle among the objects
// that ask for it and answers each of them through OnTextureLoaded. A
// bundle that has arrived answers later requests at once; one whose every
// transfer failed is forgotten, so the next request loads it again.

#include <map>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "game/foundation/asset_loader.h"

class RuntimeTextureLoader;

class TextureLoader {
public:
    // Parameter keys written into a request's table.
    static constexpr uint8_t TEXTURE_ID_KEY = 151;
    static constexpr uint8_t LOADER_KEY = 150;
    // The version texture bundles are cached under.
    static constexpr int32_t VERSION_TEXTURES = 1;

    static TextureLoader* Instance();
    static void SetInstance(std::unique_ptr<TextureLoader> instance);

    // Every caller is answered once the bundle is there, in the order they
    // asked; `replaceListeners` is kept for callers that pass it and makes
    // no caller lose its answer.
    void LoadTexture(const std::string& textureID, RuntimeTextureLoader* runtimeTextureLoader,
                     AssetLoaderParameters parameters, bool replaceListeners = true);
    std::shared_ptr<AssetLoader> DownloadTexture(const std::string& textureID,
                                                 AssetLoaderParameters parameters);

    std::shared_ptr<AssetLoader> LoaderOf(const std::string& textureID) const;

private:
    void OnBundle(bool success, const std::shared_ptr<engine::AssetBundle>& bundle,
                  AssetLoaderParameters& parameters);
    std::shared_ptr<AssetLoaderCallback> Callback(AssetLoaderParameters parameters);

    std::map<std::string, std::shared_ptr<AssetLoader>> textureLoaders;
};
