#pragma once
// Drives web transfers the way the frame loop does, without a runtime: PollIO
// runs, with a bounded wait on the sockets in between.
//
// Header-only: a test using it links engine_http.

#include <chrono>
#include <functional>

#include "engine/core/frame_hooks.h"
#include "engine/http/transfer.h"

namespace test {

// Runs PollIO until `done` holds or `limit` passes; false on time-out.
inline bool PollUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        engine::FrameHooks::Run(engine::FramePhase::PollIO);
        engine::http::WaitForActivity(5);
    }
    return true;
}

inline bool PollUntilDone(const engine::http::TransferPtr& t,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return PollUntil([&] { return t->isDone(); }, limit);
}

}  // namespace test
