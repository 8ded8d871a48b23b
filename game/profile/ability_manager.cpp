/*
 * Keeps the ability catalogue and derives from it what the player owns and what is shown.
 * InitBaseList has to run before Init, because Init stores the owned levels and then rebuilds both
 * derived lists from the catalogue. A purchase goes from Buy through a web request to OnBought,
 * which updates the owned levels and rebuilds again. The lists share the same record objects, so a
 * flag or link set on a record is seen through each of them.
 */
#include "game/profile/ability_manager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "engine/json/json_read.h"
#include "game/foundation/composite_format.h"
#include "game/foundation/wiring.h"
#include "game/net/ajax.h"
#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/profile/local_user.h"
#include "game/ui/popup_manager.h"

namespace json = engine::json;
using GameLogic::Ability::Ability;

namespace {

constexpr uint32_t kAmmoAbilityId = 7;

GameLogic::JSON::JSON_AbilityBase ReadAbilityBase(const nlohmann::json& node,
                                                  const json::Context& ctx) {
    GameLogic::JSON::JSON_AbilityBase r;
    r.i = json::ReadOr<uint32_t>(node, "i", 0, ctx);
    r.l = json::ReadOr<int16_t>(node, "l", 0, ctx);
    r.v = json::ReadOr<std::string>(node, "v", "", ctx);
    r.ord = json::ReadOr<int16_t>(node, "ord", 0, ctx);
    r.nlvl = json::ReadOr<int16_t>(node, "nlvl", 0, ctx);
    r.ena = json::ReadOr<int16_t>(node, "ena", 0, ctx);
    // Without an "sc" object the record keeps its default-constructed cost.
    if (const auto sc = node.find("sc"); sc != node.end() && sc->is_object())
        r.sc = ShopCost::FromTypedNode(*sc, ctx.Member("sc"));
    return r;
}

}  // namespace

AbilityManager* AbilityManager::Instance() {
    return engine::LazyInstance<AbilityManager>();
}

AbilityManager::AbilityManager() = default;

// Only the first value of the first matching record counts. Its value type and estimate type are
// not looked at, so the caller gets a bare number.
std::optional<int32_t> AbilityManager::AmmoAbilityValue() const {
    for (const auto& a : _localUserAbilities)
        if (a->AbilityID() == kAmmoAbilityId && a->Enabled() && a->IsBuyed() &&
            !a->Values().ValuesList().empty())
            return a->Values().ValuesList().front().Value();
    return std::nullopt;
}

AbilityManager::~AbilityManager() = default;

AbilityManager::AbilityManagerHandler& AbilityManager::OnBuyAbility() {
    static AbilityManagerHandler event;
    return event;
}

std::function<void(uint32_t, int16_t)>& AbilityManager::BuyAnalyticsSlot() {
    static std::function<void(uint32_t, int16_t)> slot;
    return slot;
}

namespace {
// The initialiser runs during static initialisation and registers a probe that tells whether the
// slot is filled. The slot is a function-local static, so it is constructed on first use whatever
// the order of initialisation.
[[maybe_unused]] const bool kDeclared =
    Wiring::DeclareSlot("AbilityManager::BuyAnalyticsSlot", "platform",
                        [] { return static_cast<bool>(AbilityManager::BuyAnalyticsSlot()); });
}  // namespace

void AbilityManager::InitBaseList(const nlohmann::json& records) {
    if (!records.is_array() || records.empty())
        throw std::runtime_error("[AbilityManager] InitBaseList json is null or empty");
    const json::Context ctx("the base lists", "abil");
    // Records are built into a local list, so one that throws leaves the previous catalogue in
    // place. The shown and owned lists are not touched here; they follow at the next RebuildLists.
    std::vector<AbilityPtr> list;
    for (size_t i = 0; i < records.size(); ++i)
        list.push_back(std::make_shared<Ability>(ReadAbilityBase(records[i], ctx.Element(i))));
    _baseList = std::move(list);
}

void AbilityManager::Init(const nlohmann::json& records) {
    try {
        const json::Context ctx("the base data", "abi");
        // Null records mean that nothing is owned. The levels are gathered in a local map, so an
        // exception while reading leaves _userAbility as it was.
        std::map<uint32_t, int32_t> owned;
        if (!records.is_null()) {
            if (!records.is_array())
                ctx.Fail("is not a list");
            for (size_t i = 0; i < records.size(); ++i) {
                const json::Context at = ctx.Element(i);
                const auto id = json::ReadOr<int32_t>(records[i], "i", 0, at);
                const auto level = json::ReadOr<int32_t>(records[i], "l", 0, at);
                // emplace refuses an id that is already in the map, which is how a second entry
                // for the same ability is noticed.
                if (!owned.emplace(static_cast<uint32_t>(id), level).second)
                    at.Fail("owns ability " + std::to_string(id) + " twice");
            }
        }
        _userAbility = std::move(owned);
        RebuildLists();
    } catch (const std::exception& e) {
        LoadError(std::any(std::make_exception_ptr(
                      std::runtime_error("[AbilityManager] OnAbility not init: " + records.dump() +
                                         ". ExceptionMsg=" + e.what()))),
                  ErrorLauncherTypes::Ability);
        return;
    }
    // Outside the try block, so an exception thrown by LoadComplete is not turned into a load
    // error.
    LoadComplete();
}

// Derives both lists from _baseList and _userAbility, so it has to be called after either changes.
// With levels 1 to 3 of ability 7 in the catalogue and level 2 owned, level 2 is shown and linked
// to level 3; an ability that is not owned shows its lowest level.
void AbilityManager::RebuildLists() {
    _showedList.clear();
    _localUserAbilities.clear();
    // The loop below takes the first record it meets for an ability that is not owned, so the
    // lowest level has to come first within each id.
    std::stable_sort(_baseList.begin(), _baseList.end(),
                     [](const AbilityPtr& a, const AbilityPtr& b) {
                         if (a->AbilityID() != b->AbilityID())
                             return a->AbilityID() < b->AbilityID();
                         return a->Level() < b->Level();
                     });
    for (const auto& record : _baseList) {
        if (const auto owned = _userAbility.find(record->AbilityID());
            owned != _userAbility.end()) {
            // An owned ability appears only through the record of its exact level. If the
            // catalogue has no such level, the ability is in neither list.
            if (owned->second == record->Level()) {
                record->SetIsBuyed(true);
                _showedList.push_back(record);
                _localUserAbilities.push_back(record);
            }
            continue;
        }
        const bool shown =
            std::any_of(_showedList.begin(), _showedList.end(),
                        [&](const AbilityPtr& s) { return s->AbilityID() == record->AbilityID(); });
        if (!shown)
            _showedList.push_back(record);
    }
    for (const auto& shown : _showedList) {
        // Records outlive a rebuild, so a link from an earlier pass is dropped before a new one is
        // looked for.
        shown->NextLevel.reset();
        // Level 4 still gets its link to level 5; a shown level 5 gets none.
        if (shown->Level() > LAST_LINKED_LEVEL)
            continue;
        for (const auto& record : _baseList)
            if (record->AbilityID() == shown->AbilityID() && record->Level() == shown->Level() + 1)
                shown->NextLevel = record;
    }
}

// A null level is ignored, so passing the NextLevel of a record that has none does nothing. The
// URL carries only the ability id; the level travels in the request's tag, where OnBought picks it
// up.
void AbilityManager::Buy(const AbilityPtr& level) {
    if (!level)
        return;
    auto request = std::make_shared<AjaxRequest>(
        WebUrls::BUY_ABILITY_URL() + RequestKeys::Param(RequestKeys::IdKey, level->AbilityID()),
        std::any(level));
    // The callback holds a bare this pointer. _alive is released with the manager, so an answer
    // that arrives later finds the weak pointer expired and does not touch the object.
    std::weak_ptr<bool> alive = _alive;
    request->OnComplete += [this, alive](const AjaxResult& answer, AjaxRequest& r) {
        if (!alive.expired())
            OnBought(answer, r);
    };
    Ajax::Request(request);
}

void AbilityManager::OnBought(const AjaxResult& answer, AjaxRequest& request) {
    const auto* tagged = std::any_cast<AbilityPtr>(&request.Tag());
    if (!tagged || !*tagged)
        return;
    const AbilityPtr level = *tagged;
    const std::string text = answer.ToString();
    // With exceptions off, malformed text gives a discarded value that is not an object, so it
    // takes the failure path below.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    const auto result = doc.is_object() ? doc.find("result") : doc.end();
    // Only the JSON boolean true counts as success; 1 or "true" is treated as a refusal.
    if (result == doc.end() || !result->is_boolean() || !result->get<bool>()) {
        const auto code = doc.is_object() ? doc.find("code") : doc.end();
        // A refusal without a code ends here, with no popup and no log line.
        if (code == doc.end())
            return;
        if (code->is_number_integer() && code->get<int64_t>() == NOT_ENOUGH_CURRENCY_CODE) {
            GameUI::PopupManager::Instance()->ShowNoMoneyPopup(true, false);
            return;
        }
        engine::Log::Error(game::FormatComposite("[AbilityManager] Buy ability {0} failed: {1}",
                                                 level->AbilityID(), text));
        return;
    }
    LocalUser::SubShopCost(level->Cost());
    level->SetIsBuyed(true);
    // Has to precede RebuildLists, which reads the owned level from this map to choose the shown
    // record.
    _userAbility[level->AbilityID()] = level->Level();
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
        gm->SendChange(GameLogicChangeType::Abilities);
    if (const auto& analytics = BuyAnalyticsSlot())
        analytics(level->AbilityID(), level->Level());
    RebuildLists();
    if (OnBuyAbility().Empty())
        return;
    // The lists were just rebuilt, so handlers get the record with its new NextLevel. The loop
    // stops at the first match, so the event is raised at most once per purchase.
    for (const auto& shown : _showedList)
        if (shown->AbilityID() == level->AbilityID()) {
            OnBuyAbility()(shown);
            break;
        }
}

void AbilityManager::UnloadResource() {
    for (const auto& record : _baseList) {
        record->Ico();
        record->UnloadIco();
    }
}
