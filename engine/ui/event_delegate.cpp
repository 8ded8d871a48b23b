/*
 * Runs and edits lists of callbacks that may change while they are being run. An entry is either a
 * function with an id, with or without an owner, or a component's member with id 0, and that id
 * decides how entries compare and whether cloning redirects them. Execute checks validity first,
 * so an entry whose component is gone is passed over. Add relies on the same validity and equality
 * to refuse dead entries and duplicates.
 */
#include "engine/ui/event_delegate.h"

#include <algorithm>
#include <atomic>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine::ui {
namespace {
// Incremented before use, so the first id is 1 and 0 stays free to mark member entries.
std::atomic<uint64_t> g_nextId{0};
}

EventDelegate::EventDelegate(Callback callback, bool once)
    : oneShot(once), callback_(std::move(callback)), id_(++g_nextId) {}

// The owner only guards the lifetime; the wrapper ignores the component it is passed. An empty
// callback leaves invoke_ empty, which makes the entry invalid.
EventDelegate::EventDelegate(Component* owner, Callback callback, bool once)
    : oneShot(once), target_(owner), hasTarget_(true), id_(++g_nextId) {
    if (callback)
        invoke_ = [callback = std::move(callback)](Component*) { callback(); };
}

bool EventDelegate::isValid() const {
    if (hasTarget_)
        return target_.Get() != nullptr && invoke_ != nullptr;
    return callback_ != nullptr;
}

bool EventDelegate::Execute() const {
    if (!isValid())
        return false;
    // A failing callback is logged and does not stop the rest of its list.
    Component* c = target_.Get();
    try {
        if (hasTarget_)
            invoke_(c);
        else
            callback_();
    } catch (const std::exception& e) {
        Log::Error("Uncaught exception in a UI callback{}: {}",
                   c ? " of " + DescribeComponent(*c) : std::string(), e.what());
    } catch (...) {
        Log::Error("Uncaught exception in a UI callback{}",
                   c ? " of " + DescribeComponent(*c) : std::string());
    }
    return true;
}

bool EventDelegate::operator==(const EventDelegate& other) const {
    if (hasTarget_ != other.hasTarget_ || id_ != other.id_)
        return false;
    // Functions cannot be compared, so the id stands in for them: two entries built separately
    // from the same lambda differ, while copies of one entry match.
    if (id_ != 0)
        return true;  // copies of one function entry
    return hasTarget_ && target_.Get() == other.target_.Get() && member_ == other.member_;
}

void EventDelegate::Remap(const CloneMap& map) {
    // Owned functions have a nonzero id and are skipped, because their captures would still point
    // at the original.
    if (hasTarget_ && id_ == 0 && target_)
        target_ = map.Map(target_.Get());
}

void EventDelegate::Execute(std::vector<EventDelegate>& list) {
    for (size_t i = 0; i < list.size();) {
        // A copy: the entry may add to the list (and move it) while it runs.
        const EventDelegate entry = list[i];
        entry.Execute();
        if (i >= list.size())
            break;
        // Another entry now sits at i, so it runs next without advancing.
        if (!(list[i] == entry))
            continue;  // the entry removed itself or others before it
        if (entry.oneShot) {
            // The next entry slides into i. In a list A, B with A one-shot, A runs at 0 and is
            // erased, then B runs at 0.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void EventDelegate::Add(std::vector<EventDelegate>& list, EventDelegate entry, bool once) {
    if (!entry.isValid())
        return;
    for (const EventDelegate& e : list)
        if (e == entry)
            return;
    entry.oneShot = once;
    list.push_back(std::move(entry));
}

void EventDelegate::Set(std::vector<EventDelegate>& list, EventDelegate entry) {
    list.clear();
    if (entry.isValid())
        list.push_back(std::move(entry));
}

bool EventDelegate::Remove(std::vector<EventDelegate>& list, const EventDelegate& entry) {
    auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

bool EventDelegate::IsValid(const std::vector<EventDelegate>& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const EventDelegate& e) { return e.isValid(); });
}

void EventDelegate::Remap(std::vector<EventDelegate>& list, const CloneMap& map) {
    for (EventDelegate& e : list)
        e.Remap(map);
}

}  // namespace engine::ui
