/*
 * Merges the figures of one finished battle into an account's stored JSON statistics and takes the
 * grenades it used out of the inventory. The two jobs are independent: statistics work on a record
 * the caller loads and writes back, while the grenade part reads and writes the store itself.
 * Figures pass through small readers that turn missing or unusable input into nothing or zero, so
 * a partial save changes only what it names. Lists of records share one template that finds the
 * stored entry by identity or appends a new one.
 */
#include "backend/game_logic/battle_save.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/log.h"

namespace backend {

namespace {

using engine::realtime::ObjectArray;
using engine::realtime::Table;
using engine::realtime::Value;

constexpr uint8_t kWeaponStats = 10;
constexpr uint8_t kPlayerTotal = 11;
constexpr uint8_t kModeStats = 12;
constexpr uint8_t kMapStats = 13;

// The totals that add up and the two that keep the highest value.
constexpr const char* kSummed[] = {"k", "d",   "ka",  "s",  "hs", "ns", "pt", "w",
                                   "l", "dhs", "dns", "do", "re", "sh", "hi"};
constexpr const char* kHighest[] = {"mdo", "mre"};

// Nothing for a missing, non-numeric or negative value, so a total can't be lowered by a save.
std::optional<int64_t> Figure(const Table& table, const char* key) {
    const Value* v = table.Find(key);
    const auto n = v && v->IsNumber() ? v->TryNumber<int64_t>() : std::nullopt;
    return n && *n >= 0 ? n : std::nullopt;
}

// A missing or non-integer stored value counts as 0, and the next addition overwrites it with an
// integer.
int64_t Stored(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

void Add(Json& object, const Table& table, const char* key) {
    if (const auto n = Figure(table, key))
        object[key] = Stored(object, key) + *n;
}

// Indexing creates a missing key as null; null or a value of the wrong type is then replaced by an
// empty container, so callers can index or append at once.
Json& Member(Json& record, const char* key, bool array) {
    Json& member = record[key];
    if (array ? !member.is_array() : !member.is_object())
        member = array ? Json::array() : Json::object();
    return member;
}

std::string Text(const Table& t, const char* key) {
    const std::string* s = t.GetIf<std::string>(key);
    return s ? *s : std::string();
}

// The save's records of one list, each added to the stored record of the
// same identity or appended as a new one that `fresh` names.
template <class Same, class Fresh>
void AddRecords(Json& record, const char* member, const Value* value,
                std::initializer_list<const char*> keys, Same same, Fresh fresh) {
    const ObjectArray* records = value ? value->If<ObjectArray>() : nullptr;
    if (!records)
        return;
    // The list is created even when no record in the save turns out usable.
    Json& list = Member(record, member, true);
    for (const Value& v : *records) {
        const Table* t = v.If<Table>();
        if (!t)
            continue;
        auto it = std::find_if(list.begin(), list.end(), [&](const Json& stored) {
            return stored.is_object() && same(stored, *t);
        });
        // An entry appended earlier in this loop is found too, so two entries of one identity in
        // the same save end up in one record.
        if (it == list.end()) {
            Json record = Json::object();
            if (!fresh(record, *t))
                continue;
            list.push_back(std::move(record));
            // Appending can move the array's elements, so the iterator is taken again before the
            // figures are added through it.
            it = std::prev(list.end());
        }
        for (const char* key : keys)
            Add(*it, *t, key);
    }
}

}  // namespace

void AddBattleStatistics(Json& record, const Table& save) {
    if (!record.is_object())
        record = Json::object();
    if (const Table* totals = save.GetIf<Table>(kPlayerTotal)) {
        Json& ud = Member(record, "ud", false);
        for (const char* key : kSummed)
            Add(ud, *totals, key);
        // With 5 stored, a figure of 3 leaves 5 and a figure of 8 replaces it.
        for (const char* key : kHighest)
            if (const auto n = Figure(*totals, key))
                ud[key] = std::max(Stored(ud, key), *n);
    }
    // Records are told apart by weapon id, mode flag and map name.
    AddRecords(
        record, "wd", save.Find(kWeaponStats), {"k", "hs", "ns", "sh", "hi"},
        [](const Json& s, const Table& t) { return Stored(s, "wid") == Figure(t, "wid"); },
        [](Json& s, const Table& t) {
            const auto id = Figure(t, "wid");
            if (!id)
                return false;
            s = {{"wid", *id}, {"wt", Figure(t, "wt").value_or(0)}, {"sn", Text(t, "sn")}};
            return true;
        });
    AddRecords(
        record, "md", save.Find(kModeStats), {"w", "l", "pt"},
        [](const Json& s, const Table& t) { return Stored(s, "m") == Figure(t, "m"); },
        [](Json& s, const Table& t) {
            const auto mode = Figure(t, "m");
            if (mode)
                s = {{"m", *mode}};
            return mode.has_value();
        });
    AddRecords(
        record, "mad", save.Find(kMapStats), {"w", "l", "pt"},
        [](const Json& s, const Table& t) { return s.value("n", std::string()) == Text(t, "n"); },
        [](Json& s, const Table& t) {
            s = {{"n", Text(t, "n")}};
            return !Text(t, "n").empty();
        });
}

std::string StatisticsText(const Json& record) {
    // By default dump throws on invalid UTF-8; this handler writes a replacement character
    // instead. The -1 keeps the text on one line.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Table TakeUsedGrenades(Store& store, uint32_t userId, const Table& used) {
    Table taken;
    for (const auto& entry : used) {
        if (entry.key.Type() != engine::realtime::KeyType::Int16 || !entry.value.IsNumber())
            continue;
        const int16_t id = entry.key.AsInt16();
        const int64_t count = entry.value.TryNumber<int64_t>().value_or(0);
        // The store is asked only for a positive count; zero and negative counts are skipped
        // without a warning.
        auto item = count > 0 ? store.FindOwnedItem(userId, "gr", id) : std::nullopt;
        if (!item || item->count <= 0) {
            if (count > 0)
                engine::Log::Warning("[GameLogic] user {} used grenade {} it does not own", userId,
                                     id);
            continue;
        }
        // With 5 reported and 3 owned, 3 are taken, the shortfall is logged, the item is removed
        // and the result holds 3 for that id.
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(count, item->count));
        if (take < count)
            engine::Log::Warning("[GameLogic] user {} used {} of grenade {} but owned {}", userId,
                                 count, id, item->count);
        item->count -= take;
        if (item->count == 0)
            store.RemoveOwnedItem(userId, "gr", id);
        else
            store.PutOwnedItem(userId, *item);
        taken.Set(id, static_cast<int16_t>(take));
    }
    return taken;
}

}  // namespace backend
