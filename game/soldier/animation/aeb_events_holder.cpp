/*
 * Keeps an ordered list of state names, each with its handlers, and passes animator state changes
 * on to them. AnimatorEventBehavior turns the enter, update and exit callbacks into Start, Update
 * and End reports; Report picks the first name the state matches and calls its handlers. Names are
 * found by linear search, and nothing here locks, so calls must not overlap between threads.
 */
#include "game/soldier/animation/aeb_events_holder.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/statics.h"

AEBEventsHolder& AEBEventsHolder::instance() {
    // Allocated once and not deleted, so it is still there while other statics are destroyed. The
    // reset empties the registry but keeps the object, so references from instance() stay valid.
    static AEBEventsHolder* holder = new AEBEventsHolder();
    // A fresh start of the process finds no handlers.
    static engine::StaticReset reset{"AEBEventsHolder", [] { holder->Clean(); }};
    return *holder;
}

AEBEventContainer* AEBEventsHolder::Find(std::string_view name) {
    for (auto& [key, handlers] : _events)
        if (key == name)
            return &handlers;
    return nullptr;
}

const AEBEventContainer* AEBEventsHolder::Find(std::string_view name) const {
    return const_cast<AEBEventsHolder*>(this)->Find(name);
}

void AEBEventsHolder::AddEvent(std::string_view AnimationName,
                               const AEBSimpleEventDelegate& _event) {
    // A name whose handlers were all removed is still found, so a new handler joins it at its old
    // place in the order.
    AEBEventContainer* handlers = Find(AnimationName);
    if (!handlers) {
        _events.emplace_back(std::string(AnimationName), AEBEventContainer{_event});
        return;
    }
    if (ContainEvent(AnimationName, _event)) {
        engine::Log::Error("this handler already listen {0} animation", AnimationName);
        return;
    }
    handlers->push_back(_event);
}

void AEBEventsHolder::RemoveEvent(std::string_view AnimationName,
                                  const AEBSimpleEventDelegate& _event) {
    AEBEventContainer* handlers = Find(AnimationName);
    if (!handlers)
        return;
    // The most recent matching handler goes, as a delegate's removal would.
    for (auto it = handlers->rbegin(); it != handlers->rend(); ++it) {
        if (it->SameAs(_event)) {
            // base() of a reverse iterator points one past its element, so the iterator is
            // advanced first: at the last of three handlers, it.base() is the end and
            // next(it).base() is index 2.
            handlers->erase(std::next(it).base());
            return;
        }
    }
}

bool AEBEventsHolder::ContainAnimation(std::string_view AnimationName) const {
    return Find(AnimationName) != nullptr;
}

bool AEBEventsHolder::ContainEvent(std::string_view AnimationName,
                                   const AEBSimpleEventDelegate& _event) const {
    const AEBEventContainer* handlers = Find(AnimationName);
    return handlers && std::any_of(handlers->begin(), handlers->end(),
                                   [&](const auto& h) { return h.SameAs(_event); });
}

// The pointer reaches into _events: adding a new name may move the entries and Clean drops them,
// so it should be used at once and not kept.
const AEBEventContainer* AEBEventsHolder::GetAnimationAccordingEvents(
    std::string_view AnimationName) const {
    return Find(AnimationName);
}

const AEBEventContainer* AEBEventsHolder::FindAnimationEvent(
    const std::function<bool(const std::string&)>& predicate) const {
    for (const auto& [key, handlers] : _events)
        if (predicate(key))
            return &handlers;
    return nullptr;
}

void AEBEventsHolder::ForeachAnimationKeys(
    const std::function<void(const std::string&)>& each) const {
    for (const auto& entry : _events)
        each(entry.first);
}

std::string AEBEventsHolder::GetHashesInfo() const {
    std::string text;
    for (const auto& entry : _events)
        text += std::to_string(engine::Animator::StringToHash(entry.first)) + "\n";
    return text;
}

void AEBEventsHolder::Report(const engine::AnimatorStateInfo& state, StateEventType kind) const {
    const AEBEventContainer* handlers =
        FindAnimationEvent([&](const std::string& name) { return state.IsName(name); });
    // A matched name with no handlers left ends the report here; later names that would match too
    // are not tried.
    if (!handlers || handlers->empty())
        return;
    // A copy: a handler may register or remove handlers while it runs.
    const AEBEventContainer snapshot = *handlers;
    // A handler removed during this loop is still called in it, and one added waits for the next
    // report.
    for (const auto& handler : snapshot)
        handler(kind);
}

void AnimatorEventBehavior::Register() {
    engine::StateMachineBehaviours::Register(
        std::string(kName), [] { return std::make_unique<AnimatorEventBehavior>(); });
}

void AnimatorEventBehavior::OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& info,
                                         int32_t) {
    AEBEventsHolder::instance().Report(info, StateEventType::Start);
}

void AnimatorEventBehavior::OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& info,
                                          int32_t) {
    AEBEventsHolder::instance().Report(info, StateEventType::Update);
}

void AnimatorEventBehavior::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& info,
                                        int32_t) {
    AEBEventsHolder::instance().Report(info, StateEventType::End);
}
