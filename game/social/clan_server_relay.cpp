/*
 * Keeps two callables, one for signed requests and one for clan signatures, in a single record
 * that the slot accessors hand out by reference, so a registration fills them by plain assignment.
 * The two send methods look at the same record on each call and either pass their arguments on
 * unchanged or log a warning and return. A static reset empties both slots, and the wiring
 * declarations report whether each one is filled.
 */
#include "game/social/clan_server_relay.h"

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "game/foundation/wiring.h"

namespace {

struct Slots {
    ClanServerRelay::Request request;
    ClanServerRelay::SetClan setClan;
};

// A function-local static is built on first use, so a caller can reach it whatever the order in
// which files are initialised.
Slots& Current() {
    static Slots slots;
    return slots;
}

const engine::StaticReset kReset{"ClanServerRelay", [] { Current() = {}; }};

// The clan session's registration with the hub fills both.
[[maybe_unused]] const bool kDeclared[] = {
    Wiring::DeclareSlot("ClanServerRelay::SendRequestSlot", "social",
                        [] { return static_cast<bool>(Current().request); }),
    Wiring::DeclareSlot("ClanServerRelay::SendSetClanSlot", "social",
                        [] { return static_cast<bool>(Current().setClan); }),
};

}  // namespace

ClanServerRelay::Request& ClanServerRelay::SendRequestSlot() {
    return Current().request;
}

ClanServerRelay::SetClan& ClanServerRelay::SendSetClanSlot() {
    return Current().setClan;
}

void ClanServerRelay::SendRequest(Torva::Network::Netlink::Clan::OperationCode code, int32_t clanId,
                                  const std::string& req) {
    if (!Current().request) {
        engine::Log::Warning("[ClanServerRelay] no clan session for {} of clan {}",
                             Torva::Network::Netlink::Clan::ToString(code), clanId);
        return;
    }
    Current().request(code, clanId, req);
}

void ClanServerRelay::SendSetClan(const std::string& sig) {
    if (!Current().setClan) {
        engine::Log::Warning("[ClanServerRelay] no clan session for the game-logic clan signature");
        return;
    }
    Current().setClan(sig);
}
