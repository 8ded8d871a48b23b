/*
 * Builds an item set from its catalogue node and answers questions about the items it holds.
 * Construction gathers only wear and weapon ids; SyncWithShop later turns them into shared shop
 * objects, and until it runs the set enumerates nothing. The level, dressed, owned and cost
 * queries all work on those linked objects, most of them through the enumerator, which treats the
 * two lists as one sequence. Linking hands out shared_from_this, so the set has to be held by a
 * shared_ptr before SyncWithShop is called.
 */
#include "game/profile/assemblage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "engine/core/log.h"
#include "engine/json/json_read.h"
#include "engine/resources/resources.h"
#include "game/foundation/composite_format.h"
#include "game/net/json_helper.h"
#include "game/profile/kx_item.h"
#include "game/profile/weapon.h"
#include "game/profile/wear.h"

namespace json = engine::json;

// [SECTION] AssemblagesItemsIterator

AssemblagesItemsIterator::AssemblagesItemsIterator(
    const std::vector<std::shared_ptr<Wear>>& wears,
    const std::vector<std::shared_ptr<Weapon>>& weapons)
    : _wears(&wears),
      _weapons(&weapons),
      _maxIndex(static_cast<int32_t>(wears.size() + weapons.size())) {}

// The index stops at _maxIndex, so further calls after the end keep returning false without moving
// it.
bool AssemblagesItemsIterator::MoveNext() {
    if (_currentIndex < _maxIndex)
        ++_currentIndex;
    return _currentIndex < _maxIndex;
}

std::shared_ptr<KXItem> AssemblagesItemsIterator::Current() const {
    const auto wears = static_cast<int32_t>(_wears->size());
    const auto weapons = static_cast<int32_t>(_weapons->size());
    if (_currentIndex >= 0 && _currentIndex < wears)
        return (*_wears)[static_cast<size_t>(_currentIndex)];
    // Weapon positions start after the wears: with 2 wears and 3 weapons, index 3 gives weapon 1.
    if (_currentIndex >= wears && _currentIndex - wears < weapons)
        return (*_weapons)[static_cast<size_t>(_currentIndex - wears)];
    engine::Log::Error(
        game::FormatComposite("[AssemblagesItemsIterator] Wears count={0}, Weapons count={1}, "
                              "MaxIndex={2}, CurrentIndex={3}",
                              wears, weapons, _maxIndex, _currentIndex));
    return nullptr;
}

// [SECTION] Assemblage

namespace {

// A number, or a text holding one (the item kind "it").
std::optional<int32_t> KindOf(const nlohmann::json& element, const json::Context& ctx) {
    const auto it = element.find("it");
    if (it == element.end() || it->is_null())
        return std::nullopt;
    if (it->is_string()) {
        try {
            size_t used = 0;
            const std::string& text = it->get_ref<const std::string&>();
            const int value = std::stoi(text, &used);
            // The whole text has to be a number: "12" gives 12, while "12a" stops after two of
            // three characters and gives no kind. Text that doesn't start with a number, or is out
            // of int range, throws in stoi and also ends as no kind.
            return used == text.size() ? std::optional<int32_t>(value) : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return json::As<int32_t>(*it, ctx.Member("it"));
}

}  // namespace

Assemblage::Assemblage(const nlohmann::json& node) {
    const json::Context ctx("the item-set catalogue");
    ReadValuesFromNode(node);
    _id = json::ReadOr<uint16_t>(node, "id", 0, ctx);
    const std::string id = std::to_string(_id);
    _name = "Assemblages/assemblage_" + id + "_name";
    _descAdditional = "Assemblages/assemblage_" + id + "_desca";
    _ndescAdditional = "Assemblages/assemblage_" + id + "_ndesc";

    // "items" is JSON written as text inside the answer.
    nlohmann::json items;
    // Parsing with exceptions turned off yields a discarded value for malformed text. That is not
    // an array, so it ends in the same error branch below as a missing member.
    if (const auto it = node.find("items"); it != node.end() && it->is_string())
        items = nlohmann::json::parse(it->get_ref<const std::string&>(), nullptr, false);
    else if (it != node.end())
        items = *it;
    if (!items.is_array()) {
        engine::Log::Error("[Assemblage] items in json is incorrect");
        // Leaving here keeps the order at 0 and the icon name empty, which is why Ico() tests the
        // name before loading.
        return;
    }
    const json::Context itemsCtx = ctx.Member("items");
    for (size_t i = 0; i < items.size(); ++i) {
        const nlohmann::json& element = items[i];
        if (element.is_null() || !element.is_object())
            continue;
        const std::optional<int32_t> kind = KindOf(element, itemsCtx.Element(i));
        // An empty kind equals neither value, so elements with no usable kind are skipped, as are
        // other kinds.
        if (kind == static_cast<int32_t>(KXItemType::WEAPON))
            _weaponsIDs.push_back(JSONHelper::ParseWeaponID(element));
        else if (kind == static_cast<int32_t>(KXItemType::WEAR))
            _wearsIDs.push_back(JSONHelper::ParseWearID(element));
    }
    _order = json::ReadOr<int32_t>(node, "ord", 0, ctx);
    _icoFileName = game::FormatComposite("Gui/Icons/Items/Assemblage/sets_{0}", _id);
}

std::string Assemblage::ToString() const {
    return game::FormatComposite(
        "[Assemblage] ID={0}, Name={1}, NeedLvl={2}, WearsCount={3}, WeaponsCount={4}", _id, _name,
        NeedLvl(), _wears.size(), _weapons.size());
}

uint32_t Assemblage::NeedLvl() const {
    uint32_t level = 0;
    // Entries need no null test, because SyncWithShop is what fills _wears and it skips null shop
    // entries.
    for (const auto& wear : _wears)
        level = std::max(level, wear->NeedLvl());
    return level;
}

// Loads the texture on first use and keeps it; while the stored pointer is null, each call tries
// the load again.
std::shared_ptr<const engine::Texture> Assemblage::Ico() {
    if (!ico && !_icoFileName.empty())
        ico = engine::Resources::LoadTexture(_icoFileName);
    return ico;
}

bool Assemblage::IsDressed() const {
    for (const auto& item : Items())
        if (!item || !item->IsUsedByLocalUser())
            return false;
    return true;
}

// Only linked items are tested: a set listing four ids of which three were found is owned once
// those three are, and a set with nothing linked counts as owned.
bool Assemblage::IsBuyed() const {
    for (const auto& item : Items())
        if (!item || !item->IsBuyed)
            return false;
    return true;
}

// Both sums restart from zero so that repeated reads don't add up. With items priced 100 (owned),
// 200 and 300, the result is 500; items without a cost add nothing.
void Assemblage::UpdateLeftCost() {
    _leftVCost = 0;
    _leftRCost = 0;
    for (const auto& item : Items()) {
        if (!item || item->IsBuyed || !item->Shop_Cost())
            continue;
        _leftVCost += item->Shop_Cost()->SelectedVCost();
        _leftRCost += item->Shop_Cost()->SelectedRCost();
    }
}

uint32_t Assemblage::LeftVCost() {
    UpdateLeftCost();
    return _leftVCost;
}

uint32_t Assemblage::LeftRCost() {
    UpdateLeftCost();
    return _leftRCost;
}

// Rebuilds links and totals from scratch, so it can run again whenever the shop lists change. The
// totals include owned items, unlike the left costs.
void Assemblage::SyncWithShop(const std::vector<std::shared_ptr<Wear>>& shopWears,
                              const std::vector<std::shared_ptr<Weapon>>& shopWeapons) {
    TotalVCost = 0;
    TotalRCost = 0;
    _wears.clear();
    _weapons.clear();
    // Linked items follow the order of the id list, not of the shop. Each id takes the first match
    // only, and an id listed twice is linked and priced twice.
    const auto link = [this](auto& into, const auto& shopList, const std::vector<int32_t>& ids) {
        for (const int32_t id : ids) {
            for (const auto& item : shopList) {
                if (!item || item->ItemID() != id)
                    continue;
                item->SetAssemblageRel(shared_from_this());
                into.push_back(item);
                if (const ShopCost* cost = item->Shop_Cost()) {
                    TotalVCost += cost->SelectedVCost();
                    TotalRCost += cost->SelectedRCost();
                }
                break;
            }
        }
    };
    link(_wears, shopWears, _wearsIDs);
    link(_weapons, shopWeapons, _weaponsIDs);
    // Each id links at most one item, so the subtraction can't go below zero: 3 wear ids and 2
    // weapon ids with 4 items linked leave 1 missing.
    const size_t missing = _wearsIDs.size() + _weaponsIDs.size() - _wears.size() - _weapons.size();
    if (missing > 0 && !_reportedMissing) {
        // Kept with the items that exist; said once, not at every shop load.
        _reportedMissing = true;
        engine::Log::Warning("[Assemblage] set {} keeps {} of its items: {} are not in the shop",
                             _id, _wears.size() + _weapons.size(), missing);
    }
}
