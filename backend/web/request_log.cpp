/*
 * Keeps a bounded queue under one mutex: adding drops the oldest entries past the capacity, and
 * reading returns a copy, oldest first.
 */
#include "backend/web/request_log.h"

namespace backend {

void RequestLog::Add(RequestLogEntry entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    // A capacity of 0 keeps nothing.
    while (entries_.size() > capacity_)
        entries_.pop_front();
}

std::vector<RequestLogEntry> RequestLog::Entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

size_t RequestLog::Count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace backend
