#pragma once
// The network settings of a battle, class-wide: the transform send
// intervals, remote animation, destructible geometry and the playback mode
// of remote transforms. The joined room's game parameters set them
// (MyRoomSetting::FromHashtable); a room without parameters resets the room
// ones to their defaults. Main thread only.

#include <cstdint>

enum class InterpolationMode : uint8_t {
    BEZIER_LINEAR_IN = 1,
    SMOOTH_LINEAR_IN = 2,
    SMOOTH_LINEAR_IN_EX = 3,
    INTERPOLATION = 4,
    EXTRAPOLATION = 5,
    BEZIER_CUBIC_IN_EX = 6,
};

struct NetworkDev {
    static bool Remote_Animation;       // remote animation is received
    static bool Remote_Animation_Send;  // walk changes go out as animation states
    static int32_t TPS;                 // ms of network time between transform sends
    static int32_t TCP_TPS;             // ms between reliable transform sends; 0 never
    static bool Destroy_Geometry;       // destructible map geometry
    static int32_t LagValue;            // development: per cent of incoming moves dropped
    static int32_t DelayValue;          // development: extra playback delay in ms
    static ::InterpolationMode InterpolationMode;
    static bool CheckAim;  // development: the aim check, switched on from the loading screen

    // What a room without game parameters leaves: remote animation both
    // ways, TPS 100, TCP_TPS 0, geometry destructible, SMOOTH_LINEAR_IN_EX.
    static void SetRoomDefaults();
};
