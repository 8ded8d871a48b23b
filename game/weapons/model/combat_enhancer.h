#pragma once
// The battle side of an enhancer a player carries: its identity and count,
// its recharge and the values it adds, read from the server's enhancer
// table; and the two weapon markers. Counts never go below 0.

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/realtime/value.h"
#include "game/profile/additional_values.h"

class CombatEnhancer {
public:
    CombatEnhancer() = default;
    // Throws engine::realtime::ValueError for a missing or mistyped key.
    CombatEnhancer(int32_t index, const engine::realtime::Table& table);

    int32_t EnhancerID() const { return enhancer_id; }
    void SetEnhancerID(int32_t id) { enhancer_id = id; }
    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    int32_t Count() const { return count; }
    void SetCount(int32_t c);
    int32_t ReloadTime() const { return reloadTime; }
    void SetReloadTime(int32_t ms) { reloadTime = ms; }
    const std::map<int32_t, EnhancerValue>& Values() const { return values; }
    bool Active() const { return active; }

    void UpdateCount(int32_t c) { SetCount(c); }
    void AddCount(int32_t amount);
    int32_t getCount() const { return count; }
    int32_t getIndex() const { return Index + 1; }
    void Shoot();
    // Game seconds since start; the forms without it read the game clock.
    bool Fire();
    bool Fire(double now);
    bool doReload();
    bool doReload(double now);
    // 9 charged; -1 right after a use, climbing to 8 when the recharge is over.
    int32_t getReload();
    int32_t getReload(double now);
    void Deactivate();
    void Activate();

    int32_t Index = 0;

private:
    double canFireTime = 0;
    int32_t reload = 9;
    int32_t enhancer_id = 0;
    bool active = true;
    int64_t activateTime = 0;
    std::string name;
    int32_t count = 0;
    int32_t reloadTime = 0;
    std::map<int32_t, EnhancerValue> values;
};

// Names the gun point inside a weapon model.
class WeaponTarget : public engine::Component {};

namespace Battle::CombatControl::WeaponControl {
class BaseWeapon {
public:
    virtual ~BaseWeapon() = default;
    virtual float GetDamage() { return 0; }
};
}  // namespace Battle::CombatControl::WeaponControl
