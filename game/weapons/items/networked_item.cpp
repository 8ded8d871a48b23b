/*
 * Holds what the networked items share: the kept launch record and its times, the owner, a step
 * driven by network time, the sending of shots and the leaving of the registry. Keep or KeepShot
 * fills the state that BlowShot and Unregister read later, and Restore clears it for the next use.
 * The ItemScan functions search the roster for a living player near a point.
 */
#include "game/weapons/items/networked_item.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/particles/particle_system.h"
#include "engine/render/renderer.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/combat_player.h"
#include "game/battle/player_manager.h"

// Beyond the base's part only destroyDelay is copied, so a copy does not take over the record,
// owner or control of a running item.
NetworkedItem::NetworkedItem(const NetworkedItem& other)
    : ItemTracer(other), destroyDelay(other.destroyDelay) {}

int64_t NetworkedItem::NetworkNow() {
    if (TimeManager* clock = TimeManager::Instance())
        return clock->NetworkTime();
    // Without the shared clock, local ticks are brought to milliseconds: 25,000,000 ticks give
    // 2,500.
    return engine::Time::localNowTicks() / 10'000;
}

BaseCombatPlayer* NetworkedItem::Owner() const {
    return player.Get();
}

CombatPlayer* NetworkedItem::OwnerPlayer() const {
    // Null without an owner, and also when the owner is not a CombatPlayer.
    return dynamic_cast<CombatPlayer*>(player.Get());
}

void NetworkedItem::FixedUpdate() {
    Step(NetworkNow());
}

void NetworkedItem::Restore() {
    ItemTracer::Restore();
    shot.reset();
    landingTime = 0;
    lastScanTime = 0;
    active = false;
    control = false;
    player = nullptr;
    SetEnabled(true);
}

void NetworkedItem::Keep(const Shot& launch, BaseCombatPlayer* owner, bool isControl) {
    KeepShot(launch);
    player = owner;
    control = isControl;
}

void NetworkedItem::KeepShot(const Shot& launch) {
    shot = launch;
    // Unregister builds the registry key from this value, so it must stay the launch's stamp.
    _launchTime = launch.TimeStamp();
    landingTime = launch.LandingTimeStamp();
}

bool NetworkedItem::ScanDue(int64_t now) {
    // Zero means not scanned yet, so the first call is due at once; after a scan at 5000 the next
    // is due at 5100.
    if (lastScanTime != 0 && now - lastScanTime < 100)
        return false;
    lastScanTime = now;
    return true;
}

Shot NetworkedItem::BlowShot(const glm::vec3& at) const {
    Shot blow(at, shot ? shot->Direction() : glm::vec3(0),
              shot ? shot->WeaponTypeByte() : static_cast<uint8_t>(_weaponType));
    // The launch's stamp, not the moment of the blow: other clients find their copy of the item by
    // it.
    blow.SetTimeStamp(shot ? shot->TimeStamp() : _launchTime);
    return blow;
}

void NetworkedItem::Send(const Shot& record) {
    if (BattleNetworkManager* hub = BattleNetworkManager::Instance())
        hub->SendShot(&record);
    else
        engine::Log::Error("[Item] no battle event hub to send a shot");
}

void NetworkedItem::Unregister() {
    if (BaseCombatPlayer* owner = RegisteredOwner())
        owner->UnregisterItem(RegistryKey(_launchTime));
    // Runs with or without a registered owner, so an item that was never filed ends too.
    End();
}

void NetworkedItem::SetRenderers(bool on, bool meshOnly) {
    if (meshOnly) {
        for (engine::MeshRenderer* r :
             gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true))
            r->SetEnabled(on);
        return;
    }
    for (engine::Renderer* r : gameObject()->GetComponentsInChildren<engine::Renderer>(true))
        r->SetEnabled(on);
}

void NetworkedItem::SetEmission(bool on) {
    for (engine::ParticleSystem* p :
         gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
        p->SetEmissionEnabled(on);
}

void NetworkedItem::PlayParticles(bool on) {
    for (engine::ParticleSystem* p :
         gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        if (on)
            p->Play(true);
        else
            p->Stop(true);
    }
}

void NetworkedItem::SetChildRenderer(std::string_view child, bool on) {
    if (engine::Transform* t = transform()->Find(child))
        if (auto* r = t->gameObject()->GetComponent<engine::Renderer>())
            r->SetEnabled(on);
}

void NetworkedItem::Face(const glm::vec3& point) {
    // A point at the item's own position gives no direction to look in, so the rotation is left as
    // it is.
    if (glm::length(point - transform()->position()) > 1e-6f)
        transform()->LookAt(point);
}

// [SECTION] scans

namespace ItemScan {

namespace {

// Returns the first match in roster order, not the nearest, and -1 for nobody. A null `team` turns
// the team test off.
int32_t FirstNear(const glm::vec3& position, float distance, const int16_t* team, bool scanMe) {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        return -1;
    const CombatPlayer* local = roster->LocalPlayer();
    for (const auto& [actor, ref] : roster->Players()) {
        CombatPlayer* p = ref.Get();
        if (!p || !p->gameObject() || p->IsDead())
            continue;
        if (!scanMe && p == local)
            continue;
        // Team 0 means no team: its players are not spared as mates, so one teamless player can
        // set off another's mine.
        if (team && p->Team() == *team && p->Team() != 0)
            continue;
        if (glm::distance(p->transform()->position(), position) < distance)
            return p->playerID;
    }
    return -1;
}

}  // namespace

int32_t TeamScan(const glm::vec3& position, float distance, int16_t team, bool scanMe) {
    return FirstNear(position, distance, &team, scanMe);
}

int32_t Scan(const glm::vec3& position, float distance, bool includingMe) {
    return FirstNear(position, distance, nullptr, includingMe);
}

}  // namespace ItemScan
