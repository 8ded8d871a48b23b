#include "game/net/json_helper.h"

#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/realtime/value.h"
#include "game/net/json_fields.h"
#include "game/net/profile_changes.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"

namespace {

using GameLogic::JSON::ReadInteger;

void ReportAdd2Inventory(engine::realtime::Value data) {
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
        gm->SendChange(GameLogicChangeType::Add2Inventory, std::move(data));
}

// A whole number, or digits in text.
std::optional<int64_t> NumberOrDigits(const nlohmann::json& item, const char* key) {
    if (auto n = ReadInteger(item, key))
        return n;
    auto it = item.find(key);
    if (it == item.end() || !it->is_string())
        return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

template <class T>
std::optional<T> InRange(std::optional<int64_t> n) {
    if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max())
        return std::nullopt;
    return static_cast<T>(*n);
}

int32_t ParseItemID(const nlohmann::json& item, const char* kind) {
    if (auto id = InRange<int32_t>(ReadInteger(item, JSONHelper::WEAPON_ID_KEY)))
        return *id;
    if (auto id = InRange<int32_t>(NumberOrDigits(item, "id")))
        return *id;
    throw std::runtime_error(std::string("[JSONHelper] ") + kind +
                             " item has neither \"w_id\" nor \"id\"");
}

int16_t RequiredShortID(const nlohmann::json& item, const char* key) {
    if (auto id = InRange<int16_t>(ReadInteger(item, key)))
        return *id;
    throw std::runtime_error(std::string("[JSONHelper] item has no \"") + key + "\"");
}

}  // namespace

bool JSONHelper::IsResultTrue(const nlohmann::json& answer) {
    auto it = answer.is_object() ? answer.find("result") : answer.end();
    return it != answer.end() && it->is_boolean() && it->get<bool>();
}

void JSONHelper::SendChangeRequest(const GameLogic::JSON::JSON_GMRequestResponse& answer) {
    if (!answer.req.empty())
        ReportAdd2Inventory(answer.req);
}

void JSONHelper::SendChangeRequest(const nlohmann::json& answer) {
    if (auto req = GameLogic::JSON::ReadOptionalString(answer, "req"))
        ReportAdd2Inventory(std::move(*req));
}

void JSONHelper::SendSetChangeRequest(const nlohmann::json& answer) {
    auto req = GameLogic::JSON::ReadOptionalString(answer, "req");
    ReportAdd2Inventory(req ? engine::realtime::Value(std::move(*req)) : engine::realtime::Value());
}

void JSONHelper::AddPackFee(const nlohmann::json& answer) {
    auto fee = answer.is_object() ? answer.find("fee") : answer.end();
    if (fee == answer.end() || !fee->is_object()) {
        engine::Log::Error("[JSONHelper.AddPackFee] the answer has no fee");
        return;
    }
    ProfileChanges::OnMoneyAdded()(GameLogic::JSON::ReadInt32(*fee, "vcur"));
    ProfileChanges::OnGemsAdded()(GameLogic::JSON::ReadInt32(*fee, "rcur"));
}

int32_t JSONHelper::ParseWeaponID(const nlohmann::json& item) {
    return ParseItemID(item, "weapon");
}

int32_t JSONHelper::ParseWearID(const nlohmann::json& item) {
    return ParseItemID(item, "wear");
}

int16_t JSONHelper::ParseUpgradeID(const nlohmann::json& item) {
    return InRange<int16_t>(ReadInteger(item, "u_id")).value_or(0);
}

int16_t JSONHelper::ParseTauntID(const nlohmann::json& item) {
    return RequiredShortID(item, "t_id");
}

int16_t JSONHelper::ParseEnhancerID(const nlohmann::json& item) {
    return RequiredShortID(item, "e_id");
}
