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
//
// A web address ("https://host/bundles/harbour.bundle") is downloaded with
// the engine's web transfers as one pack (bundle_pack.h); a pack that is
// cut short, damaged or too large fails the load and is never used. A load
// through the disk cache keeps each pack under the install's data folder by
// name and version and takes it from there while it is whole; a damaged
// cached pack is dropped and downloaded again. The app's packaged assets
// ("jar:file://…!/assets/NAME", "file://…/StreamingAssets/NAME") are served
// from the packaged-assets address when one is set, else from the data
// folder's "bundles/". Bundle names are single path parts of letters,
// digits, ".", "-" and "_", so no name reaches outside these folders.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/resources/asset.h"

namespace engine {

namespace http {
class Transfer;
}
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
    AssetBundleRequest(std::string location, int32_t version, bool cached = false)
        : location_(std::move(location)), version_(version), cached_(cached) {}
    const std::string& location() const { return location_; }
    int32_t version() const { return version_; }
    // Through the disk cache (web addresses only).
    bool cached() const { return cached_; }
    // Where the pack came from once done: downloaded or read from the cache.
    bool fromCache() const { return fromCache_; }
    // The bundle once done; null when the load failed (see error()).
    const std::shared_ptr<AssetBundle>& bundle() const { return bundle_; }

private:
    friend struct detail::BundleDriver;
    std::string location_;
    int32_t version_;
    bool cached_ = false;
    bool fromCache_ = false;
    std::shared_ptr<AssetBundle> bundle_;
    std::string url_;  // the web address, when downloaded
    std::string key_;  // the bundle's name as a key, once known
    std::shared_ptr<http::Transfer> transfer_;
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
    // the manifest's "version" (1 when not given). A web address is
    // downloaded whatever the cache holds.
    static std::shared_ptr<AssetBundleRequest> LoadAsync(std::string_view location,
                                                         int32_t version = 0);
    // A web address through the disk cache: the pack cached under this
    // version, else a download that is cached under it. Other locations
    // load as LoadAsync does.
    static std::shared_ptr<AssetBundleRequest> LoadFromCacheOrDownload(std::string_view location,
                                                                       int32_t version);
    // The bundle a pack holds, read without loading it (nothing is
    // registered or cached); null with `error` set for a pack that fails
    // its checks or whose manifest cannot be read.
    static std::shared_ptr<AssetBundle> ReadPack(std::string_view pack, std::string name,
                                                 std::string* error = nullptr);
    // Where the app's packaged assets are served ("https://host/bundles/");
    // empty: from the data folder.
    static void SetPackagedAssetsUrl(std::string url);
    static const std::string& PackagedAssetsUrl();
    // The disk cache: "<persistent data path>/bundles".
    static std::filesystem::path CacheFolder();
    // The web address a location is downloaded from; empty for a location
    // served from the data folder.
    static std::string WebAddressOf(std::string_view location);
    // Names of the bundles loaded and not unloaded.
    static std::vector<std::string> LoadedBundles();
    static size_t PendingRequests();
};

}  // namespace engine
