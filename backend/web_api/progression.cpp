#include "backend/web_api/progression.h"

#include <charconv>
#include <string>

namespace backend {

namespace {

std::optional<int32_t> Number(std::string_view text) {
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

constexpr int32_t kNewLevel = 10;
constexpr int32_t kDailyBonus = 11;
constexpr int32_t kBattleChest = 16;
constexpr int32_t kDoubleAdPlace = 7;

}  // namespace

void Progression::Register(WebServer& server) {
    server.RegisterRoute("pl", "cev", [this](const WebRequest& r) { return ConfirmEvent(r); });
}

void Progression::AddEvent(uint32_t userId, PendingGameEvent event) {
    std::lock_guard lock(mutex_);
    players_[userId].events.push_back(event);
}

PlayerProgress Progression::Player(uint32_t userId) const {
    std::lock_guard lock(mutex_);
    const auto it = players_.find(userId);
    return it == players_.end() ? PlayerProgress{} : it->second;
}

Json Progression::EventsJson(uint32_t userId) const {
    Json evs = Json::array();
    for (const auto& e : Player(userId).events) {
        Json item = {{"i", e.id}, {"et", e.type}, {"uid", userId}};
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
    std::lock_guard lock(mutex_);
    auto& player = players_[request.userId];
    auto it = player.events.begin();
    while (it != player.events.end() && !(id && type && it->id == *id && it->type == *type))
        ++it;
    if (it == player.events.end())
        return Envelope(false, request.page, web_code::kNone);
    const PendingGameEvent event = *it;
    player.events.erase(it);
    Json answer = Envelope(true, request.page);
    if (event.type == kNewLevel) {
        player.level = std::max(player.level, event.level);
        player.money += event.vcur;
        answer["lvl"] = player.level;
        answer["vcur"] = event.vcur;
    } else if (event.type == kDailyBonus) {
        const int32_t times = Number(request.Query("ads")) == kDoubleAdPlace ? 2 : 1;
        player.money += int64_t{event.vcur} * times;
        player.gems += int64_t{event.rcur} * times;
        answer["vcur"] = int64_t{event.vcur} * times;
        answer["rcur"] = int64_t{event.rcur} * times;
    } else if (event.type == kBattleChest) {
        player.chests.push_back({event.chestId, event.chestSlot});
        answer["rD"] = {{"sl", event.chestSlot}, {"i", event.chestId}};
    }
    return answer;
}

}  // namespace backend
