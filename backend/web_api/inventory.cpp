/*
 * Seeds new accounts with a starting inventory and answers what an account owns, grouped by kind.
 * Load fills the shared start list, EnsureInventory copies it into the store for an account that
 * has none, and Answer seeds first and then reads the store. Register must run before any request,
 * because the store, the chest service and the clock are used without a null test.
 */
#include "backend/web_api/inventory.h"
#include "backend/web_api/service_lock.h"

#include "engine/json/json_read.h"

namespace backend {
namespace {

namespace json = engine::json;

// Load reads these keys from the seed and Answer creates one list for each, so a kind left out
// here is neither seeded nor answered.
constexpr std::string_view kKinds[] = {"bp", "ta", "en", "ch", "wr", "we", "gr", "wep", "bo"};

}  // namespace

// Builds the list in a local and swaps it in at the end, so a file that fails to parse leaves the
// previous list in force.
bool InventoryService::Load(const std::filesystem::path& file, std::string* error) {
    try {
        const Json seed = json::ParseFile<Json>(file);
        const json::Context ctx(file.string());
        json::AsObject(seed, ctx);
        std::vector<StartItem> start;
        for (std::string_view kind : kKinds) {
            const Json* list = json::ArrayOr(seed, kind, ctx);
            if (!list)
                continue;
            const json::Context at = ctx.Member(kind);
            for (size_t i = 0; i < list->size(); ++i) {
                const json::Context e = at.Element(i);
                const Json& node = json::AsObject((*list)[i], e);
                StartItem s;
                s.item.kind = std::string(kind);
                // The id has no fallback; a missing count or number of days reads as 0.
                s.item.itemId = json::Read<int32_t>(node, "id", e);
                s.item.count = json::ReadOr<int32_t>(node, "cnt", 0, e);
                s.days = json::ReadOr<int32_t>(node, "days", 0, e);
                start.push_back(std::move(s));
            }
        }
        const ServiceLock lock(store_, mutex_);
        start_ = std::move(start);
    } catch (const json::Error& e) {
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}

void InventoryService::Register(WebServer& server, Store& store, ChestService& chests,
                                std::function<int64_t()> now) {
    store_ = &store;
    chests_ = &chests;
    now_ = std::move(now);
    server.RegisterRoute("pl", "inv", [this](const WebRequest& r) { return Inventory(r); });
}

void InventoryService::EnsureInventory(uint32_t userId) {
    if (store_->HasInventory(userId))
        return;
    std::vector<OwnedItem> items;
    // The clock is read once, so all timed items of the account run from the same moment.
    const int64_t now = now_();
    {
        const ServiceLock lock(store_, mutex_);
        for (const StartItem& s : start_) {
            OwnedItem item = s.item;
            // Seven days add 604800 seconds. Widening before the multiplication matters above
            // 24855 days, where the product no longer fits 32 bits.
            if (s.days > 0)
                item.endTime = now + int64_t{s.days} * 86400;
            items.push_back(std::move(item));
        }
    }
    store_->CreateInventory(userId, items);
}

Json InventoryService::Answer(uint32_t userId, std::string_view page) {
    chests_->EnsureAccount(userId);
    EnsureInventory(userId);
    Json data = Json::object();
    for (std::string_view kind : kKinds)
        data[std::string(kind)] = Json::array();
    for (const OwnedItem& item : store_->OwnedItems(userId)) {
        Json record = {{"id", item.itemId}};
        // The kind decides which fields go beside the id. A "wep" item matches no branch and
        // carries the id alone.
        if (item.kind == "we") {
            record["eD"] = item.endTime;
            record["u_id"] = item.upgradeId;
            for (int i = 0; i < 6; ++i)
                record["s" + std::to_string(i + 1)] = item.parts[i];
        } else if (item.kind == "ta" || item.kind == "en") {
            record["eD"] = item.endTime;
        } else if (item.kind == "wr") {
            record["u_id"] = item.upgradeId;
        } else if (item.kind == "gr" || item.kind == "bo" || item.kind == "bp") {
            record["cnt"] = item.count;
        }
        // An item whose kind has no list is left out of the answer.
        auto list = data.find(item.kind);
        if (list != data.end())
            list->push_back(std::move(record));
    }
    for (const OwnedChest& c : store_->Chests(userId))
        data["ch"].push_back({{"id", c.chestId},
                              {"slot", c.slot},
                              {"roolCnt", c.rollsLeft},
                              {"opTime", c.openTime},
                              {"res", c.result}});
    Json answer = Envelope(true, page);
    // End times are absolute, so eD minus st gives the seconds an item has left.
    answer["st"] = now_();
    answer["data"] = std::move(data);
    return answer;
}

Json InventoryService::Inventory(const WebRequest& r) {
    return Answer(r.userId, r.page);
}

}  // namespace backend
