/*
 * Reads one upgrade level from the catalogue and answers ownership and progress questions by
 * walking the chain it belongs to. Levels link forward only, so queries about the whole chain
 * start at the first level and follow the next links. SetFirstLevel and SetNextLevel therefore
 * have to be called before those queries; without a reachable first level they find nothing.
 * Ownership is not stored in a level but read from its shop item each time.
 */
#include "game/profile/base_upgrade.h"

#include "game/foundation/composite_format.h"
#include "game/foundation/exception_analytic.h"
#include "game/profile/kx_item.h"

namespace GameLogic::JSON::JSON_Upgrades {

// Members missing from the record keep their defaults and unknown keys are ignored; without "sc"
// the cost stays empty.
JSON_BaseUpgrade JSON_BaseUpgrade::Read(catalogue::Value value, const catalogue::KeyPath& at) {
    JSON_BaseUpgrade r;
    catalogue::ForEachMember(
        value, at, [&](std::string_view key, catalogue::Value v, const catalogue::KeyPath& p) {
            if (key == "u_id")
                catalogue::Read(v, r.u_id, p);
            else if (key == "lvl")
                catalogue::Read(v, r.lvl, p);
            else if (key == "w_id")
                catalogue::Read(v, r.w_id, p);
            else if (key == "nlvl")
                catalogue::Read(v, r.nlvl, p);
            else if (key == "ena")
                catalogue::Read(v, r.ena, p);
            else if (key == "bid")
                catalogue::Read(v, r.bid, p);
            else if (key == "bcn")
                catalogue::Read(v, r.bcn, p);
            else if (key == "sc")
                r.sc = JSON_ShopCost::Read(v, p);
        });
    return r;
}

}  // namespace GameLogic::JSON::JSON_Upgrades

BaseUpgrade::BaseUpgrade(const GameLogic::JSON::JSON_Upgrades::JSON_BaseUpgrade& r,
                         const std::shared_ptr<KXItem>& item)
    : UpgradeID(r.u_id),
      ItemID(r.w_id),
      NeedLvl(r.nlvl),
      BlueprintID(r.bid),
      BlueprintCountToUpgrade(r.bcn),
      _level(r.lvl),
      _isEnabled(r.ena),
      _shopItem(item) {
    if (r.sc)
        Cost.emplace(*r.sc);
    // Either a blueprint id or a blueprint count is enough to require blueprints; only when both
    // are 0 is the level paid with money alone.
    Currency = BlueprintID != 0 || BlueprintCountToUpgrade != 0
                   ? UpgradeCurrency::BlueprintsAndMoney
                   : UpgradeCurrency::OnlyMoney;
}

namespace {
// A level whose shop item no longer exists counts as not owned.
bool Owned(const BaseUpgrade& level) {
    auto item = level.ShopItem();
    return item && item->IsBuyed;
}
}  // namespace

// With no backward link, the chain is searched from its start: level 3 looks for level 2, and the
// lowest level gets null.
std::shared_ptr<BaseUpgrade> BaseUpgrade::PrevUpgrade() const {
    for (auto level = FirstLevel(); level; level = level->NextLevel())
        if (level->Level() == _level - 1)
            return level;
    return nullptr;
}

bool BaseUpgrade::IsAnyLevelAlreadyBought() const {
    for (auto level = FirstLevel(); level; level = level->NextLevel())
        if (Owned(*level))
            return true;
    return false;
}

bool BaseUpgrade::IsAnyUpLevelAlreadyBought() const {
    for (auto level = NextLevel(); level; level = level->NextLevel())
        if (Owned(*level))
            return true;
    return false;
}

// The walk doesn't stop at a gap: with levels 1 and 3 owned and 2 not, the result is level 3.
std::shared_ptr<BaseUpgrade> BaseUpgrade::LastBuyedLevel() const {
    std::shared_ptr<BaseUpgrade> last;
    for (auto level = FirstLevel(); level; level = level->NextLevel())
        if (Owned(*level))
            last = level;
    return last;
}

int32_t BaseUpgrade::NeededBlueprintsToNextNotBuyedUpgrade() const {
    // The count sits on the level being left, so the last owned level decides, whichever level is
    // asked. If level 1 is owned and needs 10 blueprints, asking level 2 also gives 10.
    if (auto last = LastBuyedLevel())
        return last->Currency == UpgradeCurrency::BlueprintsAndMoney ? last->BlueprintCountToUpgrade
                                                                     : 0;
    return Owned(*this) ? 0 : BlueprintCountToUpgrade;
}

// Accepts every lower level of the same upgrade, not just the adjacent one: level 1 is previous to
// level 3.
bool BaseUpgrade::IsPrevLevel(const BaseUpgrade& upg) const {
    return upg.UpgradeID == UpgradeID && upg.Level() < _level;
}

void BaseUpgrade::DisableAll(int32_t exceptedItemID) const {
    // Starts at this level, so lower ones are untouched. The raw pointers stay valid because each
    // level owns the next; the chain must not be relinked during the walk.
    for (const BaseUpgrade* level = this; level; level = level->NextLevel().get()) {
        if (level->ItemID == exceptedItemID)
            continue;
        auto item = level->ShopItem();
        if (!item) {
            ExceptionAnalytic::Instance()->AddException(
                "[BaseUpgrade.DisableAll(int exceptedItemID={0}] Cant find item with that id in "
                "shop. Item type={1}",
                exceptedItemID, "null");
            continue;
        }
        item->SetEnabled(false);
        item->IsBuyed = false;
    }
}

int32_t BaseUpgrade::GetLastLevel(bool onlyEnabled) const {
    int32_t level = _level;
    bool first = true;
    for (auto next = NextLevel(); next; next = next->NextLevel()) {
        // Without onlyEnabled the level right after this one counts even when disabled, but later
        // ones must be enabled. From level 1 with 2 and 3 both disabled, the result is 2; with
        // onlyEnabled it is 1.
        if ((onlyEnabled || !first) && !next->IsEnabled())
            break;
        level = next->Level();
        first = false;
    }
    return level;
}

std::string BaseUpgrade::ToString() const {
    auto item = ShopItem();
    return game::FormatComposite(
        "[BaseUpgrade] UpgradeID={0}, Level={1}, ItemID={2}, NeedLvl={3}, IsEnabled={4}, "
        "HaveNextLevel={5}, Item type={6}",
        UpgradeID, _level, ItemID, NeedLvl, _isEnabled, _nextLevel != nullptr,
        item ? std::string(KXItemTypeName(item->ItemType())) : std::string("null"));
}
