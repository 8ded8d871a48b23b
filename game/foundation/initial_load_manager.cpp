/*
 * Turns the outcome of a load into events and keeps the count of failed attempts. A failure is
 * first handed to the problem reporter, then announced through OnLoadError with the raised count;
 * a completed load announces itself through OnLoadData. Without a subscriber on the matching
 * event, neither path touches the count.
 */
#include "game/foundation/initial_load_manager.h"

#include <stdexcept>

#include "game/foundation/exception_analytic.h"

std::string_view ErrorLauncherTypesName(ErrorLauncherTypes type) {
    switch (type) {
        case ErrorLauncherTypes::None:
            return "None";
        case ErrorLauncherTypes::BaseJsonLoadManager:
            return "BaseJsonLoadManager";
        case ErrorLauncherTypes::Assembladge:
            return "Assembladge";
        case ErrorLauncherTypes::LocalUser:
            return "LocalUser";
        case ErrorLauncherTypes::Inventory:
            return "Inventory";
        case ErrorLauncherTypes::ShopManager:
            return "ShopManager";
        case ErrorLauncherTypes::Achievement:
            return "Achievement";
        case ErrorLauncherTypes::Ability:
            return "Ability";
        case ErrorLauncherTypes::Maps:
            return "Maps";
        case ErrorLauncherTypes::BaseDataJsonLoadManager:
            return "BaseDataJsonLoadManager";
    }
    // Reached only by a number outside the enumeration. With no default label above, the compiler
    // can warn when a new kind has no case.
    return "";
}

void InitialLoadManager::LoadComplete() {
    if (OnLoadData.Empty())
        return;
    // Reset before the event, so that a handler which starts another load counts from 0.
    attemptToReload = 0;
    OnLoadData();
}

void InitialLoadManager::LoadError(const std::any& obj, ErrorLauncherTypes errorType) {
    const std::string name(LoaderName());
    const std::string kind(ErrorLauncherTypesName(errorType));
    // The pointer form of any_cast gives null for another type instead of throwing. An empty
    // exception_ptr also takes the else branch, because rethrowing a null one is undefined; it is
    // reported there as "null".
    if (const auto* e = std::any_cast<std::exception_ptr>(&obj); e && *e) {
        std::string message;
        try {
            std::rethrow_exception(*e);
        } catch (const std::exception& ex) {
            message = ex.what();
        } catch (...) {
            message = "unknown exception";
        }
        // No managed stack trace here: the trace field stays empty.
        ExceptionAnalytic::Instance()->AddException(
            "[{0}] Exception has been caught. errorType={1}, attemptToReload={2}. Exception "
            "Message={3}, StackTrace={4}",
            name, kind, attemptToReload, message, std::string());
    } else {
        std::string text = "null";
        if (const auto* s = std::any_cast<std::string>(&obj))
            text = *s;
        ExceptionAnalytic::Instance()->AddException(
            "[{0}] Exception has been caught. errorType={1}, attemptToReload={2}, obj={3}", name,
            kind, attemptToReload, text);
    }
    if (OnLoadError.Empty())
        return;
    // Raised after the report, so the first failure is logged with attemptToReload=0 while the
    // handler receives 1.
    ++attemptToReload;
    OnLoadError(obj, errorType, attemptToReload);
}
