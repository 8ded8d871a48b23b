#pragma once
// The clan page of the local backend's web API and the clans it keeps:
// members with their ranks, entrance requests, blueprint requests, and the
// clan figures of each player. Every changing action answers with "req", a
// signed text that names the action, the clan, the acting user and the
// clan event the action causes; the clan server of the same backend checks
// the signature and relays that event to the clan's members online.
// Safe from any thread.
//
//   backend::Clans clans(accounts);
//   clans.Register(server);
//   auto action = clans.Verify(req);      // the clan server's check

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backend/store/store.h"
#include "backend/web/web_server.h"
#include "backend/web_api/accounts.h"

namespace backend {

// What a player is in the clans' eyes; the profile is not kept here yet.
struct ClanPlayer {
    int32_t level = 1;
    int32_t trophies = 0;
    int32_t usedInvitations = 0;
    int64_t nextBlueprintRequest = 0;  // unix seconds
    bool createdClan = false;
};

struct ClanMemberRow {
    uint32_t userId = 0;
    int32_t rank = 2;  // None 0 .. Owner 5
};

struct ClanRequestRow {
    uint32_t userId = 0;  // who would enter
    uint32_t inviterId = 0;
    int64_t time = 0;
};

struct BlueprintRequestRow {
    int32_t id = 0;
    uint32_t userId = 0;
    int32_t blueprintId = 0;
    int32_t count = 0;
    int32_t max = 0;
    int64_t time = 0;
    std::map<uint32_t, int32_t> donated;
};

struct ClanRow {
    int32_t id = 0;
    uint32_t founder = 0;
    std::string name;
    std::string tag;
    std::string tagColor;
    std::string desc;
    int32_t level = 1;
    int32_t access = 2;  // Disable 0, ByInvite 1, Open 2
    int32_t minLevel = 0;
    int32_t minTrophies = 0;
    int32_t maxMembers = 30;
    std::vector<ClanMemberRow> members;
    std::vector<ClanRequestRow> requests;
    std::vector<BlueprintRequestRow> blueprints;
};

// What the front configuration tells the client about clans, which the
// clan page holds to as well: the level to found a clan and the prices of
// founding one and of renaming one (money and gems of the wallet).
struct ClanRules {
    int32_t minLevelToCreate = 5;
    Wallet creationCost;
    Wallet renameCost;
};
// The rules of the base lists' front configuration (ids 112, 110, 111);
// the defaults for what is missing or unreadable.
ClanRules ClanRulesOf(const Json& base);

// A checked signed action: its operation code, clan, acting user, time, and
// the keys of the clan event it causes (whole numbers are 32-bit, the rest
// texts), by their one-byte codes.
struct SignedAction {
    uint8_t op = 0;
    int32_t clanId = 0;
    uint32_t userId = 0;
    int64_t time = 0;
    std::map<uint8_t, std::variant<int32_t, std::string>> event;
};

class Clans {
public:
    // Clan codes of the answers.
    enum Code : int32_t {
        kName = 350,
        kNameLength = 351,
        kNameTaken = 352,
        kTag = 353,
        kTagLength = 354,
        kTagTaken = 355,
        kLevelTooLow = 356,
        kAlreadyInClan = 357,
        kClanFull = 358,
        kAccessDenied = 360,
        kClosed = 361,
        kBlueprintTimeout = 362,
        kBlueprintCount = 363,
        kOpenOnly = 364,
        kInviteOnly = 365,
        kTrophiesTooFew = 366,
        kAlreadyCreated = 367,
        kNoMoney = 101,
    };
    // The entry rules' ranges the settings offer.
    static constexpr int32_t kMaxEntryLevel = 1000;
    static constexpr int32_t kMaxEntryTrophies = 500000;
    static constexpr int32_t kMaxBlueprintDonation = 2;
    static constexpr int32_t kBlueprintRequestSeconds = 28800;
    static constexpr int32_t kMaxInvitations = 10;
    static constexpr int64_t kSignedLifetimeSeconds = 600;

    explicit Clans(const Accounts& accounts);

    void Register(WebServer& server);
    // Reads the clans kept in the store, and writes every later change there.
    void Attach(Store& store);
    // Where blueprint requests and donations look up and move blueprints:
    // whether the catalogue has one, an account's count of one, and moving
    // some from one account to another (inside the store transaction that
    // records the donation).
    struct Blueprints {
        std::function<bool(int32_t blueprintId)> known;
        std::function<int32_t(uint32_t userId, int32_t blueprintId)> count;
        std::function<void(uint32_t from, uint32_t to, int32_t blueprintId, int32_t count)> move;
    };
    void AttachBlueprints(Blueprints blueprints) { blueprints_ = std::move(blueprints); }
    // Asked at every found and rename; the defaults without it.
    void SetRules(std::function<ClanRules()> rules);

    // [SECTION] State, for the clan server and tests.
    std::optional<ClanRow> Find(int32_t clanId) const;
    // The player's clan; none when in no clan.
    std::optional<int32_t> ClanOf(uint32_t userId) const;
    ClanPlayer Player(uint32_t userId) const;
    void SetPlayer(uint32_t userId, ClanPlayer player);
    // A clan founded by `founder` (its owner), for tests and seeds.
    int32_t Create(uint32_t founder, std::string name, std::string tag, int32_t access = 2);
    void AddMember(int32_t clanId, uint32_t userId, int32_t rank = 2);
    // The account's name, or "Player<id>".
    std::string NameOf(uint32_t userId) const;
    // Unix seconds the answers stamp; 0: the system clock.
    void SetNow(int64_t unixSeconds);
    int64_t Now() const;

    // [SECTION] Signed texts.
    std::string Sign(const SignedAction& action);
    // The action of a text this backend signed, not older than its lifetime
    // and not used before (a use marks it); none otherwise.
    std::optional<SignedAction> Verify(std::string_view text);

private:
    Json Act(const WebRequest& r);
    Json Info(const WebRequest& r) const;
    Json List(const WebRequest& r) const;
    Json Search(const WebRequest& r) const;
    Json ClanJson(const ClanRow& clan) const;
    // The account's level as its profile keeps it.
    int32_t LevelOf(uint32_t userId) const;
    // Takes the price from the account's wallet; false when it cannot pay.
    bool Charge(uint32_t userId, const Wallet& price);
    Json Answer(const WebRequest& r, int32_t code) const;
    // A true answer with "req" signed for the action.
    Json Signed(const WebRequest& r, uint8_t op, int32_t clanId, int64_t now,
                std::map<uint8_t, std::variant<int32_t, std::string>> event);

    template <class F>
    auto Changing(F change);
    // Writes the clan (or its removal) and the players to the store.
    void PersistLocked(int32_t clanId, std::initializer_list<uint32_t> players);

    ClanRow* ClanLocked(int32_t clanId);
    const ClanRow* ClanLocked(int32_t clanId) const;
    std::optional<int32_t> ClanOfLocked(uint32_t userId) const;
    ClanMemberRow* MemberLocked(ClanRow& clan, uint32_t userId);
    int32_t TrophiesLocked(const ClanRow& clan) const;

    const Accounts& accounts_;
    Store* store_ = nullptr;
    Blueprints blueprints_;
    mutable std::mutex mutex_;
    std::map<int32_t, ClanRow> clans_;
    std::map<uint32_t, ClanPlayer> players_;
    int32_t nextClanId_ = 1;
    int32_t nextBlueprintRequestId_ = 1;
    int64_t now_ = 0;
    std::function<ClanRules()> rules_;
    std::string secret_;
    std::set<std::string> usedNonces_;
};

}  // namespace backend
