#pragma once
// The equipment slots' reports to the game-logic session: {kind, data},
// queued by the session while it is not connected.

#include <cstdint>

#include "engine/realtime/value.h"
#include "game/net/realtime/game_logic_codes.h"

namespace equipment_report {

void Send(GameLogicChangeType kind, engine::realtime::Value data);
// [id, slot] for a set; [empty, slot] for a removal.
engine::realtime::Value SetData(int32_t id, int32_t slot);
engine::realtime::Value RemovalData(int32_t slot);

}  // namespace equipment_report
