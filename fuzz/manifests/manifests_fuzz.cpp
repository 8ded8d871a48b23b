// Puts the fuzzer's text in a data folder as a manifest and reads it the way
// the app does. The first byte chooses: 'a' a folder's "_assets.json", any
// other a bundle's "bundle.json" (with a "notes.txt" beside it). No exception
// may escape, a bundle load must finish (loaded or failed with a reason)
// within a frame per asset, and what was read, written back as a manifest,
// must read again the same.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/resources.h"
#include "fuzz/fuzz_check.h"

namespace fs = std::filesystem;
using engine::AssetType;
using engine::Resources;
using Json = nlohmann::json;

namespace {

fs::path g_data;

void WriteFile(const fs::path& file, std::string_view content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    FUZZ_CHECK(static_cast<bool>(out));
}

void Reindex() {
    Resources::SetDataFolder(g_data);
}

// [SECTION] a folder's manifest

// The textures and clips listed under "Gui", as the manifest that lists them.
Json ReadFolder() {
    Json manifest = {{"textures", Json::object()}, {"audio", Json::object()}};
    for (const std::string& path : Resources::ListPaths("Gui", AssetType::Texture)) {
        FUZZ_CHECK(path.starts_with("Gui/") && Resources::Exists(path, AssetType::Texture));
        const auto texture = Resources::LoadTexture(path);
        FUZZ_CHECK(texture && texture->path() == path);
        manifest["textures"][path.substr(4)] = {{"width", texture->width()},
                                                {"height", texture->height()}};
    }
    for (const std::string& path : Resources::ListPaths("Gui", AssetType::AudioClip)) {
        FUZZ_CHECK(path.starts_with("Gui/") && Resources::Exists(path, AssetType::AudioClip));
        const auto clip = Resources::LoadAudioClip(path);
        FUZZ_CHECK(clip && clip->path() == path);
        manifest["audio"][path.substr(4)] = {{"length", clip->length()}};
    }
    return manifest;
}

void FolderManifest(std::string_view text) {
    WriteFile(g_data / "Gui" / "_assets.json", text);
    Reindex();
    const Json first = ReadFolder();
    WriteFile(g_data / "Gui" / "_assets.json", first.dump());
    Reindex();
    FUZZ_CHECK(ReadFolder() == first);
}

// [SECTION] a bundle's manifest

// Loads the bundle "b"; null when the load failed (with a reason).
std::shared_ptr<engine::AssetBundle> LoadBundle(size_t assets) {
    auto request = engine::AssetBundles::LoadAsync("b");
    for (size_t polls = 0; polls < assets + 2 && !request->isDone(); ++polls)
        engine::FrameHooks::Run(engine::FramePhase::PollIO);
    FUZZ_CHECK(request->isDone());
    FUZZ_CHECK(request->Failed() == !request->bundle());
    return request->bundle();
}

// The bundle as a manifest, its texts as files beside it.
Json WriteBack(const engine::AssetBundle& bundle, const fs::path& folder) {
    Json assets = Json::array();
    size_t index = 0;
    for (const auto& asset : bundle.LoadAllAssets()) {
        FUZZ_CHECK(asset != nullptr);
        Json a = {{"name", asset->name()}};
        if (auto t = std::dynamic_pointer_cast<const engine::Texture>(asset)) {
            a["type"] = "texture";
            a["width"] = t->width();
            a["height"] = t->height();
        } else if (auto c = std::dynamic_pointer_cast<const engine::AudioClip>(asset)) {
            a["type"] = "audio";
            a["length"] = c->length();
        } else if (auto x = std::dynamic_pointer_cast<const engine::TextAsset>(asset)) {
            const std::string file = "text-" + std::to_string(index) + ".txt";
            WriteFile(folder / file, x->text());
            a["type"] = "text";
            a["file"] = file;
            a["text"] = Json::binary({x->bytes().begin(), x->bytes().end()});
        } else {
            FUZZ_CHECK(!"an asset of no known type");
        }
        ++index;
        assets.push_back(std::move(a));
    }
    return {
        {"version", bundle.version()}, {"assets", assets}, {"scenes", bundle.GetAllScenePaths()}};
}

// The manifest without what only the comparison needs.
std::string ManifestText(Json manifest) {
    for (Json& a : manifest["assets"])
        a.erase("text");
    return manifest.dump();
}

void BundleManifest(std::string_view text) {
    const fs::path folder = g_data / "bundles" / "b";
    WriteFile(folder / "bundle.json", text);
    WriteFile(folder / "notes.txt", "quay");
    const Json parsed = Json::parse(text, nullptr, false);
    size_t assets = 0;
    if (parsed.is_object() && parsed.contains("assets") && parsed["assets"].is_array())
        assets = parsed["assets"].size();

    const auto first = LoadBundle(assets);
    if (!first)
        return;
    FUZZ_CHECK(first->GetAllAssetNames().size() == first->LoadAllAssets().size());
    const fs::path again = g_data / "bundles" / "again";
    fs::create_directories(again);
    const Json written = WriteBack(*first, again);
    first->Unload(true);
    fs::remove_all(folder);
    fs::rename(again, folder);
    WriteFile(folder / "bundle.json", ManifestText(written));

    const auto second = LoadBundle(written["assets"].size());
    FUZZ_CHECK(second != nullptr);
    fs::create_directories(g_data / "unused");
    FUZZ_CHECK(WriteBack(*second, g_data / "unused") == written);
    second->Unload(true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    std::string pattern = (fs::temp_directory_path() / "manifests-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    g_data = fs::path(pattern) / "data";
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_data.parent_path(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::error_code ec;
    fs::remove_all(g_data, ec);
    fs::create_directories(g_data);
    Reindex();
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 'a')
        FolderManifest(text);
    else
        BundleManifest(text);
    engine::Statics::ResetAll();
    return 0;
}
