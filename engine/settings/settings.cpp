#include "engine/settings/settings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/device/device.h"
#include "engine/settings/protected_settings.h"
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

// The quit notice writes both stores, so a process killed after it keeps
// everything set before. Subscribed again on the first use after a reset.
std::mutex g_quitMutex;
std::atomic<bool> g_watchingQuit{false};
Subscription g_atQuit;
void SaveAtQuit();

void WatchQuit() {
    if (g_watchingQuit.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(g_quitMutex);
    if (!g_atQuit)
        g_atQuit = Application::quitting().Subscribe(SaveAtQuit);
    g_watchingQuit.store(true, std::memory_order_release);
}

void StopWatchingQuit() {
    std::lock_guard lock(g_quitMutex);
    g_atQuit.Reset();
    g_watchingQuit.store(false, std::memory_order_release);
}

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
        StopWatchingQuit();
        std::lock_guard lock(g_folderMutex);
        g_folder.reset();
    });
    (void)registered;
    return stores;
}

// The stores for the calls of the two classes. Not for the exit handler: the
// quit notice may be gone by then.
Stores& WatchedStores() {
    WatchQuit();
    return TheStores();
}

void SaveAtQuit() {
    Stores& s = TheStores();
    if (s.plain.IsOpen())
        s.plain.Save();
    if (s.sealed.IsOpen())
        s.sealed.Save();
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
    return WatchedStores().plain;
}
KvStore& ProtectedStore() {
    return WatchedStores().sealed;
}

}  // namespace detail

// [SECTION] the typed calls of both stores

namespace {
template <class Store>
detail::KvStore& StoreOf();
template <>
detail::KvStore& StoreOf<Settings>() {
    return detail::PlainStore();
}
template <>
detail::KvStore& StoreOf<ProtectedSettings>() {
    return detail::ProtectedStore();
}
}  // namespace

template <class Store>
int32_t KeyValueCalls<Store>::GetInt(std::string_view key, int32_t defaultValue) {
    auto v = StoreOf<Store>().Get(key, detail::KvType::Int);
    return v ? v->i : defaultValue;
}
template <class Store>
float KeyValueCalls<Store>::GetFloat(std::string_view key, float defaultValue) {
    auto v = StoreOf<Store>().Get(key, detail::KvType::Float);
    return v ? v->f : defaultValue;
}
template <class Store>
std::string KeyValueCalls<Store>::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = StoreOf<Store>().Get(key, detail::KvType::String);
    return v ? std::move(v->s) : std::string(defaultValue);
}
template <class Store>
void KeyValueCalls<Store>::SetInt(std::string_view key, int32_t value) {
    StoreOf<Store>().Set(key, {detail::KvType::Int, value, 0.0f, {}});
}
template <class Store>
void KeyValueCalls<Store>::SetFloat(std::string_view key, float value) {
    StoreOf<Store>().Set(key, {detail::KvType::Float, 0, value, {}});
}
template <class Store>
void KeyValueCalls<Store>::SetString(std::string_view key, std::string_view value) {
    StoreOf<Store>().Set(key, {detail::KvType::String, 0, 0.0f, std::string(value)});
}
template <class Store>
bool KeyValueCalls<Store>::HasKey(std::string_view key) {
    return StoreOf<Store>().Has(key);
}
template <class Store>
void KeyValueCalls<Store>::DeleteKey(std::string_view key) {
    StoreOf<Store>().Delete(key);
}
template <class Store>
void KeyValueCalls<Store>::DeleteAll() {
    StoreOf<Store>().DeleteAll();
}
template <class Store>
bool KeyValueCalls<Store>::Save() {
    return StoreOf<Store>().Save();
}
template <class Store>
fs::path KeyValueCalls<Store>::FilePath() {
    return StoreOf<Store>().FilePath();
}

template class KeyValueCalls<Settings>;
template class KeyValueCalls<ProtectedSettings>;

// [SECTION] the folder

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
