// Feeds arbitrary bytes, read as a realtime value, to the all-regions
// monitor's report reader as a battle-server list (event 223) and as the
// master's state (event 206), then writes the table. The reader skips what
// it cannot read; an exception, a crash or a sanitizer finding is a fault.

#include <cstdint>
#include <span>

#include "engine/core/log.h"
#include "engine/realtime/codec.h"
#include "game/tools/global_stats_report_reader.h"

namespace rt = engine::realtime;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetEnabled(false);
    rt::Value value;
    if (!rt::DecodeValue(std::span<const uint8_t>(data, size), value))
        return 0;
    const rt::Table* table = value.If<rt::Table>();
    if (!table)
        return 0;
    GlobalStats::MasterServerMonitor reader;
    // A listener, so that every line is formatted.
    size_t bytes = 0;
    engine::Subscription onLine = reader.TextLogger().NewLogEvent.Subscribe(
        [&](const std::string& line, const std::string&,
            GlobalStats::BaseServerMonitor::ServerStateType) { bytes += line.size(); });
    for (int i = 0; i < 2; ++i) {
        reader.ReadBattleServerStates(*table);
        reader.ProcessReport();
    }
    reader.ProcessMasterState(*table);
    (void)bytes;
    return 0;
}
