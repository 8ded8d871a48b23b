#pragma once
// LoadManager: the driver of asset loaders. Their waiting tasks run on its
// object, and every fixed step it lets each registered loader report its
// progress, in registration order. Its object is kept through scene loads,
// so a load started in one scene is still answered in the next.
// LevelLoader holds the asset loader of the current battle map's bundle.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

class AssetLoader;

class LoadManager final : public engine::Component {
public:
    static LoadManager* Instance();

    static void AddAssetLoader(const std::shared_ptr<AssetLoader>& loader);
    // Removes the first registration of the loader.
    static void RemoveAssetLoader(const std::shared_ptr<AssetLoader>& loader);
    static size_t AssetLoaderCount();

    // The location of a bundle file among the app's packaged assets: on
    // Android "jar:file://<data path>!/assets/<name>", in the editor
    // "file://<data path>/StreamingAssets/<name>", elsewhere the name itself
    // when it is a file or web address, else "".
    static std::string getLoadingURL(std::string_view name);

    void FixedUpdate() override;
};

class LevelLoader {
public:
    static const std::shared_ptr<AssetLoader>& Loader();
    static void SetLoader(std::shared_ptr<AssetLoader> loader);
};
