#pragma once
// The catalogue cache in files: a folder "JsonCache" under the app's
// temporary cache folder with one "<Kind>.cache" file per kind and the
// checksum map in "CRCCache.cache". No part of the running client selects
// this kind; every failing file operation is reported and returns failure.

#include <filesystem>
#include <string_view>

#include "game/net/i_data_cache_io.h"

namespace DataCache {

class DataCacheIO final : public IDataCacheIO {
public:
    static constexpr std::string_view CACHE_FOLDER_DIR_NAME = "JsonCache";
    static constexpr std::string_view EXTENSION = ".cache";
    static constexpr std::string_view CRC_FILE_NAME = "CRCCache";

    void DeleteStored() override { DeleteCache(); }
    // Deletes the whole cache folder.
    static void DeleteCache();
    static std::filesystem::path Folder();
    static std::filesystem::path PathOf(CacheType type);

protected:
    std::optional<std::string> LoadEntry(CacheType type) override;
    bool StoreEntry(CacheType type, const std::string& text) override;
    bool DeleteEntry(CacheType type) override;
    std::optional<std::string> LoadCrcMap() override;
    void StoreCrcMap(const std::string& text) override;

private:
    static std::filesystem::path CrcPath();
    static bool WriteToFile(const std::filesystem::path& path, const std::string& text);
    static std::optional<std::string> ReadFromFile(const std::filesystem::path& path);
};

}  // namespace DataCache
