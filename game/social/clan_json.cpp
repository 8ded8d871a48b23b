/*
 * Reads the clan web API's answers into plain records. FromText parses the text and hands the
 * object to the record's Read, which passes nested objects and lists on to their own Read. A
 * context travels along and grows by a key or an index at each level, so an error can name the
 * place. Key letters have a meaning only within their record: "d" is a text in a clan, a number in
 * a request and an array in a clan list.
 */
#include "game/social/clan_json.h"

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"

namespace GameLogic::JSON {

namespace json = engine::json;

namespace {

template <class T>
void ReadList(const nlohmann::json& object, std::string_view key, std::vector<T>& out,
              const json::Context& ctx) {
    // Cleared before the lookup, so an absent array leaves the list empty even when the record is
    // read a second time.
    out.clear();
    const nlohmann::json* list = json::ArrayOr(object, key, ctx);
    if (!list)
        return;
    const json::Context listCtx = ctx.Member(key);
    out.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        // The index joins the context, so an error in the third entry points at element 2 of the
        // list.
        const json::Context itemCtx = listCtx.Element(i);
        T item;
        item.Read(json::AsObject((*list)[i], itemCtx), itemCtx);
        out.push_back(std::move(item));
    }
}

template <class T>
std::optional<T> FromAnswer(std::string_view text, std::string_view source) {
    // Text that is not a JSON object gives nothing, but a member of the wrong type throws out of
    // Read, so callers have two kinds of failure to handle.
    auto answer = json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    T record;
    record.Read(*answer, json::Context(std::string(source)));
    return record;
}

// An absent number and a sent 0 look the same afterwards.
int32_t Int(const nlohmann::json& o, std::string_view key, const json::Context& ctx) {
    return json::ReadOr<int32_t>(o, key, 0, ctx);
}

std::string Text(const nlohmann::json& o, std::string_view key, const json::Context& ctx) {
    return json::ReadOr(o, key, "", ctx);
}

}  // namespace

void JSON_Clan::Read(const nlohmann::json& o, const json::Context& ctx) {
    cid = Int(o, "cid", ctx);
    l = Int(o, "l", ctx);
    fid = Int(o, "fid", ctx);
    a = Int(o, "a", ctx);
    alvl = Int(o, "alvl", ctx);
    atr = Int(o, "atr", ctx);
    mcnt = Int(o, "mcnt", ctx);
    macnt = Int(o, "macnt", ctx);
    tr = Int(o, "tr", ctx);
    n = Text(o, "n", ctx);
    t = Text(o, "t", ctx);
    tc = Text(o, "tc", ctx);
    d = Text(o, "d", ctx);
    fn = Text(o, "fn", ctx);
}

void JSON_ClanMember::Read(const nlohmann::json& o, const json::Context& ctx) {
    uid = Int(o, "uid", ctx);
    mlvl = Int(o, "mlvl", ctx);
    utr = Int(o, "utr", ctx);
    ul = Int(o, "ul", ctx);
    n = Text(o, "n", ctx);
}

void JSON_ClanRequest::Read(const nlohmann::json& o, const json::Context& ctx) {
    uid = Int(o, "uid", ctx);
    iuid = Int(o, "iuid", ctx);
    d = Int(o, "d", ctx);
    tr = Int(o, "tr", ctx);
    l = Int(o, "l", ctx);
    n = Text(o, "n", ctx);
}

void JSON_BlueprintRequests::Read(const nlohmann::json& o, const json::Context& ctx) {
    i = Int(o, "i", ctx);
    uid = Int(o, "uid", ctx);
    bid = Int(o, "bid", ctx);
    c = Int(o, "c", ctx);
    mc = Int(o, "mc", ctx);
    d = Int(o, "d", ctx);
    uc = Int(o, "uc", ctx);
}

void JSON_UserInfo::Read(const nlohmann::json& o, const json::Context& ctx) {
    u = Int(o, "u", ctx);
    m = Int(o, "m", ctx);
    // Read as 64 bits because it is a unix time, which outgrows a 32-bit integer in 2038.
    t = json::ReadOr<int64_t>(o, "t", 0, ctx);
}

void JSON_ClanExtended::Read(const nlohmann::json& o, const json::Context& ctx) {
    ReadList(o, "m", m, ctx);
    // Reset first, so a reused record does not keep the clan of an earlier answer when this one
    // has none.
    i.reset();
    if (const nlohmann::json* clan = json::ObjectOr(o, "i", ctx)) {
        i.emplace();
        i->Read(*clan, ctx.Member("i"));
    }
    ReadList(o, "inv", inv, ctx);
    ReadList(o, "br", br, ctx);
    ui.reset();
    if (const nlohmann::json* info = json::ObjectOr(o, "ui", ctx)) {
        ui.emplace();
        ui->Read(*info, ctx.Member("ui"));
    }
}

std::optional<JSON_ClanExtended> JSON_ClanExtended::FromText(std::string_view text) {
    return FromAnswer<JSON_ClanExtended>(text, "the clan info answer");
}

void JSON_ClanResponse::Read(const nlohmann::json& o, const json::Context& ctx) {
    ReadEnvelope(o, ctx);
    req = Text(o, "req", ctx);
}

std::optional<JSON_ClanResponse> JSON_ClanResponse::FromText(std::string_view text) {
    return FromAnswer<JSON_ClanResponse>(text, "the clan answer");
}

void JSON_ClansList::Read(const nlohmann::json& o, const json::Context& ctx) {
    // The derived Read hides the base one, so it must be called by name; otherwise the envelope
    // and the request text would stay unread.
    JSON_ClanResponse::Read(o, ctx);
    d.reset();
    // Used only to see whether the array is there; ReadList fetches it again. An empty array thus
    // gives an empty list, while a missing one gives no list.
    if (json::ArrayOr(o, "d", ctx)) {
        d.emplace();
        ReadList(o, "d", *d, ctx);
    }
}

std::optional<JSON_ClansList> JSON_ClansList::FromText(std::string_view text) {
    return FromAnswer<JSON_ClansList>(text, "the clan list answer");
}

void JSON_CreationClanResponse::Read(const nlohmann::json& o, const json::Context& ctx) {
    JSON_ClanResponse::Read(o, ctx);
    id = Int(o, "id", ctx);
}

std::optional<JSON_CreationClanResponse> JSON_CreationClanResponse::FromText(
    std::string_view text) {
    return FromAnswer<JSON_CreationClanResponse>(text, "the clan creation answer");
}

std::optional<JSON_ClanBlueprintRequestResponse> JSON_ClanBlueprintRequestResponse::FromText(
    std::string_view text) {
    // The record adds no members and uses the inherited Read, so the new request's id arrives in
    // the same "id" field as a new clan's. Only the source name in errors differs.
    return FromAnswer<JSON_ClanBlueprintRequestResponse>(text, "the blueprint request answer");
}

void JSON_SendToGMRequest::Read(const nlohmann::json& o, const json::Context& ctx) {
    // This record stands directly on the envelope, so it carries "gmreq" and no "req".
    ReadEnvelope(o, ctx);
    gmreq = Text(o, "gmreq", ctx);
}

std::optional<JSON_SendToGMRequest> JSON_SendToGMRequest::FromText(std::string_view text) {
    return FromAnswer<JSON_SendToGMRequest>(text, "the clan answer for the game-logic server");
}

}  // namespace GameLogic::JSON
