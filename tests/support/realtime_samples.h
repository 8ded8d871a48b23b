#pragma once
// Realtime tables and messages shaped like the game's traffic, shared by the
// realtime tests, the codec benchmark and the decoder fuzzer's seed corpus.

#include <limits>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "engine/realtime/message.h"
#include "engine/realtime/value.h"

namespace test::realtime {

namespace rt = engine::realtime;

// Position, rotation and normal floats under the transform keys, and the
// network time stamp in ms (about an hour into a battle).
inline rt::Table TransformTable() {
    rt::Table t;
    const float floats[] = {123.456f, 7.25f, -88.5f, 0.0f, 271.3f, -3.5f, 1.0f, 0.707f};
    const uint8_t keys[] = {1, 2, 3, 4, 5, 6, 7, 19};
    for (int i = 0; i < 8; ++i)
        t.Set(keys[i], floats[i]);
    t.Set(uint8_t{8}, int64_t{3723456});
    return t;
}

// 20 score rows under the game's keys: name, score, kills, deaths, team,
// actor, level, clan tag, alive flag and ping.
inline rt::ObjectArray ScoreTable() {
    rt::ObjectArray rows;
    for (int i = 0; i < 20; ++i) {
        rt::Table row;
        row.Set(uint8_t{242}, "Player_" + std::to_string(1000 + i * 37));
        row.Set(uint8_t{67}, int32_t{100 * i + 37});
        row.Set(uint8_t{69}, static_cast<int16_t>(i % 25));
        row.Set(uint8_t{68}, static_cast<int16_t>(i * 7 % 19));
        row.Set(uint8_t{239}, static_cast<uint8_t>(1 + i % 2));
        row.Set(uint8_t{97}, int32_t{i + 1});
        row.Set(uint8_t{76}, static_cast<int16_t>(5 + i * 3 % 60));
        row.Set(uint8_t{6}, i % 3 ? "TAG" : "");
        row.Set(uint8_t{101}, i % 4 != 0);
        row.Set(uint8_t{81}, static_cast<int16_t>(40 + i * 13 % 180));
        rows.push_back(std::move(row));
    }
    return rows;
}

// One entry of every value type, and tables of every key type.
inline rt::Table EveryTypeTable() {
    rt::Table byteKeyed{{uint8_t{1}, 1.5f}, {uint8_t{200}, "x"}};
    rt::Table intKeyed{{7, true}, {-70000, int64_t{-1}}};
    rt::Table int16Keyed{{int16_t{1}, int16_t{2}}, {int16_t{-300}, int16_t{-400}}};
    rt::Table stringKeyed{{"name", "Ann"}, {"", uint8_t{0}}};
    rt::Table mixedKeys{{0, "int32 zero"}, {uint8_t{0}, "byte zero"}, {"0", "text zero"}};
    return rt::Table{
        {uint8_t{0}, rt::Value()},
        {uint8_t{1}, true},
        {uint8_t{2}, false},
        {uint8_t{3}, uint8_t{255}},
        {uint8_t{4}, int16_t{-12345}},
        {uint8_t{5}, int32_t{123456789}},
        {uint8_t{6}, int64_t{-1234567890123456789}},
        {uint8_t{7}, 3.25f},
        {uint8_t{8}, -1e300},
        {uint8_t{9}, std::string(300, 'z')},
        {uint8_t{10}, rt::ByteArray{0, 1, 255}},
        {uint8_t{11}, rt::Int16Array{-1, 0, 32767}},
        {uint8_t{12}, rt::Int32Array{std::numeric_limits<int32_t>::min(), 5}},
        {uint8_t{13}, rt::Int64Array{std::numeric_limits<int64_t>::max()}},
        {uint8_t{14}, rt::FloatArray{0.5f, -0.0f}},
        {uint8_t{15}, rt::DoubleArray{2.0, 1e-300}},
        {uint8_t{16}, rt::StringArray{"", "a", std::string(40, 'b')}},
        {uint8_t{17}, rt::BoolArray{true, false, true, true, false, false, true, false, true}},
        {uint8_t{18}, rt::ObjectArray{rt::Value(), int16_t{3}, rt::Value(),
                                      rt::Table{{uint8_t{1}, 2}}, rt::Value()}},
        {uint8_t{19}, byteKeyed},
        {uint8_t{20}, intKeyed},
        {uint8_t{21}, int16Keyed},
        {uint8_t{22}, stringKeyed},
        {uint8_t{23}, mixedKeys},
        {uint8_t{24}, rt::Value::Secret("session-key")},
        {uint8_t{25}, rt::Int16Array{}},
        {uint8_t{26}, rt::Table{}},
    };
}

// One message of each kind, with the game's codes and keys.
inline std::vector<rt::Message> SampleMessages() {
    rt::Table lobby{{uint8_t{255}, "ZarvoApplication_lobby"},
                    {uint8_t{249}, rt::Table{{uint8_t{241}, 42}, {uint8_t{240}, "key"}}}};
    rt::Table connectData{{uint8_t{241}, int32_t{42}},
                          {uint8_t{240}, rt::Value::Secret("session-key")}};
    return {
        rt::ConnectRequest{rt::kProtocolVersion, "ZarvoApplication", rt::Value(connectData),
                           123456789},
        rt::ConnectRequest{rt::kProtocolVersion, "Clan", std::nullopt, 0},
        rt::ConnectAccept{123456789, 987654321},
        rt::DisconnectNotice{rt::DisconnectReason::ServerLogic, "bad session key"},
        rt::OperationRequest{255, lobby},
        rt::OperationRequest{253, {{uint8_t{245}, rt::Value()}, {uint8_t{244}, uint8_t{207}}}},
        rt::OperationResponse{255, -17, "game logic error", {{uint8_t{14}, uint8_t{3}}}},
        rt::EventData{99, {{uint8_t{245}, TransformTable()}, {uint8_t{254}, int32_t{7}}}},
        rt::EventData{90, {{uint8_t{88}, ScoreTable()}}},
        rt::EventData{1, EveryTypeTable()},
        rt::Ping{std::numeric_limits<int64_t>::max()},
        rt::Pong{5000, 123456},
    };
}

}  // namespace test::realtime
