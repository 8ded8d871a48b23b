#pragma once
// Asset bundles: folders under "<data>/bundles/", each with a manifest
// "bundle.json" that lists its assets in order:
//
//   {"version": 1,
//    "assets": [{"name": "harbour_tex", "type": "texture", "width": 512, "height": 512},
//               {"name": "horn", "type": "audio", "length": 1.5},
//               {"name": "notes", "type": "text", "file": "notes.txt"}],
//    "scenes": ["harbour"]}
//
// A load names the bundle (or a location whose last part names it, such as
// "file:///…/harbour.bundle") and finishes on a later frame, one asset per
// frame, with progress; it fails with an error text when the bundle is
// missing, unreadable, of another version or already loaded. Unloading with
// the loaded objects makes every asset taken from the bundle read as not
// loaded. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/resources/asset.h"

namespace engine {

namespace detail {
struct BundleDriver;
}

class AssetBundle {
public:
    const std::string& name() const { return name_; }
    int32_t version() const { return version_; }
    // Bytes of the bundle's files.
    uint64_t size() const { return size_; }
    bool IsLoaded() const { return loaded_; }

    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const { return scenes_; }
    // In the manifest's order; empty once unloaded.
    std::vector<std::shared_ptr<const Asset>> LoadAllAssets() const;
    // The first asset, or null for a bundle without assets.
    std::shared_ptr<const Asset> FirstAsset() const;
    // By name (any letter case); null when absent or of another type.
    std::shared_ptr<const Asset> LoadAsset(std::string_view name,
                                           AssetType type = AssetType::Any) const;
    bool Contains(std::string_view name) const;

    // Frees the bundle's name for a new load; with `unloadAllLoadedObjects`
    // every asset taken from it reads as not loaded.
    void Unload(bool unloadAllLoadedObjects);

private:
    friend struct detail::BundleDriver;
    std::string name_;
    int32_t version_ = 1;
    uint64_t size_ = 0;
    bool loaded_ = true;
    std::vector<std::shared_ptr<Asset>> assets_;
    std::vector<std::string> scenes_;
};

class AssetBundleRequest final : public AsyncOperation {
public:
    AssetBundleRequest(std::string location, int32_t version)
        : location_(std::move(location)), version_(version) {}
    const std::string& location() const { return location_; }
    int32_t version() const { return version_; }
    // The bundle once done; null when the load failed (see error()).
    const std::shared_ptr<AssetBundle>& bundle() const { return bundle_; }

private:
    friend struct detail::BundleDriver;
    std::string location_;
    int32_t version_;
    std::shared_ptr<AssetBundle> bundle_;
    // Filled while loading.
    std::shared_ptr<AssetBundle> building_;
    struct Pending {
        std::string name;
        std::string file;  // empty for records, which need no reading
    };
    std::vector<Pending> files_;  // per asset, in order
    size_t next_ = 0;
    bool started_ = false;
};

class AssetBundles {
public:
    // The file extension of bundle names; a folder may be named with or
    // without it.
    static constexpr std::string_view kFileExtension = ".bundle";

    // Version 0 takes any version of the bundle; another number must equal
    // the manifest's "version" (1 when not given).
    static std::shared_ptr<AssetBundleRequest> LoadAsync(std::string_view location,
                                                         int32_t version = 0);
    // Names of the bundles loaded and not unloaded.
    static std::vector<std::string> LoadedBundles();
    static size_t PendingRequests();
};

}  // namespace engine
