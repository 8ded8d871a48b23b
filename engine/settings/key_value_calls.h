#pragma once
// The typed calls of a key-value store, shared by Settings and
// ProtectedSettings; each store is one instantiation.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

template <class Store>
class KeyValueCalls {
public:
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
    static std::filesystem::path FilePath();
};

class Settings;
class ProtectedSettings;
extern template class KeyValueCalls<Settings>;
extern template class KeyValueCalls<ProtectedSettings>;

}  // namespace engine
