// [SECTION] settings and state   today's record, made and renewed
// [SECTION] routes               replace, claim, claim all

#include "backend/web_api/contracts.h"

#include <algorithm>
#include <utility>

#include "backend/web/web_params.h"
#include "backend/web_api/service_lock.h"

namespace backend {
namespace {

// Also the number of claims ClaimAll asks for, and Record packs exactly this many ids, so these
// change together.
constexpr int32_t kPlaces = 3;
constexpr int32_t kIncorrectSlot = 227;  // no free chest slot for the reward
constexpr int32_t kRewardMoney = 1;
constexpr int32_t kRewardGems = 2;

}  // namespace

// [SECTION] settings and state

void Contracts::SetSettings(ContractSettings settings) {
    const ServiceLock lock(store_, mutex_);
    settings_ = settings;
}

ContractSettings Contracts::Settings() const {
    const ServiceLock lock(store_, mutex_);
    return settings_;
}

// Has to run before any call that reads or writes a record: those use store_, catalogues_,
// ensureAccount_ and now_ unchecked. Store and catalogues are kept as pointers, so both must
// outlive this object.
void Contracts::Attach(Store& store, const Catalogues& catalogues,
                       std::function<void(uint32_t)> ensureAccount, std::function<int64_t()> now) {
    std::lock_guard lock(mutex_);
    store_ = &store;
    catalogues_ = &catalogues;
    ensureAccount_ = std::move(ensureAccount);
    now_ = std::move(now);
}

Json Contracts::TodayJson(uint32_t userId) {
    return Record(Today(userId));
}

StoredContracts Contracts::Today(uint32_t userId) {
    const ServiceLock lock(store_, mutex_);
    return TodayLocked(userId);
}

// Replaces the whole record as given; ids, count and times are not checked here.
void Contracts::Put(uint32_t userId, const StoredContracts& contracts) {
    const ServiceLock lock(store_, mutex_);
    ensureAccount_(userId);
    store_->PutContracts(userId, contracts);
}

// Both Today and the three routes come through here, so even a plain read may create or renew the
// record. The result is a copy: a caller that changes it must put it back into the store.
StoredContracts Contracts::TodayLocked(uint32_t userId) {
    ensureAccount_(userId);
    const int64_t now = now_();
    auto stored = store_->Contracts(userId);
    if (!stored) {
        StoredContracts fresh;
        fresh.allowCancel = true;
        // Set before the picks below, because Pick takes its starting point from nextTime.
        fresh.nextTime = now + settings_.period;
        int32_t first = 0;
        if (settings_.tutorialOpen) {
            fresh.ids[0] = kTutorialId;
            first = 1;
        }
        // Each id is stored before the next pick, which is how the three stay different. When
        // templates run out, Pick gives 0 and the place counts as empty.
        for (int32_t i = first; i < kPlaces; ++i)
            fresh.ids[i] = Pick(userId, fresh, i);
        store_->PutContracts(userId, fresh);
        return fresh;
    }
    // A new set: the places whose reward was taken get new contracts.
    const bool anyEmpty = std::count(std::begin(stored->ids), std::end(stored->ids), 0) > 0;
    // Both conditions are needed: a set with no empty place stays as it is however late it gets.
    // With ids 12, 0, 31 after nextTime, only the middle place is drawn again.
    if (now >= stored->nextTime && anyEmpty) {
        for (int32_t i = 0; i < kPlaces; ++i)
            if (stored->ids[i] == 0)
                stored->ids[i] = Pick(userId, *stored, i);
        // Three claims not yet turned in through ClaimAll are lost here, and counting starts over.
        stored->completed = 0;
        stored->allowCancel = true;
        stored->nextTime = now + settings_.period;
        store_->PutContracts(userId, *stored);
    }
    return *stored;
}

// Ids 1 to 249 of the base catalogue, sorted so that Pick does not depend on the catalogue's
// order. The upper bound keeps the tutorial contract out of the draw.
std::vector<int32_t> Contracts::Templates() const {
    std::vector<int32_t> ids;
    const Json base = catalogues_->Get(CatalogueKind::Base);
    if (const auto it = base.find("dquest"); it != base.end() && it->is_array())
        for (const Json& t : *it)
            if (const int32_t id = t.value("i", 0); id > 0 && id < kTutorialId)
                ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Unlike Templates this does not filter by id, so the tutorial's record is found too. An unknown
// id gives a null Json, which Claim tests for.
Json Contracts::TemplateRecord(int32_t id) const {
    const Json base = catalogues_->Get(CatalogueKind::Base);
    if (const auto it = base.find("dquest"); it != base.end() && it->is_array())
        for (const Json& t : *it)
            if (t.value("i", 0) == id)
                return t;
    return nullptr;
}

// A template not listed today, spread over accounts; 0 when none is left.
int32_t Contracts::Pick(uint32_t userId, const StoredContracts& today, int32_t salt) const {
    const auto ids = Templates();
    if (ids.empty())
        return 0;
    // The same account, nextTime and salt give the same start. User 3, nextTime 7200, salt 1 and
    // ten templates: 21 + 2 + 5 = 28, so index 8; the search then goes on to 9, 0, 1 and so on
    // past ids already listed.
    const size_t start =
        (size_t{userId} * 7 + static_cast<size_t>(today.nextTime / 3600) + size_t(salt) * 5) %
        ids.size();
    for (size_t k = 0; k < ids.size(); ++k) {
        const int32_t id = ids[(start + k) % ids.size()];
        if (std::find(std::begin(today.ids), std::end(today.ids), id) == std::end(today.ids))
            return id;
    }
    return 0;
}

// Stores the chest at once, so callers make their other checks first and change their own record
// only after it succeeds.
OwnedChest Contracts::GrantChest(uint32_t userId, int32_t chestType) {
    OwnedChest chest;
    const Json shop = catalogues_->Get(CatalogueKind::Shop);
    if (const auto ch = shop.find("ch"); ch != shop.end() && ch->contains("items"))
        for (const Json& c : (*ch)["items"])
            if (c.value("t", -1) == chestType) {
                chest.chestId = c.value("i", 0);
                chest.rollsLeft = c.value("rC", 0);
                break;
            }
    if (chest.chestId == 0)
        return chest;
    for (int32_t slot = 1; slot <= 4; ++slot)
        if (!store_->ChestInSlot(userId, slot)) {
            chest.slot = slot;
            store_->PutChest(userId, chest);
            return chest;
        }
    // The id was filled in before the slot search; left in place, callers would report a chest
    // that was never stored.
    chest.chestId = 0;
    return chest;
}

Json Contracts::Record(const StoredContracts& c) {
    // One byte per place, the first lowest: ids 12, 250, 0 give 12 + 250 * 256 = 64012. An id
    // above 255 would lose its high bits.
    const uint32_t packed = (static_cast<uint32_t>(c.ids[0]) & 255u) |
                            ((static_cast<uint32_t>(c.ids[1]) & 255u) << 8) |
                            ((static_cast<uint32_t>(c.ids[2]) & 255u) << 16);
    return {{"c", static_cast<int32_t>(packed)},
            {"nT", c.nextTime},
            {"ac", c.allowCancel},
            {"cqNum", c.completed}};
}

int32_t Contracts::Index(const WebRequest& request) {
    const auto index = ParseUserId(request.Query("ind"));
    // Gives 0 to 2, or -1 for anything else; callers must test for -1 before indexing ids.
    return index && *index < static_cast<uint32_t>(kPlaces) ? static_cast<int32_t>(*index) : -1;
}

// [SECTION] routes

void Contracts::Register(WebServer& server) {
    server.RegisterRoute("pl", "chcont", [this](const WebRequest& r) { return Replace(r); });
    server.RegisterRoute("pl", "cocont", [this](const WebRequest& r) { return Claim(r); });
    server.RegisterRoute("pl", "co3cont", [this](const WebRequest& r) { return ClaimAll(r); });
}

Json Contracts::Replace(const WebRequest& request) {
    const ServiceLock lock(store_, mutex_);
    StoredContracts today = TodayLocked(request.userId);
    const int32_t index = Index(request);
    // A new set allows one replacement at once, the next only when nextTime has come. Replaced at
    // 1000 with a period of 86400, the next is possible from 87400.
    const bool allowed = today.allowCancel || now_() >= today.nextTime;
    if (index < 0 || today.ids[index] == 0 || today.ids[index] >= kTutorialId || !allowed)
        return Envelope(false, request.page, web_code::kSystemError);
    // The old contract is still listed in today, so Pick cannot hand it back.
    const int32_t replacement = Pick(request.userId, today, index + 1);
    if (replacement == 0)
        return Envelope(false, request.page, web_code::kSystemError);
    today.ids[index] = replacement;
    today.allowCancel = false;
    // The same time governs renewal, so a replacement also puts off the refilling of emptied
    // places by a full period.
    today.nextTime = now_() + settings_.period;
    store_->PutContracts(request.userId, today);
    Json answer = Envelope(true, request.page);
    answer["result"] = Record(today);
    return answer;
}

Json Contracts::Claim(const WebRequest& request) {
    const ServiceLock lock(store_, mutex_);
    const uint32_t user = request.userId;
    StoredContracts today = TodayLocked(user);
    const int32_t index = Index(request);
    // An empty place is a reward already taken: a second claim gets nothing.
    if (index < 0 || today.ids[index] == 0)
        return Envelope(false, request.page, web_code::kSystemError);
    // Comes before the wallet and the record are touched: with no free slot the contract stays
    // claimable.
    const OwnedChest chest = GrantChest(user, kContractChestType);
    if (chest.chestId == 0)
        return Envelope(false, request.page, kIncorrectSlot);
    const Json reward = TemplateRecord(today.ids[index]);
    // Without a template record the claim still succeeds, with the chest alone.
    if (reward.is_object()) {
        Wallet wallet = store_->GetWallet(user);
        const int32_t type = reward.value("rT", 0);
        const int32_t value = reward.value("rV", 0);
        if (type == kRewardMoney)
            wallet.money += value;
        else if (type == kRewardGems)
            wallet.gems += value;
        store_->SetWallet(user, wallet);
    }
    // The zero blocks a second claim and marks the place for the next renewal.
    today.ids[index] = 0;
    ++today.completed;
    store_->PutContracts(user, today);
    Json answer = Envelope(true, request.page);
    answer["result"] = Record(today);
    answer["rD"] = {{"sl", chest.slot}, {"i", chest.chestId}};
    return answer;
}

Json Contracts::ClaimAll(const WebRequest& request) {
    const ServiceLock lock(store_, mutex_);
    StoredContracts today = TodayLocked(request.userId);
    // Counts claims since the last new set or the last ClaimAll.
    if (today.completed < kPlaces)
        return Envelope(false, request.page, web_code::kSystemError);
    const OwnedChest chest = GrantChest(request.userId, kAllThreeChestType);
    if (chest.chestId == 0)
        return Envelope(false, request.page, kIncorrectSlot);
    // Bars a second bonus for the same three claims. A refusal above leaves the count at three, so
    // the player can free a slot and retry until a renewal clears it.
    today.completed = 0;
    store_->PutContracts(request.userId, today);
    // A plain true: the client resets its own count.
    Json answer = Envelope(true, request.page);
    answer["rD"] = {{"sl", chest.slot}, {"i", chest.chestId}};
    return answer;
}

}  // namespace backend
