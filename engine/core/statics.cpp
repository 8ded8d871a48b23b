/*
 * Keeps one process-wide list of keyed resets and runs it from back to front. Access to the list
 * is guarded by one mutex, but ResetAll lets go of it before running the resets. Entries survive a
 * run, so the same resets serve the next ResetAll.
 */
#include "engine/core/statics.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

struct Entry {
    std::string key;
    std::function<void()> reset;
};

// Function-local, so static initialisers elsewhere can register before this file's globals would
// exist.
std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

void Statics::Register(std::string_view key, std::function<void()> reset) {
    std::lock_guard lock(Mutex());
    auto& entries = Entries();
    auto it =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
    if (it != entries.end()) {
        // The entry keeps its first place: after A, B and A again, B's reset still runs before
        // A's.
        it->reset = std::move(reset);
    } else {
        entries.push_back({std::string(key), std::move(reset)});
    }
}

void Statics::RegisterUnique(std::string_view key, std::function<void()> reset) {
    std::lock_guard lock(Mutex());
    auto& entries = Entries();
    if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; }))
        throw std::logic_error("class-level state registered twice under \"" + std::string(key) +
                               "\"");
    entries.push_back({std::string(key), std::move(reset)});
}

void Statics::Unregister(std::string_view key) {
    std::lock_guard lock(Mutex());
    auto& entries = Entries();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.key == key; }),
                  entries.end());
}

void Statics::ResetAll() {
    // A reset may register or unregister others (a singleton recreated by a
    // neighbour's reset), so run over a copy.
    std::vector<Entry> copy;
    {
        // Released before the resets run: LazyInstance registers while holding its slot's mutex,
        // and its reset takes that mutex, so holding this one meanwhile could deadlock two
        // threads.
        std::lock_guard lock(Mutex());
        copy = Entries();
    }
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        if (it->reset)
            it->reset();
    }
}

size_t Statics::Count() {
    std::lock_guard lock(Mutex());
    return Entries().size();
}

}  // namespace engine
