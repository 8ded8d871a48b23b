#pragma once
// The marker of persistent objects that a game restart must destroy: the
// restart finds every live one and calls NeedDestroy. It does not make its
// object persistent by itself; the owner does that.

#include "engine/core/component.h"

class DontDestroyOnLoadObject : public engine::Component {
public:
    // Destroys the carrying object (if there still is one), then this
    // behaviour; both at the end of the frame.
    virtual void NeedDestroy();

    // True once NeedDestroy ran, while the destruction is still pending.
    bool destroyRequested() const { return destroyRequested_; }

private:
    bool destroyRequested_ = false;
};
