#include "game/foundation/exception_analytic.h"

#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/statics.h"

std::mutex ExceptionAnalytic::_sync;
std::atomic<ExceptionAnalytic*> ExceptionAnalytic::mInstance{nullptr};

ExceptionAnalytic* ExceptionAnalytic::Instance() {
    if (ExceptionAnalytic* instance = mInstance.load(std::memory_order_acquire))
        return instance;
    std::lock_guard lock(_sync);
    if (ExceptionAnalytic* instance = mInstance.load(std::memory_order_acquire))
        return instance;
    engine::GameObject* object = engine::GameObject::Create("ExceptionAnalytic");
    auto* reporter = object->AddComponent<ExceptionAnalytic>();
    engine::DontDestroyOnLoad(object);
    mInstance.store(reporter, std::memory_order_release);
    // A fresh start drops the world's objects without hooks; forget this one too.
    engine::Statics::Register("ExceptionAnalytic", [] {
        std::lock_guard reset(_sync);
        mInstance.store(nullptr, std::memory_order_release);
    });
    return reporter;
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
            isAdded.store(false, std::memory_order_release);
            return;
        }
        report = std::move(exceptions.front());
        exceptions.pop_front();
    }
    // Outside the lock: the engine logs it as this hook's uncaught error.
    std::rethrow_exception(report);
}

void ExceptionAnalytic::OnDestroy() {
    std::lock_guard lock(_sync);
    ExceptionAnalytic* self = this;
    mInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}
