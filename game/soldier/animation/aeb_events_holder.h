#pragma once
// State events of the state-machine animators: a process-wide registry of
// handlers by state name, and the state behaviour that reports a state's
// start, each update and its end to the handlers of the first registered
// name the state matches (by short name or full path).
//
// A handler is an object and one of its methods; two handlers are the same
// when both object and method are. So two weapon animators each hear their
// own events, and one animator registering twice adds nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation/animator.h"
#include "game/soldier/animation/method_handler.h"

enum class StateEventType : uint8_t { Start = 0, Update = 1, End = 2 };

using AEBSimpleEventDelegate = MethodHandler<StateEventType>;

// The handlers of one name, called in the order they were added.
using AEBEventContainer = std::vector<AEBSimpleEventDelegate>;

class AEBEventsHolder {
public:
    static AEBEventsHolder& instance();

    void AddEvent(std::string_view AnimationName, const AEBSimpleEventDelegate& _event);
    void RemoveEvent(std::string_view AnimationName, const AEBSimpleEventDelegate& _event);
    bool ContainAnimation(std::string_view AnimationName) const;
    bool ContainEvent(std::string_view AnimationName, const AEBSimpleEventDelegate& _event) const;
    // Null when the name is not registered.
    const AEBEventContainer* GetAnimationAccordingEvents(std::string_view AnimationName) const;
    const AEBEventContainer* GeAnimationtAccordingEventContainer(
        std::string_view AnimationName) const {
        return GetAnimationAccordingEvents(AnimationName);
    }
    // The handlers of the first name, in registration order, that holds.
    const AEBEventContainer* FindAnimationEvent(
        const std::function<bool(const std::string&)>& predicate) const;
    void ForeachAnimationKeys(const std::function<void(const std::string&)>& each) const;
    size_t animationEventsCount() const { return _events.size(); }
    void Clean() { _events.clear(); }
    // The animator's hash of every name, a line each.
    std::string GetHashesInfo() const;

    // Calls the handlers of the first name the state matches.
    void Report(const engine::AnimatorStateInfo& state, StateEventType kind) const;

private:
    AEBEventsHolder() = default;
    AEBEventContainer* Find(std::string_view name);
    const AEBEventContainer* Find(std::string_view name) const;

    // A name keeps its place of first registration, even once emptied.
    std::vector<std::pair<std::string, AEBEventContainer>> _events;
};

// The state behaviour of the animator assets: every state that carries it
// reports its changes to the registry.
class AnimatorEventBehavior final : public engine::StateMachineBehaviour {
public:
    static constexpr std::string_view kName = "AnimatorEventBehavior";
    // Makes the behaviour available to the controllers that name it.
    static void Register();

    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& info, int32_t) override;
    void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& info, int32_t) override;
    void OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& info, int32_t) override;
};
