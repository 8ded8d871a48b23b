/*
 * Keeps planned faults in one queue under a mutex and turns them into raw answers. Each request
 * scans the queue from the front, copies the first plan whose page and act fit and uses up one of
 * its turns. The answer is then built from that copy after the lock is released.
 */
#include "backend/web_api/web_faults.h"

namespace backend {

void WebFaults::Add(std::string page, std::string act, WebFault fault, int times) {
    // A zero count must not be queued: Take erases a plan only when a positive count falls to
    // zero, so it would answer forever.
    if (times == 0)
        return;
    std::lock_guard lock(mutex_);
    planned_.push_back({std::move(page), std::move(act), std::move(fault), times});
}

void WebFaults::Clear() {
    std::lock_guard lock(mutex_);
    planned_.clear();
}

size_t WebFaults::Pending() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const Planned& p : planned_)
        n += p.left < 0 ? 1 : static_cast<size_t>(p.left);
    return n;
}

std::string WebFaults::BodyOf(const WebFault& fault, std::string_view page) {
    switch (fault.kind) {
        case WebFault::Kind::ErrorCode:
            return Envelope(false, page, fault.code).dump();
        case WebFault::Kind::ShortError: {
            std::string body = "{\"error\":" + std::to_string(fault.code) + "}";
            // Code 55 gives 12 bytes, so a size of 20 appends 8 blanks; a smaller size never cuts
            // the body.
            if (fault.size > body.size())
                body.append(fault.size - body.size(), ' ');
            return body;
        }
        case WebFault::Kind::Body:
        case WebFault::Kind::Status:
            return fault.body;
        case WebFault::Kind::Delay:
        case WebFault::Kind::Drop:
            return {};
    }
    return {};
}

std::optional<RawAnswer> WebFaults::Take(const WebRequest& request) {
    WebFault fault;
    {
        std::lock_guard lock(mutex_);
        auto it = planned_.begin();
        for (; it != planned_.end(); ++it) {
            if ((it->page.empty() || it->page == request.page) &&
                (it->act.empty() || it->act == request.act))
                break;
        }
        if (it == planned_.end())
            return std::nullopt;
        fault = it->fault;
        // The fault is copied first because erase destroys the entry. A count of 2 drops to 1 and
        // stays, then to 0 and goes; negative counts are left untouched.
        if (it->left > 0 && --it->left == 0)
            planned_.erase(it);
    }
    RawAnswer answer;
    switch (fault.kind) {
        case WebFault::Kind::Delay:
            answer.delayMs = fault.delayMs;
            break;
        case WebFault::Kind::Drop:
            answer.delayMs = fault.delayMs;
            answer.drop = true;
            break;
        case WebFault::Kind::Status:
            answer.status = fault.code;
            answer.body = BodyOf(fault, request.page);
            break;
        default:
            answer.body = BodyOf(fault, request.page);
            break;
    }
    return answer;
}

}  // namespace backend
