// Feeds arbitrary bytes to the readers of room data that arrives from
// outside: as a realtime value, a room settings table for the joined room
// (and a string array as a room list row); as text, a room name to turn into
// an id and a row split at commas; the first four bytes as a room id. The
// readers may refuse with their own errors; any other exception, a crash or
// a sanitizer finding is a fault.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/statics.h"
#include "engine/localization/localization.h"
#include "engine/realtime/codec.h"
#include "game/foundation/exception_analytic.h"
#include "game/matchmaking/map_list.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/matchmaking/response_room.h"
#include "game/matchmaking/room_info.h"
#include "game/matchmaking/text_fields.h"

namespace rt = engine::realtime;

namespace {

// The catalogue and a second language's word lists, once per fresh start.
void Prepare() {
    static bool ready = false;
    // Problem reports wait for frames that never run here: start afresh
    // before they pile up.
    if (ready && ExceptionAnalytic::Instance()->PendingCount() > 4096) {
        engine::Statics::ResetAll();
        ready = false;
    }
    if (ready)
        return;
    ready = true;
    engine::Log::SetEnabled(false);
    MapList::Instance()->InitBaseList(nlohmann::json::parse(R"([
        {"i": 1, "n": "Harbour", "m": 3, "p": "4,6,8", "dp": 1, "ena": true},
        {"i": 2, "n": "Desert", "m": 67, "p": "6,8,", "dp": 7, "ena": true, "nlvl": 10}])"));
    engine::Localization::SetText("German", "Maps/map_words1", "Rot;Blau;;Eisen");
    engine::Localization::SetText("German", "Maps/map_words2", "Wolf;Adler");
    engine::Localization::SetText("German", "Maps/map_words3", "Tal;Hafen;Festung");
}

void ReadRow(std::span<const std::string> row) {
    try {
        ResponseRoom room;
        room.UpdateRoomData(row);
        (void)room.ToString();
    } catch (const RoomDataError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    rt::Value value;
    if (rt::DecodeValue(std::span<const uint8_t>(data, size), value)) {
        if (const rt::Table* table = value.If<rt::Table>()) {
            try {
                MyRoomSetting setting(*table);
                (void)setting.ToString();
                (void)setting.ToHashtable();
            } catch (const RoomSettingsError&) {
            }
        } else if (const rt::StringArray* row = value.If<rt::StringArray>()) {
            ReadRow(*row);
        }
    }

    const uint32_t id = RoomInfo::NameToRoomID(text);
    (void)RoomInfo::RoomIDToName(id);
    if (size >= 4) {
        uint32_t raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        (void)RoomInfo::RoomIDToName(raw);
    }
    ReadRow(matchmaking::Split(text, ','));

    RoomInfo room;
    room.SetName(std::string(text));
    room.AddDuplicateIndexToName(2);
    return 0;
}
