#pragma once
// The client's analytics events: one per purchase with in-game currency,
// the battle-start events, and the first-entrance funnel that follows a new
// installation from its first scene to its first battle. Every event is one
// static operation, called right after the operation it reports succeeded.
// A refusal of the service is only logged.
//
// The user id is set when the reporter is made, and again after every
// backend sign-in: a fresh installation makes the reporter before it has an
// account, and would otherwise be reported as user "0" for the whole run.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/platform/analytics.h"

class Analytic {
public:
    static constexpr std::string_view FIRST_ENTRANCE_PREFS_KEY =
        "Analytic_FIRST_ENTRANCE_PREFS_KEY";

    enum class FirstEntranceStep : int32_t {
        Start = 0,
        PreLoadScene = 1,
        FirstLoading = 2,
        BattleTutorialStep = 3,
        MenuTutorialStep = 4,
        LoadingBattle = 5,
        Complete = 6,
    };
    static std::string_view FirstEntranceStepName(FirstEntranceStep step);

    static Analytic* Instance();
    // Fills the shop's analytics slots with the events below.
    static void Install();

    void AddEvent(std::string_view eventName, const engine::platform::AnalyticsParameters& table);

    // [SECTION] Purchases. Names are the items' system names; terms and kinds
    // are passed as their members' names.
    static void BuyWeapon(const std::string& systemName, int32_t weaponId);
    static void BuyWeaponUpgrade(const std::string& systemName, int32_t weaponId);
    static void BuyWear(const std::string& systemName, int32_t wearId);
    static void BuyWearUpgrade(const std::string& systemName, int32_t wearId);
    static void CraftBlueprint(int32_t blueprintId, std::string_view itemKind, int32_t itemId,
                               const std::string& itemSystemName);
    // The chest type goes as the enumeration value itself.
    static void BuyChest(const engine::platform::AnalyticsEnum& chestType, int32_t chestId);
    static void OpenChest(const engine::platform::AnalyticsEnum& chestType, int32_t chestId);
    static void BuyPremium(int32_t premiumId, std::string_view term);
    static void BuyAbility(uint32_t abilityId, int16_t level);
    static void BuyEnhancer(int32_t enhancerId, std::string_view term);
    static void BuyTaunt(int32_t tauntId, std::string_view term);
    static void BuyGrenades(int32_t grenadeId, int16_t count);
    static void BuyBoosters(int32_t boosterId, int16_t count);
    static void BuyAssemblage(uint16_t itemSetId);
    static void BuyBankPackage(int32_t packId);
    static void BuyBankMoney(const std::string& moneyPackId);

    // [SECTION] Battle start.
    static void MapSelected(const std::string& mapSystemName, std::string_view mode);
    static void MapStarted(const std::string& mapSystemName, std::string_view mode);
    // The weapon ids of the seven slots, in order.
    static void WeaponStarted(const std::array<int32_t, 7>& weaponIds);
    // The wear ids of hat, head, mask, gloves, shirt, pants, boots, backpack
    // and other, in that order (0 for none).
    static void WearStarted(const std::array<int32_t, 9>& wearIds);
    static void CompleteAchievement(int32_t achievementId);

    // [SECTION] First-entrance funnel: sent until the first battle map has
    // loaded, once per installation; the Complete event itself is sent.
    static void AddFirstEntranceEvent(FirstEntranceStep step, const std::string& value);

private:
    Analytic();
    void SetUserId();

    engine::Subscription _onSignedIn;
};
