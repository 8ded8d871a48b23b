/*
 * Keeps the registered asset loaders and the current level loader in one function-local state,
 * shared by the static calls and the component's fixed step. The list is created by the first
 * registration, so the other list functions first check that it exists. Setting the level loader
 * does not register it for updates; that takes a separate AddAssetLoader call.
 */
#include "game/foundation/load_manager.h"

#include <algorithm>

#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/resources/resources.h"
#include "game/foundation/asset_loader.h"

namespace {

struct State {
    std::unique_ptr<std::vector<std::shared_ptr<AssetLoader>>> assetLoaders;
    std::shared_ptr<AssetLoader> level;
};

State& S() {
    static State s;
    // Registered once, on the first call. Replacing the whole State drops the list and the level
    // loader together with their shared references.
    static engine::StaticReset reset("LoadManager.statics", [] { s = State{}; });
    return s;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps the length, so a text shorter than the prefix compares unequal instead of
    // throwing.
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

LoadManager* LoadManager::Instance() {
    return engine::LazyPersistentComponent<LoadManager>("LoadManager");
}

void LoadManager::AddAssetLoader(const std::shared_ptr<AssetLoader>& loader) {
    State& s = S();
    if (!s.assetLoaders)
        s.assetLoaders = std::make_unique<std::vector<std::shared_ptr<AssetLoader>>>();
    // Duplicates are kept: a loader added twice is updated twice per fixed step and needs two
    // removals.
    s.assetLoaders->push_back(loader);
}

void LoadManager::RemoveAssetLoader(const std::shared_ptr<AssetLoader>& loader) {
    auto& list = S().assetLoaders;
    if (!list)
        return;
    // Matches by pointer identity and ignores an unknown loader. Erasing from the vector keeps the
    // order of the rest.
    if (auto it = std::find(list->begin(), list->end(), loader); it != list->end())
        list->erase(it);
}

size_t LoadManager::AssetLoaderCount() {
    const auto& list = S().assetLoaders;
    return list ? list->size() : 0;
}

void LoadManager::FixedUpdate() {
    auto& list = S().assetLoaders;
    if (!list)
        return;
    // By index, without a copy: a step only reports progress, so the list
    // does not change under it, and the fixed step allocates nothing.
    for (size_t i = 0; i < list->size(); ++i)
        (*list)[i]->Update();
}

std::string LoadManager::getLoadingURL(std::string_view name) {
    const std::string dataPath = engine::Resources::DataFolder().string();
    switch (engine::Device::GetPlatform()) {
        case engine::Platform::Android:
            return "jar:file://" + dataPath + "!/assets/" + std::string(name);
        case engine::Platform::Editor:
            return "file://" + dataPath + "/StreamingAssets/" + std::string(name);
        default:
            if (StartsWith(name, "file://") || StartsWith(name, "http://"))
                return std::string(name);
            return {};
    }
}

const std::shared_ptr<AssetLoader>& LevelLoader::Loader() {
    return S().level;
}

void LevelLoader::SetLoader(std::shared_ptr<AssetLoader> loader) {
    S().level = std::move(loader);
}
