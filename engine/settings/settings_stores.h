#pragma once
// The two stores behind Settings and ProtectedSettings (internal to the
// settings library) and the one definition of their typed calls.

#include <memory>
#include <string>

#include "engine/settings/kv_store.h"

namespace engine::detail {

KvStore& PlainStore();
KvStore& ProtectedStore();
std::unique_ptr<KvCodec> MakeSecretBoxCodec(std::string tag);

int32_t GetInt(KvStore& store, std::string_view key, int32_t defaultValue);
float GetFloat(KvStore& store, std::string_view key, float defaultValue);
std::string GetString(KvStore& store, std::string_view key, std::string_view defaultValue);
void SetInt(KvStore& store, std::string_view key, int32_t value);
void SetFloat(KvStore& store, std::string_view key, float value);
void SetString(KvStore& store, std::string_view key, std::string_view value);

}  // namespace engine::detail

// Both classes expose the same calls over their own store.
#define ENGINE_DEFINE_STORE_CALLS(Class, store)                                         \
    int32_t Class::GetInt(std::string_view key, int32_t defaultValue) {                 \
        return detail::GetInt(store, key, defaultValue);                                \
    }                                                                                   \
    void Class::SetInt(std::string_view key, int32_t value) {                           \
        detail::SetInt(store, key, value);                                              \
    }                                                                                   \
    float Class::GetFloat(std::string_view key, float defaultValue) {                   \
        return detail::GetFloat(store, key, defaultValue);                              \
    }                                                                                   \
    void Class::SetFloat(std::string_view key, float value) {                           \
        detail::SetFloat(store, key, value);                                            \
    }                                                                                   \
    std::string Class::GetString(std::string_view key, std::string_view defaultValue) { \
        return detail::GetString(store, key, defaultValue);                             \
    }                                                                                   \
    void Class::SetString(std::string_view key, std::string_view value) {               \
        detail::SetString(store, key, value);                                           \
    }                                                                                   \
    bool Class::HasKey(std::string_view key) {                                          \
        return (store).Has(key);                                                        \
    }                                                                                   \
    void Class::DeleteKey(std::string_view key) {                                       \
        (store).Delete(key);                                                            \
    }                                                                                   \
    void Class::DeleteAll() {                                                           \
        (store).DeleteAll();                                                            \
    }                                                                                   \
    bool Class::Save() {                                                                \
        return (store).Save();                                                          \
    }                                                                                   \
    std::filesystem::path Class::FilePath() {                                           \
        return (store).FilePath();                                                      \
    }
