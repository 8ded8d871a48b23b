// Feeds any text to the readers of contract templates, today's contracts, a
// contract answer and a game event. They read or fail with
// engine::json::Error (a code id with std::invalid_argument); a template that
// reads decodes into a contract whose type block is the code's.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"
#include "fuzz/fuzz_check.h"
#include "game/progression/game_events.h"
#include "game/progression/quest.h"
#include "game/progression/quests_data.h"

using namespace GameLogic::JSON;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto doc = engine::json::TryParseObject(text);
    if (!doc)
        return 0;
    const engine::json::Context ctx("fuzz");
    try {
        const auto base = JSON_QuestBase::Read(*doc, ctx);
        const int64_t code = Quests::Quest::ParseCodeId(base.c);
        const Quests::Quest quest(base.i, code, 0, base.v, Quests::DescriptionTerm(base.i),
                                  static_cast<Quests::QuestRewardType>(base.rT), base.rV);
        FUZZ_CHECK(static_cast<int64_t>(quest.Type) == code / 1'000'000'000'000);
    } catch (const engine::json::Error&) {
    } catch (const std::invalid_argument&) {
    }
    try {
        const Quests::DecodedQuestsData today{
            Quests::QuestsCodedData(JSON_LocalUserQuestsData::Read(*doc, ctx))};
        FUZZ_CHECK(today.QuestID_1 >= 0 && today.QuestID_1 <= 255);
    } catch (const engine::json::Error&) {
    }
    try {
        (void)JSON_QuestsUpdate::Read(*doc, ctx);
    } catch (const engine::json::Error&) {
    }
    try {
        (void)GameEvent::FromJson(*doc, ctx);
    } catch (const engine::json::Error&) {
    }
    return 0;
}
