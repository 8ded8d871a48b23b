#pragma once
// The start-up error policy of one pass of the main loading chain: a failed
// loader runs again until its fourth failure; its fifth failure restarts the
// game into "FirstLoadingMain", which starts the chain over.
//
//   handler.Watch(*BankManager::Instance(), [ids] { BankManager::Instance()->Init(ids); });
//
// Watch retries the loader through its own action, so a loader that reports
// another loader's kind (the bank reports the shop's) or a kind the table
// leaves alone (achievements, abilities) is still asked again, and its count
// still reaches the restart.

#include <any>
#include <cstdint>
#include <functional>

#include "engine/core/event.h"
#include "game/foundation/initial_load_manager.h"

class FirstLoadingErrorHandler {
public:
    using Retry = std::function<void()>;
    using Restart = std::function<void()>;

    static constexpr int32_t _maxErrorHandlingAttempts = 5;

    // The chain subscribes the current base-lists and base-data loaders'
    // restarts to these.
    engine::Event<> BaseListError;
    engine::Event<> BaseDataError;

    // The last error seen.
    bool IsError = false;
    ErrorLauncherTypes CurrentErrorType = ErrorLauncherTypes::None;
    std::any Exc;

    // The game restart of the fifth failure; by default the scene switcher's
    // RestartGame, not full.
    explicit FirstLoadingErrorHandler(Restart restart = {});

    // The handler for a loader's OnLoadError: retries by kind.
    void OnError(const std::any& error, ErrorLauncherTypes errorType, int32_t attempt);
    // Records the error; restarts from the fifth attempt, else runs `retry`
    // (by kind when there is none).
    void HandleError(const std::any& error, ErrorLauncherTypes errorType, int32_t attempt,
                     const Retry& retry = {});
    // Runs the failed loader again by its kind.
    void StartFromBeginning(ErrorLauncherTypes errorType);

    // Handles the loader's failures with its own retry.
    [[nodiscard]] engine::Subscription Watch(InitialLoadManager& loader, Retry retry);

private:
    Restart restart_;
};
