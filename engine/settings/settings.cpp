#include "engine/settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/settings/settings_stores.h"

namespace engine {
namespace fs = std::filesystem;

namespace detail {
namespace {

std::mutex g_folderMutex;
std::optional<fs::path> g_folder;

fs::path ConfiguredFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (g_folder)
            return *g_folder;
    }
    return Device::PersistentDataPath();
}

struct Stores {
    KvStore plain{"[Settings]", "settings.db", ConfiguredFolder};
    KvStore sealed{"[ProtectedSettings]", "protected.db", ConfiguredFolder,
                   MakeSecretBoxCodec("[ProtectedSettings]")};
};

// A normal exit is the application quitting: write what is pending. The
// log may already be torn down here, so failures go to stderr.
void SaveAtExit();

Stores& TheStores() {
    static Stores stores;
    // Registered after `stores` is complete, so it runs before its destructor.
    static const bool registered = [] {
        std::atexit(SaveAtExit);
        return true;
    }();
    static StaticReset reset("engine.Settings", [] {
        // Like a killed process: unsaved changes are gone.
        stores.plain.Close(false);
        stores.sealed.Close(false);
        std::lock_guard lock(g_folderMutex);
        g_folder.reset();
    });
    (void)registered;
    return stores;
}

void SaveAtExit() {
    Stores& s = TheStores();
    const bool wasEnabled = Log::Enabled();
    Log::SetEnabled(false);
    const bool plainSaved = !s.plain.IsOpen() || s.plain.Save();
    const bool sealedSaved = !s.sealed.IsOpen() || s.sealed.Save();
    Log::SetEnabled(wasEnabled);
    if (!plainSaved || !sealedSaved)
        std::fputs("[Settings] not saved at exit\n", stderr);
}

}  // namespace

KvStore& PlainStore() {
    return TheStores().plain;
}
KvStore& ProtectedStore() {
    return TheStores().sealed;
}

int32_t GetInt(KvStore& store, std::string_view key, int32_t defaultValue) {
    auto v = store.Get(key, KvType::Int);
    return v ? v->i : defaultValue;
}
float GetFloat(KvStore& store, std::string_view key, float defaultValue) {
    auto v = store.Get(key, KvType::Float);
    return v ? v->f : defaultValue;
}
std::string GetString(KvStore& store, std::string_view key, std::string_view defaultValue) {
    auto v = store.Get(key, KvType::String);
    return v ? std::move(v->s) : std::string(defaultValue);
}
void SetInt(KvStore& store, std::string_view key, int32_t value) {
    store.Set(key, {KvType::Int, value, 0.0f, {}});
}
void SetFloat(KvStore& store, std::string_view key, float value) {
    store.Set(key, {KvType::Float, 0, value, {}});
}
void SetString(KvStore& store, std::string_view key, std::string_view value) {
    store.Set(key, {KvType::String, 0, 0.0f, std::string(value)});
}

}  // namespace detail

ENGINE_DEFINE_STORE_CALLS(Settings, detail::PlainStore())

fs::path Settings::Folder() {
    return detail::ConfiguredFolder();
}

void Settings::SetFolder(fs::path folder) {
    // Pending changes belong to the folder they were made in.
    detail::PlainStore().Close(true);
    detail::ProtectedStore().Close(true);
    std::lock_guard lock(detail::g_folderMutex);
    detail::g_folder = std::move(folder);
}

}  // namespace engine
