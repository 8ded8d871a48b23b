#pragma once
// The records of the clan web API's answers. Each reads its members from a
// JSON object with the typed reader: an absent or null number reads as 0,
// an absent text as empty, an absent array as empty and an absent record as
// none; a member of the wrong type is an engine::json::Error naming the key.
//
//   auto info = GameLogic::JSON::JSON_ClanExtended::FromText(answerText);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/net/json_response.h"

namespace engine::json {
class Context;
}

namespace GameLogic::JSON {

// One clan summary.
struct JSON_Clan {
    int32_t cid = 0;
    int32_t l = 0;
    int32_t fid = 0;
    int32_t a = 0;
    int32_t alvl = 0;
    int32_t atr = 0;
    int32_t mcnt = 0;
    int32_t macnt = 0;
    int32_t tr = 0;
    std::string n;
    std::string t;
    std::string tc;
    std::string d;
    std::string fn;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
};

struct JSON_ClanMember {
    int32_t uid = 0;
    int32_t mlvl = 0;
    int32_t utr = 0;
    int32_t ul = 0;
    std::string n;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
};

// One entrance request: uid would enter, iuid made the request.
struct JSON_ClanRequest {
    int32_t uid = 0;
    int32_t iuid = 0;
    int32_t d = 0;
    int32_t tr = 0;
    int32_t l = 0;
    std::string n;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
};

struct JSON_BlueprintRequests {
    int32_t i = 0;
    int32_t uid = 0;
    int32_t bid = 0;
    int32_t c = 0;
    int32_t mc = 0;
    int32_t d = 0;
    int32_t uc = 0;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
};

// The player's own clan figures: invitations used and allowed, and the
// unix time from which the player may ask for blueprints again.
struct JSON_UserInfo {
    int32_t u = 0;
    int32_t m = 0;
    int64_t t = 0;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
};

// The clan info answer; it has no envelope.
struct JSON_ClanExtended {
    std::vector<JSON_ClanMember> m;
    std::optional<JSON_Clan> i;
    std::vector<JSON_ClanRequest> inv;
    std::vector<JSON_BlueprintRequests> br;
    std::optional<JSON_UserInfo> ui;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
    // Nothing when the text is not a JSON object.
    static std::optional<JSON_ClanExtended> FromText(std::string_view text);
};

// The answer of every clan action that changes something: the envelope and
// the signed request text the clan server takes.
class JSON_ClanResponse : public JSON_Response {
public:
    std::string req;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
    static std::optional<JSON_ClanResponse> FromText(std::string_view text);
};

// The clan list and search answers.
class JSON_ClansList : public JSON_ClanResponse {
public:
    // Nothing when the answer has no "d".
    std::optional<std::vector<JSON_Clan>> d;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
    static std::optional<JSON_ClansList> FromText(std::string_view text);
};

// The creation answer (the new clan's id) and the blueprint request answer
// (the new request's id).
class JSON_CreationClanResponse : public JSON_ClanResponse {
public:
    int32_t id = 0;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
    static std::optional<JSON_CreationClanResponse> FromText(std::string_view text);
};

class JSON_ClanBlueprintRequestResponse : public JSON_CreationClanResponse {
public:
    static std::optional<JSON_ClanBlueprintRequestResponse> FromText(std::string_view text);
};

// The envelope and the signed text for the game-logic server.
class JSON_SendToGMRequest : public JSON_Response {
public:
    std::string gmreq;

    void Read(const nlohmann::json& object, const engine::json::Context& ctx);
    static std::optional<JSON_SendToGMRequest> FromText(std::string_view text);
};

}  // namespace GameLogic::JSON
