/*
 * Ties callbacks to clip playback. A frame listener puts an event into the clip and the handler
 * into a Broadcaster on the playing object; when the event fires, the broadcaster finds the
 * handlers by the time stored in it. CrossFadeAnimation instead starts a task on the holder that
 * queues the clip, waits until the queued state leaves its player and then calls back.
 * AnimationSynchronizer drives the extra gun players and skips those that are unset.
 */
#include "game/soldier/animation/animation_extension.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

// [SECTION] broadcaster

void AnimationExtension::Broadcaster::AddEvent(float time, const AnimationFrameHandler& _event) {
    // The key is a float compared exactly, so adding, removing and broadcasting must use the very
    // same value; a time computed another way may miss the entry.
    auto it = _timeEvents.find(time);
    if (it == _timeEvents.end()) {
        _timeEvents[time].push_back(_event);
        return;
    }
    if (std::any_of(it->second.begin(), it->second.end(),
                    [&](const auto& h) { return h.SameAs(_event); })) {
        engine::Log::Error("Already contained in time line events");
        return;
    }
    it->second.push_back(_event);
}

void AnimationExtension::Broadcaster::RemoveEvent(float time, const AnimationFrameHandler& _event) {
    auto it = _timeEvents.find(time);
    if (it == _timeEvents.end())
        return;
    auto& handlers = it->second;
    for (auto h = handlers.rbegin(); h != handlers.rend(); ++h) {
        if (h->SameAs(_event)) {
            handlers.erase(std::next(h).base());
            break;
        }
    }
    // Comes last, since handlers refers into this entry. An emptied time is dropped here, unlike
    // an emptied state name in AEBEventsHolder.
    if (handlers.empty())
        _timeEvents.erase(it);
}

void AnimationExtension::Broadcaster::Broadcast(float time) {
    auto it = _timeEvents.find(time);
    if (it == _timeEvents.end())
        return;
    // The calls go over a copy: a handler that removes itself may erase this entry and, with it,
    // the vector being walked.
    const std::vector<AnimationFrameHandler> snapshot = it->second;
    for (const auto& handler : snapshot)
        handler();
}

size_t AnimationExtension::Broadcaster::HandlerCount(float time) const {
    auto it = _timeEvents.find(time);
    return it == _timeEvents.end() ? 0 : it->second.size();
}

void AnimationExtension::Broadcaster::OnAnimationEvent(const engine::AnimationEvent& event,
                                                       engine::AnimationState&) {
    // Clips are shared between models: the playing object's own broadcaster
    // answers, whichever broadcaster the event was made for.
    if (event.functionName == kFunction)
        Broadcast(event.floatParameter);
}

// [SECTION] queued cross-fade

namespace {

// The name and callback are taken by value so that they live in the coroutine's frame; references
// could dangle once the task is suspended.
engine::Task CrossFadeThenCall(engine::Ref<engine::Animation> animation, std::string name,
                               float fadeLength, engine::QueueMode qMode,
                               std::function<void()> onEnd) {
    engine::Animation* a = animation.Get();
    if (!a)
        co_return;
    engine::AnimationState* queued = a->CrossFadeQueued(name, fadeLength, qMode);
    if (!queued)
        co_return;
    // The wait is for this queued state, not for the clip's name, which other states may share. It
    // also ends when the player is destroyed, and onEnd runs then too.
    co_await WaitForAnimation(a, queued);
    if (onEnd)
        onEnd();
}

}  // namespace

engine::TaskHandle AnimationExtension::CrossFadeAnimation(engine::Animation* animation,
                                                          engine::Component* holder,
                                                          std::string name,
                                                          std::function<void()> onEnd) {
    return CrossFadeAnimation(animation, holder, std::move(name), 0.3f,
                              engine::QueueMode::CompleteOthers, std::move(onEnd));
}

engine::TaskHandle AnimationExtension::CrossFadeAnimation(engine::Animation* animation,
                                                          engine::Component* holder,
                                                          std::string name, float fadeLength,
                                                          engine::QueueMode qMode,
                                                          std::function<void()> onEnd) {
    // Without a holder no task is started, so nothing is queued and onEnd is not called.
    if (!holder)
        return {};
    return holder->StartTask(
        CrossFadeThenCall(animation, std::move(name), fadeLength, qMode, std::move(onEnd)));
}

engine::detail::WaitAwaiter WaitForAnimation(engine::Animation* animation,
                                             const engine::AnimationState* state) {
    // The lambda outlives this call, so it holds a Ref instead of the raw pointer and tests it
    // before asking the player anything.
    engine::Ref<engine::Animation> a(animation);
    return engine::While([a, state] { return a && a->Contains(state); });
}

// [SECTION] frame listeners

namespace {

engine::AnimationClip* RequireClip(engine::Animation* animation, std::string_view clipName) {
    // A null player takes the same path as a missing clip, so callers can use animation without a
    // check of their own once this returns.
    engine::AnimationClip* clip = animation ? animation->GetClip(clipName) : nullptr;
    if (!clip)
        throw std::invalid_argument("Animation component does not contain clip with name " +
                                    std::string(clipName));
    return clip;
}

}  // namespace

void AnimationExtension::AddAnimationFrameListener(engine::Animation* animation,
                                                   const AnimationFrameHandler& Handler,
                                                   std::string_view clipName, float time) {
    engine::AnimationClip* clip = RequireClip(animation, clipName);
    engine::GameObject* object = animation->gameObject();
    auto* broadcaster = object->GetComponent<Broadcaster>();
    if (!broadcaster)
        broadcaster = object->AddComponent<Broadcaster>();
    // A second model sharing the clip finds the event already there and only registers with its
    // own broadcaster. Another event at the same time would call the handlers twice.
    if (!clip->HasEventAt(time)) {
        engine::AnimationEvent event;
        event.time = time;
        event.functionName = std::string(Broadcaster::kFunction);
        // Broadcast looks handlers up by this value, so it has to equal the time given to AddEvent
        // below.
        event.floatParameter = time;
        event.objectReferenceParameter = broadcaster;
        clip->AddEvent(std::move(event));
    }
    broadcaster->AddEvent(time, Handler);
}

void AnimationExtension::RemoveAnimationFrameListener(engine::Animation* animation,
                                                      const AnimationFrameHandler& Handler,
                                                      std::string_view clipName, float time) {
    // Called for its check alone. The clip's event stays in place, since other models may depend
    // on it; once no handlers are left, Broadcast finds no entry and returns.
    RequireClip(animation, clipName);
    if (auto* broadcaster = animation->gameObject()->GetComponent<Broadcaster>())
        broadcaster->RemoveEvent(time, Handler);
}

// [SECTION] synchroniser

void AnimationSynchronizer::Start() {
    if (anim)
        anim->Stop();
    if (anim2)
        anim2->Stop();
}

// The references are translated through the map so that a clone plays its own guns and not those
// of its source.
void AnimationSynchronizer::OnCloned(const engine::CloneMap& map) {
    anim = map.Map(anim.Get());
    anim2 = map.Map(anim2.Get());
    RailGunAnim = map.Map(RailGunAnim.Get());
}

void AnimationSynchronizer::RemoteStateUpdate(std::string_view message) {
    static constexpr std::pair<std::string_view, BaseAnimationState> kNames[] = {
        {"Idle", BaseAnimationState::Idle},
        {"RunForward", BaseAnimationState::RunForward},
        {"RunBackward", BaseAnimationState::RunBackward}};
    // The whole name must match, case included: "RunForward" sets the state, while "runforward"
    // ends at the warning and leaves baseState as it was.
    for (const auto& [name, state] : kNames) {
        if (name == message) {
            baseState = state;
            return;
        }
    }
    engine::Log::Warning("[AnimationSynchronizer] unknown animation state {0}", message);
}

void AnimationSynchronizer::PlayMachineGunAnimation() {
    if (engine::Animation* a = anim.Get()) {
        if (a->GetState("MachineGunL1"))
            a->Play("MachineGunL1");
        else
            a->Play("MachineGun");
    }
    // SoldierBody::AssembleBody does not set anim2, so this does nothing unless other code assigns
    // it.
    if (engine::Animation* a = anim2.Get())
        a->Play();
}

void AnimationSynchronizer::StopMachineGunAnimation() {
    if (anim)
        anim->Stop();
    if (anim2)
        anim2->Stop();
}

void AnimationSynchronizer::PlayRailGunAnimation() {
    if (engine::Animation* a = RailGunAnim.Get())
        a->Play("RailGun");
}

engine::Task AnimationSynchronizer::ResetSecondState(float t) {
    co_await engine::Seconds(t);
}
