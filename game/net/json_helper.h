#pragma once
// JSON routines used wherever a web answer changes the profile. The main one
// is the backend's forwarding rule: an answer that accepts an inventory
// change carries a signed request text under "req", and the client hands it
// unchanged to the game-logic server as change kind Add2Inventory, so the
// server's copy of the profile follows the web API.
//
// Answers come as the generic object model (nlohmann::json). The shop and
// the item-set purchases forward differently when "req" is missing: the
// shop sends nothing, an item-set purchase reports without data.

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "game/net/json_gm_request_response.h"

class JSONHelper {
public:
    static constexpr const char* WEAPON_ID_KEY = "w_id";

    // True only when "result" exists, is a boolean and is true.
    static bool IsResultTrue(const nlohmann::json& answer);

    // [SECTION] Forwarding the signed "req" text.
    // A report when `req` is not empty.
    static void SendChangeRequest(const GameLogic::JSON::JSON_GMRequestResponse& answer);
    // A shop answer: a report when "req" is a text.
    static void SendChangeRequest(const nlohmann::json& answer);
    // An item-set purchase answer: a report with the "req" text, or without
    // data when there is none.
    static void SendSetChangeRequest(const nlohmann::json& answer);

    // [SECTION] Profile.
    // Adds "fee" {"vcur", "rcur"} to the soft and hard currency; a mistyped
    // amount is an engine::json::Error.
    static void AddPackFee(const nlohmann::json& answer);

    // [SECTION] Item ids. Each throws std::runtime_error naming the item
    // kind and the missing keys when an id is required and absent, and an
    // engine::json::Error naming the key for a number out of range.
    // "w_id" when it is a number, else "id" as a number or as digits in text.
    static int32_t ParseWeaponID(const nlohmann::json& item);
    static int32_t ParseWearID(const nlohmann::json& item);
    // "u_id"; 0 when absent.
    static int16_t ParseUpgradeID(const nlohmann::json& item);
    static int16_t ParseTauntID(const nlohmann::json& item);
    static int16_t ParseEnhancerID(const nlohmann::json& item);

    // [SECTION] End times. The time left of a timed item: nothing when its end
    // time "eD" is absent or 0, else the seconds from the inventory answer's
    // server time to the end, and the end itself (unix seconds). The profile
    // turns it into the item's Duration.
    struct ItemDuration {
        int64_t SecondsLeft = 0;
        int64_t EndTime = 0;
        bool operator==(const ItemDuration&) const = default;
    };
    // A typed inventory record's end time.
    static std::optional<ItemDuration> ParseDuration(int64_t endTime, uint32_t serverTime);
    // An item in the shop model; a mistyped "eD" is an engine::json::Error.
    static std::optional<ItemDuration> ParseDuration(const nlohmann::json& item,
                                                     uint32_t serverTime);
};
