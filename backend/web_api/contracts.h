#pragma once
// Today's three contracts per account ("dcont" of the profile answer) and
// the contract calls of page "pl": replace ("chcont", &ind=), claim
// ("cocont", &ind=) and claim all three ("co3cont"). The client counts the
// progress; the server names the templates, grants the rewards (a chest in
// the first free slot 1-4, and the template's currency) and counts today's
// claims. State lives in the store. Safe from any thread.
//
//   web_api.json may hold "contracts": {"tutorialOpen": false, "period": 86400}
//
// A new account's first place holds the tutorial contract (250) only while
// "tutorialOpen" is set; by default it starts with three ordinary ones, as a
// player who finished the battle tutorial would.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/catalogues.h"

namespace backend {

struct ContractSettings {
    bool tutorialOpen = false;
    // Seconds from a replacement or a new set of contracts to the next one.
    int64_t period = 86400;
};

class Contracts {
public:
    static constexpr int32_t kTutorialId = 250;
    // The chest types of one contract's reward and of all three's.
    static constexpr int32_t kContractChestType = 2;
    static constexpr int32_t kAllThreeChestType = 3;

    void SetSettings(ContractSettings settings);
    ContractSettings Settings() const;
    void Attach(Store& store, const Catalogues& catalogues,
                std::function<void(uint32_t)> ensureAccount, std::function<int64_t()> now);
    void Register(WebServer& server);

    // The record as the profile answer's "dcont" names it, made for a new
    // account and renewed once its time has come.
    Json TodayJson(uint32_t userId);
    StoredContracts Today(uint32_t userId);
    // Tests set a record directly.
    void Put(uint32_t userId, const StoredContracts& contracts);

private:
    Json Replace(const WebRequest& request);
    Json Claim(const WebRequest& request);
    Json ClaimAll(const WebRequest& request);

    // Callers hold mutex_.
    StoredContracts TodayLocked(uint32_t userId);
    std::vector<int32_t> Templates() const;
    Json TemplateRecord(int32_t id) const;
    int32_t Pick(uint32_t userId, const StoredContracts& today, int32_t salt) const;
    // The chest granted into the first free slot 1-4; chestId 0 when none
    // is free or the catalogue has no chest of the type.
    OwnedChest GrantChest(uint32_t userId, int32_t chestType);
    static Json Record(const StoredContracts& c);
    static int32_t Index(const WebRequest& request);

    mutable std::mutex mutex_;
    ContractSettings settings_;
    Store* store_ = nullptr;
    const Catalogues* catalogues_ = nullptr;
    std::function<void(uint32_t)> ensureAccount_;
    std::function<int64_t()> now_;
};

}  // namespace backend
