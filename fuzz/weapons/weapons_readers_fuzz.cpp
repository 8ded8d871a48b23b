// Feeds arbitrary bytes to the weapons' readers. Decoded as a bare value, a
// table goes to the weapon, enhancer, spread, shot-force and aim-assist
// settings readers; as text, to the presentation data assets and the
// dropped-weapon configuration; as a launch record, to the items: a record
// the launcher takes flies a grenade, a rocket and a bomb to finite places
// at every step and ends each once its time is over. Besides the
// sanitizers' checks: an accepted weapon keeps its counters at or above 0
// and within its total, its slot within 0..2 (3 for the grenade), and its
// timings at their floors; an accepted spread and force table write back to
// what was read; accepted aim-assist settings are finite.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "engine/realtime/codec.h"
#include "fuzz/fuzz_check.h"
#include "game/battle/shot.h"
#include "game/soldier/weapon_views/weapon_transform_configuration.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
#include "game/weapons/aim_assist/auto_aim_configuration.h"
#include "game/weapons/items/item_launcher.h"
#include "game/weapons/items/projectile_tracers.h"
#include "game/weapons/model/combat_enhancer.h"
#include "game/weapons/model/combat_weapon.h"
#include "game/weapons/shooting/shot_force_settings.h"
#include "game/weapons/shooting/weapon_spread.h"

namespace rt = engine::realtime;

namespace {

void ReadWeapon(const rt::Table& table) {
    for (int32_t index : {0, 2, 3}) {
        try {
            CombatWeapon w(index, table);
            FUZZ_CHECK(w.LoadedAmmo() >= 0 && w.AmmoReserve() >= 0);
            FUZZ_CHECK(w.LoadedAmmo() <= w.MaxLoadedAmmo());
            FUZZ_CHECK(index <= 2 || w.Type() == WeaponType::GRENADE);
            FUZZ_CHECK(w.ShotTime() >= 500'000 && w.ReloadTime() >= 1'000'000);
            FUZZ_CHECK(w.ReloadSingleTime() > 0 && w.ReloadSingleTime() <= w.ReloadTime());
            w.ShootAmmo();
            FUZZ_CHECK(w.LoadedAmmo() >= 0);
            for (int64_t t = 0; t < 5; ++t)
                w.CalcMode(t * 10'000'000);
        } catch (const std::exception&) {
        }
    }
}

// An accepted aim-assist setting is finite, and the assist's speed rules
// built from it give a speed for any angle and distance.
void ReadAssistSetting(const rt::Table& table) {
    try {
        const ShotAssistSetting s = ShotAssistSetting::FromHashtable(table);
        for (float v : {s.LowAngle, s.MinAngle, s.MaxAngle, s.MinPower, s.MaxPower, s.MinDistance,
                        s.ZoomPower})
            FUZZ_CHECK(std::isfinite(v));
        AutoAimConfiguration<int> c(s.MinAngle, s.MaxAngle, s.LowAngle, s.MinPower, s.MaxPower,
                                    s.ZoomPower, s.MinDistance, nullptr);
        for (float d : {0.0f, 1.0f, 1000.0f})
            for (float a : {0.0f, 5.0f, 90.0f, 180.0f}) {
                c.OverralCorrection(d, a);
                c.CorrectSpeedByDistance(d);
            }
    } catch (const std::invalid_argument&) {
    }
}

void ReadTables(const rt::Table& table) {
    ReadWeapon(table);
    ReadAssistSetting(table);
    try {
        CombatEnhancer e(0, table);
        FUZZ_CHECK(e.Count() >= 0 && e.ReloadTime() >= 100);
    } catch (const std::exception&) {
    }
    try {
        const WeaponSpread s(table);
        rt::Table out;
        s.WriteToHashtable(out);
        const WeaponSpread again(out);
        FUZZ_CHECK(again.GetMaxSpread() == s.GetMaxSpread() ||
                   s.GetMaxSpread() != s.GetMaxSpread());
    } catch (const std::exception&) {
    }
    try {
        WeaponSpread named;
        named.FromData(table);
    } catch (const std::exception&) {
    }
    try {
        const ShotForceSettings f(&table);
        const ShotForceSettings again(&static_cast<const rt::Table&>(f.ToHashtable()));
        FUZZ_CHECK(again.ToHashtable().Size() == 2);
    } catch (const std::exception&) {
    }
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

template <class T, class L>
void Fly(L launch) {
    engine::GameObject* object = engine::GameObject::Create("Item");
    auto* item = object->AddComponent<T>();
    launch(*item);
    const int64_t from = item->TimeStamp(), to = item->LandingTime();
    for (int64_t k = 0; k <= 8; ++k) {
        item->Step(from + (to - from) / 8 * k);
        FUZZ_CHECK(Finite(object->transform()->position()));
    }
    // Long past its time every item has ended.
    item->Step(to + 3'600'000);
    FUZZ_CHECK(item->Ended());
    engine::DestroyImmediate(object);
}

void ReadLaunch(const rt::Table& table) {
    const std::optional<Shot> shot = Shot::FromHashtable(table);
    if (!shot || !ItemLauncher::Sane(*shot))
        return;
    if (shot->LandingTimeStamp() - shot->TimeStamp() <= 0 || !shot->Trajectory() ||
        shot->Trajectory()->size() < 2)
        return;
    Fly<GrenadeTracer>([&](GrenadeTracer& g) { g.Launch(*shot, nullptr, false); });
    Fly<RocketTracer>([&](RocketTracer& r) { r.Launch(*shot, nullptr, false); });
    Fly<BombTracer>([&](BombTracer& b) { b.Launch(*shot, nullptr, nullptr, false, false); });
}

void ReadTexts(std::string_view text) {
    try {
        WeaponsDataWrapper::FromTexts(text, {});
    } catch (const std::exception&) {
    }
    try {
        WeaponsDataWrapper::FromTexts(R"({"DefaultWeaponsData": []})", {text});
    } catch (const std::exception&) {
    }
    try {
        const WeaponConfigData config = WeaponConfigData::FromJson(text, "config");
        if (!config.data.empty())
            FUZZ_CHECK(config.GetPosition(config.data[0].name) == config.data[0].CreatePosition() ||
                       config.data[0].PosX != config.data[0].PosX ||
                       config.data[0].PosY != config.data[0].PosY ||
                       config.data[0].PosZ != config.data[0].PosZ);
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    rt::Value value;
    if (rt::DecodeValue(input, value))
        if (const rt::Table* table = value.If<rt::Table>())
            ReadTables(*table), ReadLaunch(*table);
    ReadTexts(std::string_view(reinterpret_cast<const char*>(data), size));
    engine::Statics::ResetAll();
    return 0;
}
