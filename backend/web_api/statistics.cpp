/*
 * Builds the answer that shows a player's statistics and carries out the paid reset of them. View
 * turns the query into an account id, and Answer joins the account, its wallet and the stored
 * record, which Record parses from one JSON text per account. Reset checks the request, takes the
 * gems, erases one member of the record and writes it back. Attach has to come first: until then
 * the pointers are null, Answer finds no account and Reset refuses.
 */
#include "backend/web_api/statistics.h"

#include "backend/web/web_params.h"
#include "backend/web_api/service_lock.h"
#include "engine/core/log.h"

namespace backend {
namespace {

constexpr int32_t kMissingMoney = 101;
constexpr int32_t kNotFound = 200;
constexpr int32_t kClearWeapons = 1;
constexpr int32_t kClearTotals = 2;

// A list or object member as the answer's text form; "" when absent.
std::string Embedded(const Json& record, const char* key) {
    const auto it = record.find(key);
    // A list travels as one string: [1,2] becomes the text "[1,2]", not a nested array. A null
    // member counts as absent.
    return it == record.end() || it->is_null() ? std::string() : it->dump();
}

}  // namespace

void StatisticsService::Attach(Store& store, Accounts& accounts, ChestService& chests,
                               std::function<int32_t(uint32_t)> level) {
    std::lock_guard lock(mutex_);
    store_ = &store;
    accounts_ = &accounts;
    chests_ = &chests;
    level_ = std::move(level);
}

void StatisticsService::SetResetCost(int32_t gems) {
    // Works before Attach too: with a null store_ the lock takes mutex_ alone.
    const ServiceLock lock(store_, mutex_);
    resetCost_ = gems;
}

int32_t StatisticsService::ResetCost() const {
    const ServiceLock lock(store_, mutex_);
    return resetCost_;
}

void StatisticsService::Register(WebServer& server) {
    server.RegisterRoute("stats", "reset", [this](const WebRequest& r) { return Reset(r); });
}

// The result is an object in every case. No store, no stored text, broken text and text that is
// not an object all give {}, so callers use value, contains and erase without a check.
Json StatisticsService::Record(uint32_t userId) const {
    if (!store_)
        return Json::object();
    const auto body = store_->Statistics(userId);
    if (!body)
        return Json::object();
    // The false turns exceptions off; broken text gives a discarded value, which is_object rejects
    // below.
    Json record = Json::parse(*body, nullptr, false);
    return record.is_object() ? record : Json::object();
}

void StatisticsService::SetEquipmentSource(std::function<Json(uint32_t)> equipment) {
    const ServiceLock lock(store_, mutex_);
    equipment_ = std::move(equipment);
}

void StatisticsService::PutRecord(uint32_t userId, const Json& record) {
    if (store_)
        store_->PutStatistics(userId, record.dump());
}

Json StatisticsService::Answer(uint32_t userId, std::string_view page) const {
    const auto account = accounts_ ? accounts_->Find(userId) : std::nullopt;
    if (!account)
        return Envelope(false, page, kNotFound);
    const Json record = Record(userId);
    const Wallet wallet = store_ ? store_->GetWallet(userId) : Wallet{};
    Json answer = Envelope(true, page);
    answer["info"] = {{"u_id", userId},
                      {"un", account->name},
                      {"lvl", level_ ? level_(userId) : 1},
                      {"exp", {{"cur", wallet.exp}, {"min", 0}, {"max", 0}}}};
    // "weap" and "view" fall back to the stored record separately, so a source that gives only one
    // of them still leaves the other filled.
    const Json worn = equipment_ ? equipment_(userId) : Json::object();
    answer["weap"] = worn.contains("weap") ? worn["weap"] : record.value("weap", Json::object());
    answer["view"] = worn.contains("view") ? worn["view"] : record.value("view", Json::object());
    if (record.contains("cl"))
        answer["cl"] = record["cl"];
    answer["sA"] = {{"wd", Embedded(record, "wd")},
                    {"ud", Embedded(record, "ud")},
                    {"md", Embedded(record, "md")},
                    {"mad", Embedded(record, "mad")}};
    if (record.contains("vk") && record["vk"].is_string())
        answer["vk"] = record["vk"];
    return answer;
}

Json StatisticsService::View(const WebRequest& r) const {
    // A "ui" that parses settles the call, even when no such account exists; "uid" is then not
    // tried.
    if (const auto id = ParseUserId(r.Query("ui")))
        return Answer(*id, r.page);
    // A social uid names the player's platform account.
    const std::string uid(r.Query("uid"));
    if (!uid.empty() && accounts_)
        if (const auto account = accounts_->FindByPlayerId(uid))
            return Answer(account->userId, r.page);
    return Envelope(false, r.page, kNotFound);
}

Json StatisticsService::Reset(const WebRequest& r) {
    const auto kind = ParseInt(r.Query("t"));
    if (!kind || (*kind != kClearWeapons && *kind != kClearTotals) || !store_ || !chests_)
        return Envelope(false, r.page, web_code::kSystemError);
    const ServiceLock lock(store_, mutex_);
    // Comes before the wallet is read, so that the balance checked is that of a set-up account.
    chests_->EnsureAccount(r.userId);
    Wallet wallet = store_->GetWallet(r.userId);
    // With a cost of 100, 99 gems are refused before anything is charged, and exactly 100 pass and
    // leave 0.
    if (wallet.gems < resetCost_)
        return Envelope(false, r.page, kMissingMoney);
    wallet.gems -= resetCost_;
    store_->SetWallet(r.userId, wallet);
    Json record = Record(r.userId);
    // Kind 1 drops "wd" and kind 2 drops "ud"; "md", "mad" and the rest stay. Erasing an absent
    // member does nothing, but the gems are still charged.
    record.erase(*kind == kClearWeapons ? "wd" : "ud");
    store_->PutStatistics(r.userId, record.dump());
    engine::Log::Info("[Statistics] user {} reset kind {}", r.userId, *kind);
    Json answer = Envelope(true, r.page);
    answer["req"] = chests_->SignedText(r.userId, "reset:" + std::to_string(*kind));
    return answer;
}

}  // namespace backend
