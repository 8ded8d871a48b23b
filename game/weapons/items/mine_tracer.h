#pragma once
// Placed mines. A mine lies at its shot's origin from its time stamp to the
// end of its life (the landing time stamp). On the owner's client a contact
// mine explodes when a player comes near and, at the end of its life,
// explodes or is withdrawn by its kind; a remote mine explodes at its
// owner's detonation or at the end of its life. Other clients only show the
// mine and end it; its explosion reaches them as the owner's shot.

#include <glm/vec3.hpp>

#include "game/weapons/items/networked_item.h"

class MineTracer : public NetworkedItem {
public:
    MineTracer() = default;
    MineTracer(const MineTracer& other) = default;

    void Launch(const Shot& launch, BaseCombatPlayer* owner, bool isControl);
    void Launch(const Shot& launch);
    // Explodes: the blast of the mine's kind, sent, and the mine ends.
    void BlowMine(const glm::vec3& at);
    // End of life: withdrawn (BLOW) or exploded by the mine's kind.
    void DeactivateMine(const glm::vec3& at);
    void setMineVisible(bool on);

    void OnStep(int64_t now) override;
    void ResetState() override;
    void Destroy() override;

    float touchDistance = 10;

protected:
    // Steps 1 to 3, shared with the remote mine; false when the step ended.
    bool Lie(int64_t now, bool explodeAtEnd);
};

class MineRemoteTracer : public MineTracer {
public:
    MineRemoteTracer() = default;
    MineRemoteTracer(const MineRemoteTracer& other) = default;

    // The owner's detonation: explodes at the shot's origin.
    void BlowRemoteMine();
    void OnStep(int64_t now) override;
};
