/*
 * Turns game happenings into named events with short parameter keys and hands them to the
 * platform's analytics service. The static event methods build a parameter table and pass it to
 * Send, some by way of ItemEvent or TermEvent, and Send goes through the single instance to
 * AddEvent, where the service is called. Install points the shop's slots at these methods, so it
 * has to run before a purchase is reported through a slot. The first-entrance events also depend
 * on a stored settings key that silences them for good.
 */
#include "game/platform/analytic.h"

#include <array>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/platform/services.h"
#include "engine/settings/settings.h"
#include "game/net/auth.h"
#include "game/platform/platform_hooks.h"
#include "game/profile/local_user.h"
#include "game/shop/shop_analytics.h"

namespace {

using engine::platform::AnalyticsParameters;
using engine::platform::AnalyticsValue;

// Read while the table is being built, so an event carries the level the player has at the moment
// of sending, not the one held at start-up.
AnalyticsValue Level() {
    return LocalUser::Level();
}

void Send(std::string_view name, AnalyticsParameters table) {
    Analytic::Instance()->AddEvent(name, table);
}

// The common shape of the weapon and wear purchases. BuyWear("cap", 12) at level 5 sends "buyWear"
// with uLvl 5, sn "cap" and id 12.
void ItemEvent(std::string_view name, const std::string& systemName, int32_t id) {
    Send(name, {{"uLvl", Level()}, {"sn", systemName}, {"id", id}});
}

// The common shape of purchases that run for a term: the term goes as text under "dur", and no
// system name is sent.
void TermEvent(std::string_view name, int32_t id, std::string_view term) {
    Send(name, {{"uLvl", Level()}, {"id", id}, {"dur", std::string(term)}});
}

}  // namespace

std::string_view Analytic::FirstEntranceStepName(FirstEntranceStep step) {
    static constexpr std::string_view kNames[] = {
        "Start",         "PreLoadScene", "FirstLoading", "BattleTutorialStep", "MenuTutorialStep",
        "LoadingBattle", "Complete"};
    // The cast to an unsigned type covers both ends with one comparison: 7 is past the seven
    // names, and -1 becomes a huge index, so both give "Start". The names must stay in the order
    // of the enumeration's numbers.
    const auto index = static_cast<size_t>(step);
    return index < std::size(kNames) ? kNames[index] : std::string_view("Start");
}

Analytic* Analytic::Instance() {
    return engine::LazyInstance<Analytic>([] { return new Analytic(); });
}

Analytic::Analytic() {
    SetUserId();
    // The handler ignores the event's argument and asks PlatformHooks for the id again. The
    // subscription is kept in a member because the handler uses this object after the constructor
    // has returned.
    _onSignedIn = Auth::OnValid().Subscribe([this](const std::any&) { SetUserId(); });
}

void Analytic::SetUserId() {
    engine::platform::Services::AnalyticsService().SetUserId(
        std::to_string(PlatformHooks::LocalUserID()));
}

void Analytic::AddEvent(std::string_view eventName, const AnalyticsParameters& table) {
    // The result goes no further than the log: callers get nothing back and cannot tell a refused
    // event from an accepted one.
    const auto result =
        engine::platform::Services::AnalyticsService().CustomEvent(eventName, table);
    if (result != engine::platform::AnalyticsResult::Ok)
        engine::Log::Warning("[Analytic] {}: {}", eventName,
                             engine::platform::AnalyticsResultName(result));
}

void Analytic::BuyWeapon(const std::string& systemName, int32_t weaponId) {
    ItemEvent("buyWeapon", systemName, weaponId);
}

void Analytic::BuyWeaponUpgrade(const std::string& systemName, int32_t weaponId) {
    ItemEvent("buyWeaponUpgrade", systemName, weaponId);
}

void Analytic::BuyWear(const std::string& systemName, int32_t wearId) {
    ItemEvent("buyWear", systemName, wearId);
}

void Analytic::BuyWearUpgrade(const std::string& systemName, int32_t wearId) {
    ItemEvent("buyWearUpgrade", systemName, wearId);
}

// The table carries two ids: "id" is the blueprint and "iid" the item made from it, with "it" and
// "sn" describing that item.
void Analytic::CraftBlueprint(int32_t blueprintId, std::string_view itemKind, int32_t itemId,
                              const std::string& itemSystemName) {
    Send("craftBlueprint", {{"uLvl", Level()},
                            {"id", blueprintId},
                            {"it", std::string(itemKind)},
                            {"iid", itemId},
                            {"sn", itemSystemName}});
}

// Overwrites whatever the slots held, so calling it twice leaves the same result. BuyAbility, the
// battle-start events and the achievement event get no slot here and have to be called directly.
void Analytic::Install() {
    ShopAnalytics& s = ShopAnalytics::Slots();
    s.buyWeapon = &Analytic::BuyWeapon;
    s.buyWear = &Analytic::BuyWear;
    s.buyEnhancer = &Analytic::BuyEnhancer;
    s.buyTaunt = &Analytic::BuyTaunt;
    s.buyPremium = &Analytic::BuyPremium;
    s.buyGrenades = &Analytic::BuyGrenades;
    s.buyBoosters = &Analytic::BuyBoosters;
    s.buyAssemblage = &Analytic::BuyAssemblage;
    s.buyBankPackage = &Analytic::BuyBankPackage;
    s.buyBankMoney = &Analytic::BuyBankMoney;
    s.buyWeaponUpgrade = &Analytic::BuyWeaponUpgrade;
    s.buyWearUpgrade = &Analytic::BuyWearUpgrade;
    s.craftBlueprint = &Analytic::CraftBlueprint;
    // Packs the shop's enumeration value as type name, member name and number, which is the form
    // BuyChest and OpenChest take. The lambda captures nothing and is copied into both slot
    // functions, so they stay usable after Install returns.
    auto chestType = [](Chest::ChestType type) {
        return engine::platform::AnalyticsEnum{"Chest.ChestType", Chest::ChestTypeName(type),
                                               static_cast<int32_t>(type)};
    };
    s.buyChest = [chestType](Chest::ChestType type, int32_t id) { BuyChest(chestType(type), id); };
    s.openChest = [chestType](Chest::ChestType type, int32_t id) {
        OpenChest(chestType(type), id);
    };
}

void Analytic::BuyChest(const engine::platform::AnalyticsEnum& chestType, int32_t chestId) {
    Send("buyChest", {{"uLvl", Level()}, {"ct", chestType}, {"id", chestId}});
}

void Analytic::OpenChest(const engine::platform::AnalyticsEnum& chestType, int32_t chestId) {
    Send("openChest", {{"uLvl", Level()}, {"ct", chestType}, {"id", chestId}});
}

void Analytic::BuyPremium(int32_t premiumId, std::string_view term) {
    TermEvent("buyPremium", premiumId, term);
}

void Analytic::BuyAbility(uint32_t abilityId, int16_t level) {
    Send("buyAbility", {{"uLvl", Level()}, {"id", abilityId}, {"lvl", level}});
}

void Analytic::BuyEnhancer(int32_t enhancerId, std::string_view term) {
    TermEvent("buyEnhancer", enhancerId, term);
}

void Analytic::BuyTaunt(int32_t tauntId, std::string_view term) {
    TermEvent("buyTaunt", tauntId, term);
}

void Analytic::BuyGrenades(int32_t grenadeId, int16_t count) {
    // This event and "buyBoosters" leave out the level, and their count travels as decimal text: 3
    // is sent as "3", not as a number.
    Send("buyGrenades", {{"id", grenadeId}, {"cnt", std::to_string(count)}});
}

void Analytic::BuyBoosters(int32_t boosterId, int16_t count) {
    Send("buyBoosters", {{"id", boosterId}, {"cnt", std::to_string(count)}});
}

void Analytic::BuyAssemblage(uint16_t itemSetId) {
    Send("buyAssemblage", {{"uLvl", Level()}, {"id", itemSetId}});
}

void Analytic::BuyBankPackage(int32_t packId) {
    Send("buyBankPackage", {{"uLvl", Level()}, {"id", packId}});
}

void Analytic::BuyBankMoney(const std::string& moneyPackId) {
    Send("buyBankMoney", {{"uLvl", Level()}, {"id", moneyPackId}});
}

void Analytic::MapSelected(const std::string& mapSystemName, std::string_view mode) {
    Send("mapSelected", {{"uLvl", Level()}, {"name", mapSystemName}, {"mode", std::string(mode)}});
}

void Analytic::MapStarted(const std::string& mapSystemName, std::string_view mode) {
    Send("mapStarted", {{"uLvl", Level()}, {"name", mapSystemName}, {"mode", std::string(mode)}});
}

void Analytic::WeaponStarted(const std::array<int32_t, 7>& weaponIds) {
    AnalyticsParameters table{{"uLvl", Level()}};
    // The keys count from 1 while the array counts from 0: weaponIds[0] goes as "w1" and
    // weaponIds[6] as "w7".
    for (size_t i = 0; i < weaponIds.size(); ++i)
        table.emplace_back("w" + std::to_string(i + 1), weaponIds[i]);
    Send("weaponStarted", std::move(table));
}

void Analytic::WearStarted(const std::array<int32_t, 9>& wearIds) {
    // Names are matched to ids by position alone, so this list must keep the order and the length
    // of wearIds: wearIds[2] is sent as "mask". A longer array would read past the names.
    static constexpr const char* kSlots[] = {"hat",   "head",  "mask",     "gloves", "shirt",
                                             "pants", "boots", "backpack", "other"};
    AnalyticsParameters table{{"uLvl", Level()}};
    for (size_t i = 0; i < wearIds.size(); ++i)
        table.emplace_back(kSlots[i], wearIds[i]);
    Send("wearStarted", std::move(table));
}

void Analytic::CompleteAchievement(int32_t achievementId) {
    Send("completeAchievement", {{"uLvl", Level()}, {"id", achievementId}});
}

void Analytic::AddFirstEntranceEvent(FirstEntranceStep step, const std::string& value) {
    // Only the key's presence counts, not its value. The test comes before the key is written
    // below, which is why the Complete event still gets through while later steps are dropped.
    if (engine::Settings::HasKey(FIRST_ENTRANCE_PREFS_KEY))
        return;
    if (step == FirstEntranceStep::Complete) {
        // Once per installation: kept at once, so a killed run does not
        // report the funnel again.
        engine::Settings::SetInt(FIRST_ENTRANCE_PREFS_KEY, 1);
        // Saving before the send means that a run ending between the two loses the Complete event
        // instead of sending it twice.
        engine::Settings::Save();
    }
    Send("FE", {{"st", std::string(FirstEntranceStepName(step))}, {"vl", value}});
}
