#pragma once
// The protected sub-store of the device key-value store, for credentials:
// the same calls as Settings, over values encrypted at rest.
//
// Each value is sealed with its own random nonce under a per-install key kept
// in an owner-only file of the settings folder (made on first use); the seal
// also binds the key name, so a stored value moved under another key does not
// open. Values never reach logs or error texts. A value that cannot be
// decrypted reads as absent, with an error-log line that names only its key.
// Save, the quit notice and process exit write it like Settings;
// Settings::SetFolder moves it.

#include <filesystem>

#include "engine/settings/key_value_calls.h"

namespace engine {

class ProtectedSettings : public KeyValueCalls<ProtectedSettings> {
public:
    // The typed calls come from KeyValueCalls, as for Settings.
    static std::filesystem::path KeyFilePath();
};

}  // namespace engine
