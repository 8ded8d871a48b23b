#pragma once
// Where the signed texts of the clan web API go: the clan session relays a
// signed request to the clan server and forwards a clan signature to the
// game-logic server. The social install function fills both slots (the
// hub's clan session takes them); without it, or before the hub has made
// the session, a relay is dropped with a warning (code and clan id only).

#include <cstdint>
#include <functional>
#include <string>

#include "game/social/clan_protocol.h"

class ClanServerRelay {
public:
    using Request = std::function<void(Torva::Network::Netlink::Clan::OperationCode, int32_t,
                                       const std::string&)>;
    using SetClan = std::function<void(const std::string&)>;

    static Request& SendRequestSlot();
    static SetClan& SendSetClanSlot();

    static void SendRequest(Torva::Network::Netlink::Clan::OperationCode code, int32_t clanId,
                            const std::string& req);
    static void SendSetClan(const std::string& sig);
};
