// Feeds arbitrary bytes to the readers of game-logic server input: decoded
// as a message, events and operation answers go to the game-logic listener
// (its saves to the save reader); decoded as a bare value, a table goes to
// the save reader directly. Besides the sanitizers' checks the readers keep
// their contracts: an event for another player than the signed-in one (user
// 0 here) raises nothing, and a save is always applied to its end.

#include <cstdint>
#include <span>
#include <variant>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/realtime/codec.h"
#include "fuzz/fuzz_check.h"
#include "game/net/realtime/gm_listener.h"
#include "game/net/realtime/gm_network_manager.h"
#include "game/net/realtime/operations.h"

namespace rt = engine::realtime;
using Torva::Network::Netlink::GMListener;

namespace {

// Every raise of the listener's events.
struct Raised {
    explicit Raised(GMListener& l) {
        subs += l.OnError.Subscribe([this](GameLogicErrorType, const std::string&) { ++count; });
        subs += l.OnSave.Subscribe([this](const rt::Table& data) {
            ++count;
            if (const rt::Table* save = data.GetIf<rt::Table>(uint8_t{52}))
                FUZZ_CHECK(GMNetworkManager::_ProcessSave(*save));
        });
        subs += l.OnServerStats.Subscribe([this](const rt::Table&) { ++count; });
        subs +=
            l.OnJoinedEvent.Subscribe([this](GMListener::JoinType, const std::any&) { ++count; });
    }
    int count = 0;
    engine::Subscriptions subs;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    rt::Message message;
    if (rt::DecodeMessage(input, message)) {
        GMListener listener(rt::TransportKind::Udp);
        Raised raised(listener);
        if (const auto* event = std::get_if<rt::EventData>(&message)) {
            listener.OnEvent(*event);
            const int32_t* player = event->parameters.GetIf<int32_t>(uint8_t{241});
            if (!player || *player != 0)
                FUZZ_CHECK(raised.count == 0);
        }
        if (const auto* answer = std::get_if<rt::OperationResponse>(&message)) {
            listener.OnOperationResponse(*answer);
            const Torva::Network::Netlink::Operations::JoinResponce join(*answer);
            FUZZ_CHECK(!join.ToString().empty());
            if (answer->code == 10)
                FUZZ_CHECK(listener.DebugStats == answer->parameters);
        }
    }
    rt::Value value;
    if (rt::DecodeValue(input, value)) {
        if (const rt::Table* table = value.If<rt::Table>())
            FUZZ_CHECK(GMNetworkManager::_ProcessSave(*table));
    }
    engine::Statics::ResetAll();
    return 0;
}
