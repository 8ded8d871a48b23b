#pragma once
// A thrown or placed item held as a count and put into a grenade slot.

#include <cstdint>

#include "game/profile/kx_item.h"

namespace GameLogic::JSON {
struct JSON_Grenade : JSON_BaseItem {
    int32_t id = 0, wt = 0, ws = 0, ord = 0;
    uint32_t ammo = 0;
    int16_t stRa = 0, stDa = 0, stDi = 0, stDe = 0;
    int64_t lt = 0;
    static JSON_Grenade Read(catalogue::Value value, const catalogue::KeyPath& at);
};
}  // namespace GameLogic::JSON

class Grenade final : public KXItem {
public:
    explicit Grenade(const GameLogic::JSON::JSON_Grenade& record);

    std::string ResourcesModelPath() const override { return "Grenades/" + sname; }
    KXItemType ItemType() const override { return KXItemType::GRENADE; }
    void SetLocalization() override;
    // In the local player's grenade slot of its number.
    bool IsUsedByLocalUser() const override;

    // As Booster::ChangeCount.
    void ChangeCount(int16_t value, bool add);
    int16_t Count() const { return count; }
    uint32_t Ammo() const { return ammo; }
    ::WeaponType WeaponType() const { return wt; }
    int16_t StarRapidity() const { return starRapidity; }
    int16_t StarDistance() const { return starDistance; }
    int16_t StarDamage() const { return starDamage; }
    int16_t StarDeviation() const { return starDeviation; }
    int32_t Slot() const { return ws; }
    // Fuse delay in whole seconds.
    int64_t Delay() const { return delay; }

private:
    uint32_t ammo = 0;
    ::WeaponType wt = ::WeaponType::GRENADE;
    int16_t starRapidity = 0, starDistance = 0, starDamage = 0, starDeviation = 0;
    int32_t ws = 0;
    int16_t count = 0;
    int64_t delay = 0;
};
