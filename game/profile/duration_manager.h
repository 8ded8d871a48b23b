#pragma once
// The one-second ticker: every registered owner's Duration is brought up to
// date once a second, OnTick is raised for it, and an owner whose time is up
// gets OnEnd and is forgotten. It lives on its own persistent object for the
// whole run; a game restart empties its list (Clean).

#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "game/profile/duration.h"

class KXItem;

class DurationManager final : public engine::Component {
public:
    using Owner = std::shared_ptr<IItemWithDuration>;
    using DurationEventHandler = engine::Event<const Owner&>;

    // Class-level: subscribers stay through game restarts.
    static DurationEventHandler OnEnd;
    static DurationEventHandler OnTick;

    // The component on a persistent object "DurationManager", made on first use.
    static DurationManager* Instance();

    // Registers an owner that has time left and is not known yet: a weapon
    // by its class and ItemID, any other owner by its class and
    // ItemIDHashCode. Refused owners are ignored.
    static void Add(const Owner& item);
    // Unregisters that very object; true when it was registered.
    static bool Remove(const IItemWithDuration* item);
    // A registered owner of kind T with the item's ItemID?
    template <class T>
    static bool IsCountainObject(const KXItem& item);

    // Empties the list without events.
    void Clean();
    // One tick.
    void Calc();
    void RemoveEndedItems(const std::vector<Owner>& endedItemsList);

    size_t Count() const { return _durationList.size(); }
    const std::vector<Owner>& Owners() const { return _durationList; }

    void Start() override;

private:
    static int32_t IdOf(const KXItem& item);
    engine::Task TickLoop();

    std::vector<Owner> _durationList;
};

template <class T>
bool DurationManager::IsCountainObject(const KXItem& item) {
    for (const Owner& owner : Instance()->_durationList)
        if (dynamic_cast<const T*>(owner.get()) && owner->ItemID() == IdOf(item))
            return true;
    return false;
}
