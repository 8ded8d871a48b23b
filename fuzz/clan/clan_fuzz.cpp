// Feeds outside input to the clan service's readers, chosen by the first
// byte (clan_input.h). A reader may refuse with its own error; any other
// exception, a crash or a sanitizer finding is a fault. What the stored
// formats read must write back and read again the same.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/json/json_read.h"
#include "engine/realtime/codec.h"
#include "engine/regex/regex.h"
#include "fuzz/clan/clan_input.h"
#include "fuzz/fuzz_check.h"
#include "game/social/bad_world_filter.h"
#include "game/social/clan.h"
#include "game/social/clan_json.h"
#include "game/social/clan_protocol.h"
#include "game/social/comrades_manager.h"

namespace rt = engine::realtime;
namespace J = GameLogic::JSON;
namespace Ev = Torva::Network::Netlink::Clan::Event;
namespace Op = Torva::Network::Netlink::Clan::Operations;
using Torva::Network::Netlink::Clan::ClanProtocolError;
using namespace fuzz::clan;

namespace {

// Only the JSON reader's own error counts as a refusal here; any other exception leaves the
// function and ends the run as a finding.
void ReadInfo(std::string_view text) {
    try {
        const auto info = J::JSON_ClanExtended::FromText(text);
        if (!info)
            return;
        // Two separate objects are built from one parsed answer, so that the merge reads from a
        // different object than it changes.
        auto clan = std::make_shared<ClanExtended>(*info);
        auto again = std::make_shared<ClanExtended>(*info);
        clan->UpdateInfo(*again);
        // Both sides hold the same members, so merging must neither drop nor double one: two
        // members merged with the same two must still be two.
        FUZZ_CHECK(clan->GetMembers().size() == again->GetMembers().size());
        (void)clan->ToString();
        for (auto& [id, request] : clan->BlueprintsRequests())
            (void)request->ToString();
    } catch (const engine::json::Error&) {
    }
}

// One text goes through four readers in turn, as the answers share a form. A reader that throws
// ends the chain, so the later ones see only texts the earlier ones did not throw on.
void ReadAction(std::string_view text) {
    try {
        (void)J::JSON_ClanResponse::FromText(text);
        // Both the list and its array may be absent, and each is checked before the loop follows
        // it.
        if (auto list = J::JSON_ClansList::FromText(text); list && list->d)
            for (const auto& c : *list->d)
                (void)Clan(c).ClanNameWithTag();
        (void)J::JSON_CreationClanResponse::FromText(text);
        (void)J::JSON_SendToGMRequest::FromText(text);
    } catch (const engine::json::Error&) {
    }
}

// Builds the record from the table, which may throw the protocol error as a refusal, then prints
// it so that the fields it read are used as well.
template <class Record>
void Decode(const rt::Table& table) {
    try {
        (void)Record(table).ToString();
    } catch (const ClanProtocolError&) {
    }
}

void ReadTable(uint8_t code, std::span<const uint8_t> bytes, bool event) {
    rt::Value value;
    if (!rt::DecodeValue(bytes, value))
        return;
    // The bytes may decode to a value of another kind, such as a lone number; the records take
    // only a table, so the rest stops here.
    const rt::Table* table = value.If<rt::Table>();
    if (!table)
        return;
    if (!event) {
        // Operation answers have two records: code 202 picks the first and every other code the
        // second, so no code is wasted.
        if (code == 202)
            Decode<Op::GetStatesResponse>(*table);
        else
            Decode<Op::LocalUserJoinRequestAcceptedResponse>(*table);
        return;
    }
    // The remainder lets every code byte reach a record, which saves the fuzzer from having to hit
    // exact values. Codes 13 and 29 both give the chat message, for instance. A new record needs a
    // case here, and the seeds' codes must follow.
    switch (code % 16) {
        case 0:
            Decode<Ev::EvJoin>(*table);
            break;
        case 1:
            Decode<Ev::EvAddInvite>(*table);
            break;
        case 2:
            Decode<Ev::EvAcceptInvite>(*table);
            break;
        case 3:
            Decode<Ev::EvDeclineInvite>(*table);
            break;
        case 4:
            Decode<Ev::EvRemove>(*table);
            break;
        case 5:
            Decode<Ev::EvChangeMemberLevel>(*table);
            break;
        case 6:
            Decode<Ev::EvLeave>(*table);
            break;
        case 7:
            Decode<Ev::EvChangeNameTag>(*table);
            break;
        case 8:
            Decode<Ev::EvChangeDescription>(*table);
            break;
        case 9:
            Decode<Ev::EvBlueprintRequest>(*table);
            break;
        case 10:
            Decode<Ev::EvDonateBlueprint>(*table);
            break;
        case 11:
            Decode<Ev::EvChangeAccess>(*table);
            break;
        case 12:
            Decode<Ev::EvChangeState>(*table);
            break;
        case 13:
            Decode<Ev::EvChatMessage>(*table);
            break;
        case 14:
            Decode<Ev::EvUnjoin>(*table);
            break;
        // Only remainder 15 comes here, for example codes 15 and 255. It is used for a single
        // state item, which the operation branch does not decode by itself.
        default:
            Decode<Op::GetStatesItemResponse>(*table);
            break;
    }
}

// The parsed lists are compared, not the texts, since the input may use spacing or escapes that
// the writer does not repeat.
void ReadStoredPlayers(std::string_view text) {
    try {
        const auto players = LastBattleFriendsManager::FromJson(text);
        const std::string written = LastBattleFriendsManager::ToJson(players);
        FUZZ_CHECK(LastBattleFriendsManager::FromJson(written) == players);
    } catch (const std::invalid_argument&) {
    }
}

void ReadStoredRequests(std::string_view text) {
    std::map<int32_t, int64_t> map;
    try {
        CustomJsonUtils::FromJson(map, text);
    } catch (const std::invalid_argument&) {
        // After a refusal the map may be partly filled, so it is not used for the comparison
        // below.
        return;
    }
    // This second reading stands outside the try on purpose of the check: text the writer made
    // itself must be accepted, and an exception here ends the run.
    std::map<int32_t, int64_t> again;
    CustomJsonUtils::FromJson(again, CustomJsonUtils::ToJson(map));
    FUZZ_CHECK(again == map);
}

void ReadFoundUsers(std::string_view text) {
    try {
        if (const auto found = ComradesManager::ReadFoundUsers(text))
            FUZZ_CHECK(found->size() <= ComradesManager::kMaxFoundUsers);
    } catch (const std::invalid_argument&) {
    }
}

// The line serves twice, as the source of the pattern and as the text the pattern is then run
// over.
void ReadWordLine(std::string_view line) {
    (void)BadWorldFilter::PatternText(line);
    // A line whose pattern does not compile is skipped, so replacing runs only with a compiled
    // one.
    if (auto pattern = engine::Regex::TryCompile(BadWorldFilter::PatternText(line)))
        (void)pattern->ReplaceAll(line, BadWorldFilter::MASK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs once, on the first input, so logging is switched off a single time
    // for the whole run.
    static const bool quiet = (engine::Log::SetEnabled(false), true);
    (void)quiet;
    // An empty input has no reader byte, and both data[0] and size - 1 below rely on there being
    // one.
    if (size < 1)
        return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    switch (data[0]) {
        case kInfoAnswer:
            ReadInfo(text);
            break;
        case kActionAnswer:
            ReadAction(text);
            break;
        case kEvent:
        case kOperationAnswer:
            // The code byte must be there before rest[0] is read. Input 'e', 13, then a table
            // calls ReadTable with code 13, the bytes from the third on, and event set to true.
            if (!rest.empty())
                ReadTable(rest[0], rest.subspan(1), data[0] == kEvent);
            break;
        case kStoredPlayers:
            ReadStoredPlayers(text);
            break;
        case kStoredRequests:
            ReadStoredRequests(text);
            break;
        case kWordLine:
            ReadWordLine(text);
            break;
        case kFoundUsers:
            ReadFoundUsers(text);
            break;
        default:
            break;
    }
    return 0;
}
