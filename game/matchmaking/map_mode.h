#pragma once
// Game modes as one byte of flags: a map lists the modes it supports, a room
// has exactly one. The weights order room lists: the later a mode stands in
// GAME_MODE_WEIGHTS, the earlier its rooms are offered.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class MapMode {
public:
    enum class MODE : uint8_t {
        NONE = 0,
        DEATHMATCH = 1,
        TEAM_DEATHMATCH = 2,
        CAPTURE_THE_FLAG = 4,
        CONTROL_POINTS = 8,
        TOWER_DEFENSE = 16,
        ESCORT = 32,
        ZOMBIE = 64,
    };

    static constexpr std::array<MODE, 5> GAME_MODE_WEIGHTS = {
        MODE::CONTROL_POINTS, MODE::CAPTURE_THE_FLAG, MODE::ZOMBIE, MODE::DEATHMATCH,
        MODE::TEAM_DEATHMATCH};

    // The highest position in GAME_MODE_WEIGHTS among the flags set; 0 when
    // none of them is listed.
    static int32_t GetModeWeight(MODE mode);
    static MODE GetModeWithBiggestWeight() { return GAME_MODE_WEIGHTS.back(); }

    // One row per member: its name, its short term and its full-name term.
    struct ModeTerms {
        MODE mode;
        std::string_view name;       // "ZOMBIE"
        std::string_view shortTerm;  // "Maps/ZM"; empty for NONE
        std::string_view fullTerm;   // "Maps/ZOMBIE"
    };
    // Null for a value that is no member (a combination of flags).
    static const ModeTerms* Terms(MODE mode);
    // The member's name, or the number for any other value.
    static std::string Name(MODE mode);
};

constexpr MapMode::MODE operator|(MapMode::MODE a, MapMode::MODE b) {
    return static_cast<MapMode::MODE>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr MapMode::MODE operator&(MapMode::MODE a, MapMode::MODE b) {
    return static_cast<MapMode::MODE>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
