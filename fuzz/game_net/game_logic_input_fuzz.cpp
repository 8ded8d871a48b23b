// Feeds arbitrary bytes to the readers of game-logic server input: decoded
// as a message, events and operation answers go to the game-logic listener
// (its saves to the save reader); decoded as a bare value, a table goes to
// the save reader directly. Nothing may crash or throw out of them.

#include <cstdint>
#include <span>

#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "game/net/realtime/gm_listener.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/realtime/operations.h"

namespace rt = engine::realtime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    static Torva::Network::Netlink::GMListener listener(rt::TransportKind::Udp);
    static engine::Subscription save = listener.OnSave.Subscribe([](const rt::Table& d) {
        if (const rt::Table* s = d.GetIf<rt::Table>(uint8_t{52}))
            GMNetworkManager::_ProcessSave(*s);
    });

    std::span<const uint8_t> input(data, size);
    rt::Message message;
    if (rt::DecodeMessage(input, message)) {
        if (auto* event = std::get_if<rt::EventData>(&message))
            listener.OnEvent(*event);
        if (auto* answer = std::get_if<rt::OperationResponse>(&message)) {
            listener.OnOperationResponse(*answer);
            Torva::Network::Netlink::Operations::JoinResponce join(*answer);
            (void)join.ToString();
        }
    }
    rt::Value value;
    if (rt::DecodeValue(input, value)) {
        if (const rt::Table* table = value.If<rt::Table>())
            GMNetworkManager::_ProcessSave(*table);
    }
    return 0;
}
