/*
 * Turns the JSON text of the inventory answer into typed records. Parse makes the object and
 * passes it to FromNode, which reads the envelope and server time first, then the lists under
 * "data" through one shared List helper. A Context goes down with each read and grows by key and
 * element index, so an error can name the exact place. Chest records have a single reader, which
 * the separate chest answers use too.
 */
#include "game/profile/json_inventory.h"

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"

namespace GameLogic::JSON {

namespace {

const engine::json::Context& Answer() {
    static const engine::json::Context context("the inventory answer");
    return context;
}

template <class T>
T Num(const nlohmann::json& o, std::string_view key, const engine::json::Context& ctx) {
    // T sets the accepted range as well as the type: a grenade "cnt" of 40000 does not fit int16_t
    // and is an error, not a wrapped negative count. A missing number and a sent 0 look the same
    // afterwards.
    return engine::json::ReadOr<T>(o, key, T{0}, ctx);
}

// Takes the base record by reference, so taunts, enhancers and the timed part of weapons all go
// through it.
void ReadTimed(const nlohmann::json& o, JSON_InventoryItemWithDuration& r,
               const engine::json::Context& ctx) {
    r.id = Num<int32_t>(o, "id", ctx);
    r.eD = Num<int32_t>(o, "eD", ctx);
}

// The list under `key` of the data object, each element read by `read`.
template <class R, class F>
std::optional<std::vector<R>> List(const nlohmann::json& data, std::string_view key,
                                   const engine::json::Context& ctx, F read) {
    const nlohmann::json* list = engine::json::ArrayOr(data, key, ctx);
    // Keeps a missing key apart from an empty array: the first gives nullopt, the second an empty
    // vector.
    if (!list)
        return std::nullopt;
    const engine::json::Context at = ctx.Member(key);
    std::vector<R> out;
    out.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const engine::json::Context element = at.Element(i);
        const nlohmann::json& node = engine::json::AsObject((*list)[i], element);
        R r;
        // The record is new for every element, so a member missing here falls back to its default
        // and never to the previous element's value.
        read(node, r, element);
        out.push_back(std::move(r));
    }
    return out;
}

// Declared ahead because FromNode below calls it; the later unnamed namespace is the same one, so
// its definition matches this declaration.
JSON_InventoryChest ReadChest(const nlohmann::json& node, const engine::json::Context& ctx);

}  // namespace

JSON_InventoryChest JSON_InventoryChest::FromNode(const nlohmann::json& node) {
    // The chest answers carry the same record.
    static const engine::json::Context chestAnswer("the chest answer");
    // Same fields as in the inventory answer, but errors name the chest answer.
    return ReadChest(node, chestAnswer);
}

namespace {
JSON_InventoryChest ReadChest(const nlohmann::json& node, const engine::json::Context& ctx) {
    JSON_InventoryChest r;
    r.id = Num<int32_t>(node, "id", ctx);
    r.slot = Num<int32_t>(node, "slot", ctx);
    r.roolCnt = Num<int32_t>(node, "roolCnt", ctx);
    r.opTime = Num<uint32_t>(node, "opTime", ctx);
    r.res = engine::json::ReadOr(node, "res", "", ctx);
    return r;
}
}  // namespace

std::optional<JSON_Inventory> JSON_Inventory::Parse(std::string_view text) {
    auto answer = engine::json::TryParseObject(text);
    if (!answer)
        return std::nullopt;
    return FromNode(*answer);
}

JSON_Inventory JSON_Inventory::FromNode(const nlohmann::json& answer) {
    const engine::json::Context& ctx = Answer();
    JSON_Inventory r;
    r.ReadEnvelope(answer, ctx);
    r.st = Num<uint32_t>(answer, "st", ctx);
    const nlohmann::json* data = engine::json::ObjectOr(answer, "data", ctx);
    // The envelope and "st" are already filled, so an answer without "data" still delivers the
    // server time.
    if (!data)
        return r;
    const engine::json::Context d = ctx.Member("data");
    JSON_InventoryData& out = r.data.emplace();
    out.bp =
        List<JSON_InventoryBlueprint>(*data, "bp", d, [](const auto& o, auto& e, const auto& c) {
            e.id = Num<int32_t>(o, "id", c);
            e.cnt = Num<int32_t>(o, "cnt", c);
        });
    out.ta = List<JSON_InventoryTaunt>(*data, "ta", d, ReadTimed);
    out.en = List<JSON_InventoryEnhancer>(*data, "en", d, ReadTimed);
    out.ch = List<JSON_InventoryChest>(
        *data, "ch", d, [](const auto& o, auto& e, const auto& c) { e = ReadChest(o, c); });
    out.wr = List<JSON_InventoryWear>(*data, "wr", d, [](const auto& o, auto& e, const auto& c) {
        e.id = Num<int32_t>(o, "id", c);
    });
    out.we = List<JSON_InventoryWeapon>(*data, "we", d, [](const auto& o, auto& e, const auto& c) {
        ReadTimed(o, e, c);
        e.u_id = Num<int32_t>(o, "u_id", c);
        e.s1 = Num<int32_t>(o, "s1", c);
        e.s2 = Num<int32_t>(o, "s2", c);
        e.s3 = Num<int32_t>(o, "s3", c);
        e.s4 = Num<int32_t>(o, "s4", c);
        e.s5 = Num<int32_t>(o, "s5", c);
        e.s6 = Num<int32_t>(o, "s6", c);
    });
    out.gr = List<JSON_InventoryGrenade>(*data, "gr", d, [](const auto& o, auto& e, const auto& c) {
        e.id = Num<int16_t>(o, "id", c);
        e.cnt = Num<int16_t>(o, "cnt", c);
    });
    out.wep = List<JSON_InventoryWeaponPart>(
        *data, "wep", d,
        [](const auto& o, auto& e, const auto& c) { e.id = Num<int32_t>(o, "id", c); });
    out.bo = List<JSON_InventoryBooster>(*data, "bo", d, [](const auto& o, auto& e, const auto& c) {
        e.id = Num<int16_t>(o, "id", c);
        e.cnt = Num<int16_t>(o, "cnt", c);
    });
    return r;
}

}  // namespace GameLogic::JSON
