/*
 * Queues reward events per account and pays them out when the client confirms them. AddEvent and
 * LevelsReached put events into the store, EventsJson lists those still waiting, and ConfirmEvent
 * removes one and credits what it carries. The confirmed level lives in a map in memory, while
 * wallet, events and chests live in the store. Attach must come first, since the methods use the
 * store pointer and the account callback without a null test.
 */
#include "backend/web_api/progression.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "backend/web/web_params.h"
#include "backend/web_api/service_lock.h"

namespace backend {

namespace {

std::optional<int32_t> Number(std::string_view text) {
    return ParseInt(text);
}

constexpr int32_t kNewLevel = 10;
constexpr int32_t kDailyBonus = 11;
constexpr int32_t kBattleChest = 16;
// The "ads" value of a confirmation that doubles a daily bonus.
constexpr int32_t kDoubleAdPlace = 7;

}  // namespace

void Progression::Attach(Store& store, std::function<void(uint32_t)> ensureAccount) {
    std::lock_guard lock(mutex_);
    store_ = &store;
    ensureAccount_ = std::move(ensureAccount);
}

void Progression::Register(WebServer& server) {
    server.RegisterRoute("pl", "cev", [this](const WebRequest& r) { return ConfirmEvent(r); });
}

void Progression::AddEvent(uint32_t userId, PendingGameEvent event) {
    const ServiceLock lock(store_, mutex_);
    ensureAccount_(userId);
    store_->AddGameEvent(userId, event);
}

void Progression::LevelsReached(uint32_t userId, int32_t from, int32_t to, int32_t reward) {
    // Called inside the save's store transaction, on the servers' thread:
    // the store alone, whose lock the transaction holds, so the order of
    // locks stays the web calls' one (this object's, then the store's).
    const auto queued = store_->GameEvents(userId);
    // The starting level is left out and the final one included: from 3 to 5 queues events for 4
    // and 5, and nothing is queued when `to` is not above `from`.
    for (int32_t level = from + 1; level <= to; ++level) {
        // The level is the event's identity: a level is reached once.
        const bool known = std::any_of(queued.begin(), queued.end(), [&](const auto& e) {
            return e.type == kNewLevel && e.id == level;
        });
        if (!known)
            store_->AddGameEvent(userId,
                                 {.id = level, .type = kNewLevel, .level = level, .vcur = reward});
    }
}

PlayerProgress Progression::Player(uint32_t userId) const {
    const ServiceLock lock(store_, mutex_);
    PlayerProgress player;
    // An account with no confirmed level event has no entry and keeps the default level 1.
    if (const auto it = levels_.find(userId); it != levels_.end())
        player.level = it->second;
    const Wallet wallet = store_->GetWallet(userId);
    player.money = wallet.money;
    player.gems = wallet.gems;
    player.events = store_->GameEvents(userId);
    for (const OwnedChest& c : store_->Chests(userId))
        player.chests.push_back({c.chestId, c.slot});
    return player;
}

Json Progression::EventsJson(uint32_t userId) const {
    Json evs = Json::array();
    for (const auto& e : Player(userId).events) {
        Json item = {{"i", e.id}, {"et", e.type}, {"uid", userId}};
        // The form of "d" depends on the type: a new level carries JSON text inside a string, such
        // as "{\"lvl\":4}", a daily bonus a plain object. Other types have no "d".
        if (e.type == kNewLevel)
            item["d"] = Json{{"lvl", e.level}}.dump();
        else if (e.type == kDailyBonus)
            item["d"] = {{"vcur", e.vcur}, {"rcur", e.rcur}, {"d", e.day}};
        evs.push_back(std::move(item));
    }
    return evs;
}

Json Progression::ConfirmEvent(const WebRequest& request) {
    const auto id = Number(request.Query("ei"));
    const auto type = Number(request.Query("et"));
    const ServiceLock lock(store_, mutex_);
    const uint32_t user = request.userId;
    ensureAccount_(user);
    const auto events = store_->GameEvents(user);
    auto it = events.begin();
    // Both parameters must be numbers and match the same event. If either is missing or malformed,
    // the loop runs to the end and the request is refused.
    while (it != events.end() && !(id && type && it->id == *id && it->type == *type))
        ++it;
    if (it == events.end())
        return Envelope(false, request.page, web_code::kNone);
    const PendingGameEvent event = *it;
    // The event is taken out under the same lock that found it, so repeating the confirmation
    // finds nothing and is not paid twice.
    store_->RemoveGameEvent(user, event.id, event.type);
    Json answer = Envelope(true, request.page);
    Wallet wallet = store_->GetWallet(user);
    if (event.type == kNewLevel) {
        auto& level = levels_.try_emplace(user, PlayerProgress{}.level).first->second;
        // Confirmations can come out of order: after level 5, confirming 4 keeps the level at 5
        // and still pays the reward of 4.
        level = std::max(level, event.level);
        wallet.money += event.vcur;
        answer["lvl"] = level;
        answer["vcur"] = event.vcur;
    } else if (event.type == kDailyBonus) {
        // A missing "ads" is an empty optional, which is unequal to the number, so the bonus
        // counts once. The amounts are widened to 64 bits before they are multiplied.
        const int32_t times = Number(request.Query("ads")) == kDoubleAdPlace ? 2 : 1;
        wallet.money += int64_t{event.vcur} * times;
        wallet.gems += int64_t{event.rcur} * times;
        answer["vcur"] = int64_t{event.vcur} * times;
        answer["rcur"] = int64_t{event.rcur} * times;
    } else if (event.type == kBattleChest) {
        store_->PutChest(user, {event.chestSlot, event.chestId, 0, 0, ""});
        answer["rD"] = {{"sl", event.chestSlot}, {"i", event.chestId}};
    }
    store_->SetWallet(user, wallet);
    return answer;
}

}  // namespace backend
