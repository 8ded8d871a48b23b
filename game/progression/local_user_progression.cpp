/*
 * Connects the profile and its loader to the game events and the daily contracts by filling hook
 * slots with lambdas. Event elements from the loader become objects in the events manager's list,
 * and contract data becomes the profile's coded record. A change of that record is then passed on
 * to the quests manager.
 */
#include "game/progression/local_user_progression.h"

#include <nlohmann/json.hpp>

#include "engine/json/json_read.h"
#include "game/foundation/exception_analytic.h"
#include "game/profile/local_user.h"
#include "game/profile/local_user_load_manager.h"
#include "game/progression/game_events.h"
#include "game/progression/quests_data.h"
#include "game/progression/quests_manager.h"

void LocalUserProgression::Install() {
    // The profile keeps a record only when it brings something new: the count of
    // contracts completed today is news too (the reward for all three follows it).
    LocalUserHooks::QuestsEqualSlot() = [](const Quests::QuestsCodedData& a,
                                           const Quests::QuestsCodedData& b) {
        return a == b && a.CompletedQuestsCount == b.CompletedQuestsCount;
    };
    LocalUserLoadHooks::GameEventSlot() = [](int32_t, const nlohmann::json& element) {
        // An unreadable element is reported and dropped here, so the exception does not reach the
        // loader that called the hook.
        try {
            // A null event is skipped rather than added to the list.
            if (auto event = GameEvent::FromJson(element, engine::json::Context("evs")))
                GameEventsManager::Instance()->AddToList(event);
        } catch (const engine::json::Error& e) {
            ExceptionAnalytic::Instance()->AddException(
                std::string("[LocalUserLoadManager.CheckEventsUpdate(...)] ") + e.what());
        }
    };
    LocalUserLoadHooks::QuestsDataSlot() = [](const nlohmann::json& dcont) {
        try {
            const auto record = GameLogic::JSON::JSON_LocalUserQuestsData::Read(
                dcont, engine::json::Context("dcont"));
            LocalUser::SetQuestsCodedData(std::make_shared<Quests::QuestsCodedData>(record));
        } catch (const engine::json::Error& e) {
            ExceptionAnalytic::Instance()->AddException(
                std::string("[LocalUserLoadManager.ParseQuestsData(string json)] ") + e.what());
        }
    };
    // Today's contracts follow the profile's record (raised only on a change).
    static engine::Subscription contracts;
    // The subscription is static so that it outlives this call. The record is checked because the
    // profile may hold none when the event is raised.
    contracts = LocalUser::OnCodedQuestsDataUpdated().Subscribe([] {
        if (const auto& record = LocalUser::GetQuestsCodedData())
            Quests::QuestsManager::Instance()->OnCodedQuestsDataUpdated(*record);
    });
}
