/*
 * Moves the development providers' fields to and from storage, choosing the protected store for
 * credentials and the plain settings for the rest. Reading and writing follow the same flag, so a
 * key is looked up where it was saved.
 */
#include "game/net/auth_editor_stored_keys.h"

#include "engine/settings/protected_settings.h"
#include "engine/settings/settings.h"

namespace auth_editor {
namespace {

template <class Store>
void ReadOne(const StoredKey& k) {
    if (Store::HasKey(k.key))
        *k.field = Store::GetString(k.key);
}

}  // namespace

void ReadKeys(std::span<const StoredKey> keys, std::string_view switchKey, bool& enabled) {
    if (engine::Settings::HasKey(switchKey))
        enabled = engine::Settings::GetString(switchKey) == "True";
    for (const StoredKey& k : keys) {
        if (k.credential)
            ReadOne<engine::ProtectedSettings>(k);
        else
            ReadOne<engine::Settings>(k);
    }
}

void SaveKeys(std::span<const StoredKey> keys, std::string_view switchKey, bool enabled) {
    engine::Settings::SetString(switchKey, enabled ? "True" : "False");
    for (const StoredKey& k : keys) {
        if (k.credential)
            engine::ProtectedSettings::SetString(k.key, *k.field);
        else
            engine::Settings::SetString(k.key, *k.field);
    }
    engine::Settings::Save();
    engine::ProtectedSettings::Save();
}

}  // namespace auth_editor
