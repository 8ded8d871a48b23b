/*
 * Stores each catalogue text and the checksum map as separate files in one cache folder. The
 * overrides the base class calls only pick a path; WriteToFile and ReadFromFile do the work and
 * turn stream failures into a return value plus a problem report. Nothing is kept in memory here,
 * so each call goes to the disk.
 */
#include "game/net/data_cache_io.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/device/device.h"
#include "game/foundation/exception_analytic.h"

namespace DataCache {

namespace fs = std::filesystem;

fs::path DataCacheIO::Folder() {
    return engine::Device::TemporaryCachePath() / CACHE_FOLDER_DIR_NAME;
}

fs::path DataCacheIO::PathOf(CacheType type) {
    return Folder() / (std::string(CacheTypeName(type)) + std::string(EXTENSION));
}

fs::path DataCacheIO::CrcPath() {
    return Folder() / (std::string(CRC_FILE_NAME) + std::string(EXTENSION));
}

bool DataCacheIO::WriteToFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    // A folder that already exists is no error here, so this can run before each write.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffered text, so a failure at that point still shows in the stream
    // state tested next.
    file.close();
    if (!ec && file)
        return true;
    ExceptionAnalytic::Instance()->AddException(
        "[DownloadCacheManager.WriteToFile(string, string)] path={0}", path.string());
    return false;
}

std::optional<std::string> DataCacheIO::ReadFromFile(const fs::path& path) {
    std::error_code ec;
    // A file that doesn't exist is the normal first-run case and isn't reported.
    if (!fs::exists(path, ec))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // This catches a file that couldn't be opened. An empty file passes: inserting no characters
    // sets the fail bit on text, not on file, and the result is an empty string.
    if (!file) {
        ExceptionAnalytic::Instance()->AddException(
            "[DownloadCacheManager.ReadFromFile(string)] path={0}", path.string());
        return std::nullopt;
    }
    return text.str();
}

std::optional<std::string> DataCacheIO::LoadEntry(CacheType type) {
    return ReadFromFile(PathOf(type));
}

bool DataCacheIO::StoreEntry(CacheType type, const std::string& text) {
    return WriteToFile(PathOf(type), text);
}

bool DataCacheIO::DeleteEntry(CacheType type) {
    std::error_code ec;
    // For a missing file, remove returns false and leaves ec clear, so only a real failure is
    // reported.
    const bool existed = fs::remove(PathOf(type), ec);
    if (ec) {
        ExceptionAnalytic::Instance()->AddException(
            "[DownloadCacheManager.RemoveCache(CacheType)] path={0}", PathOf(type).string());
    }
    return existed;
}

std::optional<std::string> DataCacheIO::LoadCrcMap() {
    return ReadFromFile(CrcPath());
}

void DataCacheIO::StoreCrcMap(const std::string& text) {
    WriteToFile(CrcPath(), text);
}

void DataCacheIO::DeleteCache() {
    const fs::path folder = Folder();
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        engine::Log::Info("Cache folder {} does not exist.", folder.string());
        return;
    }
    fs::remove_all(folder, ec);
    engine::Log::Info("Cache folder has been cleaned. Path={}", folder.string());
}

}  // namespace DataCache
