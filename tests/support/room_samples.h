#pragma once
// Room settings tables as a battle server hands them back on join, in both
// forms, shared by the room tests and the room-table fuzzer's seed corpus.
// They name the map "Desert".

#include <cstdint>

#include "engine/realtime/value.h"

namespace test::rooms {

namespace rt = engine::realtime;

constexpr uint8_t K(int key) {
    return static_cast<uint8_t>(key);
}

// Every game parameter of the byte form, none at its default.
inline rt::Table ByteParameters() {
    return rt::Table{
        {K(51), false},        {K(52), false},      {K(53), int32_t{50}},
        {K(54), int32_t{200}}, {K(55), uint8_t{1}}, {K(56), true},
        {K(57), true},         {K(58), true},       {K(59), true},
        {K(94), 30.0f},        {K(63), 2.0f},       {K(64), 1.5f},
        {K(66), 3.0f},         {K(62), int16_t{2}}, {K(61), int16_t{8}},
        {K(95), int16_t{6}},   {K(96), int16_t{3}}, {K(65), rt::Table{{K(1), int32_t{25}}}},
        {K(60), false},
    };
}

// A flag-capture room with keys 12 and 13, which the reader skips.
inline rt::Table ByteSettings() {
    return rt::Table{
        {K(3), int16_t{7}},        {K(4), int16_t{40}},  {K(5), true},
        {K(6), int16_t{2}},        {K(7), int16_t{20}},  {K(8), uint8_t{4}},
        {K(9), "Desert"},          {K(10), int16_t{12}}, {K(1), "Iron Tiger Harbour"},
        {K(50), ByteParameters()}, {K(11), int16_t{1}},  {K(12), "secret"},
        {K(13), int16_t{4}},
    };
}

// A team-deathmatch room of the text-keyed form with its optional keys only
// in part.
inline rt::Table TextSettings() {
    return rt::Table{
        {"time_limit", int16_t{10}},
        {"frag_limit", int16_t{300}},
        {"friendly_fire", false},
        {"lvl_min", int16_t{0}},
        {"lvl_max", int16_t{99}},
        {"game_mode", uint8_t{2}},
        {"map", "Desert"},
        {"max_users", int16_t{10}},
        {"name", "Blue Eagle Canyon"},
        {"game_param", rt::Table{{"remote_animation_send", true},
                                 {"remote_animation_receive", false},
                                 {"transform_per_second", int32_t{80}},
                                 {"interpolation_mode", uint8_t{2}},
                                 {"canJump", true},
                                 {"gates", true},
                                 {"destroy_geometry", true}}},
        {"guest_mode", int16_t{0}},
    };
}

}  // namespace test::rooms
