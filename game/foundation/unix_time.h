#pragma once
// The client's estimate of the server's clock in unix seconds: the device's
// UTC clock plus the offset the last inventory answer gave. Main thread only.

#include <cstdint>

class UnixTime {
public:
    // Now, from the device's UTC clock, rounded to the whole second (halves
    // to even).
    static int64_t GetLocalUnixSeconds();
    // The estimated server time.
    static int64_t CurrentTime();
    // Replaces the offset with stime minus the local unix seconds.
    static void SetTimeDifferent(int64_t stime);
    // 1970-01-01 00:00:00 in the engine's 100 ns ticks since 0001-01-01.
    static int64_t UnixStartTime();
};
