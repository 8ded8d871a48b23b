#include "game/foundation/optional_action.h"

#include "engine/core/log.h"

OptionalAction::OptionalAction(Handler handler, bool isOneShot) : isOneShot(isOneShot) {
    Modify(std::move(handler));
}

void OptionalAction::Modify(Handler modMethod) {
    if (modMethod)
        _handler.push_back(std::move(modMethod));
}

void OptionalAction::Execute() {
    if (_handler.empty()) {
        engine::Log::Error("cant execute this handler");
        return;
    }
    // A handler may add to the chain while it runs; this run keeps its list.
    const std::vector<Handler> chain = _handler;
    for (const Handler& handler : chain)
        handler();
    if (isOneShot)
        _handler.clear();
}
