// [SECTION] loading      base list, stored and live progress, rebuilding
// [SECTION] lookups      chains and the level to show
// [SECTION] claims       reward claims and their outcome
// [SECTION] last battle  completions handed to the reward popup

#include "game/progression/achievement_manager.h"
#include "game/profile/local_user.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "game/foundation/exception_analytic.h"
#include "game/net/ajax.h"
#include "game/net/profile_changes.h"
#include "game/net/request_keys.h"
#include "game/net/web_urls.h"
#include "game/platform/achievement_helper.h"
#include "game/platform/platform_hooks.h"
#include "game/progression/profile_rewards.h"
#include "game/ui/popup_manager.h"
#include "game/ui/prompt_popup.h"
#include "game/ui/windows_manager.h"

namespace json = engine::json;

AchievementManager* AchievementManager::Instance() {
    return engine::LazyInstance<AchievementManager>();
}

// The handler captures this, so the subscription is kept in a member beside the data it updates. A
// save update that comes before InitBaseList matches no level and leaves the lists empty.
AchievementManager::AchievementManager() {
    _saveUpdates = ProfileChanges::OnAchievementsUpdated().Subscribe(
        [this](const engine::realtime::Table& table) { Update(table); });
}

// Walks _order, so the ids come out in the order of the base list array and not in rising order,
// as a walk over the map would give.
std::vector<int32_t> AchievementManager::CompletedIDs() const {
    std::vector<int32_t> ids;
    for (const auto* level : _order)
        if (level->IsComplete())
            ids.push_back(level->ID());
    return ids;
}

// [SECTION] loading

void AchievementManager::InitBaseList(const nlohmann::json* records) {
    // An empty array is refused like a missing one, so a list that loads has at least one level.
    if (!records || !records->is_array() || records->empty())
        throw std::runtime_error("[AchievementManager] InitBaseList json is null or empty");
    const json::Context ctx("the achievement base list");
    // The new list is built in locals and moved into the members at the end. A malformed record or
    // a repeated id throws before that, which leaves the previous list, chains and claims as they
    // were.
    std::map<int32_t, AchievementPtr> list;
    std::vector<Achievement*> order;
    for (size_t k = 0; k < records->size(); ++k) {
        const auto record =
            GameLogic::JSON::JSON_AchievementBase::Read((*records)[k], ctx.Element(k));
        auto level = std::make_shared<Achievement>(record);
        // emplace doesn't overwrite: for an id already in the map it returns false in second,
        // which is how a repeat is found.
        if (!list.emplace(record.id, level).second)
            throw std::runtime_error("[AchievementManager] InitBaseList repeated id " +
                                     std::to_string(record.id));
        // The raw pointer stays good after the move below, because the map's shared_ptr owns the
        // level and moving the map doesn't move the level itself.
        order.push_back(level.get());
    }
    _baseList = std::move(list);
    _order = std::move(order);
    // Chains refer to the old levels: they are built again with the progress.
    _chains.clear();
    _shownList.clear();
    // Forgetting running claims makes their late answers harmless to the new list: the outcome
    // handlers act only if erase finds the id in this set.
    _claiming.clear();
}

void AchievementManager::Init() {
    AchievementHelper::Instance()->Init();
}

// Applies stored progress to the levels of the base list, so InitBaseList has to run first. A null
// pointer or a JSON null skips the records but still builds the chains and completes the loader.
void AchievementManager::ParseUserAchievements(const nlohmann::json* records) {
    try {
        const json::Context ctx("the stored achievements");
        if (records && !records->is_null()) {
            const auto& list = json::AsArray(*records, ctx);
            for (size_t k = 0; k < list.size(); ++k) {
                const auto record =
                    GameLogic::JSON::JSON_BaseDataAchievement::Read(list[k], ctx.Element(k));
                Achievement* target = nullptr;
                // The range is tested before the cast to 32 bits. Without it an id such as
                // 4294967297 would wrap to 1 and put its progress on another level.
                if (record.i >= INT32_MIN && record.i <= INT32_MAX) {
                    const auto it = _baseList.find(static_cast<int32_t>(record.i));
                    if (it != _baseList.end())
                        target = it->second.get();
                }
                // A record whose id isn't a key of the base list may carry the achievement id
                // instead, so that is tried next; the first match in base list order wins.
                if (!target)
                    for (auto* level : _order)
                        if (level->AchievementID() == record.i) {
                            target = level;
                            break;
                        }
                // A record that matches neither way is skipped, so progress for a level that left
                // the base list doesn't fail the load.
                if (target)
                    target->UpdateWithUserData(record);
            }
        }
        // Runs once after all records, since the level to show depends on the completion and claim
        // flags of the whole chain. Being inside the try, its exceptions reach the loader's error
        // too.
        Rebuild();
    } catch (const std::exception& e) {
        // The records' count, not their text: the report leaves the device.
        const size_t count = records && records->is_array() ? records->size() : 0;
        LoadError(std::make_exception_ptr(std::runtime_error(
                      "[AchievementManager] OnAchievement not init: " + std::to_string(count) +
                      " records. ExceptionMsg=" + e.what() + ". StackTrace=")),
                  ErrorLauncherTypes::Achievement);
        // Leaves before LoadComplete, so the loader reports either an error or completion, and the
        // platform hook below runs only after a successful load.
        return;
    }
    LoadComplete();
    // The first pair of parentheses fetches the hook, the second calls it.
    PlatformHooks::AchievementsLoaded()();
}

// Applies a save update to the levels it names. String keys, unknown ids and values that aren't
// tables are passed over, and the chains and shown list are rebuilt once at the end, even if
// nothing matched.
void AchievementManager::Update(const engine::realtime::Table& table) {
    for (const auto& entry : table) {
        if (entry.key.Type() == engine::realtime::KeyType::String)
            continue;
        const auto it = _baseList.find(entry.key.Number());
        const auto* values = entry.value.If<engine::realtime::Table>();
        if (it == _baseList.end() || !values)
            continue;
        it->second->Update(*values);
    }
    Rebuild();
}

std::vector<Achievement*> AchievementManager::FirstLevels() const {
    std::vector<Achievement*> out;
    for (auto* level : _order)
        if (level->Level() == 1)
            out.push_back(level);
    return out;
}

// Links the levels, then derives the chains and the shown list from the links. The order matters:
// chains follow NextLevel, and the choice of the shown level reads the chains. The shown list
// comes out in base list order, so an earlier SortShownList is undone here.
void AchievementManager::Rebuild() {
    for (auto* a : _order) {
        Achievement* next = nullptr;
        // Looks for the same sub id one level higher and takes the first match. A gap ends the
        // chain: with levels 1, 2 and 4, level 2 gets no next and level 4 is in no chain.
        for (auto* b : _order)
            if (b != a && b->AchievementSubID() == a->AchievementSubID() &&
                b->Level() == a->Level() + 1) {
                next = b;
                break;
            }
        a->SetNextLevel(next);
    }
    _chains.clear();
    const auto firsts = FirstLevels();
    for (auto* first : firsts) {
        // A second level 1 of one sub id would head the same chain again:
        // the first one in the base list keeps it.
        if (_chains.count(first->AchievementSubID()))
            continue;
        auto& chain = _chains[first->AchievementSubID()];
        // Starts at level 1, so a sub id without a level 1 has no chain and the lookups return
        // null for it. The walk stops at 100 levels.
        for (Achievement* l = first; l && chain.size() < 100; l = l->NextLevel())
            chain.push_back(l);
    }
    _shownList.clear();
    for (auto* first : firsts) {
        // Skips a repeated level 1, which would otherwise add the same achievement to the shown
        // list twice. The lookup can't fail, as the loop above made a chain for each first level.
        if (_chains.at(first->AchievementSubID()).front() != first)
            continue;
        if (auto* shown = GetLastSuitableToProcessAchievementLevel(first->AchievementSubID()))
            _shownList.push_back(shown);
    }
}

// [SECTION] lookups

const std::vector<Achievement*>* AchievementManager::Chain(int64_t subId) const {
    // The returned pointer refers into _chains, so it must not be kept across Rebuild or
    // InitBaseList, which clear the map.
    const auto it = _chains.find(subId);
    return it == _chains.end() ? nullptr : &it->second;
}

Achievement* AchievementManager::GetAchievementBySubID(int64_t fullId) const {
    // Integer division drops the last two digits to get the sub id: 1203 looks in chain 12 for the
    // level whose achievement id is 1203.
    if (const auto* chain = Chain(fullId / 100))
        for (auto* level : *chain)
            if (level->AchievementID() == fullId)
                return level;
    return nullptr;
}

Achievement* AchievementManager::GetFirstHasNotTakenRewardLevel(int64_t subId) const {
    if (const auto* chain = Chain(subId))
        for (auto* level : *chain)
            if (level->IsComplete() && !level->HasTakenReward())
                return level;
    return nullptr;
}

Achievement* AchievementManager::GetFirstUncompletedLevel(int64_t subId) const {
    if (const auto* chain = Chain(subId))
        for (auto* level : *chain)
            if (!level->IsComplete())
                return level;
    return nullptr;
}

Achievement* AchievementManager::GetLastCompletedLevel(int64_t subId) const {
    if (const auto* chain = Chain(subId))
        for (auto it = chain->rbegin(); it != chain->rend(); ++it)
            if ((*it)->IsComplete())
                return *it;
    return nullptr;
}

// Picks the level to show: first a completed one with its reward waiting, then the first
// unfinished one, then the last completed. With level 1 claimed, 2 completed and 3 unfinished it
// gives 2, and after the claim of 2 it gives 3. Once everything is claimed, the chain's last level
// stays. Null means that the sub id has no chain.
Achievement* AchievementManager::GetLastSuitableToProcessAchievementLevel(int64_t subId) const {
    if (auto* level = GetFirstHasNotTakenRewardLevel(subId))
        return level;
    if (auto* level = GetFirstUncompletedLevel(subId))
        return level;
    return GetLastCompletedLevel(subId);
}

// A bubble sort that puts the greater level first, by Achievement's operator<. Equal neighbours
// aren't swapped, so they keep their order. The bound is written pass + 1 < size because size - 1
// would wrap around for an empty list.
void AchievementManager::SortShownList() {
    auto& list = _shownList;
    for (size_t pass = 0; pass + 1 < list.size(); ++pass)
        for (size_t k = 0; k + 1 < list.size() - pass; ++k)
            if (*list[k] < *list[k + 1])
                std::swap(list[k], list[k + 1]);
}

// Replaces the entry with the same sub id in place, so the achievement keeps its position after a
// claim; one not yet listed goes to the end. Null, the result for a sub id without a chain, is
// ignored.
void AchievementManager::UpdateAchievementInShownList(Achievement* level) {
    if (!level)
        return;
    for (auto*& shown : _shownList)
        if (shown->AchievementSubID() == level->AchievementSubID()) {
            shown = level;
            return;
        }
    _shownList.push_back(level);
}

// Counts achievements, not levels: a chain with two waiting rewards has one shown entry and adds
// 1.
int32_t AchievementManager::GetNotificationsCount() const {
    int32_t count = 0;
    for (const auto* shown : _shownList)
        if (shown->IsComplete() && !shown->HasTakenReward())
            ++count;
    return count;
}

// [SECTION] claims

void AchievementManager::GetAchievementReward(int64_t achFullID, int64_t achSubID,
                                              RewardHandler handler) {
    Achievement* level = nullptr;
    if (const auto* chain = Chain(achSubID))
        for (auto* l : *chain)
            if (l->AchievementID() == achFullID)
                level = l;
    // An unknown chain or an id outside it is refused at once, before any request is made.
    if (!level) {
        if (handler)
            handler(false);
        return;
    }
    GetAchievementReward(level, std::move(handler));
}

void AchievementManager::GetAchievementReward(Achievement* level, RewardHandler handler) {
    // Only a level of the base list is claimed, once at a time, and only
    // while its reward is waiting: a second tap cannot claim twice.
    const auto it = level ? _baseList.find(level->ID()) : _baseList.end();
    // The pointer is compared as well as the id, so a level left over from a replaced base list is
    // refused even if the new list has the same id.
    if (it == _baseList.end() || it->second.get() != level || level->HasTakenReward() ||
        _claiming.count(level->ID())) {
        if (handler)
            handler(false);
        return;
    }
    // Checked before the claim is recorded, so a refusal for lack of a slot leaves nothing in
    // _claiming and the player can try again.
    if (level->RType() == Achievement::RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE &&
        !CheckEmptyChestSlot()) {
        if (handler)
            handler(false);
        return;
    }
    _claiming.insert(level->ID());
    // Shares ownership of the level with both outcome handlers, so it outlives the request even if
    // InitBaseList replaces the list meanwhile.
    const std::shared_ptr<Achievement> keep = it->second;
    auto request =
        std::make_shared<AjaxRequest>(WebUrls::GET_ACHIEVEMENT_REWARD_URL() +
                                      RequestKeys::Param(RequestKeys::IdKey, level->ID()));
    // Failed attempts are retried by the runner; the claim's one outcome is
    // its answer, or a refusal once the runner gives up.
    request->OnComplete += [this, keep, handler](const AjaxResult& answer, AjaxRequest&) {
        // The instance is compared first, so no member is touched if this manager is gone. erase
        // returns 1 just once per claim, so a second outcome, or one from before a new base list,
        // does nothing.
        if (engine::LazyInstanceIfExists<AchievementManager>() == this &&
            _claiming.erase(keep->ID()))
            OnAchievementsRewardTaken(keep.get(), answer.ToString(), handler);
    };
    request->OnFail += [this, keep, handler](const AjaxResult&, AjaxRequest&) {
        if (engine::LazyInstanceIfExists<AchievementManager>() == this &&
            _claiming.erase(keep->ID())) {
            engine::Log::Warning("[AchievementManager] claim of {} failed for good", keep->ID());
            if (handler)
                handler(false);
        }
    };
    // Sent last, after the claim is recorded and both handlers are attached, so that no outcome
    // can be missed.
    Ajax::Request(request);
}

void AchievementManager::OnAchievementsRewardTaken(Achievement* level, const std::string& answer,
                                                   const RewardHandler& handler) {
    const json::Context ctx("the achievement reward answer");
    bool granted = false;
    try {
        const auto reward =
            GameLogic::JSON::JSON_AchievementReward::Read(json::ParseObject(answer, ctx), ctx);
        // Set before the reward is added: if adding it throws a json error, the handler still
        // hears that the server granted the claim.
        granted = reward.result;
        if (granted) {
            // Must come before the shown level is chosen again below; otherwise the level just
            // claimed would be picked once more.
            level->SetHasTakenReward(true);
            ProcessAndAddReward(*level, reward);
        }
    } catch (const json::Error& e) {
        engine::Log::Warning("[AchievementManager] unreadable reward answer ({} bytes): {}",
                             answer.size(), e.what());
    }
    UpdateAchievementInShownList(
        GetLastSuitableToProcessAchievementLevel(level->AchievementSubID()));
    // The handler and then the event run after the shown list is updated, so both already see the
    // next level.
    if (handler)
        handler(granted);
    OnAchievementRewardTaken(*level);
}

void AchievementManager::ProcessAndAddReward(
    Achievement& level, const GameLogic::JSON::JSON_AchievementReward& answer) {
    // Currency amounts come from the level itself, while the chest's id and slot come from the
    // server's answer. Handled types return; NONE and unknown values fall through to the report at
    // the end.
    switch (level.RType()) {
        case Achievement::RewardType::ACHIEVEMENT_REWARD_VCUR:
            ProfileRewards::AddCurrency(level.Reward(), 0);
            return;
        case Achievement::RewardType::ACHIEVEMENT_REWARD_RCUR:
            ProfileRewards::AddCurrency(0, level.Reward());
            return;
        case Achievement::RewardType::ACHIEVEMENT_REWARD_CHEST_TYPE: {
            if (answer.shChests) {
                // A pair with a string first makes nlohmann build an object, {"ch": ...}, rather
                // than an array.
                const nlohmann::json shop = {{"ch", *answer.shChests}};
                LocalUser::ParseChestsToBuy(&shop);
            }
            const int32_t id = answer.rDId.value_or(0);
            const int32_t slot = answer.rDSlot.value_or(0);
            if (!ProfileRewards::AddChest(id, slot))
                ExceptionAnalytic::Instance()->AddException(
                    "[AchievementManager.ProcessAndAddReward(...)] Cant find chest by ID. ID={0}, "
                    "Slot={1}",
                    id, slot);
            return;
        }
        case Achievement::RewardType::NONE:
            break;
    }
    ExceptionAnalytic::Instance()->AddException(
        "[AchievementManager.ProcessAndAddReward(...)] Cant process achievement reward type. "
        "Achievement={0}",
        level.ToString());
}

// Returns at once and doesn't wait for the popup, so a claim refused here has to be started again
// by the player.
bool AchievementManager::CheckEmptyChestSlot() {
    if (ProfileRewards::FirstEmptyChestSlot() != -1)
        return true;
    if (auto* popup = GameUI::PopupManager::Instance()->ShowPopup<GameUI::PromptPopup>(
            PopupType::PromptPopup)) {
        popup->FillWithLocalization("Popups/txtNoEmptyChestSlotTitle",
                                    "Popups/txtNoEmptyChestSlotMsg");
        // The listener captures nothing, so it doesn't depend on the manager when the popup
        // closes. Any result but yes just closes it.
        popup->AddDestroyEventListener([](const std::string& result) {
            if (result != GameUI::PromptPopup::YES_BTN_CLICKED)
                return;
            auto* windows = GameUI::WindowsManager::Instance();
            try {
                if (windows)
                    windows->FadeOutShow(GameUI::WindowType::Contracts);
            } catch (const std::exception& e) {
                engine::Log::Warning("[AchievementManager] no contracts window: {}", e.what());
            }
        });
    }
    return false;
}

// [SECTION] last battle

void AchievementManager::CollectDoneAchievements(
    std::vector<std::shared_ptr<Achievement>>& rowAchievements) {
    if (rowAchievements.empty())
        return;
    // Appends, so rows from several calls pile up until GetDoneAchievements takes them. Clearing
    // the caller's list afterwards keeps a repeated call from adding the same rows again.
    _lastBattle.insert(_lastBattle.end(), rowAchievements.begin(), rowAchievements.end());
    rowAchievements.clear();
}

std::vector<std::shared_ptr<Achievement>> AchievementManager::GetDoneAchievements() {
    auto out = std::move(_lastBattle);
    // A moved-from vector has unspecified content, so it is cleared to make the next call return
    // an empty list.
    _lastBattle.clear();
    return out;
}

void AchievementManager::UnloadResource() {
    for (auto* level : _order)
        level->UnloadIco();
}
