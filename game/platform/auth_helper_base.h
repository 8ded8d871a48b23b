#pragma once
// The silent sign-in to the phone platform's games service at start-up: a
// component on an object of the sign-in scene that tries to sign the player
// in without a screen of its own, so that the backend sign-in can present
// the platform player id and a one-time server auth code. It is best
// effort: one outcome, always, and start-up goes on either way.
//
//   AuthAndroidHelper* helper = AuthAndroidHelper::CreateObject();
//   helper->OnComplete += onDone;
//   helper->OnError += onFailed;    // the reason, for the problem report
//   helper->AuthorizeLite();
//
// Each AuthorizeLite gives exactly one outcome; a platform answer that comes
// after it still does its work but raises nothing more. The deadline runs on
// the real-time clock, every frame while the component is enabled.

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"

class AuthHelperBase : public engine::Component {
public:
    static constexpr float MAX_TIMEOUT = 30.0f;

    engine::Event<const std::string&> OnError;
    engine::Event<> OnComplete;

    // [SECTION] Operations, in slot order.
    virtual void AuthorizeLite();
    virtual void ThrowTimeout();
    virtual void ThrowError(const std::string& message);
    virtual void ThrowOk();

    // The deadline in real-time seconds; 0 while none is armed.
    float TimeoutThowError() const { return _timeoutThowError; }

    void Update() override;

protected:
    void ArmDeadline();
    void Disarm() { _timeoutThowError = 0; }
    // Raises the outcome unless this attempt already had one.
    void RaiseComplete();
    void RaiseError(const std::string& message);

    float _timeoutThowError = 0;

private:
    bool _outcomeGiven = true;  // no attempt yet
};
