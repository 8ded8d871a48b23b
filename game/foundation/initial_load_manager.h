#pragma once
// The base of every start-up data loader: a completion event, an error
// event with the loader kind and the attempt number, and the attempt count
// the start-up error policy reads.

#include <any>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/event.h"

// The kinds of start-up loader, named in their failure reports.
enum class ErrorLauncherTypes : int32_t {
    None = 0,
    BaseJsonLoadManager = 1,
    Assembladge = 2,
    LocalUser = 3,
    Inventory = 4,
    ShopManager = 5,
    Achievement = 6,
    Ability = 7,
    Maps = 8,
    BaseDataJsonLoadManager = 9,
};
std::string_view ErrorLauncherTypesName(ErrorLauncherTypes type);

class InitialLoadManager {
public:
    // (error object: an exception_ptr or another value, kind, attempt)
    using LoadErrorHandler = engine::Event<const std::any&, ErrorLauncherTypes, int32_t>;

    virtual ~InitialLoadManager() = default;

    engine::Event<> OnLoadData;
    LoadErrorHandler OnLoadError;
    int32_t attemptToReload = 0;

    void DropReloadAttempts() { attemptToReload = 0; }

protected:
    // With a subscriber: the count returns to 0 and OnLoadData is raised.
    void LoadComplete();
    // Reports to the problem reporter, then with a subscriber counts the
    // attempt and raises OnLoadError with the new count.
    virtual void LoadError(const std::any& obj, ErrorLauncherTypes errorType);
    // The class name in the report's brackets.
    virtual std::string_view LoaderName() const = 0;
};
