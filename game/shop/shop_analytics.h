#pragma once
// The analytics events of the shop's purchases and chest operations. The
// reporter sits above the shop; it fills these slots when it is installed
// (Analytic::Install, from PlatformServices::Install in the program's set-up). An empty slot sends
// nothing. Each is called right after the operation it reports succeeded.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/shop/chest.h"

struct ShopAnalytics {
    std::function<void(const std::string&systemName, int32_t id)> buyWeapon, buyWear;
    std::function<void(int32_t id, std::string_view term)> buyEnhancer, buyTaunt, buyPremium;
    std::function<void(int32_t id, int16_t count)> buyGrenades, buyBoosters;
    std::function<void(uint16_t setId)> buyAssemblage;
    std::function<void(int32_t packId)> buyBankPackage;
    std::function<void(const std::string& packId)> buyBankMoney;
    std::function<void(Chest::ChestType type, int32_t chestId)> buyChest, openChest;
    std::function<void(const std::string&systemName, int32_t id)> buyWeaponUpgrade, buyWearUpgrade;
    std::function<void(int32_t blueprintId, std::string_view itemKind, int32_t itemId,
                       const std::string& itemSystemName)>
        craftBlueprint;

    static ShopAnalytics& Slots();
};
