#pragma once
// A realtime client of the connection hub (game logic, clan, battle-server
// list, battle session, master): a component on the hub's object that
// creates its listener once (Init), attaches its handlers (Restart),
// connects, and detaches its handlers and then disconnects (Dispose). It
// services its listener in every fixed step. A client overrides what it has.

#include "engine/core/component.h"

namespace Torva::Network::Netlink {
class Listener;
}

class RealtimeClient : public engine::Component {
public:
    virtual void Init() {}
    virtual void Restart() {}
    // May throw when the client's server list is empty.
    virtual void Connect() {}
    virtual bool Connected() const { return false; }
    virtual void Dispose() {}
    // The client's listener; none before Init and for clients without one.
    virtual Torva::Network::Netlink::Listener* GetListener() const { return nullptr; }
};
