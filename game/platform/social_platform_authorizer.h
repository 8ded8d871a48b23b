#pragma once
// Linking the game profile to the platform's games account, and unlinking
// it, behind one interface for the account buttons of the menu. Callers
// subscribe to the two events before StartAuthorize and unsubscribe in
// their handlers.

#include <string>

#include "engine/core/event.h"

namespace SocialPlatformAuthorizations {

class ISocialPlatformAuthorizer {
public:
    virtual ~ISocialPlatformAuthorizer() = default;

    // [SECTION] Operations, in slot order.
    // The platform user is signed in.
    virtual bool IsReadyToUse() const = 0;
    virtual engine::Event<>& OnCompleteEvent() = 0;
    virtual engine::Event<const std::string&>& OnErrorEvent() = 0;
    virtual void StartAuthorize() = 0;
    virtual void Disconnect() = 0;
};

}  // namespace SocialPlatformAuthorizations

class AuthorizerByButtonFactory {
public:
    // The authorizer of the account buttons: the iOS games bridge's linker
    // on iOS, the games-service linker elsewhere.
    static SocialPlatformAuthorizations::ISocialPlatformAuthorizer* Get();
};
