/*
 * Requests the signed-in player's profile and spreads the JSON answer over LocalUser and the hook
 * slots. Both loads parse the text without throwing and pass it through GetRefreshAnswer and then
 * BaseInfo, which reads every required value before it sets one. The lite load ends there, while
 * the full load goes on to the view, the equipment slots, the chests, the ad settings and the
 * clan, and finishes in LoadComplete or LoadError. Records owned by other modules go to functions
 * held in the slots; while a slot is empty, its record is passed over.
 */
#include "game/profile/local_user_load_manager.h"

#include "game/foundation/wiring.h"
#include "game/profile/player_view.h"

#include <charconv>
#include <exception>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/json/json_read.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/unix_time.h"
#include "game/net/ajax.h"
#include "game/net/auth_exception.h"
#include "game/net/web_urls.h"
#include "game/profile/duration_manager.h"
#include "game/profile/equipment_slots.h"
#include "game/profile/local_user.h"
#include "game/profile/weapon_slot.h"

namespace {

namespace json = engine::json;

// Serves only as text in the error of a failed full load; the request itself is made from
// USER_INFO_EXTENDED_URL.
constexpr std::string_view kFullQuery = "page=pl&act=i&v=1&w=1&t=1";

// Null stands both for a missing key and for a parent that is not an object, so lookups can be
// chained without type checks. A key that holds JSON null still gives a non-null pointer. The
// result points into the given document and is good only while that document lives.
const nlohmann::json* Find(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

// The slot is a function-local static handed out by reference, so start-up code elsewhere can fill
// it before the globals of this file are built.
std::function<std::shared_ptr<ClanExtended>(const nlohmann::json&)>&
LocalUserLoadHooks::MakeClanSlot() {
    static std::function<std::shared_ptr<ClanExtended>(const nlohmann::json&)> slot;
    return slot;
}
std::function<void(int32_t, const nlohmann::json&)>& LocalUserLoadHooks::GameEventSlot() {
    static std::function<void(int32_t, const nlohmann::json&)> slot;
    return slot;
}
std::function<void(const nlohmann::json&)>& LocalUserLoadHooks::QuestsDataSlot() {
    static std::function<void(const nlohmann::json&)> slot;
    return slot;
}
std::function<void(const nlohmann::json&)>& LocalUserLoadHooks::AdsSettingsSlot() {
    static std::function<void(const nlohmann::json&)> slot;
    return slot;
}

namespace {
// The lambda looks at the slot when it is called, not when it is declared, so a slot filled later
// in the start-up still counts as filled.
#define LOAD_SLOT(name, owner)                               \
    Wiring::DeclareSlot("LocalUserLoadHooks::" #name, owner, \
                        [] { return static_cast<bool>(LocalUserLoadHooks::name()); })
// Nothing reads this array. It exists so that its initialisers run the DeclareSlot calls while the
// program's globals are being built.
[[maybe_unused]] const bool kDeclared[] = {
    LOAD_SLOT(MakeClanSlot, "social"),
    LOAD_SLOT(GameEventSlot, "progression"),
    LOAD_SLOT(QuestsDataSlot, "progression"),
    LOAD_SLOT(AdsSettingsSlot, "platform"),
};
#undef LOAD_SLOT
}  // namespace

// [SECTION] Requests

void LocalUserLoadManager::Refresh() {
    // The reply lambda holds a bare this, so the manager has to stay alive until the answer
    // arrives.
    Ajax::Request(WebUrls::USER_INFO_EXTENDED_URL(), [this](const AjaxResult& r, AjaxRequest&) {
        OnRefresh(r.ToString(), kFullQuery);
    });
}

void LocalUserLoadManager::RefreshLite() {
    Ajax::Request(WebUrls::USER_INFO_URL(),
                  [this](const AjaxResult& r, AjaxRequest&) { OnRefreshLite(r.ToString()); });
}

// Text that failed to parse gives a discarded value, which is no object, so it is refused here
// too. The type test must come before get<bool>, which throws on anything but a boolean; an answer
// with "result": 1 is therefore a refusal, not an exception.
bool LocalUserLoadManager::GetRefreshAnswer(const nlohmann::json& answer) {
    const nlohmann::json* result = Find(answer, "result");
    return result && result->is_boolean() && result->get<bool>() && Find(answer, "info");
}

// [SECTION] Answers

void LocalUserLoadManager::OnRefresh(const std::string& answer, std::string_view pageAndAct) {
    // Parsed as it came: the JSON reader decodes the escapes of the names.
    const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    // The order matters: BaseInfo dereferences "info" without testing it, so GetRefreshAnswer has
    // to pass first.
    if (!GetRefreshAnswer(parsed) || !BaseInfo(parsed, answer)) {
        LoadError(std::make_exception_ptr(AuthException(
                      ErrorInfo::CODE::SERVER_UNKNOWN_ERROR,
                      "LocalUser not init: " + answer + " Url:" + std::string(pageAndAct))),
                  ErrorLauncherTypes::LocalUser);
        return;
    }
    // The view is optional, but one that cannot be read fails the whole load. It is built before
    // it is stored, so a constructor that throws leaves the earlier view in LocalUser. The values
    // set by BaseInfo are already applied by then and are not rolled back.
    if (const nlohmann::json* view = Find(parsed, "view")) {
        try {
            auto worn = std::make_shared<LocalPlayerView>(*view);
            LocalUser::View() = worn;
            LocalUser::WireView(*worn);
        } catch (const std::exception& e) {
            LoadError(
                std::make_exception_ptr(AuthException(ErrorInfo::CODE::SERVER_UNKNOWN_ERROR,
                                                      std::string("LocalUser view: ") + e.what())),
                ErrorLauncherTypes::LocalUser);
            return;
        }
    }
    // The equipment records share one pattern: build the slot from its record, store it in
    // LocalUser, then wire it. A missing key leaves the slot of an earlier load in place.
    if (const nlohmann::json* weap = Find(parsed, "weap")) {
        auto slot = std::make_shared<LocalWeaponSlot>(*weap);
        LocalUser::WeaponSlot() = slot;
        LocalUser::WireWeaponSlot(*slot);
        engine::Log::Info("LocalUser WeaponSlot: {}", slot->ToString());
    }
    if (const nlohmann::json* taun = Find(parsed, "taun")) {
        auto slot = std::make_shared<LocalTauntSlot>(*taun);
        LocalUser::TauntSlot() = slot;
        LocalUser::WireTauntSlot(*slot);
    }
    if (const nlohmann::json* sh = Find(parsed, "sh")) {
        // Only a record with a "ch" list replaces the chests on offer.
        if (const nlohmann::json* ch = Find(*sh, "ch"); ch && ch->is_array())
            LocalUser::ParseChestsToBuy(sh);
    }
    if (const nlohmann::json* gr = Find(parsed, "gr")) {
        auto slot = std::make_shared<LocalGrenadeSlot>(*gr);
        LocalUser::GrenadeSlot() = slot;
        LocalUser::WireGrenadeSlot(*slot);
    }
    if (const nlohmann::json* bo = Find(parsed, "bo")) {
        auto slot = std::make_shared<LocalBoosterSlot>(*bo);
        LocalUser::BoosterSlot() = slot;
        LocalUser::WireBoosterSlot(*slot);
    }
    if (const nlohmann::json* ads = Find(parsed, "ads"))
        if (const auto& apply = LocalUserLoadHooks::AdsSettingsSlot())
            apply(*ads);
    // Only an absent "cl" removes the clan. When the key is there but no maker is set, or the
    // maker throws json::Error, the current clan stays and the load still completes.
    if (const nlohmann::json* cl = Find(parsed, "cl")) {
        if (const auto& make = LocalUserLoadHooks::MakeClanSlot()) {
            try {
                LocalUser::SetClan(make(*cl), false);
            } catch (const json::Error& e) {
                engine::Log::Error("[LocalUserLoadManager.OnRefresh(...)] clan not read: {}",
                                   e.what());
            }
        }
    } else {
        LocalUser::RemoveClan(true);
    }
    // The failure paths above return right after LoadError, so one answer never reports both an
    // error and completion.
    LoadComplete();
}

void LocalUserLoadManager::OnRefreshLite(const std::string& answer) {
    engine::Log::Info("[OnRefreshLite] result={}", answer);
    const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    // A refused answer is dropped, and the result of BaseInfo is not looked at, so after a failed
    // lite load the player simply keeps the earlier values.
    if (GetRefreshAnswer(parsed))
        BaseInfo(parsed, answer);
}

// [SECTION] Base values

bool LocalUserLoadManager::BaseInfo(const nlohmann::json& answer, const std::string& text) {
    const json::Context ctx("the profile answer");
    const json::Context info = ctx.Member("info");
    int32_t userId = 0, money = 0, gems = 0, exp = 0, minExp = 0, maxExp = 0, premiumEnd = 0;
    int16_t level = 0;
    std::string name;
    std::optional<int32_t> trophies;
    const nlohmann::json* record = Find(answer, "info");
    // Every required value is read before any is applied.
    try {
        json::AsObject(*record, info);
        userId = json::Read<int32_t>(*record, "u_id", info);
        name = json::Read<std::string>(*record, "un", info);
        level = json::Read<int16_t>(*record, "lvl", info);
        money = json::Read<int32_t>(*record, "vcur", info);
        gems = json::Read<int32_t>(*record, "rcur", info);
        premiumEnd = json::Read<int32_t>(*record, "pE", info);
        // Trophies may be missing from the record; the optional then stays empty and the count
        // already held is kept.
        trophies = json::ReadOptional<int32_t>(*record, "trop", info);
        const json::Context ec = info.Member("exp");
        // A null result is turned into a failure by hand here. It still comes before the first
        // setter, so LocalUser is untouched.
        const nlohmann::json* e = json::ObjectOr(*record, "exp", info);
        if (!e) {
            engine::Log::Error("[LocalUserLoadManager.BaseInfo(...)] no \"exp\" in \"info\"");
            return false;
        }
        exp = json::Read<int32_t>(*e, "cur", ec);
        minExp = json::Read<int32_t>(*e, "min", ec);
        maxExp = json::Read<int32_t>(*e, "max", ec);
    } catch (const json::Error& e) {
        engine::Log::Error("[LocalUserLoadManager.BaseInfo(...)] {}", e.what());
        return false;
    }
    // All required values are in hand now, and no later step makes the method return false.
    LocalUser::SetUserID(userId);
    LocalUser::SetName(std::move(name));
    // A missing or non-text full name keeps the one already held and does not fail the load.
    if (const nlohmann::json* fname = Find(*record, LocalUserLoadManager::_fnameKey);
        fname && fname->is_string())
        LocalUser::SetFullName(fname->get<std::string>());

    engine::Log::Info("BaseInfo_UserData started");
    LocalUser::SetLevel(level);
    LocalUser::SetExp(exp);
    LocalUser::SetMinExp(minExp);
    LocalUser::SetMaxExp(maxExp);
    LocalUser::SetMoney(money);
    LocalUser::SetGems(gems);
    if (trophies)
        LocalUser::SetTrophies(*trophies);
    // Time left counts from the server clock now, not from the sign-in.
    const int64_t now = UnixTime::CurrentTime();
    // With now at 1000 and premiumEnd at 4600 the premium lasts 3600 seconds. An end time that is
    // 0 or already reached leaves the premium data untouched. The subtraction is done in 64 bits,
    // because now is int64_t.
    if (now < premiumEnd) {
        const auto& premium = LocalUser::PremiumData();
        premium->SetDuration(std::make_shared<Duration>(premiumEnd - now));
        DurationManager::Add(premium);
    }
    // Comes after the last base setter, so code that runs from here finds level, experience and
    // money of the same answer.
    LocalUser::BaseInfoUpdateEnded();

    CheckEventsUpdate(answer);
    ParseQuestsData(answer, text);
    LocalUser::CheckPermission();
    BaseInfo_ConfPart(answer);
    return true;
}

// Filters the events so that the slot receives types 10, 11 and 16 only. Null entries and other
// types are passed over one by one without ending the loop, and an "evs" that is no array counts
// as no events.
void LocalUserLoadManager::CheckEventsUpdate(const nlohmann::json& answer) {
    const nlohmann::json* evs = Find(answer, "evs");
    if (!evs || !evs->is_array())
        return;
    for (const nlohmann::json& element : *evs) {
        if (element.is_null())
            continue;
        const int32_t type = ParseGameEventTypeUsingOldWay(element);
        if (type != 10 && type != 11 && type != 16)
            continue;
        if (const auto& add = LocalUserLoadHooks::GameEventSlot())
            add(type, element);
    }
}

// The fallback 0 is a type that CheckEventsUpdate drops, so an unusable event never reaches the
// slot. Both 10 and "10" give 10, while 10.0 and "10x" are reported and give 0.
int32_t LocalUserLoadManager::ParseGameEventTypeUsingOldWay(const nlohmann::json& element) {
    const nlohmann::json* et = Find(element, "et");
    if (!et)
        return 0;
    if (et->is_number_integer())
        return et->get<int32_t>();
    if (et->is_string()) {
        const std::string& text = et->get_ref<const std::string&>();
        int32_t value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops quietly at the first character that does not fit, so the end has to be
        // compared as well: "10x" reads as 10 without an error but stops before the x. Leading
        // spaces and a plus sign are refused too.
        if (!text.empty() && ec == std::errc() && end == text.data() + text.size())
            return value;
    }
    ExceptionAnalytic::Instance()->AddException(
        "[LocalUserLoadManager.CheckEventsUpdate(...)] Cant parse event type. " + element.dump());
    return 0;
}

// A missing "dcont" is reported but does not fail the load. The raw text travels beside the parsed
// answer so that the report can show what the server sent.
void LocalUserLoadManager::ParseQuestsData(const nlohmann::json& answer, const std::string& text) {
    const nlohmann::json* dcont = Find(answer, "dcont");
    if (!dcont) {
        ExceptionAnalytic::Instance()->AddException(
            "[LocalUserLoadManager.ParseQuestsData(string json)] Cant find 'dcont'. json=" + text);
        return;
    }
    if (const auto& apply = LocalUserLoadHooks::QuestsDataSlot())
        apply(*dcont);
}

// Without "mdr" inside "conf" the rights already held stay as they are. Find also copes with a
// "conf" that is not an object.
void LocalUserLoadManager::BaseInfo_ConfPart(const nlohmann::json& answer) {
    const nlohmann::json* conf = Find(answer, "conf");
    const nlohmann::json* mdr = conf ? Find(*conf, "mdr") : nullptr;
    if (!mdr)
        return;
    LocalUser::MutablePermission().Update(mdr);
    engine::Log::Info("Permision: {}", LocalUser::GetPermission().ToString());
}
