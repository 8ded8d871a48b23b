#pragma once
// The price record every priced thing carries: for each of four terms (a
// day, a week, a month, permanent) an amount in soft currency (gold), hard
// currency (gems) and a third column named pvp. A term is offered when one
// of its amounts is not 0; the first offered term, in the order day, week,
// month, permanent, is the selected one, and its amounts are what the shop
// shows, checks and charges for timed purchases.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "game/foundation/catalogue_reader.h"

namespace engine::json {
class Context;
}

// The purchase term. The number goes to the web API ("&dur="); the member
// name goes to analytics.
enum class DurationType : int32_t { NONE = 0, DAY = 1, WEEK = 2, MONTH = 3, PERMANENT = 4 };
std::string_view DurationTypeName(DurationType type);

enum class ItemRarityType : int32_t { Common = 0, Rare = 1, Legendary = 2 };
std::string_view ItemRarityTypeName(ItemRarityType type);

namespace GameLogic::JSON {

// The wire form of a price: thirteen unsigned members, absent ones 0.
struct JSON_ShopCost {
    uint32_t sc_id = 0;
    uint32_t t1v = 0, t1r = 0, t1p = 0;
    uint32_t t7v = 0, t7r = 0, t7p = 0;
    uint32_t t30v = 0, t30r = 0, t30p = 0;
    uint32_t tPv = 0, tPr = 0, tPp = 0;

    // Reads a price object of a catalogue answer.
    static JSON_ShopCost Read(catalogue::Value value, const catalogue::KeyPath& at);
};

}  // namespace GameLogic::JSON

class ShopCost {
public:
    // No term offered, PERMANENT selected.
    ShopCost() = default;
    // From the wire record: amounts through the setters, then the term.
    explicit ShopCost(const GameLogic::JSON::JSON_ShopCost& record);
    // The permanent soft and hard amounts (clan prices of the configuration).
    ShopCost(uint32_t vcost, uint32_t rcost);
    // From a JSON object node: numbers, or texts holding numbers. A node
    // that is not an object throws "[ShopCost] Input object not a valid data".
    static ShopCost FromNode(const nlohmann::json& node);
    // From a JSON object node read with typed integer accessors (negative
    // numbers wrap to unsigned, as the conversion does). A price outside
    // [-2^31, 2^32) or not a number is an engine::json::Error at `ctx`.
    static ShopCost FromTypedNode(const nlohmann::json& node, const engine::json::Context& ctx);

    uint32_t ShopCostID() const { return shop_cost_id; }
    bool isTime1() const { return time1; }
    bool isTime7() const { return time7; }
    bool isTime30() const { return time30; }
    bool isTimeP() const { return timeP; }

    // [SECTION] Amounts; writing a non-zero amount marks its term offered.
    uint32_t Time1VCost() const { return time1_vcost; }
    uint32_t Time1RCost() const { return time1_rcost; }
    uint32_t Time1PVPCost() const { return time1_pvpcost; }
    uint32_t Time7VCost() const { return time7_vcost; }
    uint32_t Time7RCost() const { return time7_rcost; }
    uint32_t Time7PVPCost() const { return time7_pvpcost; }
    uint32_t Time30VCost() const { return time30_vcost; }
    uint32_t Time30RCost() const { return time30_rcost; }
    uint32_t Time30PVPCost() const { return time30_pvpcost; }
    uint32_t TimePVCost() const { return timeP_vcost; }
    uint32_t TimePRCost() const { return timeP_rcost; }
    uint32_t TimePPVPCost() const { return timeP_pvpcost; }
    void SetTime1VCost(uint32_t v) { Store(time1_vcost, time1, v); }
    void SetTime1RCost(uint32_t v) { Store(time1_rcost, time1, v); }
    void SetTime1PVPCost(uint32_t v) { Store(time1_pvpcost, time1, v); }
    void SetTime7VCost(uint32_t v) { Store(time7_vcost, time7, v); }
    void SetTime7RCost(uint32_t v) { Store(time7_rcost, time7, v); }
    void SetTime7PVPCost(uint32_t v) { Store(time7_pvpcost, time7, v); }
    void SetTime30VCost(uint32_t v) { Store(time30_vcost, time30, v); }
    void SetTime30RCost(uint32_t v) { Store(time30_rcost, time30, v); }
    void SetTime30PVPCost(uint32_t v) { Store(time30_pvpcost, time30, v); }
    void SetTimePVCost(uint32_t v) { Store(timeP_vcost, timeP, v); }
    void SetTimePRCost(uint32_t v) { Store(timeP_rcost, timeP, v); }
    void SetTimePPVPCost(uint32_t v) { Store(timeP_pvpcost, timeP, v); }

    // [SECTION] The selected term.
    DurationType SelectedDuration() const { return selectedDuration; }
    void SetSelectedDuration(DurationType d) { selectedDuration = d; }
    // 0 for NONE or a value out of range.
    uint32_t SelectedVCost() const;
    uint32_t SelectedRCost() const;
    uint32_t SelectedPVPCost() const;
    // The soft, hard or pvp amount of any term; 0 for NONE.
    uint32_t VCost(DurationType d) const;
    uint32_t RCost(DurationType d) const;

    // [SECTION] Texts.
    // Four lines, DAY to PERMANENT, each with the offered flag and amounts.
    std::string ToString() const;
    // "{soft} credit" when the soft amount is not 0, else "{hard} thorium".
    std::string Time1_ToString() const;
    std::string Time7_ToString() const;
    std::string Time30_ToString() const;
    std::string TimeP_ToString() const;

private:
    static void Store(uint32_t& field, bool& offered, uint32_t v) {
        field = v;
        if (v != 0)
            offered = true;
    }
    void SelectTerm();

    uint32_t shop_cost_id = 0;
    bool time1 = false;
    bool time7 = false;
    bool time30 = false;
    bool timeP = false;
    uint32_t time1_vcost = 0, time1_rcost = 0, time1_pvpcost = 0;
    uint32_t time7_vcost = 0, time7_rcost = 0, time7_pvpcost = 0;
    uint32_t time30_vcost = 0, time30_rcost = 0, time30_pvpcost = 0;
    uint32_t timeP_vcost = 0, timeP_rcost = 0, timeP_pvpcost = 0;
    DurationType selectedDuration = DurationType::PERMANENT;
};

// What the price widgets and purchase popups read of a price.
class ShopCostHelper {
public:
    static uint32_t GetSelectedShopPrice(const ShopCost& sc);
    static uint32_t GetSelectedShopPrice(uint32_t selectedVCost, uint32_t selectedRCost);
    static uint32_t GetMinShopPrice(const ShopCost& sc);
    static uint32_t GetBoosterShopPrice(const ShopCost& sc, DurationType dt, bool getCoins);
    static ItemRarityType GetItemClass(const ShopCost& sc);
    static bool IsCoins(const ShopCost& cost);
    static bool IsCoins(uint32_t selectedVCost);
    // "GoldIcon" or "GemIcon".
    static std::string_view GetSelectedShopType(const ShopCost& sc);
    static std::string_view GetSelectedShopType(uint32_t selectedVCost);
    // "IconGoldWhiteMood" or "IconGemWhiteMood".
    static std::string_view GetPrevSelectedShopType(const ShopCost& sc);
    // "IconContrabucks" or "IconGem".
    static std::string_view GetSelectedShopSprite(const ShopCost& sc);
    static std::string_view GetSelectedShopSprite(uint32_t selectedVCost);
    // "BtnYellowBattle" or "BtnGreenBuy".
    static std::string_view GetBuyBtnCostSprite(const ShopCost& sc);
    static std::string_view GetBuyBtnCostSprite(uint32_t selectedVCost);
};

// Consumables a purchase of a term adds (the bundle sizes).
class BoostersHelper {
public:
    // DAY 10, WEEK 30, MONTH 50, PERMANENT 100, anything else 0.
    static int32_t GetBoosterOfferCount(DurationType durType);
};

// Seconds a timed purchase of the term grants: a day and a minute, seven days
// and seven minutes, thirty days and thirty minutes, or 0 (no end) for
// PERMANENT; any other value grants a day and a minute.
int32_t TermDurationInSecs(DurationType durType);
