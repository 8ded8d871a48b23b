/*
 * Turns a JSON list into a table with one entry per item kind and answers lookups from it. Init
 * hands the node to the shared instance, which replaces the table and then raises OnLoad, so
 * listeners see the finished list. Both GetWeekItem overloads go through Find, where kind and item
 * ID must match. Lookups made before Init find an empty table.
 */
#include "game/shop/week_items_manager.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/log_routing.h"
#include "engine/core/singleton.h"
#include "engine/core/statics.h"
#include "game/foundation/composite_format.h"
#include "game/profile/assemblage.h"
#include "game/profile/weapon.h"

namespace {

// The event is a function-local static, so its listeners would otherwise stay subscribed across a
// reset.
const engine::StaticReset kOnLoadReset{"WeekItemsManager.OnLoad",
                                       [] { WeekItemsManager::OnLoad().Clear(); }};

int32_t IntOf(const nlohmann::json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number())
        return 0;
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // Written as a negated range test so that NaN fails it too and reads as 0. A value in
        // range loses its fraction: 7.9 becomes 7.
        if (!(v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()))
            return 0;
        return static_cast<int32_t>(v);
    }
    // Unsigned values are tested on their own, because a very large one read as int64_t could turn
    // negative. 3000000000 is above the int32_t limit and gives 0.
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        return v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                   ? 0
                   : static_cast<int32_t>(v);
    }
    const int64_t v = it->get<int64_t>();
    return v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()
               ? 0
               : static_cast<int32_t>(v);
}

std::string TextOf(const nlohmann::json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    // A value that is not a string is kept as its JSON text, so the number 5 becomes "5".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

WeekItem WeekItem::Read(const nlohmann::json& record) {
    WeekItem item;
    if (!record.is_object())
        return item;
    item.id = IntOf(record, "id");
    // The number is cast unchecked, so the type may hold a value without a name; ToString then
    // prints the number.
    item.type = static_cast<KXItemType>(IntOf(record, "it"));
    item.item_id = IntOf(record, "ii");
    item.desc = TextOf(record, "d");
    return item;
}

std::string WeekItem::ToString() const {
    const std::string_view name = KXItemTypeName(type);
    return game::FormatComposite(
        "[WeekItem: ID={0}, Type={1}, itemID={2}, Description={3}]", id,
        name.empty() ? std::to_string(static_cast<int32_t>(type)) : std::string(name), item_id,
        desc);
}

WeekItemsManager* WeekItemsManager::Instance() {
    return engine::LazyInstance<WeekItemsManager>();
}

engine::Event<WeekItemsManager*>& WeekItemsManager::OnLoad() {
    static engine::Event<WeekItemsManager*> event;
    return event;
}

void WeekItemsManager::Init(const nlohmann::json& node) {
    Instance()->OnInit(node);
}

void WeekItemsManager::OnInit(const nlohmann::json& node) {
    // Declared outside the branch because list may point to it until the loop ends.
    nlohmann::json parsed;
    const nlohmann::json* list = &node;
    if (!node.is_array()) {
        // A list sent as text is parsed; anything unreadable counts as none.
        const std::string text = node.is_string() ? node.get<std::string>() : node.dump();
        // The last argument turns exceptions off; a failed parse comes back as a discarded value
        // instead.
        parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_discarded())
            parsed = nullptr;
        list = &parsed;
    }
    // Leaving before the clear keeps the previous table. An empty array does go on: it empties the
    // table and still raises the event.
    if (list->is_null() || !list->is_array())
        return;
    // A restart loads the item sets again: the new list is the whole table.
    weekItems.clear();
    for (const auto& record : *list) {
        auto item = std::make_shared<const WeekItem>(WeekItem::Read(record));
        engine::LogRouting::ExpectedError(item->ToString());
        weekItems[item->type] = item;
    }
    OnLoad()(this);
}

std::shared_ptr<const WeekItem> WeekItemsManager::Find(KXItemType type, int32_t itemId) const {
    // With a weapon of ID 15 in the table, asking for weapon 12 gives null.
    for (const auto& [kind, item] : weekItems)
        if (kind == type && item->item_id == itemId)
            return item;
    return nullptr;
}

std::shared_ptr<const WeekItem> WeekItemsManager::GetWeekItem(const Weapon& weapon) {
    return Instance()->Find(KXItemType::WEAPON, weapon.WeaponID());
}

std::shared_ptr<const WeekItem> WeekItemsManager::GetWeekItem(const Assemblage& set) {
    return Instance()->Find(KXItemType::ASEEMBLAGE, set.ID());
}
