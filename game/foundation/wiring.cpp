/*
 * Collects slot and event declarations in one registry guarded by a mutex. The public declaring
 * methods fill an Entry and pass it to Declare; Entries returns a copy, so a caller runs the
 * connected callbacks without holding the lock. ReportEmpty only logs and does not consult the
 * registry.
 */
#include "game/foundation/wiring.h"

#include <mutex>

#include "engine/core/log.h"

namespace {

// Filled at static initialisation, before main; never reset.
struct Registry {
    std::mutex lock;
    std::vector<Wiring::Entry> entries;
};

// A function-local static is constructed on first use, so declarations made during other files'
// static initialisation find it ready whatever their order.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool Declare(Wiring::Entry entry) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    r.entries.push_back(std::move(entry));
    return true;
}

}  // namespace

bool Wiring::DeclareSlot(std::string name, std::string owner, std::function<bool()> filled) {
    return Declare({Kind::Slot, std::move(name), std::move(owner), {}, std::move(filled)});
}

bool Wiring::DeclareEvent(std::string name, std::string raiser, std::string hearer,
                          std::function<bool()> heard) {
    return Declare(
        {Kind::Event, std::move(name), std::move(hearer), std::move(raiser), std::move(heard)});
}

bool Wiring::DeclareUnraisedEvent(std::string name, std::string folder) {
    // Copied before folder is moved into owner, as the same folder fills both fields.
    std::string raiser = folder;
    return Declare({Kind::UnraisedEvent, std::move(name), std::move(folder), std::move(raiser),
                    [] { return false; }});
}

std::vector<Wiring::Entry> Wiring::Entries() {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return r.entries;
}

void Wiring::ReportEmpty(std::string_view slot, std::string_view what) {
    engine::Log::Error("[Wiring] {0} is empty: nothing installed it, so {1} did not happen",
                       std::string(slot), std::string(what));
}
