/*
 * Decides what happens after a start-up loader fails: run it again or restart the game. Both
 * OnError and the subscriptions made by Watch lead to HandleError, which goes by the attempt
 * number it is given and keeps no count of its own. A retry is the caller's own action when there
 * is one, else StartFromBeginning picks it by the error's kind.
 */
#include "game/scenes/first_loading_error_handler.h"

#include "engine/core/log.h"
#include "game/foundation/custom_scene_manager.h"
#include "game/profile/inventory.h"
#include "game/profile/local_user.h"
#include "game/profile/local_user_load_manager.h"
#include "game/shop/shop_manager.h"

FirstLoadingErrorHandler::FirstLoadingErrorHandler(Restart restart) : restart_(std::move(restart)) {
    if (!restart_) {
        // Looks the switcher up at the moment of the restart, not here, and does nothing when
        // there is none.
        restart_ = [] {
            if (CustomSceneManager* scenes = CustomSceneManager::Instance())
                scenes->RestartGame(false);
        };
    }
}

void FirstLoadingErrorHandler::OnError(const std::any& error, ErrorLauncherTypes errorType,
                                       int32_t attempt) {
    HandleError(error, errorType, attempt);
}

void FirstLoadingErrorHandler::HandleError(const std::any& error, ErrorLauncherTypes errorType,
                                           int32_t attempt, const Retry& retry) {
    CurrentErrorType = errorType;
    Exc = error;
    IsError = true;
    // Attempt 4 is not above 5 - 1 and is retried; attempt 5 is, and restarts.
    if (attempt > _maxErrorHandlingAttempts - 1) {
        engine::Log::Warning("[FirstLoadingErrorHandler] {} failed {} times: restarting the game",
                             ErrorLauncherTypesName(errorType), attempt);
        restart_();
        return;
    }
    if (retry)
        retry();
    else
        StartFromBeginning(errorType);
}

void FirstLoadingErrorHandler::StartFromBeginning(ErrorLauncherTypes errorType) {
    switch (errorType) {
        case ErrorLauncherTypes::BaseJsonLoadManager:
            // The base-lists loader is made anew for each pass, so it is reached through an event;
            // with no subscriber nothing is retried.
            BaseListError();
            break;
        case ErrorLauncherTypes::BaseDataJsonLoadManager:
            BaseDataError();
            break;
        case ErrorLauncherTypes::LocalUser:
            LocalUser::LoadManager().Refresh();
            break;
        case ErrorLauncherTypes::Inventory:
            Inventory::Instance()->Init();
            break;
        case ErrorLauncherTypes::ShopManager:
            ShopManager::Instance()->Init();
            break;
        default:
            // Loaders of these kinds are retried through Watch.
            engine::Log::Warning("[FirstLoadingErrorHandler] no retry by kind for {}",
                                 ErrorLauncherTypesName(errorType));
            break;
    }
}

engine::Subscription FirstLoadingErrorHandler::Watch(InitialLoadManager& loader, Retry retry) {
    // The listener holds this handler by plain pointer, so the subscription has to be dropped
    // before the handler is destroyed.
    return loader.OnLoadError.Subscribe(
        [this, retry = std::move(retry)](const std::any& error, ErrorLauncherTypes errorType,
                                         int32_t attempt) {
            HandleError(error, errorType, attempt, retry);
        });
}
