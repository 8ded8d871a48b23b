// Sections: [state] loaded bundles and pending loads; [manifest] reading a
// bundle folder; [driver] the per-frame loading; [api] the public calls.

#include "engine/resources/asset_bundle.h"

#include <map>
#include <set>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/device/private_files.h"
#include "engine/json/json_read.h"
#include "engine/resources/resource_paths.h"
#include "engine/resources/resources.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

using detail::LowerAscii;
using files::ReadWholeFile;

// [SECTION] state

struct State {
    std::map<std::string, std::weak_ptr<AssetBundle>> loaded;  // by lower-case name
    std::set<std::string> loading;
    std::vector<std::shared_ptr<AssetBundleRequest>> pending;
    FrameHookId pollHook = 0;
};

State& S() {
    static State s;
    static StaticReset reset("engine.AssetBundles", [] {
        if (s.pollHook != 0)
            FrameHooks::Remove(s.pollHook);
        s = State{};
    });
    return s;
}

// [SECTION] manifest

// "file:///data/harbour.bundle", "jar:file://x!/assets/harbour.bundle" and
// "harbour" all name the bundle "harbour.bundle" or "harbour".
std::string NameOfLocation(std::string_view location) {
    std::string text(location);
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    if (size_t q = text.find_first_of("?#"); q != std::string::npos)
        text.resize(q);
    return std::string(detail::LastSegment(text));
}

std::optional<fs::path> FindFolder(const std::string& name) {
    const fs::path root = Resources::DataFolder() / "bundles";
    const std::string wanted = LowerAscii(name);
    std::string bare = wanted;
    if (bare.ends_with(AssetBundles::kFileExtension)) {
        bare.resize(bare.size() - AssetBundles::kFileExtension.size());
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        if (!entry.is_directory(ec) || entry.is_symlink(ec))
            continue;
        const std::string found = LowerAscii(entry.path().filename().string());
        if (found == wanted || found == bare)
            return entry.path();
    }
    return std::nullopt;
}

uint64_t FolderSize(const fs::path& folder) {
    uint64_t size = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            size += it->file_size(ec);
    }
    return size;
}

}  // namespace

// [SECTION] driver

struct detail::BundleDriver {
    // Reads the manifest into the request; an error text when it cannot.
    static std::string Start(AssetBundleRequest& r) {
        const std::string name = NameOfLocation(r.location_);
        const std::string key = LowerAscii(name);
        if (name.empty() || name == "." || name == "..") {
            return "asset bundle location \"" + r.location_ + "\" names no bundle";
        }
        auto folder = FindFolder(name);
        if (!folder)
            return "asset bundle \"" + name + "\" not found";
        const std::string bundleKey = LowerAscii(folder->filename().string());
        State& s = S();
        if (auto it = s.loaded.find(bundleKey); it != s.loaded.end() && !it->second.expired()) {
            return "asset bundle \"" + name + "\" is already loaded";
        }
        if (s.loading.contains(bundleKey))
            return "asset bundle \"" + name + "\" is already loading";

        auto text = ReadWholeFile(*folder / "bundle.json");
        if (!text)
            return "asset bundle \"" + name + "\" has no bundle.json";
        const auto manifest = json::TryParseObject(*text);
        if (!manifest) {
            return "asset bundle \"" + name + "\" has an unreadable bundle.json";
        }
        auto bundle = std::make_shared<AssetBundle>();
        bundle->name_ = folder->filename().string();
        const json::Context ctx((*folder / "bundle.json").string());
        try {
            bundle->version_ = json::ReadOr<int32_t>(*manifest, "version", 1, ctx);
            if (r.version_ != 0 && r.version_ != bundle->version_) {
                return "asset bundle \"" + name + "\" has version " +
                       std::to_string(bundle->version_) + ", not the requested " +
                       std::to_string(r.version_);
            }
            if (const nlohmann::json* assets = json::ArrayOr(*manifest, "assets", ctx)) {
                for (size_t i = 0; i < assets->size(); ++i) {
                    std::string error = AddAsset(*bundle, r, *folder, (*assets)[i],
                                                 ctx.Member("assets").Element(i));
                    if (!error.empty())
                        return "asset bundle \"" + name + "\": " + error;
                }
            }
            if (const nlohmann::json* scenes = json::ArrayOr(*manifest, "scenes", ctx)) {
                for (size_t i = 0; i < scenes->size(); ++i) {
                    bundle->scenes_.push_back(
                        json::As<std::string>((*scenes)[i], ctx.Member("scenes").Element(i)));
                }
            }
        } catch (const json::Error& e) {
            // The bundle is one unit: any bad member fails the whole load.
            return "asset bundle \"" + name + "\": " + e.what();
        }
        bundle->size_ = FolderSize(*folder);
        r.building_ = std::move(bundle);
        s.loading.insert(bundleKey);
        return {};
    }

    static std::string AddAsset(AssetBundle& bundle, AssetBundleRequest& r, const fs::path& folder,
                                const nlohmann::json& a, const json::Context& at) {
        const std::string name = json::Read<std::string>(a, "name", at);
        const std::string type = json::ReadOr(a, "type", "", at);
        const std::string path = bundle.name_ + "/" + name;
        std::string file;
        if (type == "texture") {
            bundle.assets_.push_back(std::make_shared<Texture>(
                name, path, json::ReadOr(a, "width", 0, at), json::ReadOr(a, "height", 0, at)));
        } else if (type == "audio") {
            bundle.assets_.push_back(
                std::make_shared<AudioClip>(name, path, json::ReadOr(a, "length", 0.0f, at)));
        } else if (type == "text") {
            auto clean = Resources::NormalizePath(json::ReadOr(a, "file", "", at));
            if (!clean)
                return "the asset \"" + name + "\" has no usable file";
            file = (folder / *clean).string();
            bundle.assets_.push_back(nullptr);  // read when its turn comes
        } else {
            return "the asset \"" + name + "\" has the unknown type \"" + type + "\"";
        }
        r.files_.push_back({name, std::move(file)});
        return {};
    }

    // Loads the next asset; an error text when it cannot.
    static std::string Step(AssetBundleRequest& r) {
        AssetBundle& bundle = *r.building_;
        const size_t i = r.next_++;
        const AssetBundleRequest::Pending& p = r.files_[i];
        if (p.file.empty())
            return {};
        auto text = ReadWholeFile(p.file);
        if (!text) {
            return "asset bundle \"" + bundle.name_ + "\": the file of the asset \"" + p.name +
                   "\" is missing";
        }
        bundle.assets_[i] =
            std::make_shared<TextAsset>(p.name, bundle.name_ + "/" + p.name, std::move(*text));
        return {};
    }

    static void Fail(AssetBundleRequest& r, std::string error) {
        if (r.building_)
            S().loading.erase(LowerAscii(r.building_->name_));
        r.building_.reset();
        Log::Error("[AssetBundles] {}", error);
        r.Complete(std::move(error));
    }

    static void Finish(AssetBundleRequest& r) {
        State& s = S();
        const std::string key = LowerAscii(r.building_->name_);
        s.loading.erase(key);
        s.loaded[key] = r.building_;
        r.bundle_ = std::move(r.building_);
        r.Complete();
    }

    // One frame of one load; true when it is over.
    static bool Poll(AssetBundleRequest& r) {
        if (!r.started_) {
            r.started_ = true;
            if (std::string error = Start(r); !error.empty()) {
                Fail(r, std::move(error));
                return true;
            }
        }
        const size_t total = r.files_.size();
        if (r.next_ < total) {
            if (std::string error = Step(r); !error.empty()) {
                Fail(r, std::move(error));
                return true;
            }
            r.SetProgress(static_cast<float>(r.next_) / static_cast<float>(total));
        }
        if (r.next_ < total)
            return false;
        Finish(r);
        return true;
    }

    static void PollAll() {
        State& s = S();
        std::vector<std::shared_ptr<AssetBundleRequest>> due;
        due.swap(s.pending);
        std::vector<std::shared_ptr<AssetBundleRequest>> later;
        for (auto& request : due) {
            try {
                if (!Poll(*request))
                    later.push_back(request);
            } catch (const std::exception& e) {
                Log::Error("[AssetBundles] a handler of the load of \"{}\" failed: {}",
                           request->location(), e.what());
            }
        }
        // Loads started by a handler above are already in `pending`.
        later.insert(later.end(), s.pending.begin(), s.pending.end());
        s.pending.swap(later);
    }
};

// [SECTION] api

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const auto& a : assets_)
        names.push_back(a->name());
    return names;
}

std::vector<std::shared_ptr<const Asset>> AssetBundle::LoadAllAssets() const {
    if (!loaded_)
        return {};
    return {assets_.begin(), assets_.end()};
}

std::shared_ptr<const Asset> AssetBundle::FirstAsset() const {
    return loaded_ && !assets_.empty() ? assets_.front() : nullptr;
}

std::shared_ptr<const Asset> AssetBundle::LoadAsset(std::string_view name, AssetType type) const {
    if (!loaded_)
        return nullptr;
    const std::string wanted = LowerAscii(name);
    for (const auto& a : assets_) {
        if (LowerAscii(a->name()) == wanted && (type == AssetType::Any || a->type() == type)) {
            return a;
        }
    }
    return nullptr;
}

bool AssetBundle::Contains(std::string_view name) const {
    const std::string wanted = LowerAscii(name);
    for (const auto& a : assets_) {
        if (LowerAscii(a->name()) == wanted)
            return true;
    }
    return false;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!loaded_)
        return;
    loaded_ = false;
    State& s = S();
    auto it = s.loaded.find(LowerAscii(name_));
    if (it != s.loaded.end() && it->second.lock().get() == this)
        s.loaded.erase(it);
    if (unloadAllLoadedObjects) {
        for (auto& a : assets_)
            a->loaded_ = false;
    }
}

std::shared_ptr<AssetBundleRequest> AssetBundles::LoadAsync(std::string_view location,
                                                            int32_t version) {
    auto request = std::make_shared<AssetBundleRequest>(std::string(location), version);
    State& s = S();
    s.pending.push_back(request);
    if (s.pollHook == 0) {
        s.pollHook = FrameHooks::Add(FramePhase::PollIO, detail::BundleDriver::PollAll);
    }
    return request;
}

std::vector<std::string> AssetBundles::LoadedBundles() {
    std::vector<std::string> names;
    for (const auto& [key, bundle] : S().loaded) {
        if (auto b = bundle.lock())
            names.push_back(b->name());
    }
    return names;
}

size_t AssetBundles::PendingRequests() {
    return S().pending.size();
}

}  // namespace engine
