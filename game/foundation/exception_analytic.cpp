/*
 * Keeps a mutex-guarded queue of exceptions, which the AddException overloads fill and LateUpdate
 * empties from the front, one per call. The atomic flag isAdded lets an idle frame return without
 * taking the lock.
 */
#include "game/foundation/exception_analytic.h"

#include <stdexcept>

#include "engine/core/singleton.h"

ExceptionAnalytic* ExceptionAnalytic::Instance() {
    return engine::LazyPersistentComponent<ExceptionAnalytic>("ExceptionAnalytic");
}

void ExceptionAnalytic::AddException(std::exception_ptr e) {
    if (!e)
        return;
    std::lock_guard lock(_syncList);
    exceptions.push_back(std::move(e));
    isAdded.store(true, std::memory_order_release);
}

void ExceptionAnalytic::AddException(std::string exceptionMessage) {
    AddException(std::make_exception_ptr(std::runtime_error(std::move(exceptionMessage))));
}

size_t ExceptionAnalytic::PendingCount() {
    std::lock_guard lock(_syncList);
    return exceptions.size();
}

void ExceptionAnalytic::LateUpdate() {
    if (!isAdded.load(std::memory_order_acquire))
        return;
    std::exception_ptr report;
    {
        std::lock_guard lock(_syncList);
        if (exceptions.empty()) {
            // Lowered under the lock that also covers the push, so a report added at this moment
            // keeps its flag. With one report queued, the first call throws it and the next one
            // gets here.
            isAdded.store(false, std::memory_order_release);
            return;
        }
        report = std::move(exceptions.front());
        exceptions.pop_front();
    }
    // Outside the lock: the engine logs it as this hook's uncaught error.
    std::rethrow_exception(report);
}
