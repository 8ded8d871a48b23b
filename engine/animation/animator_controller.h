#pragma once
// State-machine controllers as data: parameters, layers of states over clips,
// transitions with conditions, exit times and fade times, and the names of
// the behaviours a state carries. Read from JSON text (the files under
// data/Animation/Controllers); a controller is shared by every animator that
// runs it and never changes once read.
//
//   {"name": "FirstPersonArms",
//    "clips": [{"name": "WeaponDown", "length": 0.4, "loop": false}],
//    "parameters": [{"name": "Change", "type": "Trigger"},
//                   {"name": "ChangeSpeed", "type": "Float", "default": 1}],
//    "layers": [{"name": "Base Layer", "weight": 1, "blending": "Override",
//      "default": "Idle",
//      "anyState": [{"to": "WeaponDown", "conditions": [{"if": "Change"}]}],
//      "states": [{"name": "WeaponDown", "clip": "WeaponDown",
//                  "speedParameter": "ChangeSpeed", "behaviours": ["..."],
//                  "transitions": [{"to": "WeaponUp", "exitTime": 1, "duration": 0}]}]}]}
//
// Conditions: {"if": bool or trigger}, {"ifNot": bool}, {"greater": float or
// int, "than": x}, {"less": ..., "than": x}, {"equals": int, "to": n},
// {"notEqual": int, "to": n}. Durations are seconds. Any error is an
// engine::json::Error naming the source and the member.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"

namespace engine {

enum class AnimatorControllerParameterType : uint8_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    int32_t nameHash = 0;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode : uint8_t {
    If = 1,
    IfNot = 2,
    Greater = 3,
    Less = 4,
    Equals = 6,
    NotEqual = 7
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int32_t parameter = 0;  // index into the controller's parameters
    float threshold = 0;
};

struct AnimatorStateTransition {
    int32_t destination = 0;  // index into the layer's states
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;                // normalised time of the source state
    float duration = 0;                // seconds of cross-fade
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimatorStateData {
    std::string name;
    std::string fullPath;  // "<layer>.<state>"
    int32_t nameHash = 0;
    int32_t fullPathHash = 0;
    std::string tag;
    int32_t tagHash = 0;
    AnimationClipPtr clip;  // null for an empty state
    float speed = 1;
    int32_t speedParameter = -1;  // a float multiplying the speed, or -1
    std::vector<std::string> behaviours;
    std::vector<AnimatorStateTransition> transitions;
};

enum class AnimatorLayerBlendingMode : uint8_t { Override = 0, Additive = 1 };

struct AnimatorLayerData {
    std::string name;
    float defaultWeight = 1;
    AnimatorLayerBlendingMode blending = AnimatorLayerBlendingMode::Override;
    int32_t defaultState = 0;
    std::vector<AnimatorStateData> states;
    std::vector<AnimatorStateTransition> anyState;
};

class AnimatorController {
public:
    // Reads a controller; `source` names it in errors. Throws
    // engine::json::Error on any fault of the text.
    static std::shared_ptr<const AnimatorController> FromJsonText(std::string_view text,
                                                                  const std::string& source);

    const std::string& name() const { return name_; }
    // Every clip the controller's states may play, in the file's order.
    const std::vector<AnimationClipPtr>& animationClips() const { return clips_; }
    const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorLayerData>& layers() const { return layers_; }
    // -1 when absent.
    int32_t FindParameter(std::string_view name) const;
    int32_t FindParameter(int32_t hash) const;

    // Hand-built controllers (tests, tools).
    AnimatorController(std::string name, std::vector<AnimationClipPtr> clips,
                       std::vector<AnimatorControllerParameter> parameters,
                       std::vector<AnimatorLayerData> layers);

private:
    std::string name_;
    std::vector<AnimationClipPtr> clips_;
    std::vector<AnimatorControllerParameter> parameters_;
    std::vector<AnimatorLayerData> layers_;
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

// The animator's name hash: 32-bit FNV-1a of the UTF-8 bytes, as a signed
// number.
int32_t AnimatorStringToHash(std::string_view name);

}  // namespace engine
