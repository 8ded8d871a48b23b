/*
 * Picks a material and fills its texture slots from resources loaded in the background. Start runs
 * ForceLoad, which settles the material first and then calls LoadTexture for each id; each
 * accepted id starts its own LoadInBackground task. OnTextureLoaded is a separate way in, for a
 * bundle loaded elsewhere, and ends the component.
 */
#include "game/foundation/runtime_texture_loader.h"

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "game/foundation/configuration.h"
#include "game/foundation/service_hooks.h"

void RuntimeTextureLoader::Start() {
    ForceLoad();
}

void RuntimeTextureLoader::ForceLoad() {
    // An id outside the list, or a missing renderer, leaves the material field as it was. With two
    // materials, id 2 takes index 1 and id 3 changes nothing.
    if (auto* renderer = GetComponent<engine::Renderer>()) {
        const auto& materials = renderer->materials();
        if (materialID == 0 && !materials.empty())
            material = materials.front();
        else if (materialID >= 1 && static_cast<size_t>(materialID) <= materials.size())
            material = materials[static_cast<size_t>(materialID) - 1];
    }
    LoadTexture(TextureID, "_MainTex");
    if (!AlphaID.empty())
        LoadTexture(AlphaID, "_AlphaTex");
    if (!NormalID.empty())
        LoadTexture(NormalID, "_BumpMap");
}

void RuntimeTextureLoader::LoadTexture(const std::string& textureID,
                                       const std::string& textureName) {
    if (!material || textureID.empty())
        return;
    // The hook is tested before the call because calling an empty std::function throws; an empty
    // hook counts as no battle.
    const bool battleRunning = ServiceHooks::battleRunning && ServiceHooks::battleRunning();
    if (!Configuration::EnableRuntimeTextures() && battleRunning)
        return;
    StartTask(LoadInBackground(Folder + textureID, textureName));
}

// The strings are taken by value because the task outlives the caller's temporaries while it waits
// for the request.
engine::Task RuntimeTextureLoader::LoadInBackground(std::string path, std::string textureName) {
    auto request = engine::Resources::LoadAsync(path, engine::AssetType::Texture);
    if (!request) {
        material->SetTexture(textureName, nullptr);
        co_return;
    }
    co_await request;
    material->SetTexture(textureName, request->As<engine::Texture>());
}

void RuntimeTextureLoader::OnTextureLoaded(bool success,
                                           const std::shared_ptr<engine::AssetBundle>& bundle,
                                           AssetLoaderParameters& /*parameters*/) {
    if (success && bundle && material) {
        if (auto first = bundle->FirstAsset())
            material->SetTexture("_MainTex",
                                 std::dynamic_pointer_cast<const engine::Texture>(first));
    }
    // Reached after a failed load too, so the component goes away whatever the answer was.
    engine::Destroy(this);
}
