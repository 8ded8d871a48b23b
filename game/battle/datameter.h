#pragma once
// A development traffic meter: counts the battle messages received and their
// sizes, and once 5 s have passed writes per-player figures to the three
// lines of the developer overlay, every fixed step until reset. Off unless a
// build switches it on. Process-wide; main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct ShotStatistics {
    int32_t RapidFire = 0;
    int32_t CloseFire = 0;
    int32_t LaunchCounter = 0;
    int32_t ExplosionCounter = 0;
    int32_t PowerFire = 0;
    int32_t ShotCounter = 0;
    float ShotSizeCounter = 0;
};

class Datameter {
public:
    static constexpr int64_t LAG_PERIOD = 50'000'000;  // 100 ns ticks, 5 s

    static bool enabled;
    static ShotStatistics Shots;
    static int32_t MovementCounter;
    static int32_t AnimationCounter;
    static float AnimationSizeCounter;
    static float NetworkSizeCounter;
    static int32_t JumpCrouchCounter;
    static int32_t TextureCounter;
    static float TextureSizeCounter;
    static float MovementSizeCounter;

    // Writes one line of the developer overlay (index 0..2); filled by the
    // folder that owns the overlay.
    static std::function<void(int32_t line, const std::string& text)>& DebugLineSlot();

    // players: the roster's player count, 0 without a roster. True when the
    // lines were written.
    static bool Report(int32_t players, int64_t nowTicks);
    // The three lines of the last report.
    static const std::array<std::string, 3>& Lines();
    // Zeroes every counter but the shot statistics and starts a new window.
    static void Reset(int64_t nowTicks);
    static void Restart(int64_t nowTicks) { Reset(nowTicks); }
    static int32_t RV(float value) { return static_cast<int32_t>(value); }
    // A per-player size as a percentage of the network total.
    static int32_t PSC(float value, int32_t players);

private:
    static int64_t _lastReset;
};
