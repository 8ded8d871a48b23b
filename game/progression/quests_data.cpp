/*
 * Reads the contract records out of JSON and unpacks today's three contract ids. An answer goes
 * through JSON_QuestsUpdate::Read, its result part can be made into a QuestsCodedData, and
 * DecodedQuestsData splits that into single ids. The one-letter JSON keys end at QuestsCodedData,
 * which gives the values their long names. Members missing from the JSON take the defaults given
 * at each read.
 */
#include "game/progression/quests_data.h"

#include <nlohmann/json.hpp>

namespace GameLogic::JSON {

namespace json = engine::json;

JSON_QuestBase JSON_QuestBase::Read(const nlohmann::json& value, const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_QuestBase out;
    out.i = json::ReadOr<int16_t>(o, "i", 0, ctx);
    // Kept as text here, unlike the numeric "c" of JSON_LocalUserQuestsData.
    out.c = json::ReadOr(o, "c", "", ctx);
    out.v = json::ReadOr<int16_t>(o, "v", 0, ctx);
    out.rT = json::ReadOr<int32_t>(o, "rT", 0, ctx);
    out.rV = json::ReadOr<int32_t>(o, "rV", 0, ctx);
    return out;
}

JSON_LocalUserQuestsData JSON_LocalUserQuestsData::Read(const nlohmann::json& value,
                                                        const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_LocalUserQuestsData out;
    out.c = json::ReadOr<int32_t>(o, "c", 0, ctx);
    out.nT = json::ReadOr<int64_t>(o, "nT", 0, ctx);
    out.cqNum = json::ReadOr<int32_t>(o, "cqNum", 0, ctx);
    out.ac = json::ReadOr<bool>(o, "ac", false, ctx);
    return out;
}

JSON_QuestsResultData JSON_QuestsResultData::Read(const nlohmann::json& value,
                                                  const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_QuestsResultData out;
    out.sl = json::ReadOr<int32_t>(o, "sl", 0, ctx);
    out.i = json::ReadOr<int32_t>(o, "i", 0, ctx);
    return out;
}

JSON_QuestsUpdate JSON_QuestsUpdate::Read(const nlohmann::json& value, const json::Context& ctx) {
    const auto& o = json::AsObject(value, ctx);
    JSON_QuestsUpdate out;
    // A confirmation's "result" is its boolean outcome, not a record.
    if (const auto r = o.find("result"); r != o.end() && r->is_object())
        out.result = JSON_LocalUserQuestsData::Read(*r, ctx.Member("result"));
    // Read independently of "result": an answer whose result is plain true can still carry this
    // part. Without an rD object the optional stays empty, which differs from a record full of
    // zeros.
    if (const auto* d = json::ObjectOr(o, "rD", ctx))
        out.rD = JSON_QuestsResultData::Read(*d, ctx.Member("rD"));
    return out;
}

}  // namespace GameLogic::JSON

namespace Quests {

// Moves the packed ids over as they are; they are split only in DecodedQuestsData.
QuestsCodedData::QuestsCodedData(const GameLogic::JSON::JSON_LocalUserQuestsData& data)
    : CodedIDs(data.c),
      TimeWhenCanCancelOrGetNewQuest(data.nT),
      AllowCancel(data.ac),
      CompletedQuestsCount(data.cqNum) {}

// Two states that differ only in CompletedQuestsCount are equal, so a change of that count alone
// has to be noticed some other way.
bool QuestsCodedData::operator==(const QuestsCodedData& other) const {
    return CodedIDs == other.CodedIDs &&
           TimeWhenCanCancelOrGetNewQuest == other.TimeWhenCanCancelOrGetNewQuest &&
           AllowCancel == other.AllowCancel;
}

std::string QuestsCodedData::ToString() const {
    return "[QuestsCodedData] CodedIDs=" + std::to_string(CodedIDs) +
           ", TimeWhenCanCancelOrGetNewQuest=" + std::to_string(TimeWhenCanCancelOrGetNewQuest) +
           ", AllowCancel=" + (AllowCancel ? "True" : "False") +
           ", CompletedQuestsCount=" + std::to_string(CompletedQuestsCount);
}

// Each id is one byte, lowest first: 197121 is 0x030201 and gives 1, 2 and 3. The mask comes after
// the shift, which keeps every id within 0 to 255 even if the packed number is negative. The top
// byte is ignored.
DecodedQuestsData::DecodedQuestsData(const QuestsCodedData& coded)
    : QuestID_1(coded.CodedIDs & 255),
      QuestID_2((coded.CodedIDs >> 8) & 255),
      QuestID_3((coded.CodedIDs >> 16) & 255),
      TimeWhenCanCancelOrGetNewQuest(coded.TimeWhenCanCancelOrGetNewQuest),
      AllowCancel(coded.AllowCancel),
      CompletedQuestsCount(coded.CompletedQuestsCount) {}

// An index outside 0 to 2 gives 0, the id that Quest::IsRewardTaken treats as a contract whose
// reward is taken.
int32_t DecodedQuestsData::IdAt(int index) const {
    return index == 0 ? QuestID_1 : index == 1 ? QuestID_2 : index == 2 ? QuestID_3 : 0;
}

}  // namespace Quests
