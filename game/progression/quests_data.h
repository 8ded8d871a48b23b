#pragma once
// Today's three contracts as the web API sends them ("dcont": the ids packed
// one per byte, least significant first), their decoded form, and the JSON
// records of contract templates and contract answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/json/json_read.h"
#include "game/progression/quest.h"

namespace GameLogic::JSON {

struct JSON_QuestBase {
    int16_t i = 0;
    std::string c;
    int16_t v = 0;
    int32_t rT = 0;
    int32_t rV = 0;
    static JSON_QuestBase Read(const nlohmann::json& value, const engine::json::Context& ctx);
};

struct JSON_LocalUserQuestsData {
    int32_t c = 0;
    int64_t nT = 0;
    int32_t cqNum = 0;
    bool ac = false;
    static JSON_LocalUserQuestsData Read(const nlohmann::json& value,
                                         const engine::json::Context& ctx);
};

struct JSON_QuestsResultData {
    int32_t sl = 0;
    int32_t i = 0;
    static JSON_QuestsResultData Read(const nlohmann::json& value,
                                      const engine::json::Context& ctx);
};

// A contract call's answer; also the chest part of a battle-chest
// confirmation. Absent members stay absent: a chest in slot 0 is a chest.
struct JSON_QuestsUpdate {
    std::optional<JSON_LocalUserQuestsData> result;
    std::optional<JSON_QuestsResultData> rD;
    static JSON_QuestsUpdate Read(const nlohmann::json& value, const engine::json::Context& ctx);
};

}  // namespace GameLogic::JSON

namespace Quests {

class QuestsCodedData {
public:
    QuestsCodedData() = default;
    explicit QuestsCodedData(const GameLogic::JSON::JSON_LocalUserQuestsData& data);

    int32_t CodedIDs = 0;
    int64_t TimeWhenCanCancelOrGetNewQuest = 0;
    bool AllowCancel = false;
    int32_t CompletedQuestsCount = 0;

    // The completed count takes no part.
    bool operator==(const QuestsCodedData& other) const;
    std::string ToString() const;
};

class DecodedQuestsData {
public:
    DecodedQuestsData() = default;
    explicit DecodedQuestsData(const QuestsCodedData& coded);

    int32_t QuestID_1 = 0;
    int32_t QuestID_2 = 0;
    int32_t QuestID_3 = 0;
    int64_t TimeWhenCanCancelOrGetNewQuest = 0;
    bool AllowCancel = false;
    int32_t CompletedQuestsCount = 0;

    // The three ids by index 0..2.
    int32_t IdAt(int index) const;
    void ResetCompletedQuestsCount() { CompletedQuestsCount = 0; }
};

}  // namespace Quests
