#pragma once
// Services on a clip player: a queued cross-fade that calls back when its
// clip ends, handlers at a time of a clip (through a clip event and the
// object's broadcaster), the wait for a state to end, and the soldier's
// synchroniser of its extra machine-gun and rail-gun clip players.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/animation/animation_clip.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "game/soldier/animation/method_handler.h"

using AnimationFrameHandler = MethodHandler<>;

class AnimationExtension {
public:
    // Added on demand to an object with a clip player: calls the handlers
    // of the time a clip event names.
    class Broadcaster final : public engine::Component, public engine::AnimationEventReceiver {
    public:
        static constexpr std::string_view kFunction = "Broadcast";

        void AddEvent(float time, const AnimationFrameHandler& _event);
        void RemoveEvent(float time, const AnimationFrameHandler& _event);
        void Broadcast(float time);
        size_t HandlerCount(float time) const;

        void OnAnimationEvent(const engine::AnimationEvent& event,
                              engine::AnimationState& state) override;

    private:
        std::map<float, std::vector<AnimationFrameHandler>> _timeEvents;
    };

    // On the holder, a task: a queued cross-fade of `name` (0.3 s, after the
    // others), then `onEnd` once that queued state has ended. Nothing when
    // there is no such state.
    static engine::TaskHandle CrossFadeAnimation(engine::Animation* animation,
                                                 engine::Component* holder, std::string name,
                                                 std::function<void()> onEnd);
    static engine::TaskHandle CrossFadeAnimation(engine::Animation* animation,
                                                 engine::Component* holder, std::string name,
                                                 float fadeLength, engine::QueueMode qMode,
                                                 std::function<void()> onEnd);

    // Throws std::invalid_argument when the player has no such clip.
    static void AddAnimationFrameListener(engine::Animation* animation,
                                          const AnimationFrameHandler& Handler,
                                          std::string_view clipName, float time);
    static void RemoveAnimationFrameListener(engine::Animation* animation,
                                             const AnimationFrameHandler& Handler,
                                             std::string_view clipName, float time);
};

// Keeps a task waiting while the state still belongs to its player.
engine::detail::WaitAwaiter WaitForAnimation(engine::Animation* animation,
                                             const engine::AnimationState* state);

enum class BaseAnimationState : uint8_t { Idle = 0, RunForward = 1, RunBackward = 2 };

class AnimationSynchronizer final : public engine::Component {
public:
    engine::Ref<engine::Animation> anim;
    engine::Ref<engine::Animation> anim2;
    engine::Ref<engine::Animation> RailGunAnim;
    BaseAnimationState baseState = BaseAnimationState::Idle;

    void Start() override;
    void OnCloned(const engine::CloneMap& map) override;

    void StartReceivingAnimation() {}
    void InitAnimations() {}
    void UpdateAnimation() {}
    void RemoteSecondStateUpdate(std::string_view) {}
    void PlayShotAnimation() {}
    void PlayReloadAnimation() {}
    // A name that is no state is logged and ignored: it comes from the wire.
    void RemoteStateUpdate(std::string_view message);
    void SetAnimationState(BaseAnimationState state) { baseState = state; }
    void PlayIdle() { baseState = BaseAnimationState::Idle; }
    void PlayRunForward() { baseState = BaseAnimationState::RunForward; }
    void PlayRunBackward() { baseState = BaseAnimationState::RunBackward; }
    void PlayMachineGunAnimation();
    void StopMachineGunAnimation();
    void PlayRailGunAnimation();
    engine::Task ResetSecondState(float t);
};
