// Sections: [state] loaded bundles and pending loads; [manifest] reading a
// bundle folder or pack; [web] downloads and the disk cache; [driver] the
// per-frame loading; [api] the public calls.

#include "engine/resources/asset_bundle.h"

#include <map>
#include <set>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/device/private_files.h"
#include "engine/http/transfer.h"
#include "engine/json/json_read.h"
#include "engine/resources/bundle_pack.h"
#include "engine/resources/resource_paths.h"
#include "engine/resources/resources.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

using detail::LowerAscii;
using files::ReadWholeFile;

// [SECTION] state

struct State {
    // Weak, so the registry does not keep a bundle alive; an entry whose bundle is gone counts as
    // not loaded.
    std::map<std::string, std::weak_ptr<AssetBundle>> loaded;  // by lower-case name
    // Keys claimed by loads under way, held from Claim until Finish or Fail, so two requests
    // cannot build the same bundle at once.
    std::set<std::string> loading;
    // Shared ownership keeps a request alive until its load is over, even if the caller drops its
    // handle.
    std::vector<std::shared_ptr<AssetBundleRequest>> pending;
    // 0 means that no hook is registered; Queue adds one with the first request.
    FrameHookId pollHook = 0;
    std::string packagedAssetsUrl;
};

State& S() {
    static State s;
    static StaticReset reset("engine.AssetBundles", [] {
        // The hook has to go before the state is replaced, because its id is lost with the old
        // state. The fresh state holds 0 again, so the next Queue registers a new hook.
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
    // A query or fragment is cut before the last segment is taken, so a slash inside it cannot be
    // mistaken for a path separator: "b/harbour.bundle?v=2/x" gives "harbour.bundle".
    if (size_t q = text.find_first_of("?#"); q != std::string::npos)
        text.resize(q);
    return std::string(detail::LastSegment(text));
}

// The key of a bundle name: lower case, without the file extension, so
// "Harbour.bundle" and "harbour" are one bundle.
std::string KeyOf(std::string_view name) {
    std::string key = LowerAscii(name);
    if (key.ends_with(AssetBundles::kFileExtension))
        key.resize(key.size() - AssetBundles::kFileExtension.size());
    return key;
}

// A single path part of letters, digits, ".", "-" and "_", not starting
// with a dot: such a name can only name a file inside its folder.
bool IsSafeName(std::string_view name) {
    // StartWeb relies on this before the name becomes part of a cache file's path. Separators fail
    // the character test, and ".." fails on its leading dot.
    if (name.empty() || name.size() > 128 || name.front() == '.')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool IsWebAddress(std::string_view location) {
    const std::string lower = LowerAscii(location.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

// The name inside the app's packaged assets, for a location of that form.
std::optional<std::string> PackagedAssetName(std::string_view location) {
    const std::string lower = LowerAscii(location);
    for (std::string_view marker :
         {std::string_view("!/assets/"), std::string_view("/streamingassets/")}) {
        if (!lower.starts_with("jar:file://") && !lower.starts_with("file://"))
            break;
        if (size_t at = lower.rfind(marker); at != std::string::npos)
            return std::string(location.substr(at + marker.size()));
    }
    return std::nullopt;
}

// A bundle folder under "bundles/", else a battle map's folder under "maps/"
// (each map folder is the map's bundle).
std::optional<fs::path> FindFolderIn(const fs::path& root, const std::string& name);

std::optional<fs::path> FindFolder(const std::string& name) {
    if (auto found = FindFolderIn(Resources::DataFolder() / "bundles", name))
        return found;
    return FindFolderIn(Resources::DataFolder() / "maps", name);
}

std::optional<fs::path> FindFolderIn(const fs::path& root, const std::string& name) {
    const std::string wanted = LowerAscii(name);
    // A request for "Harbour.bundle" matches a folder called "harbour.bundle" or "harbour". A
    // request for "harbour" matches only "harbour", in either case without regard to letter case.
    std::string bare = wanted;
    if (bare.ends_with(AssetBundles::kFileExtension)) {
        bare.resize(bare.size() - AssetBundles::kFileExtension.size());
    }
    std::error_code ec;
    // With the error code, a root that does not exist gives an empty loop instead of an exception,
    // so FindFolder can go on to the maps.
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
        // Links are left out, so the total counts only files that lie in the folder itself or its
        // subfolders.
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            size += it->file_size(ec);
    }
    return size;
}

}  // namespace

// [SECTION] driver

struct detail::BundleDriver {
    // Claims the bundle's name for this load; an error text when it is
    // loaded or loading already.
    static std::string Claim(AssetBundleRequest& r, const std::string& name) {
        const std::string key = KeyOf(name);
        State& s = S();
        // An expired entry does not block the name: once the last handle to a bundle is gone, it
        // can be loaded again without an Unload.
        if (auto it = s.loaded.find(key); it != s.loaded.end() && !it->second.expired()) {
            return "asset bundle \"" + name + "\" is already loaded";
        }
        if (s.loading.contains(key))
            return "asset bundle \"" + name + "\" is already loading";
        s.loading.insert(key);
        // Set only after both checks pass. Fail looks at key_ to decide whether this request owns
        // an entry in `loading`, so a refused request must leave it empty.
        r.key_ = key;
        return {};
    }

    // Reads a manifest into the request: assets in order, text assets
    // inline ("text") or, for a folder, from a file of the folder. The
    // bundle is one unit: any bad member fails the whole load.
    static std::string Build(AssetBundleRequest& r, const std::string& name,
                             std::string_view manifestText, const fs::path* folder) {
        const auto manifest = json::TryParseObject(manifestText);
        if (!manifest) {
            return "asset bundle \"" + name + "\" has an unreadable " +
                   (folder ? "bundle.json" : "manifest");
        }
        auto bundle = std::make_shared<AssetBundle>();
        bundle->name_ = name;
        const json::Context ctx(folder ? (*folder / "bundle.json").string()
                                       : "the pack of \"" + name + "\"");
        try {
            bundle->version_ = json::ReadOr<int32_t>(*manifest, "version", 1, ctx);
            // The manifest's version is checked only for uncached requests, and 0 accepts whatever
            // is there. For a cached request the version picks the cache file instead. For
            // example, an uncached request for version 3 fails on a manifest that says 2, and a
            // manifest without a version counts as 1.
            if (!r.cached_ && r.version_ != 0 && r.version_ != bundle->version_) {
                return "asset bundle \"" + name + "\" has version " +
                       std::to_string(bundle->version_) + ", not the requested " +
                       std::to_string(r.version_);
            }
            if (const nlohmann::json* assets = json::ArrayOr(*manifest, "assets", ctx)) {
                for (size_t i = 0; i < assets->size(); ++i) {
                    std::string error =
                        AddAsset(*bundle, r, folder, (*assets)[i], ctx.Member("assets").Element(i));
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
            return "asset bundle \"" + name + "\": " + e.what();
        }
        bundle->size_ = folder ? FolderSize(*folder) : manifestText.size();
        // Handed over only when every member was read, so a failed Build leaves the request
        // without a bundle. Text files of a folder may still be open places in it, which Step
        // fills.
        r.building_ = std::move(bundle);
        return {};
    }

    static std::string AddAsset(AssetBundle& bundle, AssetBundleRequest& r, const fs::path* folder,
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
            if (a.contains("text")) {
                bundle.assets_.push_back(std::make_shared<TextAsset>(
                    name, path, json::Read<std::string>(a, "text", at)));
            } else {
                // A text asset without inline text needs a folder to read from, so in a pack it
                // always ends in the error below. In a folder, the file name goes through
                // NormalizePath before it is joined to the folder's path.
                auto clean = folder ? Resources::NormalizePath(json::ReadOr(a, "file", "", at))
                                    : std::nullopt;
                if (!clean)
                    return "the asset \"" + name + "\" has no usable file";
                file = (*folder / *clean).string();
                // The null holds the asset's position, so the order of the manifest is kept while
                // the files are read one by one.
                bundle.assets_.push_back(nullptr);  // read when its turn comes
            }
        } else {
            return "the asset \"" + name + "\" has the unknown type \"" + type + "\"";
        }
        // files_ runs parallel to assets_: entry i describes asset i, and an empty file means that
        // the asset is complete already. Every branch that gets here has added exactly one asset;
        // Step depends on the two lists staying in line.
        r.files_.push_back({name, std::move(file)});
        return {};
    }

    // A bundle folder of the data folder; an error text when it cannot.
    static std::string StartLocal(AssetBundleRequest& r, const std::string& name) {
        auto folder = FindFolder(name);
        if (!folder)
            return "asset bundle \"" + name + "\" not found";
        // From here on the folder's own name is used, so the claim, the bundle's name and its
        // asset paths do not depend on how the caller spelled the location.
        const std::string bundleName = folder->filename().string();
        if (std::string error = Claim(r, bundleName); !error.empty())
            return error;
        auto text = ReadWholeFile(*folder / "bundle.json");
        if (!text)
            return "asset bundle \"" + name + "\" has no bundle.json";
        return Build(r, bundleName, *text, &*folder);
    }

    static fs::path CacheFile(const AssetBundleRequest& r) {
        // The version is part of the file name, so versions lie side by side: key "harbour" at
        // version 3 is "harbour.v3". r.key_ must be set, which means Claim has to come first.
        return AssetBundles::CacheFolder() / (r.key_ + ".v" + std::to_string(r.version_));
    }

    // A web bundle: from the cache when asked and whole there, else a
    // download that Poll follows.
    static std::string StartWeb(AssetBundleRequest& r, const std::string& name) {
        if (!IsSafeName(name))
            return "asset bundle location \"" + r.url_ + "\" names no usable bundle";
        // Claimed before the cache is read or a download starts, so a second request for the same
        // bundle is turned down before it costs any work.
        if (std::string error = Claim(r, name); !error.empty())
            return error;
        if (r.cached_) {
            const fs::path file = CacheFile(r);
            if (auto pack = ReadWholeFile(file)) {
                std::string_view body;
                std::string fault = CheckBundlePack(*pack, &body);
                if (fault.empty()) {
                    r.fromCache_ = true;
                    // With no transfer started, Poll goes straight on to the assets in the same
                    // frame.
                    return Build(r, name, body, nullptr);
                }
                Log::Warning("[AssetBundles] cached \"{}\" is unusable ({}); downloading it again",
                             name, fault);
                // The error code is ignored: the download below goes ahead whether or not the old
                // file could be removed.
                std::error_code ec;
                fs::remove(file, ec);
            }
        }
        r.transfer_ = http::Transfer::Get(r.url_);
        r.transfer_->SetMaxBodyBytes(kMaxBundlePackBytes + 256);
        r.transfer_->Send();
        return {};
    }

    // A finished download: checked, cached when asked, then read.
    static std::string FinishDownload(AssetBundleRequest& r, const std::string& name) {
        // Taking the transfer out of the request tells Poll that the download is over, so later
        // frames go on to the assets. The local handle keeps the downloaded text alive while Build
        // reads the body cut from it.
        std::shared_ptr<http::Transfer> t = std::move(r.transfer_);
        if (!t->error().empty())
            return "download of asset bundle \"" + name + "\" failed: " + t->error();
        std::string_view body;
        if (std::string fault = CheckBundlePack(t->text(), &body); !fault.empty())
            return "download of asset bundle \"" + name + "\" is unusable: " + fault;
        // The pack is stored only after its check passed. A failure to store it is just a warning,
        // since the bundle can still be built from the text in memory.
        if (r.cached_) {
            std::string error = files::EnsurePrivateFolder(AssetBundles::CacheFolder());
            if (error.empty())
                error = files::WritePrivateFile(CacheFile(r), t->text());
            if (!error.empty())
                Log::Warning("[AssetBundles] cannot cache \"{}\": {}", name, error);
        }
        return Build(r, name, body, nullptr);
    }

    // Loads the next asset; an error text when it cannot.
    static std::string Step(AssetBundleRequest& r) {
        AssetBundle& bundle = *r.building_;
        // next_ moves on even for an inline asset, so each asset takes one call, whether or not
        // there is a file to read.
        const size_t i = r.next_++;
        const AssetBundleRequest::Pending& p = r.files_[i];
        if (p.file.empty())
            return {};
        auto text = ReadWholeFile(p.file);
        if (!text) {
            return "asset bundle \"" + bundle.name_ + "\": the file of the asset \"" + p.name +
                   "\" is missing";
        }
        // Replaces the null that AddAsset left at this index. By the time Finish runs, no null is
        // left, which the lookups in AssetBundle count on when they call name() on each asset.
        bundle.assets_[i] =
            std::make_shared<TextAsset>(p.name, bundle.name_ + "/" + p.name, std::move(*text));
        return {};
    }

    static void Fail(AssetBundleRequest& r, std::string error) {
        // The key is empty when the claim was refused. The entry in `loading` then belongs to
        // another request and has to stay.
        if (!r.key_.empty())
            S().loading.erase(r.key_);
        r.building_.reset();
        // Still set only when the load fails with its download under way; after FinishDownload it
        // is null.
        if (r.transfer_) {
            auto t = std::move(r.transfer_);
            t->Release();
        }
        Log::Error("[AssetBundles] {}", error);
        // Comes last, with the name already free, so a handler can ask for the same bundle again.
        r.Complete(std::move(error));
    }

    static void Finish(AssetBundleRequest& r) {
        State& s = S();
        s.loading.erase(r.key_);
        // Has to come before the move below, which leaves building_ null. The request's bundle_
        // then becomes the owner, while the registry only watches.
        s.loaded[r.key_] = r.building_;
        r.bundle_ = std::move(r.building_);
        r.Complete();
    }

    // One frame of one load; true when it is over.
    static bool Poll(AssetBundleRequest& r) {
        const std::string name = NameOfLocation(r.url_.empty() ? r.location_ : r.url_);
        // Runs on the request's first poll only. A local bundle or a cached pack falls through to
        // its first asset in this same frame; a download returns and waits for later frames.
        if (!r.started_) {
            r.started_ = true;
            std::string error;
            if (name.empty() || name == "." || name == "..")
                error = "asset bundle location \"" + r.location_ + "\" names no bundle";
            else if (!r.url_.empty())
                error = StartWeb(r, name);
            else
                error = StartLocal(r, name);
            if (!error.empty()) {
                Fail(r, std::move(error));
                return true;
            }
            if (r.transfer_)
                return false;
        }
        if (r.transfer_) {
            if (!r.transfer_->isDone()) {
                // A download fills the first nine tenths of the progress: half the transfer shows
                // as 0.45.
                r.SetProgress(r.transfer_->progress() * 0.9f);
                return false;
            }
            if (std::string error = FinishDownload(r, name); !error.empty()) {
                Fail(r, std::move(error));
                return true;
            }
        }
        const size_t total = r.files_.size();
        // One asset per frame keeps a large bundle from holding up a single frame. A local bundle
        // of three assets finishes on its third poll, and one with no assets on its first.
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
        // The list is swapped out first because handlers run inside Poll and may call Queue, which
        // appends to `pending`; growing the vector being walked would invalidate the loop's
        // iterators.
        due.swap(s.pending);
        std::vector<std::shared_ptr<AssetBundleRequest>> later;
        for (auto& request : due) {
            try {
                if (!Poll(*request))
                    later.push_back(request);
            } catch (const std::exception& e) {
                // A request that throws is not put into `later`, so it is not polled again, and
                // the other loads of this frame still get their turn.
                Log::Error("[AssetBundles] a handler of the load of \"{}\" failed: {}",
                           request->location(), e.what());
            }
        }
        // Loads started by a handler above are already in `pending`.
        later.insert(later.end(), s.pending.begin(), s.pending.end());
        s.pending.swap(later);
    }

    // A bundle read from a pack's manifest, not registered as loaded.
    static std::shared_ptr<AssetBundle> ReadDetached(const std::string& name, std::string_view body,
                                                     std::string* error) {
        // Version 0 on an uncached request makes Build accept whatever version the manifest has.
        // Claim is never called, so a bundle of the same name may be loaded or loading at the same
        // time.
        AssetBundleRequest request(name, 0);
        if (std::string why = Build(request, name, body, nullptr); !why.empty()) {
            if (error)
                *error = std::move(why);
            return nullptr;
        }
        // Every asset of a pack is inline; nothing is left to read.
        return std::move(request.building_);
    }

    // Only records the request. The claim, the file access and any download start when PollAll
    // first reaches it, so errors are reported through the request and not from this call.
    static std::shared_ptr<AssetBundleRequest> Queue(std::string_view location, int32_t version,
                                                     bool cached) {
        const std::string url = AssetBundles::WebAddressOf(location);
        // Caching applies to web bundles alone; a location without a web address is looked up in
        // the data folder even when the caller asked for the cache.
        auto request = std::make_shared<AssetBundleRequest>(std::string(location), version,
                                                            cached && !url.empty());
        request->url_ = url;
        State& s = S();
        s.pending.push_back(request);
        // One hook serves all requests. It stays registered when the list runs empty and goes only
        // with a static reset.
        if (s.pollHook == 0)
            s.pollHook = FrameHooks::Add(FramePhase::PollIO, PollAll);
        return request;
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
    // Copies the handles, so the caller's assets stay usable after the bundle itself is gone.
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
        // The first match in manifest order wins. Assets may share a name across types: with a
        // texture and a text both called "icon", the type decides, and Any takes whichever is
        // listed first.
        if (LowerAscii(a->name()) == wanted && (type == AssetType::Any || a->type() == type)) {
            return a;
        }
    }
    return nullptr;
}

// Unlike LoadAsset, this still answers from the list after Unload.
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
    auto it = s.loaded.find(KeyOf(name_));
    // The entry is removed only if it is this very bundle. One from ReadPack was never registered,
    // and its name may belong to another bundle that is still loaded.
    if (it != s.loaded.end() && it->second.lock().get() == this)
        s.loaded.erase(it);
    if (unloadAllLoadedObjects) {
        // Marks the shared asset objects themselves, so handles given out earlier report
        // IsLoaded() as false. Without the flag they stay marked as loaded, though this bundle
        // hands out no more.
        for (auto& a : assets_)
            a->loaded_ = false;
    }
}

std::shared_ptr<AssetBundleRequest> AssetBundles::LoadAsync(std::string_view location,
                                                            int32_t version) {
    return detail::BundleDriver::Queue(location, version, false);
}

std::shared_ptr<AssetBundleRequest> AssetBundles::LoadFromCacheOrDownload(std::string_view location,
                                                                          int32_t version) {
    return detail::BundleDriver::Queue(location, version, true);
}

std::shared_ptr<AssetBundle> AssetBundles::ReadPack(std::string_view pack, std::string name,
                                                    std::string* error) {
    // The error pointer is optional, so a null one is skipped and the caller learns of the failure
    // from the null result.
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    std::string_view body;
    if (std::string fault = CheckBundlePack(pack, &body); !fault.empty())
        return fail(std::move(fault));
    return detail::BundleDriver::ReadDetached(name, body, error);
}

void AssetBundles::SetPackagedAssetsUrl(std::string url) {
    S().packagedAssetsUrl = std::move(url);
}

const std::string& AssetBundles::PackagedAssetsUrl() {
    return S().packagedAssetsUrl;
}

std::filesystem::path AssetBundles::CacheFolder() {
    return Device::PersistentDataPath() / "bundles";
}

std::string AssetBundles::WebAddressOf(std::string_view location) {
    if (IsWebAddress(location))
        return std::string(location);
    const std::string& host = S().packagedAssetsUrl;
    // Without a base address, packaged locations give an empty result, and Poll then looks for the
    // bundle by name in the data folder.
    if (host.empty())
        return {};
    if (auto name = PackagedAssetName(location))
        return host + *name;
    return {};
}

std::vector<std::string> AssetBundles::LoadedBundles() {
    std::vector<std::string> names;
    for (const auto& [key, bundle] : S().loaded) {
        // Entries of bundles that are gone may still be in the map; they are passed over here, not
        // removed.
        if (auto b = bundle.lock())
            names.push_back(b->name());
    }
    return names;
}

size_t AssetBundles::PendingRequests() {
    return S().pending.size();
}

}  // namespace engine
