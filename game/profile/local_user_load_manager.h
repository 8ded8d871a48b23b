#pragma once
// Fetches the signed-in player's profile and applies it to LocalUser: the
// full load (start-up; values, the equipment slots, the clan, game events,
// contracts, rights, ad settings, chests on offer) and the lite load after
// a battle (the values only). Answers are parsed as JSON first and never
// decoded as a whole, so a name holding an escaped quote stays a name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "game/foundation/initial_load_manager.h"

class ClanExtended;

// What the loader hands to the upper layers that own the records it reads.
class LocalUserLoadHooks {
public:
    // A clan record {"cid", "n", "t", "tc", "fid"} made into the clan object.
    static std::function<std::shared_ptr<ClanExtended>(const nlohmann::json&)>& MakeClanSlot();
    // A server game event of a known type (10, 11, 16) and its object.
    static std::function<void(int32_t type, const nlohmann::json&)>& GameEventSlot();
    // "dcont": the contract data is made and set on LocalUser.
    static std::function<void(const nlohmann::json&)>& QuestsDataSlot();
    // "ads": the player's ad settings.
    static std::function<void(const nlohmann::json&)>& AdsSettingsSlot();
};

class LocalUserLoadManager final : public InitialLoadManager {
public:
    static constexpr const char* _fnameKey = "fname";

    // The full load of USER_INFO_EXTENDED_URL; completion and failure go
    // through the loader callbacks.
    void Refresh();
    // The lite load of USER_INFO_URL; reports nothing to the callbacks.
    void RefreshLite();

    void OnRefresh(const std::string& answer, std::string_view pageAndAct);
    void OnRefreshLite(const std::string& answer);

    // "result" is boolean true and "info" is present.
    static bool GetRefreshAnswer(const nlohmann::json& answer);
    // The base values; false when a required "info" key is missing or
    // mistyped (nothing is applied then).
    static bool BaseInfo(const nlohmann::json& answer, const std::string& text);
    static void CheckEventsUpdate(const nlohmann::json& answer);
    // 0 without "et"; a number or a text holding one; 0 (reported) otherwise.
    static int32_t ParseGameEventTypeUsingOldWay(const nlohmann::json& element);
    static void ParseQuestsData(const nlohmann::json& answer, const std::string& text);
    static void BaseInfo_ConfPart(const nlohmann::json& answer);

protected:
    std::string_view LoaderName() const override { return "LocalUserLoadManager"; }
};
