#pragma once
// The stored keys of the development providers: each names a text field and
// says whether it is a credential (kept in the protected store) or not.

#include <span>
#include <string>
#include <string_view>

namespace auth_editor {

struct StoredKey {
    std::string_view key;
    std::string* field;
    bool credential;
};

// Loads each key that exists; a switch is stored as "True" or "False".
void ReadKeys(std::span<const StoredKey> keys, std::string_view switchKey, bool& enabled);
// Writes every key and the switch, then flushes both stores.
void SaveKeys(std::span<const StoredKey> keys, std::string_view switchKey, bool enabled);

}  // namespace auth_editor
