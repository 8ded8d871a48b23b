#pragma once
// The bank catalogue: set packs, gold packs, gem packs and premium offers,
// loaded once during start-up through the catalogue cache
// ("page=shop&act=bank"), each list in display order, and the "unique" set
// packs: those the player has not bought and whose sale has not run out.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "game/foundation/initial_load_manager.h"
#include "game/shop/bank_offers.h"

class BankManager final : public InitialLoadManager {
public:
    static BankManager* Instance();
    BankManager();
    ~BankManager() override;

    engine::Event<float> OnProgressChanged;
    engine::Event<> OnUniqueSetPacksListChangedEvent;

    // Clears, keeps the bought ids and asks the catalogue cache for the bank.
    void Init(std::vector<int32_t> boughtSetPackIds);
    void Clear();
    // Applies the answer text; true when applied. Lists rebuilt before a
    // failure keep their new contents.
    bool OnLoad(const std::string& text);
    // After a set pack was bought: it leaves the unique list (once).
    void OnSetPackBuyed(const std::shared_ptr<BankSetPack>& pack);
    // Open sale window (start < server time < end), or no end at all.
    static bool IsSetPackUpToDate(const BankSetPack& pack);
    void UnloadResource();

    static const std::vector<std::shared_ptr<BankGemPack>>& GemPacks();
    static const std::vector<std::shared_ptr<BankMoneyPack>>& MoneyPacks();
    static const std::vector<std::shared_ptr<BankSetPack>>& AllSetPacks();
    static const std::vector<std::shared_ptr<BankSetPack>>& UniqueSetPacks();
    // Keeps the packs not expired and not bought, by ascending order.
    static void SetUniqueSetPacks(const std::vector<std::shared_ptr<BankSetPack>>& packs);
    static const std::vector<int32_t>& BoughtSetPacksIDs();
    static void SetBoughtSetPacksIDs(std::optional<std::vector<int32_t>> ids);
    static const std::vector<std::shared_ptr<BankPremium>>& Premiums();

private:
    std::string_view LoaderName() const override { return "BankManager"; }
    void UpdateUniquePacksList();
    void OnDurationEnd(const std::shared_ptr<IItemWithDuration>& owner);

    std::mutex _lockGemPack, _lockMoneyPack, _lockSetsPack, _lockPremiums;
    std::vector<std::shared_ptr<BankGemPack>> gemPacks;
    std::vector<std::shared_ptr<BankMoneyPack>> moneyPacks;
    std::vector<std::shared_ptr<BankSetPack>> allSetPacks;
    std::vector<std::shared_ptr<BankSetPack>> _uniqueSetPacks;
    std::vector<int32_t> _boughtSetPacksIDs;
    std::vector<std::shared_ptr<BankPremium>> premiums;
    engine::Subscription _onDurationEnd;
};
