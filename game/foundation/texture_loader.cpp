/*
 * Lets requests for the same texture ID share one loader, kept in a map by that ID. A request
 * writes its ID and a reference to its asker into its own parameter table, which travels with the
 * callback. When the loader reports back, OnBundle reads both from the table to find the loader
 * and the component to answer. The single instance lives in a static slot and is created on
 * demand.
 */
#include "game/foundation/texture_loader.h"

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "game/foundation/load_manager.h"
#include "game/foundation/runtime_texture_loader.h"

namespace {

std::unique_ptr<TextureLoader>& Slot() {
    static std::unique_ptr<TextureLoader> instance;
    static engine::StaticReset reset("TextureLoader", [] { instance.reset(); });
    return instance;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// After a static reset, or after SetInstance was given null, the next call creates a fresh
// instance with an empty map.
TextureLoader* TextureLoader::Instance() {
    auto& slot = Slot();
    if (!slot)
        slot = std::make_unique<TextureLoader>();
    return slot.get();
}

void TextureLoader::SetInstance(std::unique_ptr<TextureLoader> instance) {
    Slot() = std::move(instance);
}

// Null means the ID was not requested yet or its failed loader has been dropped.
std::shared_ptr<AssetLoader> TextureLoader::LoaderOf(const std::string& textureID) const {
    auto it = textureLoaders.find(textureID);
    return it == textureLoaders.end() ? nullptr : it->second;
}

std::shared_ptr<AssetLoaderCallback> TextureLoader::Callback(AssetLoaderParameters parameters) {
    return std::make_shared<AssetLoaderCallback>(
        std::move(parameters), [this](bool success, std::shared_ptr<engine::AssetBundle> bundle,
                                      AssetLoaderParameters& p) { OnBundle(success, bundle, p); });
}

void TextureLoader::LoadTexture(const std::string& textureID,
                                RuntimeTextureLoader* runtimeTextureLoader,
                                AssetLoaderParameters parameters, bool replaceListeners) {
    // These two entries replace whatever the caller had under the same keys. OnBundle reads them
    // back with std::any_cast, which needs exactly these stored types, so a change of type here
    // must be made there too.
    parameters[TEXTURE_ID_KEY] = textureID;
    parameters[LOADER_KEY] = engine::Ref<RuntimeTextureLoader>(runtimeTextureLoader);
    auto it = textureLoaders.find(textureID);
    if (it == textureLoaders.end()) {
        textureLoaders[textureID] = DownloadTexture(textureID, std::move(parameters));
        return;
    }
    const std::shared_ptr<AssetLoader>& loader = it->second;
    // A finished loader answers inside this call, so the component's OnTextureLoaded runs before
    // LoadTexture returns.
    if (loader->IsDone()) {
        if (runtimeTextureLoader)
            runtimeTextureLoader->OnTextureLoaded(true, loader->AssetBundle(), parameters);
        return;
    }
    // Both forms add the caller: replacing the first listener would leave an
    // earlier caller without its answer.
    engine::Log::Info(
        replaceListeners
            ? "[LoadManger] LoadTexture(): Texture is currently being loaded! Adding callback!"
            : "[LoadManger] LoadTexture(): Texture is being loaded for another object! Adding "
              "callback!");
    loader->AddCallback(Callback(std::move(parameters)));
}

std::shared_ptr<AssetLoader> TextureLoader::DownloadTexture(const std::string& textureID,
                                                            AssetLoaderParameters parameters) {
    // Only the address is lowercased. The map key keeps the caller's spelling, so "Wood" and
    // "wood" get two loaders for the same address.
    auto loader = std::make_shared<AssetLoader>(LoadManager::getLoadingURL(
        Lower(textureID) + std::string(engine::AssetBundles::kFileExtension)));
    loader->LoadAssetBundle(Callback(std::move(parameters)), true, VERSION_TEXTURES);
    return loader;
}

void TextureLoader::OnBundle(bool success, const std::shared_ptr<engine::AssetBundle>& /*bundle*/,
                             AssetLoaderParameters& parameters) {
    const auto* id = std::any_cast<std::string>(&parameters[TEXTURE_ID_KEY]);
    const auto* asker = std::any_cast<engine::Ref<RuntimeTextureLoader>>(&parameters[LOADER_KEY]);
    if (!id)
        return;
    // This shared copy keeps the loader alive past the erase below, since its bundle is still read
    // at the end. If the entry is already gone, the loader is null, the erase is skipped and the
    // component receives a null bundle.
    std::shared_ptr<AssetLoader> loader = LoaderOf(*id);
    if (!success && loader && loader->HasFailed()) {
        // Forgotten once every listener has heard: the next request loads anew.
        textureLoaders.erase(*id);
    }
    // The check comes after the erase, so a failed load is forgotten even when there is no
    // component left to answer.
    RuntimeTextureLoader* component = asker ? asker->Get() : nullptr;
    if (!component)
        return;
    component->OnTextureLoaded(success, loader ? loader->AssetBundle() : nullptr, parameters);
}
