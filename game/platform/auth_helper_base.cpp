/*
 * Keeps the deadline and the single outcome of a sign-in attempt for the platform helpers.
 * AuthorizeLite arms the deadline, Update watches it, and ThrowOk or ThrowError disarms it before
 * raising. The outcome flag starts as given, so nothing is raised until ArmDeadline has opened an
 * attempt.
 */
#include "game/platform/auth_helper_base.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/foundation/composite_format.h"

namespace {

float RealTime() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

}  // namespace

void AuthHelperBase::ArmDeadline() {
    // Armed at 12 s, the deadline is 42 s.
    _timeoutThowError = RealTime() + MAX_TIMEOUT;
    _outcomeGiven = false;
}

void AuthHelperBase::Update() {
    if (_timeoutThowError > 0 && RealTime() >= _timeoutThowError)
        ThrowTimeout();
}

void AuthHelperBase::AuthorizeLite() {
    ArmDeadline();
    engine::Log::Info("[AuthHelperBase] AuthorizeLite");
}

void AuthHelperBase::ThrowTimeout() {
    engine::Log::Info(game::FormatComposite("[AuthHelperBase.ThrowTimeout] Now:{0} timeout:{1}",
                                            RealTime(), _timeoutThowError));
    Disarm();
}

void AuthHelperBase::ThrowOk() {
    Disarm();
    RaiseComplete();
}

void AuthHelperBase::ThrowError(const std::string& message) {
    Disarm();
    RaiseError(message);
}

void AuthHelperBase::RaiseComplete() {
    if (_outcomeGiven)
        return;
    // Set before the event, so a handler that starts a new attempt does not have its fresh flag
    // overwritten.
    _outcomeGiven = true;
    if (!OnComplete.Empty())
        OnComplete();
}

void AuthHelperBase::RaiseError(const std::string& message) {
    if (_outcomeGiven)
        return;
    _outcomeGiven = true;
    if (!OnError.Empty())
        OnError(message);
}
