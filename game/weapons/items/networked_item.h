#pragma once
// What the projectiles, mines and turrets share: the launching shot and its
// times, the owner and whether this client controls the item, and the step
// each runs on the battle's network clock in every fixed physics step.
//
// Only the controlling copy (the owner's) scans, computes and sends; every
// other copy only shows the item and ends it when its time is over. An item
// ends inside its own step: it leaves its owner's registry, hides, and goes
// back to its pool (or is destroyed) after its delay.

#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "game/battle/shot.h"
#include "game/weapons/model/item_tracer.h"

class BaseCombatPlayer;
class CombatPlayer;

class NetworkedItem : public ItemTracer {
public:
    NetworkedItem() = default;
    NetworkedItem(const NetworkedItem& other);

    // The network clock the items step on, in ms.
    static int64_t NetworkNow();

    const std::optional<Shot>& LaunchShot() const { return shot; }
    int64_t LandingTime() const { return landingTime; }
    bool Active() const { return active; }
    bool Control() const { return control; }
    BaseCombatPlayer* Owner() const;
    // A soldier of the roster: the owner as a combat player, or null.
    CombatPlayer* OwnerPlayer() const;

    int32_t destroyDelay = 300;

    // One step at network time `now`; FixedUpdate runs it with the clock.
    // An ended item steps no more.
    void Step(int64_t now) {
        if (!Ended())
            OnStep(now);
    }
    virtual void OnStep(int64_t now) = 0;
    void FixedUpdate() override;
    void Restore() override;

    // The network time of the last check that ran.
    int64_t LastScanTime() const { return lastScanTime; }

protected:
    // Keeps the shot and its times, the owner and the control flag.
    void Keep(const Shot& launch, BaseCombatPlayer* owner, bool isControl);
    void KeepShot(const Shot& launch);
    // At most once per 100 ms of network time; true when a check may run
    // now (and marks it).
    bool ScanDue(int64_t now);
    // A new shot at the position with the launching shot's direction, weapon
    // type and time stamp.
    Shot BlowShot(const glm::vec3& at) const;
    // Sends a shot of this item through the battle event hub.
    static void Send(const Shot& record);
    // Out of the owner's registry by its stamp, which ends it; ended in any
    // case (an item the registry refused ends too).
    void Unregister();

    // Show and hide: renderers below the item (mesh renderers only), and the
    // particle systems below it (emission only, or play and stop).
    void SetRenderers(bool on, bool meshOnly = false);
    void SetEmission(bool on);
    void PlayParticles(bool on);
    void SetChildRenderer(std::string_view child, bool on);
    void Face(const glm::vec3& point);

    std::optional<Shot> shot;
    int64_t landingTime = 0;
    int64_t lastScanTime = 0;
    bool active = false;
    bool control = false;
    engine::Ref<BaseCombatPlayer> player;
};

// The roster's proximity scans the items use: the actor number of the first player of the
// roster, in roster order, who has a scene object, is alive, is not the
// local player unless `scanMe`, whose team differs from `team` or is 0 (the
// team test only in TeamScan), and who stands strictly nearer than
// `distance`; -1 for none.
namespace ItemScan {
int32_t TeamScan(const glm::vec3& position, float distance, int16_t team, bool scanMe);
int32_t Scan(const glm::vec3& position, float distance, bool includingMe);
}  // namespace ItemScan
