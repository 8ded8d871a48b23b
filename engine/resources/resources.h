#pragma once
// Resources by path from the data folder: text and binary assets, textures
// and audio clips (records listed in "_assets.json" manifests), and prefabs,
// which are builders registered by path.
//
// Paths are relative to the data folder, use "/", leave out the file's
// extension ("Gui/Icons/errorIcon", "WeaponConfig/config") and match letters
// in any case. A path that could leave the data folder (absolute, "..") is
// refused with a warning and finds nothing. The folder is indexed once;
// lookups never scan it (Refresh indexes it again). "bundles/" holds asset
// bundles, not resources.
//
// A manifest "_assets.json" describes the textures and clips of its folder:
//   {"textures": {"errorIcon": {"width": 64, "height": 64}},
//    "audio": {"click": {"length": 0.25}}}
//
// Background requests finish on a later frame, in the PollIO frame hook.
// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/resources/asset.h"

namespace engine {

class GameObject;
namespace detail {
struct ResourceDriver;
}

class ResourceRequest final : public AsyncOperation {
public:
    ResourceRequest(std::string path, AssetType wanted) : path_(std::move(path)), wanted_(wanted) {}

    const std::string& path() const { return path_; }
    AssetType wanted() const { return wanted_; }
    // What was found once done: an asset, a built prefab, or neither when
    // nothing of the wanted type has the path (not an error).
    const std::shared_ptr<const Asset>& asset() const { return asset_; }
    GameObject* prefab() const { return prefab_; }
    bool found() const { return asset_ != nullptr || prefab_ != nullptr; }
    // The found asset's own name; for a prefab the last part of its path.
    const std::string& name() const { return name_; }
    template <class T>
    std::shared_ptr<const T> As() const {
        return std::dynamic_pointer_cast<const T>(asset_);
    }

private:
    friend struct detail::ResourceDriver;
    std::string path_;
    AssetType wanted_;
    std::shared_ptr<const Asset> asset_;
    GameObject* prefab_ = nullptr;
    std::string name_;
};

class Resources {
public:
    // [SECTION] the data folder
    // SHOOTER_DATA_DIR from the environment, else the build's data folder.
    static std::filesystem::path DataFolder();
    static void SetDataFolder(std::filesystem::path folder);
    // Indexes the data folder again (files added while running).
    static void Refresh();
    // The clean form of a path ("a//b/./c" is "a/b/c"), or nothing when it
    // is refused.
    static std::optional<std::string> NormalizePath(std::string_view path);

    // [SECTION] text and binary assets
    static std::shared_ptr<const TextAsset> LoadText(std::string_view path);
    static std::optional<std::vector<std::string>> LoadLines(std::string_view path);
    static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view path);

    // [SECTION] textures and audio clips
    // Loaded once and kept until unloaded; a handle outlives the unload.
    static std::shared_ptr<const Texture> LoadTexture(std::string_view path);
    static std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view path);
    static void UnloadAsset(const std::shared_ptr<const Asset>& asset);
    static void UnloadUnusedAssets();

    // [SECTION] prefabs
    using PrefabBuilder = std::function<GameObject*()>;
    // A later registration of the same path (in any case) replaces it.
    static bool RegisterPrefab(std::string_view path, PrefabBuilder builder);
    static void UnregisterPrefab(std::string_view path);
    static bool HasPrefab(std::string_view path);
    // Calls the path's builder; null when none is registered.
    static GameObject* LoadPrefab(std::string_view path);

    // [SECTION] lookups
    // Whether the path names something of the type (Any: of any type).
    static bool Exists(std::string_view path, AssetType type = AssetType::Any);
    // Every resource path under the folder (recursive), in the data's case,
    // sorted; with Any, of every type.
    static std::vector<std::string> ListPaths(std::string_view folder,
                                              AssetType type = AssetType::Any);

    // [SECTION] background requests
    // Looks for a prefab, then a texture, an audio clip, a text asset. Null
    // for a refused path.
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path,
                                                      AssetType type = AssetType::Any);
    static size_t PendingRequests();
};

}  // namespace engine
