/*
 * Builds the two-element payloads for slot changes and hands them to the session's network
 * manager.
 */
#include "game/profile/equipment_report.h"

#include "game/net/realtime/connection_manager.h"
#include "game/net/realtime/gm_network_manager.h"

namespace equipment_report {

void Send(GameLogicChangeType kind, engine::realtime::Value data) {
    // With no manager at all the report is dropped, not queued.
    if (GMNetworkManager* gm = ConnectionManager::GMNetworkManager())
        gm->SendChange(kind, std::move(data));
}

engine::realtime::Value SetData(int32_t id, int32_t slot) {
    return engine::realtime::ObjectArray{engine::realtime::Value(id),
                                         engine::realtime::Value(slot)};
}

engine::realtime::Value RemovalData(int32_t slot) {
    // The default Value keeps the slot at index 1, as in SetData.
    return engine::realtime::ObjectArray{engine::realtime::Value(), engine::realtime::Value(slot)};
}

}  // namespace equipment_report
