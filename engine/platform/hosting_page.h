#pragma once
// The web page a build may run inside: the game calls the page's functions
// by name with one text argument, and the page sends messages back to named
// receivers of the game ("WallManager.UploadUrl"), which arrive on a later
// frame through Received. A page that is not there takes no calls. Main
// thread only.

#include <string>
#include <string_view>

#include "engine/core/event.h"

namespace engine::platform {

class HostingPage {
public:
    virtual ~HostingPage() = default;

    // (receiver, value): a message of the page.
    Event<const std::string&, const std::string&> Received;

    // The game runs inside a page that takes calls.
    virtual bool Available() const = 0;
    virtual void Call(std::string_view function, std::string_view argument) = 0;
};

}  // namespace engine::platform
