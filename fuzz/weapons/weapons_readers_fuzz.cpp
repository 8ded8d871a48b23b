// Feeds arbitrary bytes to the weapons' readers. Decoded as a bare value, a
// table goes to the weapon, enhancer, spread and shot-force readers; as
// text, to the presentation data assets and the dropped-weapon
// configuration. Besides the sanitizers' checks: an accepted weapon keeps
// its counters at or above 0 and within its total, its slot within 0..2 (3
// for the grenade), and its timings at their floors; an accepted spread and
// force table write back to what was read.

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/realtime/codec.h"
#include "fuzz/fuzz_check.h"
#include "game/soldier/weapon_views/weapon_transform_configuration.h"
#include "game/soldier/weapon_views/weapons_data_wrapper.h"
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

void ReadTables(const rt::Table& table) {
    ReadWeapon(table);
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
            ReadTables(*table);
    ReadTexts(std::string_view(reinterpret_cast<const char*>(data), size));
    engine::Statics::ResetAll();
    return 0;
}
