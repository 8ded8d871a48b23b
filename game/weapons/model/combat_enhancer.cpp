/*
 * Tracks how many of one carried enhancer are left and when it may be used again. Fire asks the
 * recharge clock and restarts it through doReload, while getReload turns the time left into a
 * step. Shoot lowers the count and looks at neither the clock nor the active flag, so recharge and
 * count run independently.
 */
#include "game/weapons/model/combat_enhancer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace rt = engine::realtime;

namespace {
constexpr uint8_t kID = 57, kName = 56, kCount = 55, kReloadTime = 49, kValues = 54, kValueKey = 52,
                  kValueValue = 50, kValueType = 51;
}  // namespace

CombatEnhancer::CombatEnhancer(int32_t index, const rt::Table& table) : Index(index) {
    enhancer_id = table.Get<int32_t>(kID);
    name = table.Get<std::string>(kName);
    SetCount(table.Get<int32_t>(kCount));
    // The sum is taken in 64 bits so that it cannot overflow. Sums under 100 become 110: 80 gives
    // 110, while 95 gives 105.
    const int64_t r = int64_t{table.Get<int32_t>(kReloadTime)} + 10;
    reloadTime = r < 100 ? 110 : static_cast<int32_t>(std::min<int64_t>(r, INT32_MAX));
    if (const rt::Value* all = table.Find(kValues)) {
        for (const rt::TableEntry& e : all->As<rt::Table>()) {
            const rt::Table& one = e.value.As<rt::Table>();
            EnhancerValue v;
            if (const std::string* key = one.GetIf<std::string>(kValueKey))
                v.Key = *key;
            v.Value = one.Get<int32_t>(kValueValue);
            const uint8_t type = one.Get<uint8_t>(kValueType);
            if (type != 1 && type != 2)
                throw rt::ValueError("an enhancer value of an unknown type");
            v.Type = static_cast<EnhancerValueType>(type);
            values.insert_or_assign(e.key.AsInt32(), std::move(v));
        }
    }
}

void CombatEnhancer::AddCount(int32_t amount) {
    SetCount(static_cast<int32_t>(std::clamp<int64_t>(int64_t{count} + amount, 0, INT32_MAX)));
}

void CombatEnhancer::SetCount(int32_t c) {
    count = std::max(0, c);
}

void CombatEnhancer::Shoot() {
    if (count <= 0) {
        engine::Log::Error("NOOO AMMOOO SHOOOT!!!");
        count = 0;
        return;
    }
    --count;
}

bool CombatEnhancer::Fire() {
    return Fire(engine::Time::time());
}

bool CombatEnhancer::Fire(double now) {
    if (!active || now <= canFireTime)
        return false;
    return doReload(now);
}

bool CombatEnhancer::doReload() {
    return doReload(engine::Time::time());
}

bool CombatEnhancer::doReload(double now) {
    reload = 0;
    canFireTime = now + reloadTime / 1000.0;
    return true;
}

int32_t CombatEnhancer::getReload() {
    return getReload(engine::Time::time());
}

int32_t CombatEnhancer::getReload(double now) {
    // A full charge is latched: the clock is not read again until doReload clears it.
    if (reload == 9)
        return 9;
    if (reloadTime <= 0) {
        reload = 9;
        return reload;
    }
    const double left = canFireTime - now;
    // With a reload time of 1000 ms, 1 s left gives -1, 0.5 s gives 3 and 0 s gives 8. Step 9
    // comes a ninth of the period after the recharge ends.
    const int32_t r = 8 - static_cast<int32_t>(std::ceil(left * 9000.0 / reloadTime));
    reload = std::min(r, 9);
    return reload;
}

void CombatEnhancer::Deactivate() {
    activateTime = engine::Time::localNowTicks();
    engine::Log::Info("Turn Speed: ON");
    active = false;
}

void CombatEnhancer::Activate() {
    active = true;
    // Ticks are 100 ns, so the division gives milliseconds.
    engine::Log::Info("Turn Speed: OFF period = {0}",
                      (engine::Time::localNowTicks() - activateTime) / 10'000);
}
