/*
 * Turns price records into ShopCost objects and answers what a price shows, costs and grants.
 * Catalogue answers are read into a JSON_ShopCost, and JSON nodes pass through FromNode or
 * FromTypedNode, which differ only in how they check and convert each number. The record
 * constructor then stores the amounts through the setters, which mark the offered terms, and
 * selects a term last. ShopCostHelper works from the amounts, with soft currency going before hard
 * wherever one of the two must be chosen. The closing functions map a term to a bundle size and a
 * duration.
 */
#include "game/foundation/shop_cost.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"
#include "game/foundation/static_and_const_items.h"

// The switch has no default, so a number cast to the enum without a matching member falls through
// to the empty text.
std::string_view DurationTypeName(DurationType type) {
    switch (type) {
        case DurationType::NONE:
            return "NONE";
        case DurationType::DAY:
            return "DAY";
        case DurationType::WEEK:
            return "WEEK";
        case DurationType::MONTH:
            return "MONTH";
        case DurationType::PERMANENT:
            return "PERMANENT";
    }
    return "";
}

std::string_view ItemRarityTypeName(ItemRarityType type) {
    switch (type) {
        case ItemRarityType::Common:
            return "Common";
        case ItemRarityType::Rare:
            return "Rare";
        case ItemRarityType::Legendary:
            return "Legendary";
    }
    return "";
}

namespace {

using GameLogic::JSON::JSON_ShopCost;

// The thirteen members in one table, so every reader of a price uses it.
struct PriceKey {
    std::string_view key;
    uint32_t JSON_ShopCost::*field;
};
// Pairs each wire key with a pointer to its record member. A new amount needs an entry here for
// both the catalogue and the node readers, and a setter call in the ShopCost constructor to get
// any further.
constexpr PriceKey kPriceKeys[] = {
    {"sc_id", &JSON_ShopCost::sc_id}, {"t1v", &JSON_ShopCost::t1v},
    {"t1r", &JSON_ShopCost::t1r},     {"t1p", &JSON_ShopCost::t1p},
    {"t7v", &JSON_ShopCost::t7v},     {"t7r", &JSON_ShopCost::t7r},
    {"t7p", &JSON_ShopCost::t7p},     {"t30v", &JSON_ShopCost::t30v},
    {"t30r", &JSON_ShopCost::t30r},   {"t30p", &JSON_ShopCost::t30p},
    {"tPv", &JSON_ShopCost::tPv},     {"tPr", &JSON_ShopCost::tPr},
    {"tPp", &JSON_ShopCost::tPp},
};

}  // namespace

namespace GameLogic::JSON {

JSON_ShopCost JSON_ShopCost::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_ShopCost record;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            // A key that is not in the table is passed over, and a member that never appears keeps
            // its 0.
            for (const PriceKey& k : kPriceKeys) {
                if (k.key == key) {
                    catalogue::Read(v, record.*k.field, p);
                    return;
                }
            }
        });
    return record;
}

}  // namespace GameLogic::JSON

// The amounts go through the setters because those raise the offered flags, and SelectTerm must
// come last because it reads them. With only t7r = 50 and tPv = 900 set, time7 and timeP become
// true, WEEK is selected and SelectedRCost gives 50.
ShopCost::ShopCost(const JSON_ShopCost& r) {
    shop_cost_id = r.sc_id;
    SetTime1VCost(r.t1v);
    SetTime1RCost(r.t1r);
    SetTime1PVPCost(r.t1p);
    SetTime7VCost(r.t7v);
    SetTime7RCost(r.t7r);
    SetTime7PVPCost(r.t7p);
    SetTime30VCost(r.t30v);
    SetTime30RCost(r.t30r);
    SetTime30PVPCost(r.t30p);
    SetTimePVCost(r.tPv);
    SetTimePRCost(r.tPr);
    SetTimePPVPCost(r.tPp);
    SelectTerm();
}

// PERMANENT is selected even if both amounts are 0, in which case timeP stays false.
ShopCost::ShopCost(uint32_t vcost, uint32_t rcost) {
    SetTimePVCost(vcost);
    SetTimePRCost(rcost);
    selectedDuration = DurationType::PERMANENT;
}

namespace {

// The whole text must be one decimal number. "12a" fails because parsing stops before the end,
// "-1", " 5" and an empty text fail at the start, and "4294967296" fails as out of range.
uint32_t ParseUnsignedText(const std::string& text) {
    uint32_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end)
        throw std::invalid_argument("[ShopCost] \"" + text + "\" is not an unsigned number");
    return v;
}

// A number node as it stands, a text node by its content.
uint32_t NodeNumber(const nlohmann::json& v) {
    // The unsigned test comes first because the library's integer test is true for unsigned
    // numbers too.
    if (v.is_number_unsigned())
        return v.get<uint32_t>();
    // Only negative numbers get here in practice, and they wrap: -1 becomes 4294967295.
    if (v.is_number_integer())
        return static_cast<uint32_t>(v.get<int64_t>());
    if (v.is_string())
        return ParseUnsignedText(v.get<std::string>());
    // Anything else is judged by its JSON text, so a fraction such as 1.5 and a boolean both
    // throw, and so does 5.0, because of its point.
    return ParseUnsignedText(v.dump());
}

template <class ReadFn>
ShopCost FromObject(const nlohmann::json& node, ReadFn read) {
    // Absent and null members both keep the record's 0. An exception from the reader leaves before
    // any ShopCost is built.
    JSON_ShopCost record;
    for (const PriceKey& k : kPriceKeys) {
        auto it = node.find(k.key);
        if (it != node.end() && !it->is_null())
            record.*k.field = read(*it, k.key);
    }
    return ShopCost(record);
}

// A typed price: whole numbers from -2^31 (negatives wrap, as the server's
// signed writes do) up to 2^32 - 1; a fraction is cut off.
uint32_t TypedPrice(const nlohmann::json& v, const engine::json::Context& at) {
    constexpr double kLow = -2147483648.0;
    constexpr double kHigh = 4294967295.0;
    const std::string kRange = "-2147483648 to 4294967295";
    // Unsigned values are checked as uint64 first, since a very large one would not fit the int64
    // used in the next branch.
    if (v.is_number_unsigned()) {
        const uint64_t n = v.get<uint64_t>();
        if (n > UINT32_MAX)
            engine::json::detail::FailRange(at, kRange);
        return static_cast<uint32_t>(n);
    }
    if (v.is_number_integer()) {
        const int64_t n = v.get<int64_t>();
        if (n < INT32_MIN || n > static_cast<int64_t>(UINT32_MAX))
            engine::json::detail::FailRange(at, kRange);
        return static_cast<uint32_t>(n);
    }
    if (v.is_number_float()) {
        // Cutting comes before the range check, so 4294967295.9 is accepted as 4294967295.
        const double d = std::trunc(v.get<double>());
        // Written as a negated "inside" test so that NaN, which fails every comparison, is refused
        // as well.
        if (!(d >= kLow && d <= kHigh))
            engine::json::detail::FailRange(at, kRange);
        // The step through int64 is needed because converting a negative double straight to an
        // unsigned type is undefined. For example, -1.7 is cut to -1 and wraps to 4294967295.
        return static_cast<uint32_t>(static_cast<int64_t>(d));
    }
    at.Fail("is not a number");
}

}  // namespace

ShopCost ShopCost::FromNode(const nlohmann::json& node) {
    if (!node.is_object())
        throw std::invalid_argument("[ShopCost] Input object not a valid data");
    return FromObject(node,
                      [](const nlohmann::json& v, std::string_view) { return NodeNumber(v); });
}

ShopCost ShopCost::FromTypedNode(const nlohmann::json& node, const engine::json::Context& ctx) {
    if (!node.is_object())
        ctx.Fail("is not an object");
    // The key is added to the context, so an error points at the single price member and not just
    // at the whole object.
    return FromObject(node, [&](const nlohmann::json& v, std::string_view key) {
        return TypedPrice(v, ctx.Member(key));
    });
}

// The shortest offered term wins. PERMANENT is also the fallback when nothing is offered, so the
// selection alone does not prove that timeP is set. Only the record constructor calls this;
// setters used later do not move the selection.
void ShopCost::SelectTerm() {
    if (time1)
        selectedDuration = DurationType::DAY;
    else if (time7)
        selectedDuration = DurationType::WEEK;
    else if (time30)
        selectedDuration = DurationType::MONTH;
    else
        selectedDuration = DurationType::PERMANENT;
}

// The default branch answers 0 for NONE and for numbers outside the enum, which
// SetSelectedDuration would let through.
uint32_t ShopCost::VCost(DurationType d) const {
    switch (d) {
        case DurationType::DAY:
            return time1_vcost;
        case DurationType::WEEK:
            return time7_vcost;
        case DurationType::MONTH:
            return time30_vcost;
        case DurationType::PERMANENT:
            return timeP_vcost;
        default:
            return 0;
    }
}

uint32_t ShopCost::RCost(DurationType d) const {
    switch (d) {
        case DurationType::DAY:
            return time1_rcost;
        case DurationType::WEEK:
            return time7_rcost;
        case DurationType::MONTH:
            return time30_rcost;
        case DurationType::PERMANENT:
            return timeP_rcost;
        default:
            return 0;
    }
}

uint32_t ShopCost::SelectedVCost() const {
    return VCost(selectedDuration);
}
uint32_t ShopCost::SelectedRCost() const {
    return RCost(selectedDuration);
}

// Has its own switch because the pvp amounts have no by-term getter like VCost and RCost.
uint32_t ShopCost::SelectedPVPCost() const {
    switch (selectedDuration) {
        case DurationType::DAY:
            return time1_pvpcost;
        case DurationType::WEEK:
            return time7_pvpcost;
        case DurationType::MONTH:
            return time30_pvpcost;
        case DurationType::PERMANENT:
            return timeP_pvpcost;
        default:
            return 0;
    }
}

std::string ShopCost::ToString() const {
    return fmt::format(
        "time1={}, vcost={}, rcost={}, pvpcost={}\n"
        "time7={}, vcost={}, rcost={}, pvpcost={}\n"
        "time30={}, vcost={}, rcost={}, pvpcost={}\n"
        "timeP={}, vcost={}, rcost={}, pvpcost={}",
        time1, time1_vcost, time1_rcost, time1_pvpcost, time7, time7_vcost, time7_rcost,
        time7_pvpcost, time30, time30_vcost, time30_rcost, time30_pvpcost, timeP, timeP_vcost,
        timeP_rcost, timeP_pvpcost);
}

namespace {
// Only one currency is named: amounts of 100 soft and 5 hard give "100 credit", and a term with
// neither gives "0 thorium".
std::string TermText(uint32_t soft, uint32_t hard) {
    return soft != 0 ? fmt::format("{} credit", soft) : fmt::format("{} thorium", hard);
}
}  // namespace

std::string ShopCost::Time1_ToString() const {
    return TermText(time1_vcost, time1_rcost);
}
std::string ShopCost::Time7_ToString() const {
    return TermText(time7_vcost, time7_rcost);
}
std::string ShopCost::Time30_ToString() const {
    return TermText(time30_vcost, time30_rcost);
}
std::string ShopCost::TimeP_ToString() const {
    return TermText(timeP_vcost, timeP_rcost);
}

// [SECTION] ShopCostHelper

using Items = StaticAndConstItems;

uint32_t ShopCostHelper::GetSelectedShopPrice(const ShopCost& sc) {
    return GetSelectedShopPrice(sc.SelectedVCost(), sc.SelectedRCost());
}
// Uses the same test as IsCoins, so the amount matches the icon chosen by the sprite getters. With
// 0 soft and 25 hard it returns 25, and they return the gem names.
uint32_t ShopCostHelper::GetSelectedShopPrice(uint32_t selectedVCost, uint32_t selectedRCost) {
    return selectedVCost != 0 ? selectedVCost : selectedRCost;
}
// Reads the day term whatever is selected, so the result is 0 when the day has no soft or hard
// amount.
uint32_t ShopCostHelper::GetMinShopPrice(const ShopCost& sc) {
    return GetSelectedShopPrice(sc.Time1VCost(), sc.Time1RCost());
}
// The caller chooses the currency, and there is no fall back to the other one: a term priced only
// in hard currency gives 0 when coins are asked for.
uint32_t ShopCostHelper::GetBoosterShopPrice(const ShopCost& sc, DurationType dt, bool getCoins) {
    return getCoins ? sc.VCost(dt) : sc.RCost(dt);
}
// Looks at the hard amount alone, so a price with both currencies is Rare even though IsCoins
// holds for it. Legendary is never returned.
ItemRarityType ShopCostHelper::GetItemClass(const ShopCost& sc) {
    return sc.SelectedRCost() != 0 ? ItemRarityType::Rare : ItemRarityType::Common;
}
bool ShopCostHelper::IsCoins(const ShopCost& cost) {
    return IsCoins(cost.SelectedVCost());
}
bool ShopCostHelper::IsCoins(uint32_t selectedVCost) {
    return selectedVCost != 0;
}
std::string_view ShopCostHelper::GetSelectedShopType(const ShopCost& sc) {
    return GetSelectedShopType(sc.SelectedVCost());
}
std::string_view ShopCostHelper::GetSelectedShopType(uint32_t selectedVCost) {
    return IsCoins(selectedVCost) ? Items::GoldSpriteName : Items::GemSpriteName;
}
std::string_view ShopCostHelper::GetPrevSelectedShopType(const ShopCost& sc) {
    return IsCoins(sc) ? Items::PrevGoldSpriteName : Items::PrevGemSpriteName;
}
std::string_view ShopCostHelper::GetSelectedShopSprite(const ShopCost& sc) {
    return GetSelectedShopSprite(sc.SelectedVCost());
}
std::string_view ShopCostHelper::GetSelectedShopSprite(uint32_t selectedVCost) {
    return IsCoins(selectedVCost) ? Items::GoldSpriteName3 : Items::GemSpriteName3;
}
std::string_view ShopCostHelper::GetBuyBtnCostSprite(const ShopCost& sc) {
    return GetBuyBtnCostSprite(sc.SelectedVCost());
}
std::string_view ShopCostHelper::GetBuyBtnCostSprite(uint32_t selectedVCost) {
    return IsCoins(selectedVCost) ? Items::GoldBuyBtnSpriteName : Items::GemsBuyBtnSpriteName;
}

// [SECTION] terms

int32_t BoostersHelper::GetBoosterOfferCount(DurationType durType) {
    switch (durType) {
        case DurationType::DAY:
        case DurationType::WEEK:
        case DurationType::MONTH:
            // Relies on the enum numbers 1, 2 and 3: WEEK gives 20 * 2 - 10 = 30. Renumbering the
            // terms would change the bundle sizes.
            return 20 * static_cast<int32_t>(durType) - 10;
        case DurationType::PERMANENT:
            return 100;
        default:
            return 0;
    }
}

int32_t TermDurationInSecs(DurationType durType) {
    switch (durType) {
        case DurationType::WEEK:
            // 7 * 86400 = 604800 seconds, plus 7 * 60 = 420.
            return 605220;
        case DurationType::MONTH:
            // 30 * 86400 = 2592000 seconds, plus 30 * 60 = 1800.
            return 2593800;
        case DurationType::PERMANENT:
            return 0;
        // DAY has no case of its own and lands here together with NONE and unknown values.
        default:
            return StaticAndConstItems::DayPlusMinuteDuration;
    }
}
