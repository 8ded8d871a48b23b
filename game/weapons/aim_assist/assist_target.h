#pragma once
// The points of a character model the aim assist may aim at: marker
// components placed on the model's bones or empty children, one per body
// part, found once per player and kept.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class CombatPlayer;

enum class BodyTargetType : uint8_t { None = 0, Head = 1, Body = 2, Nuts = 3 };

class AssistTarget : public engine::Component {
public:
    BodyTargetType bodyTargetType = BodyTargetType::None;
};

// The marker cache of one soldier model, on the model's root.
class PlayerTargetPoints : public engine::Component {
public:
    // [Body, Head, Nuts]; a missing marker leaves a null slot, logged once
    // when the markers are first looked up.
    const std::array<engine::Transform*, 3>& Points();
    void OnCloned(const engine::CloneMap& map) override;

private:
    bool _found = false;
    std::array<engine::Ref<engine::Transform>, 3> _refs;
    std::array<engine::Transform*, 3> _points{};
};

// The points of a player, in the order [Body, Head, Nuts].
std::vector<engine::Transform*> GetTargetPoints(const CombatPlayer& player);

// Gives a soldier model its three markers as children of its root, at the
// heights of its standing hit capsule.
void PlaceAssistTargets(engine::GameObject& root);
