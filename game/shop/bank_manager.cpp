/*
 * Holds the bank's offers for the single instance and derives from them the set packs still on
 * sale to this player. Init requests the text, OnLoad rebuilds the lists one after another, and
 * the load is reported complete after the last. The derived list depends on the full pack list,
 * the bought ids and expiry, so it is filtered again after a load and when a set pack's timer
 * ends, while a purchase takes out its one pack directly. Listeners hear of these changes through
 * OnUniqueSetPacksListChangedEvent.
 */
#include "game/shop/bank_manager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/singleton.h"
#include "game/net/data_cache_manager.h"
#include "game/profile/duration_manager.h"
#include "game/profile/inventory.h"

namespace {
// The sort is stable, so offers with equal Order keep the server's sequence: a(2), b(1), c(2)
// becomes b, a, c.
template <class T>
void SortByOrder(std::vector<std::shared_ptr<T>>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->Order < b->Order; });
}
}  // namespace

BankManager* BankManager::Instance() {
    return engine::LazyInstance<BankManager>();
}
BankManager::BankManager() = default;
BankManager::~BankManager() = default;

void BankManager::Init(std::vector<int32_t> boughtSetPackIds) {
    Clear();
    DataCacheManager::Instance()->Get(
        DataCache::CacheType::Bank, [this](const std::string& text) { return OnLoad(text); },
        [this](DataCache::CacheType, const std::string& reason) {
            // The reason is wrapped as an exception_ptr, the same shape OnLoad reports, so the
            // error handler meets one type from both.
            LoadError(std::any(std::make_exception_ptr(std::runtime_error(reason))),
                      ErrorLauncherTypes::ShopManager);
        });
    _boughtSetPacksIDs = std::move(boughtSetPackIds);
    _onDurationEnd = DurationManager::OnEnd.Subscribe(
        [this](const std::shared_ptr<IItemWithDuration>& owner) { OnDurationEnd(owner); });
}

// The bought ids go too, so Init stores its argument after this call. No change event is raised
// here.
void BankManager::Clear() {
    gemPacks.clear();
    moneyPacks.clear();
    allSetPacks.clear();
    _uniqueSetPacks.clear();
    _boughtSetPacksIDs.clear();
    premiums.clear();
}

bool BankManager::OnLoad(const std::string& text) {
    try {
        GameLogic::JSON::JSON_BankAnswer answer;
        try {
            answer = GameLogic::JSON::JSON_BankAnswer::Parse(text);
        } catch (const catalogue::ReadError& e) {
            // Adds which answer failed to the reader's message; the outer catch then handles it
            // like the other failures.
            throw std::runtime_error(std::string("the bank catalogue answer: ") + e.what());
        }
        if (!answer.result)
            throw std::runtime_error("[BankManager] OnBaseLists response is null or false");
        // Tests that the key was present, not that it held records: an empty bpack array passes
        // and gives an empty list.
        if (!answer.bpack)
            throw std::runtime_error("[BankManger] OnLoad Sets has empty");
        {
            // The inner block ends the lock before UpdateUniquePacksList raises its event, so
            // listeners do not run with this mutex held.
            std::lock_guard lock(_lockSetsPack);
            allSetPacks.clear();
            for (const auto& record : *answer.bpack)
                allSetPacks.push_back(BankSetPack::Create(record));
            SortByOrder(allSetPacks);
        }
        SetBoughtSetPacksIDs(_boughtSetPacksIDs);
        UpdateUniquePacksList();
        if (!answer.bmon)
            throw std::runtime_error("[BankManger] OnLoad Money has empty");
        {
            // Money records carry no order key, so this list stays in the answer's sequence and is
            // not sorted.
            std::lock_guard lock(_lockMoneyPack);
            moneyPacks.clear();
            for (const auto& record : *answer.bmon)
                moneyPacks.push_back(std::make_shared<BankMoneyPack>(record));
        }
        // By now the set and money packs are already replaced and the unique-list event raised; a
        // missing bgem does not undo that.
        if (!answer.bgem)
            throw std::runtime_error("[BankManger] OnLoad Gems has empty");
        {
            std::lock_guard lock(_lockGemPack);
            gemPacks.clear();
            for (const auto& record : *answer.bgem)
                gemPacks.push_back(std::make_shared<BankGemPack>(record));
            SortByOrder(gemPacks);
        }
        if (!answer.prem)
            throw std::runtime_error("[BankManger] OnLoad premiums has empty");
        {
            std::lock_guard lock(_lockPremiums);
            premiums.clear();
            for (const auto& record : *answer.prem)
                premiums.push_back(std::make_shared<BankPremium>(record));
            SortByOrder(premiums);
        }
        OnProgressChanged(100);
        LoadComplete();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        // current_exception is valid only inside the catch block, so it has to be captured here.
        LoadError(std::any(std::current_exception()), ErrorLauncherTypes::ShopManager);
        return false;
    }
}

void BankManager::UpdateUniquePacksList() {
    SetUniqueSetPacks(allSetPacks);
}

// Filters into a local vector and moves it in at the end, so packs may even be the list
// UniqueSetPacks returns. With orders 3, 1, 2 for ids 5, 6, 7 and id 6 bought, the result is 7, 5.
// The event is raised even if nothing changed.
void BankManager::SetUniqueSetPacks(const std::vector<std::shared_ptr<BankSetPack>>& packs) {
    BankManager* self = Instance();
    std::vector<std::shared_ptr<BankSetPack>> unique;
    for (const auto& pack : packs) {
        const bool bought =
            std::find(self->_boughtSetPacksIDs.begin(), self->_boughtSetPacksIDs.end(), pack->ID) !=
            self->_boughtSetPacksIDs.end();
        if (!pack->IsExpired() && !bought)
            unique.push_back(pack);
    }
    SortByOrder(unique);
    self->_uniqueSetPacks = std::move(unique);
    self->OnUniqueSetPacksListChangedEvent();
}

void BankManager::OnSetPackBuyed(const std::shared_ptr<BankSetPack>& pack) {
    // A null pack or an id already recorded returns without raising the event, so a repeated
    // purchase report has no effect.
    if (!pack || std::find(_boughtSetPacksIDs.begin(), _boughtSetPacksIDs.end(), pack->ID) !=
                     _boughtSetPacksIDs.end())
        return;
    _boughtSetPacksIDs.push_back(pack->ID);
    // Compares pointers, not ids: the pack has to be the object held in the list.
    std::erase(_uniqueSetPacks, pack);
    SortByOrder(_uniqueSetPacks);
    OnUniqueSetPacksListChangedEvent();
}

bool BankManager::IsSetPackUpToDate(const BankSetPack& pack) {
    const int64_t start = BankDateSeconds(pack.StartDate);
    const int64_t end = BankDateSeconds(pack.EndDate);
    const int64_t now = Inventory::Instance()->ServerTime();
    // Both bounds are strict: with a window of 100 to 200, 150 is open while 100 and 200 are
    // closed. A missing start counts as the lowest int32 value and so lies before the present.
    // Without an end the window test fails, and the last clause accepts the pack whatever its
    // start.
    return (start < now && now < end) || !pack.EndDate;
}

void BankManager::OnDurationEnd(const std::shared_ptr<IItemWithDuration>& owner) {
    // Timers of other kinds of item arrive here as well; the cast gives null for those, and for a
    // null owner.
    if (dynamic_cast<const BankSetPack*>(owner.get()))
        UpdateUniquePacksList();
}

void BankManager::UnloadResource() {
    for (const auto& pack : allSetPacks) {
        pack->Ico();
        pack->IcoBig();
        pack->UnloadIcons();
    }
}

// This getter and the ones below return the instance's own vectors, not copies, so iterators must
// not be kept across a Clear or a new load.
const std::vector<std::shared_ptr<BankGemPack>>& BankManager::GemPacks() {
    return Instance()->gemPacks;
}
const std::vector<std::shared_ptr<BankMoneyPack>>& BankManager::MoneyPacks() {
    return Instance()->moneyPacks;
}
const std::vector<std::shared_ptr<BankSetPack>>& BankManager::AllSetPacks() {
    return Instance()->allSetPacks;
}
const std::vector<std::shared_ptr<BankSetPack>>& BankManager::UniqueSetPacks() {
    return Instance()->_uniqueSetPacks;
}
const std::vector<int32_t>& BankManager::BoughtSetPacksIDs() {
    return Instance()->_boughtSetPacksIDs;
}
// An empty optional clears the ids. The unique list is not filtered again here; OnLoad does that
// with its next call.
void BankManager::SetBoughtSetPacksIDs(std::optional<std::vector<int32_t>> ids) {
    Instance()->_boughtSetPacksIDs = ids ? std::move(*ids) : std::vector<int32_t>{};
}
const std::vector<std::shared_ptr<BankPremium>>& BankManager::Premiums() {
    return Instance()->premiums;
}
