#pragma once
// The problem reporter. Code that catches an unexpected failure hands it a
// report ("[Class.Method()] what went wrong") and goes on; once per frame, in
// LateUpdate, the reporter lets the oldest pending report escape as an
// uncaught exception, which the engine logs as an uncaught error of this
// component. Reports leave in the order added, at most one per frame.
//
// AddException may be called from any thread once the reporter exists; the
// first Instance() call builds a scene object and belongs on the main thread
// (or to a moment when no frame runs).

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "game/foundation/composite_format.h"

class ExceptionAnalytic final : public engine::Component {
public:
    // The reporter, created on first use on a persistent object named
    // "ExceptionAnalytic". Never null.
    static ExceptionAnalytic* Instance();

    // [SECTION] Reports.
    void AddException(std::exception_ptr e);
    void AddException(std::string exceptionMessage);
    void AddException(const char* exceptionMessage) { AddException(std::string(exceptionMessage)); }
    void AddException(std::string_view exceptionMessage) {
        AddException(std::string(exceptionMessage));
    }
    // Composite format with numbered placeholders ("{0}", "{1}"). A format
    // that cannot be filled is reported as it stands rather than lost.
    template <class A0, class... A>
    void AddException(std::string_view format, const A0& param0, const A&... param) {
        std::string message;
        try {
            message = game::FormatComposite(format, param0, param...);
        } catch (const game::FormatError&) {
            message = std::string(format);
        }
        AddException(std::move(message));
    }

    // Reports waiting to be handed over.
    size_t PendingCount();

    // [SECTION] Hooks.
    void LateUpdate() override;

private:
    std::deque<std::exception_ptr> exceptions;
    std::mutex _syncList;  // guards exceptions and isAdded's transitions
    std::atomic<bool> isAdded{false};
};
