/*
 * Pulls members out of generic web answers and passes them on by two routes: a signed "req" text
 * goes to the GMNetworkManager as an Add2Inventory change, and a pack fee is raised as
 * ProfileChanges money and gem events. The item parsers share Id, which separates an unusable
 * member (nothing, so the caller may try another key) from a bad number (an error). No state is
 * kept here between calls.
 */
#include "game/net/json_helper.h"

#include <charconv>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/json/json_read.h"
#include "engine/realtime/value.h"
#include "game/net/profile_changes.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"

namespace {

namespace json = engine::json;

void ReportAdd2Inventory(engine::realtime::Value data) {
    // Without a GMNetworkManager client the change is dropped here; it is neither queued nor
    // logged.
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
        gm->SendChange(GameLogicChangeType::Add2Inventory, std::move(data));
}

// The "req" member when it is a text: a signed request is never anything else.
std::optional<std::string> SignedText(const nlohmann::json& answer) {
    auto it = answer.is_object() ? answer.find("req") : answer.end();
    if (it == answer.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        engine::Log::Error("[JSONHelper] \"req\" is not a text; not forwarded");
        return std::nullopt;
    }
    return it->get<std::string>();
}

// A member holding a number, or (with `digits`) digits in text; nothing when
// absent. A number out of range or fractional is an engine::json::Error.
std::optional<int32_t> Id(const nlohmann::json& item, const char* key, bool digits,
                          const json::Context& ctx) {
    auto it = item.is_object() ? item.find(key) : item.end();
    if (it == item.end())
        return std::nullopt;
    // A JSON number is settled here whatever `digits` says, so 3000000000 throws instead of
    // letting the caller try its next key.
    if (it->is_number())
        return json::As<int32_t>(*it, ctx.Member(key));
    if (!digits || !it->is_string())
        return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be one number: "12" gives 12 and "-5" gives -5, while "", "12a", "
    // 12", "+12" and "99999999999" give nothing.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int32_t ParseItemID(const nlohmann::json& item, const char* kind) {
    const json::Context ctx(std::string("the ") + kind + " item");
    // A "w_id" held as text is passed over, not failed, so {"w_id": "7", "id": "9"} gives 9.
    if (auto id = Id(item, JSONHelper::WEAPON_ID_KEY, false, ctx))
        return *id;
    if (auto id = Id(item, "id", true, ctx))
        return *id;
    throw std::runtime_error(std::string("[JSONHelper] ") + kind +
                             " item has neither \"w_id\" nor \"id\"");
}

int16_t RequiredShortID(const nlohmann::json& item, const char* key) {
    // Tests the optional and not its value, so an id of 0 counts as present.
    if (auto id = json::ReadOptional<int16_t>(item, key, json::Context("the item")))
        return *id;
    throw std::runtime_error(std::string("[JSONHelper] item has no \"") + key + "\"");
}

}  // namespace

bool JSONHelper::IsResultTrue(const nlohmann::json& answer) {
    auto it = answer.is_object() ? answer.find("result") : answer.end();
    // The type is checked before get, so a 1 or the text "true" reads as false and does not throw.
    return it != answer.end() && it->is_boolean() && it->get<bool>();
}

void JSONHelper::SendChangeRequest(const GameLogic::JSON::JSON_GMRequestResponse& answer) {
    if (!answer.req.empty())
        ReportAdd2Inventory(answer.req);
}

void JSONHelper::SendChangeRequest(const nlohmann::json& answer) {
    // An empty "req" text is still reported here, because only the optional is tested; the typed
    // overload skips it.
    if (auto req = SignedText(answer))
        ReportAdd2Inventory(std::move(*req));
}

void JSONHelper::SendSetChangeRequest(const nlohmann::json& answer) {
    auto req = SignedText(answer);
    ReportAdd2Inventory(req ? engine::realtime::Value(std::move(*req)) : engine::realtime::Value());
}

void JSONHelper::AddPackFee(const nlohmann::json& answer) {
    auto fee = answer.is_object() ? answer.find("fee") : answer.end();
    if (fee == answer.end() || !fee->is_object()) {
        engine::Log::Error("[JSONHelper.AddPackFee] the answer has no fee");
        return;
    }
    const json::Context ctx("the pack answer", "fee");
    // Each amount as a number or as the digits of its text form; absent is 0.
    auto amount = [&](const char* key) -> int32_t {
        auto it = fee->find(key);
        if (it == fee->end() || it->is_null())
            return 0;
        if (auto id = Id(*fee, key, true, ctx))
            return *id;
        // Reached when the amount is present but Id could not use it, such as true or "12a". Fail
        // must not return, since the lambda has no value to give after it.
        ctx.Member(key).Fail("is not a 32-bit integer or its text");
    };
    // Both amounts are read before either event is raised, so a mistyped "rcur" leaves the soft
    // currency unchanged too.
    const int32_t vcur = amount("vcur");
    const int32_t rcur = amount("rcur");
    ProfileChanges::OnMoneyAdded()(vcur);
    ProfileChanges::OnGemsAdded()(rcur);
}

int32_t JSONHelper::ParseWeaponID(const nlohmann::json& item) {
    return ParseItemID(item, "weapon");
}

int32_t JSONHelper::ParseWearID(const nlohmann::json& item) {
    return ParseItemID(item, "wear");
}

int16_t JSONHelper::ParseUpgradeID(const nlohmann::json& item) {
    return json::ReadOr<int16_t>(item, "u_id", 0, json::Context("the item"));
}

int16_t JSONHelper::ParseTauntID(const nlohmann::json& item) {
    return RequiredShortID(item, "t_id");
}

int16_t JSONHelper::ParseEnhancerID(const nlohmann::json& item) {
    return RequiredShortID(item, "e_id");
}

std::optional<JSONHelper::ItemDuration> JSONHelper::ParseDuration(int64_t endTime,
                                                                  uint32_t serverTime) {
    if (endTime == 0)
        return std::nullopt;
    // An end before any time there is stays at the least count.
    const auto server = static_cast<int64_t>(serverTime);
    constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();
    // The subtraction could overflow only for an end close to the int64_t minimum, so that case is
    // tested first; kLeast + server itself cannot overflow. An end of 1000 at server time 400
    // leaves 600; an end of 400 at server time 1000 gives -600, so an item already over has a
    // negative count and still returns a value.
    return ItemDuration{endTime < kLeast + server ? kLeast : endTime - server, endTime};
}

std::optional<JSONHelper::ItemDuration> JSONHelper::ParseDuration(const nlohmann::json& item,
                                                                  uint32_t serverTime) {
    const json::Context ctx("the item");
    // An absent "eD" becomes 0 here, which the other overload turns into nothing.
    return ParseDuration(json::ReadOr<int64_t>(json::AsObject(item, ctx), "eD", 0, ctx),
                         serverTime);
}
