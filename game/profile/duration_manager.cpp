/*
 * Keeps one list of timed owners and walks it about once a second. Start launches a coroutine that
 * waits and then calls Calc, which refreshes each Duration and raises OnTick. Owners that ran out
 * are gathered on the way and passed to RemoveEndedItems, which raises OnEnd before dropping them.
 * Handlers run inside the walk and may change the list, which shapes how the loop reads it.
 */
#include "game/profile/duration_manager.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "game/foundation/composite_format.h"
#include "game/profile/kx_item.h"
#include "game/profile/weapon.h"

DurationManager::DurationEventHandler DurationManager::OnEnd;
DurationManager::DurationEventHandler DurationManager::OnTick;

namespace {

// A fresh start of the process forgets the class-level subscribers too.
const engine::StaticReset kEventsReset{"DurationManager.Events", [] {
                                           DurationManager::OnEnd.Clear();
                                           DurationManager::OnTick.Clear();
                                       }};

std::string ClassName(const IItemWithDuration& owner) {
    const char* mangled = typeid(owner).name();
    int status = 0;
    // The demangled name is a malloc'd buffer this function has to free. On failure it is null,
    // the mangled name stands in, and free accepts the null.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

}  // namespace

DurationManager* DurationManager::Instance() {
    return engine::LazyPersistentComponent<DurationManager>("DurationManager");
}

int32_t DurationManager::IdOf(const KXItem& item) {
    return item.ItemID();
}

void DurationManager::Add(const Owner& item) {
    if (!item)
        return;
    const std::shared_ptr<Duration> duration = item->GetDuration();
    if (!duration)
        return;
    // The stored count may be old, so it is refreshed before the test; an owner that has already
    // run out is not registered and gets no OnEnd from here.
    duration->Calc();
    if (duration->TotalSec() <= 0)
        return;
    const bool isWeapon = dynamic_cast<const Weapon*>(item.get()) != nullptr;
    DurationManager* self = Instance();
    for (const Owner& known : self->_durationList) {
        // Ids are compared only within the same exact class, so two kinds of item may share a
        // number.
        if (typeid(*known) != typeid(*item))
            continue;
        if (isWeapon ? known->ItemID() == item->ItemID()
                     : known->ItemIDHashCode() == item->ItemIDHashCode())
            return;
    }
    self->_durationList.push_back(item);
}

bool DurationManager::Remove(const IItemWithDuration* item) {
    auto& list = Instance()->_durationList;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == item) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

void DurationManager::Clean() {
    _durationList.clear();
}

void DurationManager::Start() {
    StartTask(TickLoop());
}

engine::Task DurationManager::TickLoop() {
    // The task resumes on a frame, so a tick is never shorter than a second.
    for (;;) {
        // The wait comes first, so the first tick falls a second after Start.
        co_await engine::Seconds(1.0);
        Calc();
    }
}

void DurationManager::Calc() {
    std::vector<Owner> ended;
    // By position, the length read afresh: owners added by a handler are
    // visited in the same tick.
    for (size_t i = 0; i < _durationList.size(); ++i) {
        // A copy, not a reference: a handler that adds an owner may reallocate the list, and one
        // that removes this owner could otherwise destroy it in mid-use.
        const Owner owner = _durationList[i];
        const std::shared_ptr<Duration> duration = owner->GetDuration();
        if (!duration) {
            engine::Log::Error(game::FormatComposite(
                "[DurationManager.Calc()] Item`s duration is null. Item={0}, Duration={1}, "
                "ItemType={2}, ItemID={3}",
                owner->ToString(), "null", ClassName(*owner), owner->ItemID()));
            Remove(owner.get());
            // Owners found ended so far end at the next tick.
            return;
        }
        duration->Calc();
        OnTick(owner);
        if (duration->TotalSec() < 1)
            ended.push_back(owner);
    }
    RemoveEndedItems(ended);
}

void DurationManager::RemoveEndedItems(const std::vector<Owner>& endedItemsList) {
    for (const Owner& owner : endedItemsList) {
        // The owner is still listed while its OnEnd handlers run. Remove finds it by address and
        // does nothing if a handler has already taken it out.
        OnEnd(owner);
        Remove(owner.get());
    }
}
