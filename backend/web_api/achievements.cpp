/*
 * Holds the achievement templates, records progress towards them and pays out their rewards. Load
 * fills the templates, Attach supplies the store, the chests and the level lookup, and Register
 * adds the claim route. Count marks progress complete and Claim later turns that into a reward,
 * with the store carrying the state between them. Until Attach has run, progress is dropped, the
 * user list is empty and claims are refused.
 */
#include "backend/web_api/achievements.h"

#include <set>

#include "backend/web/web_params.h"
#include "backend/web_api/service_lock.h"
#include "engine/core/log.h"
#include "engine/json/json_read.h"

namespace backend {
namespace {

namespace json = engine::json;

// Answers a claim for an unknown id, for a service not attached yet, and for a chest reward whose
// type the chests service does not have.
constexpr int32_t kNotFound = 200;
constexpr int32_t kNotCompleted = 240;
constexpr int32_t kAlreadyTaken = 241;
constexpr int32_t kLowLevel = 242;
constexpr int32_t kNoFreeSlot = 227;
// Both ends count, so an account has five chest slots, 1 to 5.
constexpr int32_t kFirstChestSlot = 1;
constexpr int32_t kLastChestSlot = 5;

}  // namespace

// The new list is built aside and moved in at the end, so a failed load keeps the old templates.
// Here one bad entry rejects the whole file; "id" and "i" are required, the other fields have
// defaults, and a file without "ach" gives an empty list.
bool AchievementService::Load(const std::filesystem::path& file, std::string* error) {
    try {
        const Json seed = json::ParseFile<Json>(file);
        const json::Context ctx(file.string());
        json::AsObject(seed, ctx);
        std::vector<AchievementTemplate> templates;
        std::set<int32_t> ids;
        if (const Json* list = json::ArrayOr(seed, "ach", ctx)) {
            for (size_t k = 0; k < list->size(); ++k) {
                const auto at = ctx.Member("ach").Element(k);
                const Json& o = json::AsObject((*list)[k], at);
                AchievementTemplate t;
                t.id = json::Read<int32_t>(o, "id", at);
                t.fullId = json::Read<std::string>(o, "i", at);
                t.target = json::ReadOr<int32_t>(o, "v", 0, at);
                t.reward = json::ReadOr<int32_t>(o, "r", 0, at);
                t.level = json::ReadOr<int32_t>(o, "ul", 0, at);
                t.rewardType = json::ReadOr<int32_t>(o, "rT", 0, at);
                t.enabled = json::ReadOr<bool>(o, "ena", true, at);
                // Template looks up by id and returns the first match, so a second entry with the
                // same id could never be reached.
                if (!ids.insert(t.id).second)
                    at.Member("id").Fail("repeats an id");
                templates.push_back(std::move(t));
            }
        }
        const ServiceLock lock(store_, mutex_);
        templates_ = std::move(templates);
    } catch (const json::Error& e) {
        if (error)
            *error = e.what();
        return false;
    }
    return true;
}

void AchievementService::Attach(Store& store, ChestService& chests,
                                std::function<int32_t(uint32_t)> level) {
    std::lock_guard lock(mutex_);
    store_ = &store;
    chests_ = &chests;
    level_ = std::move(level);
}

void AchievementService::Register(WebServer& server) {
    server.RegisterRoute("pl", "ra", [this](const WebRequest& r) { return Claim(r); });
}

// Returns a copy, which stays valid after the lock is released even if Load replaces the list.
std::optional<AchievementTemplate> AchievementService::Template(int32_t id) const {
    const ServiceLock lock(store_, mutex_);
    for (const auto& t : templates_)
        if (t.id == id)
            return t;
    return std::nullopt;
}

Json AchievementService::BaseList() const {
    const ServiceLock lock(store_, mutex_);
    Json ach = Json::array();
    for (const auto& t : templates_)
        ach.push_back({{"id", t.id},
                       {"i", t.fullId},
                       {"v", t.target},
                       {"r", t.reward},
                       {"ul", t.level},
                       {"rT", t.rewardType},
                       {"ena", t.enabled}});
    return ach;
}

Json AchievementService::UserAchievements(uint32_t userId) const {
    Json uach = Json::array();
    if (!store_)
        return uach;
    for (const auto& p : store_->Achievements(userId))
        uach.push_back({{"i", p.templateId}, {"v", p.value}, {"c", p.complete}, {"r", p.taken}});
    return uach;
}

// The value is the new total, not an amount to add. Unknown template ids are ignored.
void AchievementService::Count(uint32_t userId, int32_t templateId, int32_t value) {
    const auto t = Template(templateId);
    if (!t || !store_)
        return;
    auto progress = store_->Achievement(userId, templateId)
                        .value_or(AchievementProgress{.templateId = templateId});
    progress.value = value;
    // Completion sticks: with a target of 50, a value of 50 completes the level, and a later 10
    // lowers the stored value but leaves it complete. A target of 0 is met by the first count that
    // is not negative.
    progress.complete = progress.complete || value >= t->target;
    store_->PutAchievement(userId, progress);
}

Json AchievementService::Claim(const WebRequest& r) {
    const auto id = ParseInt(r.Query("id"));
    // Looked up before the lock below, because Template takes a lock on the same mutex.
    const auto t = id ? Template(*id) : std::nullopt;
    if (!t || !store_ || !chests_)
        return Envelope(false, r.page, kNotFound);
    // One claim at a time per backend: the check and the credit go together.
    const ServiceLock lock(store_, mutex_);
    chests_->EnsureAccount(r.userId);
    auto progress = store_->Achievement(r.userId, t->id);
    if (!progress || !progress->complete)
        return Envelope(false, r.page, kNotCompleted);
    if (progress->taken)
        return Envelope(false, r.page, kAlreadyTaken);
    // Without a level function the level requirement is not checked.
    if (level_ && level_(r.userId) < t->level)
        return Envelope(false, r.page, kLowLevel);
    Json answer = Envelope(true, r.page);
    Wallet wallet = store_->GetWallet(r.userId);
    if (t->rewardType == kSoftCurrency) {
        wallet.money += t->reward;
    } else if (t->rewardType == kHardCurrency) {
        wallet.gems += t->reward;
    } else if (t->rewardType == kChest) {
        const Json chest = chests_->ChestOfType(t->reward);
        if (chest.is_null())
            return Envelope(false, r.page, kNotFound);
        int32_t slot = kFirstChestSlot;
        // Takes the lowest free slot: with 1 and 2 filled it stops at 3. With all five filled it
        // ends at 6, and the claim is refused before anything is written, so the player can free a
        // slot and try again.
        for (; slot <= kLastChestSlot; ++slot)
            if (!store_->ChestInSlot(r.userId, slot))
                break;
        if (slot > kLastChestSlot)
            return Envelope(false, r.page, kNoFreeSlot);
        const int32_t chestId = chest.value("i", 0);
        store_->PutChest(r.userId, {slot, chestId, chest.value("rC", 0), 0, ""});
        // Tells the client which slot the chest went into and which chest it is.
        answer["rD"] = {{"sl", slot}, {"i", chestId}};
        answer["sh"] = {{"ch", chests_->Offered()}};
    }
    // For a chest reward the wallet goes back as it was read.
    store_->SetWallet(r.userId, wallet);
    // Set only after the reward is stored, and every refusal returns before this point, so a
    // refused claim stays open while a paid one answers 241 from now on.
    progress->taken = true;
    store_->PutAchievement(r.userId, *progress);
    engine::Log::Info("[Achievements] user {} claimed level {}", r.userId, t->id);
    return answer;
}

}  // namespace backend
