#pragma once
// An operation that finishes on a later frame (scene load, resource request,
// bundle load, web transfer). Tasks can `co_await` one; the operation's owner
// drives it (usually from a PollIO frame hook) and calls Complete.

#include <memory>
#include <string>

#include "engine/core/event.h"

namespace engine {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;

    bool isDone() const { return done_; }
    // 0 to 1; 1 once done.
    float progress() const { return done_ ? 1.0f : progress_; }
    // Empty when the operation succeeded.
    const std::string& error() const { return error_; }
    bool Failed() const { return done_ && !error_.empty(); }

    // Raised once, on the main thread, when the operation finishes.
    Event<AsyncOperation&> completed;

protected:
    void SetProgress(float p) { progress_ = p < 0 ? 0 : (p > 1 ? 1 : p); }
    // Marks the operation done (with an error text when it failed) and raises
    // `completed`. Later calls are ignored.
    void Complete(std::string error = {}) {
        if (done_)
            return;
        done_ = true;
        error_ = std::move(error);
        completed(*this);
    }

private:
    float progress_ = 0;
    bool done_ = false;
    std::string error_;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace engine
