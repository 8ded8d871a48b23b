#pragma once
// The items of the week: at most one featured item per item kind, each with
// a description, read from the "week" list of the item-set answer during
// start-up, before the shop catalogue. Weapons and item sets ask for their
// entry when they are built; the home screen shows the table.
//
//   WeekItemsManager::Init(answer["week"]);
//   weapon->SetWeekItemRel(WeekItemsManager::GetWeekItem(*weapon));

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "game/profile/kx_item.h"

class Weapon;
class Assemblage;

struct WeekItem {
    int32_t id = 0;
    KXItemType type = KXItemType::NONE;
    int32_t item_id = 0;
    std::string desc;

    int32_t ID() const { return id; }
    KXItemType Type() const { return type; }
    int32_t ItemID() const { return item_id; }
    const std::string& Description() const { return desc; }

    // One record {"id", "it", "ii", "d"}: a missing or non-numeric number
    // reads as 0, a missing text as empty.
    static WeekItem Read(const nlohmann::json& record);
    // "[WeekItem: ID={0}, Type={1}, itemID={2}, Description={3}]"
    std::string ToString() const;
};

class WeekItemsManager {
public:
    using Table = std::map<KXItemType, std::shared_ptr<const WeekItem>>;

    static WeekItemsManager* Instance();

    // Raised after a list was read to its end.
    static engine::Event<WeekItemsManager*>& OnLoad();

    // A JSON array, or a text holding one. JSON null adds nothing and raises
    // nothing; any list read replaces the table, a later element of a kind
    // replacing an earlier one.
    static void Init(const nlohmann::json& node);

    static std::shared_ptr<const WeekItem> GetWeekItem(const Weapon& weapon);
    static std::shared_ptr<const WeekItem> GetWeekItem(const Assemblage& set);

    const Table& WeekItems() const { return weekItems; }

private:
    void OnInit(const nlohmann::json& node);
    std::shared_ptr<const WeekItem> Find(KXItemType type, int32_t itemId) const;

    Table weekItems;
};
