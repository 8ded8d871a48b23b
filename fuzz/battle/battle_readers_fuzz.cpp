// Feeds arbitrary bytes to the readers of battle-server input: decoded as a
// message, events and answers go to the battle listener; decoded as a bare
// value, a table goes to the transform and position readers. Besides the
// sanitizers' checks: every event the listener raises carries a table, an
// accepted transform is finite and writes back to the same record.

#include <cmath>
#include <cstdint>
#include <span>
#include <variant>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/realtime/codec.h"
#include "fuzz/fuzz_check.h"
#include "game/battle/battle_listener.h"
#include "game/battle/network_transform.h"

namespace rt = engine::realtime;
using Torva::Network::Netlink::BattleListener;

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void ReadTransform(const rt::Table& table) {
    const auto t = NetworkTransform::FromHashtable(table);
    if (t) {
        FUZZ_CHECK(Finite(t->position) && Finite(t->speed) && Finite(t->rotation));
        const auto again = NetworkTransform::FromHashtable(t->ToHashtable(true));
        FUZZ_CHECK(again && again->position == t->position && again->speed == t->speed &&
                   again->timeStamp == t->timeStamp);
    }
    if (const auto v = NetworkTransform::HashtableToVector3(table))
        FUZZ_CHECK(Finite(*v));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    rt::Message message;
    if (rt::DecodeMessage(input, message)) {
        BattleListener listener(rt::TransportKind::Udp);
        int raised = 0;
        auto sub = listener.OnEventActionEvent.Subscribe(
            [&](ZarvoEventCode, int32_t, const rt::Table&) { ++raised; });
        if (const auto* answer = std::get_if<rt::OperationResponse>(&message)) {
            listener.OnOperationResponse(*answer);
            if (answer->returnCode >= 0 && answer->code == 255)
                FUZZ_CHECK(listener.IsJoinedToLobby());
        }
        if (const auto* event = std::get_if<rt::EventData>(&message)) {
            listener.OnEvent(*event);
            FUZZ_CHECK(raised <= 1);
            if (const rt::Table* move = event->parameters.GetIf<rt::Table>(uint8_t{245}))
                ReadTransform(*move);
        }
    }
    rt::Value value;
    if (rt::DecodeValue(input, value))
        if (const rt::Table* table = value.If<rt::Table>())
            ReadTransform(*table);
    engine::Statics::ResetAll();
    return 0;
}
