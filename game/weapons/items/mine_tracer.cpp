/*
 * Runs a placed mine from launch to end. Lie is the clock both mine classes share: it shows the
 * mine once its stamp is reached and ends it around the landing time, while OnStep adds the
 * contact scan for a controlled mine. BlowMine and DeactivateMine gather targets by kind, send the
 * shot and unregister the mine under control, and otherwise just end it.
 */
#include "game/weapons/items/mine_tracer.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "game/battle/combat_player.h"
#include "game/weapons/items/item_blast.h"

void MineTracer::Launch(const Shot& launch, BaseCombatPlayer* owner, bool isControl) {
    Keep(launch, owner, isControl);
    transform()->SetPosition(launch.Origin());
    Face(launch.Origin() + launch.Direction());
    setMineVisible(false);
    // A landing of -1 also falls in here, as does one equal to the stamp.
    if (launch.LandingTimeStamp() - launch.TimeStamp() <= 0)
        End();
}

void MineTracer::Launch(const Shot& launch) {
    KeepShot(launch);
    Face(launch.Origin());
    setMineVisible(false);
}

void MineTracer::setMineVisible(bool on) {
    SetEmission(on);
    SetRenderers(on);
}

bool MineTracer::Lie(int64_t now, bool explodeAtEnd) {
    auto end = [&] {
        if (!shot)
            End();
        else if (explodeAtEnd)
            BlowMine(shot->Origin());
        else
            DeactivateMine(shot->Origin());
    };
    if (TimeStamp() <= now && now < landingTime && !active) {
        active = true;
        setMineVisible(true);
    }
    if (now > landingTime) {
        end();
        return false;
    }
    // With whole milliseconds this holds only at the landing time itself: at 8200 of 8200 an
    // active mine ends, while one never shown waits for 8201 and the test above.
    if (active && landingTime - now < 1) {
        end();
        return false;
    }
    return true;
}

void MineTracer::OnStep(int64_t now) {
    // ScanDue stays last because it records the time; asked earlier, it would spend the interval
    // on steps that scan nothing.
    if (!Lie(now, false) || !active || !control || !ScanDue(now))
        return;
    const BaseCombatPlayer* owner = Owner();
    // The local player counts: a teamless owner's own mine reacts to him.
    if (ItemScan::TeamScan(transform()->position(), touchDistance,
                           owner ? owner->Team() : int16_t{0}, true) != -1)
        BlowMine(transform()->position());
}

void MineTracer::BlowMine(const glm::vec3& at) {
    BaseCombatPlayer* owner = Owner();
    if (!control || !owner) {
        End();
        return;
    }
    Shot blow = BlowShot(at);
    switch (_weaponType) {
        // This kind's blow is sent without targets.
        case ::WeaponType::MINE_SPIDER:
            break;
        case ::WeaponType::MINE_ELECTRIC_REMOTE:
            ItemBlast::ChainRadialShot(*owner, blow);
            break;
        default:
            ItemBlast::RadialShot(*owner, blow);
            break;
    }
    Send(blow);
    Unregister();
}

void MineTracer::DeactivateMine(const glm::vec3& at) {
    BaseCombatPlayer* owner = Owner();
    if (!control || !owner) {
        End();
        return;
    }
    Shot blow = BlowShot(at);
    switch (_weaponType) {
        case ::WeaponType::MINE_ELECTRIC_REMOTE:
        case ::WeaponType::MINE_TOUCH:
        case ::WeaponType::MINE_REMOTE:
        case ::WeaponType::MINE_ELECTRIC:
            blow.SetLaunchMode(LaunchModes::BLOW);
            break;
        // Unlike the kinds above, a time mine still gathers its blast here.
        case ::WeaponType::MINE_TIME:
            ItemBlast::RadialShot(*owner, blow);
            break;
        default:
            break;
    }
    Send(blow);
    Unregister();
}

void MineTracer::ResetState() {
    active = false;
    SetEnabled(false);
    SetChildRenderer("MineModel", false);
    SetEmission(false);
    BasePoolObject::ResetState();
}

void MineTracer::Destroy() {
    // The delay is kept in milliseconds and handed over in seconds: 500 becomes 0.5.
    ResetAndReturnToPool(static_cast<float>(destroyDelay) / 1000.0f);
}

void MineRemoteTracer::BlowRemoteMine() {
    if (shot)
        BlowMine(shot->Origin());
}

void MineRemoteTracer::OnStep(int64_t now) {
    Lie(now, true);
}
