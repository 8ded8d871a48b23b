#pragma once
// The lock of a web service's own state. Requests are served inside a store
// transaction, so they hold the store's lock before the service's; any other
// caller (a realtime server's thread, the program's set-up) takes them in the
// same order through this, or the two orders deadlock.

#include <mutex>

#include "backend/store/store.h"

namespace backend {

class ServiceLock {
public:
    ServiceLock(const Store* store, std::mutex& own)
        : store_(store ? store->Hold() : std::unique_lock<std::recursive_mutex>()), own_(own) {}

    ServiceLock(const Store& store, std::mutex& own) : ServiceLock(&store, own) {}

private:
    std::unique_lock<std::recursive_mutex> store_;
    std::lock_guard<std::mutex> own_;
};

}  // namespace backend
