/*
 * Serves a bundle by name: the name is checked and normalised, then matched against the subfolders
 * of the bundles folder and, failing that, of the maps folder, and the match is packed on the
 * spot. Nothing is cached, so a changed folder shows in the next answer.
 */
#include "backend/web_api/bundle_files.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/resources/asset_bundle.h"
#include "engine/resources/bundle_pack.h"

namespace backend {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Allowing no slash and no leading dot keeps the name to one path part and rules out "..".
bool IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

}  // namespace

void BundleFiles::SetFolder(std::filesystem::path folder) {
    folder_ = std::move(folder);
}

std::filesystem::path BundleFiles::Folder() const {
    return folder_;
}

void BundleFiles::SetMapsFolder(std::filesystem::path folder) {
    maps_ = std::move(folder);
}

std::optional<std::string> BundleFiles::Answer(std::string_view name) const {
    if (!IsSafeName(name))
        return std::nullopt;
    std::string wanted = Lower(name);
    if (wanted.ends_with(engine::AssetBundles::kFileExtension))
        wanted.resize(wanted.size() - engine::AssetBundles::kFileExtension.size());
    // The maps folder is tried when the first has no match, and also when packing its match
    // failed.
    if (auto pack = AnswerFrom(folder_, wanted))
        return pack;
    if (!maps_.empty())
        return AnswerFrom(maps_, wanted);
    return std::nullopt;
}

std::optional<std::string> BundleFiles::AnswerFrom(const std::filesystem::path& folder,
                                                   const std::string& wanted) const {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty walk instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // Links are skipped, so a match is a real directory inside the folder.
        if (!entry.is_directory(ec) || entry.is_symlink(ec))
            continue;
        std::string found = Lower(entry.path().filename().string());
        if (found.ends_with(engine::AssetBundles::kFileExtension))
            found.resize(found.size() - engine::AssetBundles::kFileExtension.size());
        if (found != wanted)
            continue;
        std::string error;
        std::string pack = engine::PackBundleFolder(entry.path(), &error);
        // An empty pack means failure; the reason goes to the log and the caller sees not found.
        if (pack.empty()) {
            engine::Log::Error("[BundleFiles] {}", error);
            return std::nullopt;
        }
        return pack;
    }
    return std::nullopt;
}

}  // namespace backend
