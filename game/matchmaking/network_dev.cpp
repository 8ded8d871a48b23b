/*
 * Holds the battle's network settings as class-wide values and puts them back to their defaults. A
 * room without game parameters goes through SetRoomDefaults, while the registered reset also
 * clears the development switches.
 */
#include "game/matchmaking/network_dev.h"

#include "engine/core/statics.h"

bool NetworkDev::Remote_Animation = true;
bool NetworkDev::Remote_Animation_Send = true;
// An interval, not a rate: 100 ms means about ten sends a second.
int32_t NetworkDev::TPS = 100;
int32_t NetworkDev::TCP_TPS = 0;
bool NetworkDev::Destroy_Geometry = false;
int32_t NetworkDev::LagValue = 0;
int32_t NetworkDev::DelayValue = 0;
::InterpolationMode NetworkDev::InterpolationMode = ::InterpolationMode::SMOOTH_LINEAR_IN_EX;
bool NetworkDev::CheckAim = false;

namespace {

const engine::StaticReset kReset{"NetworkDev", [] {
                                     // Has to run first, as it turns destructible geometry on and
                                     // the line below must win.
                                     NetworkDev::SetRoomDefaults();
                                     // At start, unlike a room without
                                     // parameters, geometry is whole.
                                     NetworkDev::Destroy_Geometry = false;
                                     NetworkDev::LagValue = 0;
                                     NetworkDev::DelayValue = 0;
                                     NetworkDev::CheckAim = false;
                                 }};

}  // namespace

// Leaves LagValue, DelayValue and CheckAim alone, so development settings survive a change of
// room.
void NetworkDev::SetRoomDefaults() {
    Remote_Animation = true;
    Remote_Animation_Send = true;
    TPS = 100;
    TCP_TPS = 0;
    Destroy_Geometry = true;
    InterpolationMode = ::InterpolationMode::SMOOTH_LINEAR_IN_EX;
}
