// Feeds any text to the reader of a contract call's answer (replace, claim,
// claim all) and to the envelope reader the claim-all answer also goes
// through. They read or refuse; a record that reads names places 0-255 and a
// granted chest keeps its slot as sent.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/json/json_read.h"
#include "fuzz/fuzz_check.h"
#include "game/net/json_response.h"
#include "game/progression/quests_data.h"
#include "game/progression/quests_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto update = Quests::QuestsManager::ReadAnswer(text)) {
        if (update->result) {
            const Quests::DecodedQuestsData today{Quests::QuestsCodedData(*update->result)};
            for (int i = 0; i < 3; ++i)
                FUZZ_CHECK(today.IdAt(i) >= 0 && today.IdAt(i) <= 255);
            FUZZ_CHECK(today.CompletedQuestsCount == update->result->cqNum);
        }
    }
    try {
        (void)GameLogic::JSON::JSON_Response::FromText(text);
    } catch (const engine::json::Error&) {
    }
    return 0;
}
