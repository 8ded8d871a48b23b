#pragma once
// The protected sub-store of the device key-value store, for credentials:
// the same calls as Settings, over values encrypted at rest.
//
// Each value is sealed with its own random nonce under a per-install key kept
// in an owner-only file of the settings folder (made on first use); the seal
// also binds the key name, so a stored value moved under another key does not
// open. Values never reach logs or error texts. A value that cannot be
// decrypted reads as absent, with an error-log line that names only its key.
// Save and process exit write it like Settings; Settings::SetFolder moves it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class ProtectedSettings {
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
    static bool Save();

    static std::filesystem::path FilePath();
    static std::filesystem::path KeyFilePath();
};

}  // namespace engine
