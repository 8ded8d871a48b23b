#pragma once
// The asset host of the local backend: "/bundles/<name>" answers the pack
// (engine/resources/bundle_pack.h) of the bundle folder of that name under
// the bundles folder (data/bundles/), with or without the bundle file
// extension, in any letter case; then the map folders (data/maps/<map>/,
// each a bundle holding its map file). A name that is not one safe path part, or
// names no folder, is not found. Safe from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

class BundleFiles {
public:
    void SetFolder(std::filesystem::path folder);
    std::filesystem::path Folder() const;
    void SetMapsFolder(std::filesystem::path folder);
    std::optional<std::string> Answer(std::string_view name) const;

private:
    std::optional<std::string> AnswerFrom(const std::filesystem::path& folder,
                                          const std::string& wanted) const;

    std::filesystem::path folder_;
    std::filesystem::path maps_;
};

}  // namespace backend
