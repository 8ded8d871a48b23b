#pragma once
// The device key-value store: typed values under text keys that are visible
// at once within the run and survive restarts of the process.
//
// Reads and writes go to memory; Save (and a normal exit of the process)
// writes every change since the last Save to one SQLite file in the settings
// folder, in one transaction, so a killed process loses at most what was set
// since the last Save. An absent key and a key holding an empty text are
// different. A read of a key that holds another type gives the default.
//
// The file is owner-only (0600, in a 0700 folder it creates). A file that
// cannot be read is moved aside with an error-log line and the store starts
// empty. Statics::ResetAll forgets unsaved changes, as a killed process
// would, and the next call reads the file again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    // [SECTION] values
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static void SetInt(std::string_view key, int32_t value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // False (with an error-log line) when the file could not be written;
    // the changes then stay pending for the next Save.
    static bool Save();

    // [SECTION] where the store lives
    // The settings folder; Device::PersistentDataPath() unless set. Setting
    // it saves pending changes of both stores to the old folder first.
    static std::filesystem::path Folder();
    static void SetFolder(std::filesystem::path folder);
    static std::filesystem::path FilePath();
};

}  // namespace engine
