#pragma once
// Animation assets from the data folder: clip sets (Animation/Clips),
// controllers (Animation/Controllers) and models (Animation/Models). Clip
// sets and controllers are read once and shared, so every model playing a
// clip plays the same clip object (events added to a clip reach them all).
//
// A model file is an object tree; each node may carry a clip player, an
// animator, a mesh renderer and an audio source:
//
//   {"root": {"name": "Soldier",
//     "animation": {"clips": ["Animation/Clips/Soldier"], "wrapMode": "Loop",
//                   "default": "Idle", "playAutomatically": true},
//     "animator": {"controller": "Animation/Controllers/FirstPersonArms"},
//     "renderer": {"mesh": "soldier_body",
//                  "materials": [{"name": "Body", "shader": "Mobile/Diffuse"}]},
//     "audioSource": true,
//     "children": [{"name": "Bip01", "children": [...]}]}}
//
// Faults are logged naming the file and the member; nothing is built then.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator_controller.h"

namespace engine {

class GameObject;

class AnimationAssets {
public:
    // Null when the file is missing or faulty (logged).
    static const std::vector<AnimationClipPtr>* LoadClipSet(std::string_view path);
    static AnimatorControllerPtr LoadController(std::string_view path);

    // Builds the model as a root of the active scene; null on a fault.
    static GameObject* BuildModel(std::string_view path);
    // Reads a model from its text; throws engine::json::Error on a fault of
    // the text. Clip sets and controllers it names come from the data folder.
    static GameObject* BuildModelFromText(std::string_view text, const std::string& source);

    // Registers every model file under Animation/Models as a prefab at its
    // path ("Animation/Models/Soldier"); the number registered.
    static size_t RegisterModelPrefabs();
};

}  // namespace engine
