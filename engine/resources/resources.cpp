// Sections: [paths] refusing and normalising paths; [index] the one scan of
// the data folder and its manifests; [state] caches, prefabs and requests;
// [api] the public calls.

#include "engine/resources/resources.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/device/private_files.h"
#include "engine/json/json_read.h"
#include "engine/resources/resource_paths.h"

#ifndef SHOOTER_DATA_DIR
// The last choice for the data folder, behind SetDataFolder and the environment variable of the
// same name. It is a relative path, so it depends on the working directory.
#define SHOOTER_DATA_DIR "data"
#endif

namespace engine {
namespace fs = std::filesystem;

// [SECTION] paths

namespace detail {

void LowerAsciiInPlace(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    LowerAsciiInPlace(out);
    return out;
}

// A path without "/" is returned whole, and one that ends in "/" gives an empty name. The result
// views the argument's characters and must not outlive them.
std::string_view LastSegment(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace detail

// The switch has no default label, so compilers can warn when a new type lacks a name; the return
// after it serves values that match no case.
std::string_view AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Any:
            return "any";
        case AssetType::Text:
            return "text";
        case AssetType::Texture:
            return "texture";
        case AssetType::AudioClip:
            return "audio";
        case AssetType::Prefab:
            return "prefab";
    }
    return "any";
}

// Breaks at "\n", "\r" or "\r\n", the last counting as one break. "a\r\n\r\nb\n" gives "a", "" and
// "b": empty lines inside the text are kept, but a final break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<std::string> TextAsset::Lines() const {
    return SplitLines(content_);
}

namespace {

using detail::LowerAscii;
using detail::LowerAsciiInPlace;

constexpr std::string_view kManifestName = "_assets.json";
constexpr std::string_view kBundlesFolder = "bundles";

// The path made clean into `out` (its storage kept): separators unified,
// "." and empty parts dropped; false for a path that leaves the data.
bool NormalizeInto(std::string_view path, std::string& out) {
    out.clear();
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return false;  // a drive letter
    size_t start = 0;
    // The bound is inclusive because a path that ends in a separator leaves start equal to the
    // size, which yields one more empty part. After the last part start is size + 1 and the loop
    // ends. "a\./b//c" becomes "a/b/c".
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // Refused wherever it stands, even in "a/../b", which would stay inside the folder;
        // nothing is resolved here.
        if (part == "..")
            return false;
        // System calls end a name at the first NUL, so the file opened would not be the one that
        // was checked.
        if (part.find('\0') != std::string_view::npos)
            return false;
        if (!out.empty())
            out.push_back('/');
        out.append(part);
    }
    return !out.empty();
}

std::optional<std::string> Normalize(std::string_view path) {
    std::string out;
    if (!NormalizeInto(path, out))
        return std::nullopt;
    return out;
}

// The lookup key of a path in a buffer of this thread's, kept between
// calls, so that a lookup of something already loaded (or known to be
// missing) allocates nothing: sounds are asked for by name on every frame.
// Null (with a warning) when the path is refused.
const std::string* ScratchKeyOf(std::string_view path) {
    // The next call on this thread overwrites the buffer, so the returned pointer serves only
    // until another key is asked for. KeyOf makes a copy for callers that need the key longer.
    thread_local std::string key;
    if (!NormalizeInto(path, key)) {
        Log::Warning("[Resources] refused the path \"{}\"", path);
        return nullptr;
    }
    LowerAsciiInPlace(key);
    return &key;
}

// The same as a key of its own.
std::optional<std::string> KeyOf(std::string_view path) {
    const std::string* key = ScratchKeyOf(path);
    return key ? std::optional<std::string>(*key) : std::nullopt;
}

// [SECTION] index

struct FileEntry {
    fs::path file;
    std::string path;  // data-relative, without extension, in the data's case
};

// What a manifest states about a texture or an audio clip. These values are all that the asset is
// built from, and a size or length that is not given stays 0.
struct Record {
    AssetType type;
    std::string path;
    int32_t width = 0;
    int32_t height = 0;
    float length = 0;
};

// Keys are data-relative paths in lower case. A file's key lacks its extension, so "ui/a.txt" and
// "ui/a.json" share "ui/a" and their entries share one vector. A key is only created together with
// an entry, so no vector is empty and its front can be read without a test.
struct Index {
    std::map<std::string, std::vector<FileEntry>> files;  // by key
    std::map<std::string, Record> textures;
    std::map<std::string, Record> audio;
};

// Compares whole path parts, so the root "/data" does not take in "/database/x". `root` must
// already be canonical, since only `file` is resolved here; a file that cannot be resolved, such
// as a dangling link, counts as outside.
bool Inside(const fs::path& root, const fs::path& file) {
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    if (ec)
        return false;
    auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return r == root.end();
}

// Adds one manifest's records to the index; faults are logged and never stop the scan. When two
// entries have the same key, even in different manifests, the one read later replaces the earlier.
void ReadManifest(Index& index, const fs::path& file, const std::string& folder) {
    const json::Context ctx(file.string());
    nlohmann::json manifest;
    try {
        manifest = json::ParseFile(file);
        json::AsObject(manifest, ctx);
    } catch (const json::Error& e) {
        Log::Warning("[Resources] skipping the unreadable manifest {}", e.what());
        return;
    }
    auto add = [&](const char* section, AssetType type, std::map<std::string, Record>& into) {
        const nlohmann::json* entries = nullptr;
        // A section of the wrong type ends only this call of the lambda, so a bad "textures" still
        // lets "audio" be read.
        try {
            entries = json::ObjectOr(manifest, section, ctx);
        } catch (const json::Error& e) {
            Log::Warning("[Resources] skipping a manifest section: {}", e.what());
            return;
        }
        if (!entries)
            return;
        // Entries stand alone: a bad one is skipped, the others stay.
        for (const auto& [name, value] : entries->items()) {
            auto clean = Normalize(name);
            if (!clean) {
                Log::Warning("[Resources] {}: skipping the entry \"{}\"", file.string(), name);
                continue;
            }
            const json::Context at = ctx.Member(section).Member(name);
            // Entry names are relative to the manifest's own folder: "icons/ok" in the manifest of
            // "ui" becomes "ui/icons/ok". Unlike file paths they keep an extension if one is
            // written.
            Record r{type, folder.empty() ? *clean : folder + "/" + *clean};
            try {
                json::AsObject(value, at);
                r.width = json::ReadOr(value, "width", 0, at);
                r.height = json::ReadOr(value, "height", 0, at);
                r.length = json::ReadOr(value, "length", 0.0f, at);
            } catch (const json::Error& e) {
                Log::Warning("[Resources] skipping a manifest entry: {}", e.what());
                continue;
            }
            into.insert_or_assign(LowerAscii(r.path), std::move(r));
        }
    };
    add("textures", AssetType::Texture, index.textures);
    add("audio", AssetType::AudioClip, index.audio);
}

// Walks the data folder once and collects files and manifest records. An unreadable root gives an
// empty index, which the caller keeps like any other.
Index BuildIndex(const fs::path& root) {
    Index index;
    std::error_code ec;
    // The walk starts from the canonical root so that the relative paths and the link test below
    // compare paths of the same form.
    const fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec) {
        Log::Warning("[Resources] the data folder {} cannot be read", root.string());
        return index;
    }
    auto it = fs::recursive_directory_iterator(canonicalRoot,
                                               fs::directory_options::skip_permission_denied, ec);
    // Stepping on sets `ec` anew, so a failed query about one entry does not end the walk, while a
    // failed step does.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(canonicalRoot);
        // Only the top-level folder is left out, in any letter case, so that bundle contents do
        // not answer as plain resources; "ui/bundles" is indexed as usual.
        if (it.depth() == 0 && it->is_directory(ec) &&
            LowerAscii(rel.generic_string()) == kBundlesFolder) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec))
            continue;
        // A link out of the data folder is not data.
        if (it->is_symlink(ec) && !Inside(canonicalRoot, it->path()))
            continue;
        const std::string parent = rel.parent_path().generic_string();
        // Manifests count at any depth and are not listed as text files themselves.
        if (LowerAscii(rel.filename().string()) == kManifestName) {
            ReadManifest(index, it->path(), parent);
            continue;
        }
        std::string path = (rel.parent_path() / rel.stem()).generic_string();
        if (rel.stem().empty() || rel.filename().string().front() == '.') {
            path = rel.generic_string();  // ".hidden": the whole name is the stem
        }
        // The key is computed before `path` is moved from, because since C++17 the object of a
        // call is evaluated before its arguments.
        index.files[LowerAscii(path)].push_back({it->path(), std::move(path)});
    }
    for (auto& [key, entries] : index.files) {
        if (entries.size() < 2)
            continue;
        // The order of a directory walk is unspecified, so sorting by full path makes the choice
        // repeatable: of "a.txt" and "a.json" the second is used.
        std::sort(entries.begin(), entries.end(),
                  [](const FileEntry& a, const FileEntry& b) { return a.file < b.file; });
        Log::Warning("[Resources] {} files answer to \"{}\"; using {}", entries.size(), key,
                     entries.front().file.string());
    }
    return index;
}

// [SECTION] state

struct Prefab {
    std::string path;
    Resources::PrefabBuilder builder;
};

// The caches own their assets, so an entry lives until it is unloaded here, even when nobody else
// holds it. An unset `folder` or `index` is worked out on first use, and a `pollHook` of 0 means
// that no hook is registered.
struct State {
    std::optional<fs::path> folder;
    std::optional<Index> index;
    std::map<std::string, std::shared_ptr<const Texture>> textures;
    std::map<std::string, std::shared_ptr<const AudioClip>> clips;
    std::map<std::string, Prefab> prefabs;
    std::vector<std::shared_ptr<ResourceRequest>> pending;
    FrameHookId pollHook = 0;
};

State& S() {
    static State s;
    // The hook must be removed before the state is replaced, because the assignment sets the id
    // back to 0 and the hook could no longer be named.
    static StaticReset reset("engine.Resources", [] {
        if (s.pollHook != 0)
            FrameHooks::Remove(s.pollHook);
        s = State{};
    });
    return s;
}

// The scan runs on the first lookup and its result is kept, even an empty one. Files added later
// are found only after Refresh, SetDataFolder or a reset of the state.
const Index& TheIndex() {
    State& s = S();
    if (!s.index)
        s.index = BuildIndex(Resources::DataFolder());
    return *s.index;
}

const FileEntry* FindFile(const std::string& key) {
    const Index& index = TheIndex();
    auto it = index.files.find(key);
    return it == index.files.end() ? nullptr : &it->second.front();
}

// Text is not cached: each call reads the file again and returns a new object, so changed content
// shows without a Refresh, but two loads of one path never give the same pointer.
std::shared_ptr<const TextAsset> TextByKey(const std::string& key) {
    const FileEntry* entry = FindFile(key);
    if (!entry)
        return nullptr;
    auto content = files::ReadWholeFile(entry->file);
    if (!content) {
        Log::Warning("[Resources] cannot read {}", entry->file.string());
        return nullptr;
    }
    return std::make_shared<TextAsset>(std::string(detail::LastSegment(entry->path)), entry->path,
                                       std::move(*content));
}

// Looks in the cache first and then in the manifest records, so callers share one object per key
// until it is unloaded. A missing key is not stored, and asking again costs two map lookups.
template <class T, class Make>
std::shared_ptr<const T> CachedRecord(std::map<std::string, std::shared_ptr<const T>>& cache,
                                      const std::map<std::string, Record>& records,
                                      const std::string& key, Make make) {
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto record = records.find(key);
    if (record == records.end())
        return nullptr;
    std::shared_ptr<const T> asset = make(record->second);
    cache.emplace(key, asset);
    return asset;
}

std::shared_ptr<const Texture> TextureByKey(const std::string& key) {
    return CachedRecord(S().textures, TheIndex().textures, key, [](const Record& r) {
        return std::make_shared<Texture>(std::string(detail::LastSegment(r.path)), r.path, r.width,
                                         r.height);
    });
}

std::shared_ptr<const AudioClip> ClipByKey(const std::string& key) {
    return CachedRecord(S().clips, TheIndex().audio, key, [](const Record& r) {
        return std::make_shared<AudioClip>(std::string(detail::LastSegment(r.path)), r.path,
                                           r.length);
    });
}

bool Wants(AssetType wanted, AssetType type) {
    return wanted == AssetType::Any || wanted == type;
}

// Tries prefab, texture, audio clip and text in that order and stops at the first hit. With
// AssetType::Any, a path that has both a texture record and a text file therefore gives the
// texture. At most one of `asset` and `prefab` is set, and `name` is empty when nothing was found.
void Resolve(AssetType wanted, const std::string& key, std::shared_ptr<const Asset>& asset,
             GameObject*& prefab, std::string& name) {
    if (Wants(wanted, AssetType::Prefab)) {
        State& s = S();
        if (auto it = s.prefabs.find(key); it != s.prefabs.end()) {
            name = std::string(detail::LastSegment(it->second.path));
            Resources::PrefabBuilder builder =
                it->second.builder;  // the builder may register others
            prefab = builder();
            // A builder that returns null lets the search go on with the other types, and the name
            // set above is then overwritten at the end.
            if (prefab)
                return;
        }
    }
    if (Wants(wanted, AssetType::Texture))
        asset = TextureByKey(key);
    if (!asset && Wants(wanted, AssetType::AudioClip))
        asset = ClipByKey(key);
    if (!asset && Wants(wanted, AssetType::Text))
        asset = TextByKey(key);
    name = asset ? asset->name() : std::string();
}

}  // namespace

// [SECTION] api

struct detail::ResourceDriver {
    // The results are stored before Complete, so whoever is told of the completion finds them in
    // place. The path was normalised when the request was made, so lower-casing it is enough to
    // get the key.
    static void Finish(ResourceRequest& r) {
        Resolve(r.wanted_, LowerAscii(r.path_), r.asset_, r.prefab_, r.name_);
        r.Complete();
    }
};

namespace {
// Finishes all waiting requests in one frame, in the order they were made.
void PollRequests() {
    State& s = S();
    if (s.pending.empty())
        return;
    // Requests made by a completion wait for the next frame.
    std::vector<std::shared_ptr<ResourceRequest>> due;
    // The swap also keeps the loop valid when a handler calls LoadAsync, which appends to
    // s.pending and not to the vector being walked.
    due.swap(s.pending);
    for (auto& request : due) {
        // Caught per request, so that one failing handler does not keep the others from finishing.
        try {
            detail::ResourceDriver::Finish(*request);
        } catch (const std::exception& e) {
            Log::Error("[Resources] a handler of the request for \"{}\" failed: {}",
                       request->path(), e.what());
        }
    }
}

}  // namespace

// The environment is read once and the answer kept, so a later change of the variable has no
// effect until the state is reset. An empty variable counts as not set.
fs::path Resources::DataFolder() {
    State& s = S();
    if (!s.folder) {
        const char* env = std::getenv("SHOOTER_DATA_DIR");
        s.folder = fs::path(env && *env ? env : SHOOTER_DATA_DIR);
    }
    return *s.folder;
}

// The index and both caches describe the old folder and must go with it. Assets that callers hold
// stay alive, and prefabs are kept because they do not come from the folder. Requests still
// waiting are resolved in the new one.
void Resources::SetDataFolder(fs::path folder) {
    State& s = S();
    s.folder = std::move(folder);
    s.index.reset();
    s.textures.clear();
    s.clips.clear();
}

// Only the index is dropped. A texture or clip already in the cache is still returned with its old
// values until it is unloaded.
void Resources::Refresh() {
    S().index.reset();
}

std::optional<std::string> Resources::NormalizePath(std::string_view path) {
    return Normalize(path);
}

std::shared_ptr<const TextAsset> Resources::LoadText(std::string_view path) {
    auto key = KeyOf(path);
    return key ? TextByKey(*key) : nullptr;
}

std::optional<std::vector<std::string>> Resources::LoadLines(std::string_view path) {
    auto text = LoadText(path);
    if (!text)
        return std::nullopt;
    return text->Lines();
}

// The bytes are copied out because the text object ends with this call.
std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view path) {
    auto text = LoadText(path);
    if (!text)
        return std::nullopt;
    auto bytes = text->bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The scratch key can be used here because nothing on the way to the cache asks for another key,
// and the cache stores its own copy. LoadAudioClip relies on the same.
std::shared_ptr<const Texture> Resources::LoadTexture(std::string_view path) {
    const std::string* key = ScratchKeyOf(path);
    return key ? TextureByKey(*key) : nullptr;
}

std::shared_ptr<const AudioClip> Resources::LoadAudioClip(std::string_view path) {
    const std::string* key = ScratchKeyOf(path);
    return key ? ClipByKey(*key) : nullptr;
}

// The entry goes only if it is this very object, so another asset with the same path leaves the
// cached one alone. Holders keep their copy, and the next load builds a new object.
void Resources::UnloadAsset(const std::shared_ptr<const Asset>& asset) {
    if (!asset)
        return;
    const std::string key = LowerAscii(asset->path());
    State& s = S();
    if (auto it = s.textures.find(key); it != s.textures.end() && it->second == asset) {
        s.textures.erase(it);
    }
    if (auto it = s.clips.find(key); it != s.clips.end() && it->second == asset) {
        s.clips.erase(it);
    }
}

// A count of 1 means that the cache is the only owner. Weak pointers do not count, so an asset
// that is only watched through one is dropped.
void Resources::UnloadUnusedAssets() {
    State& s = S();
    std::erase_if(s.textures, [](const auto& e) { return e.second.use_count() == 1; });
    std::erase_if(s.clips, [](const auto& e) { return e.second.use_count() == 1; });
}

// A second registration under the same path replaces the first, whatever the letter case. The path
// is stored as written, for names and listings, and only the key is lower-cased.
bool Resources::RegisterPrefab(std::string_view path, PrefabBuilder builder) {
    auto clean = Normalize(path);
    if (!clean || !builder) {
        Log::Warning("[Resources] refused the prefab \"{}\"", path);
        return false;
    }
    S().prefabs.insert_or_assign(LowerAscii(*clean), Prefab{*clean, std::move(builder)});
    return true;
}

void Resources::UnregisterPrefab(std::string_view path) {
    if (auto key = KeyOf(path))
        S().prefabs.erase(*key);
}

bool Resources::HasPrefab(std::string_view path) {
    auto key = KeyOf(path);
    return key && S().prefabs.contains(*key);
}

GameObject* Resources::LoadPrefab(std::string_view path) {
    auto key = KeyOf(path);
    if (!key)
        return nullptr;
    State& s = S();
    auto it = s.prefabs.find(*key);
    if (it == s.prefabs.end())
        return nullptr;
    // A copy is called because the builder may register or unregister prefabs, and replacing its
    // own entry would destroy the function while it runs.
    PrefabBuilder builder = it->second.builder;
    return builder();
}

// Answers from the index and the prefab table without opening a file or running a builder. A
// texture or clip exists here because a manifest lists it, so the result does not promise that a
// load succeeds.
bool Resources::Exists(std::string_view path, AssetType type) {
    auto key = KeyOf(path);
    if (!key)
        return false;
    const Index& index = TheIndex();
    return (Wants(type, AssetType::Prefab) && S().prefabs.contains(*key)) ||
           (Wants(type, AssetType::Texture) && index.textures.contains(*key)) ||
           (Wants(type, AssetType::AudioClip) && index.audio.contains(*key)) ||
           (Wants(type, AssetType::Text) && index.files.contains(*key));
}

std::vector<std::string> Resources::ListPaths(std::string_view folder, AssetType type) {
    std::string prefix;
    if (!folder.empty()) {
        auto key = KeyOf(folder);
        if (!key)
            return {};
        // The added "/" makes "ui" match "ui/ok" but not "uikit/ok". An empty folder leaves the
        // prefix empty, which matches each key.
        prefix = *key + "/";
    }
    std::vector<std::string> out;
    auto collect = [&](const auto& map, auto pathOf) {
        // The maps are sorted, so the keys that share a prefix stand together; lower_bound finds
        // the first and the loop stops at the first that differs.
        for (auto it = map.lower_bound(prefix); it != map.end() && it->first.starts_with(prefix);
             ++it) {
            out.push_back(pathOf(it->second));
        }
    };
    const Index& index = TheIndex();
    auto recordPath = [](const Record& r) { return r.path; };
    if (Wants(type, AssetType::Prefab))
        collect(S().prefabs, [](const Prefab& p) { return p.path; });
    if (Wants(type, AssetType::Texture))
        collect(index.textures, recordPath);
    if (Wants(type, AssetType::AudioClip))
        collect(index.audio, recordPath);
    if (Wants(type, AssetType::Text)) {
        collect(index.files, [](const std::vector<FileEntry>& e) { return e.front().path; });
    }
    // A path can be both a record and a file and would then be listed twice; unique removes only
    // neighbours, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Null is returned only for a refused path. A path that names nothing still gets a request, which
// completes without an asset on a later poll.
std::shared_ptr<ResourceRequest> Resources::LoadAsync(std::string_view path, AssetType type) {
    auto clean = Normalize(path);
    if (!clean) {
        Log::Warning("[Resources] refused the path \"{}\"", path);
        return nullptr;
    }
    auto request = std::make_shared<ResourceRequest>(*clean, type);
    State& s = S();
    s.pending.push_back(request);
    // The hook is added with the first request and then stays; polling with nothing waiting
    // returns at once.
    if (s.pollHook == 0)
        s.pollHook = FrameHooks::Add(FramePhase::PollIO, PollRequests);
    return request;
}

// Requests being finished in the current poll are no longer counted, since they have left the list
// by then.
size_t Resources::PendingRequests() {
    return S().pending.size();
}

}  // namespace engine
