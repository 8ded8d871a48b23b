#pragma once
// The state-machine animator: runs a controller (animator_controller.h) on
// its object with parameter values of its own. Each layer is in one state,
// or crossing from one state to the next; a transition is taken when its
// conditions hold and, when it has one, its exit time is reached (the
// remainder of the step goes on in the new state, so exit times are exact
// whatever the frame length). Triggers are used up by the transition that
// takes them. States' behaviours hear entering, each update and leaving.
//
// Stepped by the frame (the Animate phase) on game seconds times `speed`,
// or at once by Update(dt). Only while its object is active in the
// hierarchy and it is enabled: otherwise parameter setters and Update do
// nothing (getters still read).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animated.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/component.h"

namespace engine {

class Animator;

struct AnimatorStateInfo {
    const AnimatorStateData* state = nullptr;
    int32_t fullPathHash = 0;
    int32_t shortNameHash = 0;
    int32_t tagHash = 0;
    float normalizedTime = 0;  // passes of the clip, on past 1
    float length = 0;          // of the clip, in seconds (at speed 1)
    float speed = 1;
    float speedMultiplier = 1;
    bool loop = false;
    // The state's short name or its full path "<layer>.<state>".
    bool IsName(std::string_view name) const;
    bool IsTag(std::string_view tag) const;
};

// Behaviours of states, made by name from the controller's data when an
// animator takes a controller; one object per state that lists the name.
class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*info*/,
                              int32_t /*layer*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*info*/,
                               int32_t /*layer*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*info*/,
                             int32_t /*layer*/) {}
};

// The behaviour types by the name the controllers use. The code that owns a
// behaviour registers it when it installs; a name registered again replaces
// the maker. A name no one registered is skipped with a warning.
class StateMachineBehaviours {
public:
    using Maker = std::function<std::unique_ptr<StateMachineBehaviour>()>;
    static void Register(std::string name, Maker maker);
    static bool IsRegistered(std::string_view name);
    static std::unique_ptr<StateMachineBehaviour> Make(std::string_view name);
};

class Animator final : public Component, public detail::Animated {
public:
    Animator() = default;
    Animator(const Animator& other);
    ~Animator() override;

    // [SECTION] Controller.
    const AnimatorControllerPtr& runtimeAnimatorController() const { return controller_; }
    // Parameters take their defaults, every layer its default state.
    void SetRuntimeAnimatorController(AnimatorControllerPtr controller);
    // The controller's clips.
    const std::vector<AnimationClipPtr>& animationClips() const;
    // Back to the default states and parameter values.
    void Rebind();

    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }

    // [SECTION] Parameters, by name or by name hash. Unknown names are
    // ignored with a warning and read as false or 0.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int32_t value);
    int32_t GetInteger(std::string_view name) const;
    void SetTrigger(int32_t id);
    void SetBool(int32_t id, bool value);
    bool GetBool(int32_t id) const;
    void SetFloat(int32_t id, float value);
    float GetFloat(int32_t id) const;
    bool HasParameter(std::string_view name) const;
    static int32_t StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    // [SECTION] States.
    int32_t layerCount() const { return static_cast<int32_t>(layers_.size()); }
    std::string GetLayerName(int32_t layer) const;
    int32_t GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int32_t layer) const;
    void SetLayerWeight(int32_t layer, float weight);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer) const;
    // The state being crossed into; an empty info when not in a transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layer) const;
    bool IsInTransition(int32_t layer) const;
    // Jumps to a state now (no cross-fade); -1 takes the first layer that
    // has it. A normalised time below 0 starts at 0.
    void Play(std::string_view stateName, int32_t layer = -1, float normalizedTime = 0);
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int32_t layer = -1);

    // Advances at once by `seconds` times speed.
    using Component::Update;
    void Update(float seconds);

    void OnEnable() override;
    void OnDisable() override;
    void StepFrame(float seconds) override;

private:
    struct Value {
        float f = 0;
        int32_t i = 0;
        bool b = false;
    };
    struct Layer {
        int32_t current = 0;
        float time = 0;  // seconds of clip time into the current state
        int32_t next = -1;
        float nextTime = 0;
        float fade = 0;  // transition length and how far it went
        float faded = 0;
        float weight = 1;
        bool entered = false;
    };
    struct Behaviours {
        int32_t layer;
        int32_t state;
        std::vector<std::unique_ptr<StateMachineBehaviour>> list;
    };

    bool Live() const;
    int32_t Param(std::string_view name) const;
    bool Holds(const AnimatorStateTransition& t) const;
    void Consume(const AnimatorStateTransition& t);
    float StateSpeed(const AnimatorStateData& s) const;
    AnimatorStateInfo Info(int32_t layer, int32_t state, float time) const;
    void StepLayer(int32_t index, float seconds);
    void Begin(int32_t layer, int32_t state, float fade, float time);
    void Enter(int32_t layer, int32_t state);
    void Exit(int32_t layer, int32_t state, float time);
    void UpdateBehaviours(int32_t layer, int32_t state, float time);
    Behaviours* Find(int32_t layer, int32_t state);
    void MakeBehaviours();

    AnimatorControllerPtr controller_;
    std::vector<Value> values_;
    std::vector<Layer> layers_;
    std::vector<Behaviours> behaviours_;
    float speed_ = 1;
};

}  // namespace engine
