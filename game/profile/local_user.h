#pragma once
// The signed-in player: ids and names, level and experience, the two
// balances, trophies, premium time, staff rights, the daily-contract data
// and the chests offered for purchase; at class level the equipment slots
// and the clan. Every value is read and written without an instance (each
// accessor goes through Instance) and followed through parameterless change
// events. Main thread only, but for the instance's creation.
//
// The clan and the contract data are objects of upper layers: the profile
// holds them opaquely and reaches their behaviour through LocalUserHooks,
// which those layers fill when they start.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/event.h"
#include "game/foundation/shop_cost.h"
#include "game/profile/duration.h"

class ClanExtended;
namespace Quests {
class QuestsCodedData;
}
class LocalUserLoadManager;
class LocalPlayerView;
class LocalWeaponSlot;
class LocalTauntSlot;
class LocalGrenadeSlot;
class LocalBoosterSlot;
class Weapon;
class Taunt;
class Grenade;
class Booster;
namespace ClansLogic {
class ClanMember;
}

// Staff rights, all false at creation.
class Permission {
public:
    Permission() = default;
    explicit Permission(const nlohmann::json* node) { Update(node); }

    bool Admin() const { return _admin; }
    bool Password() const { return _password; }
    bool Kick() const { return _kick; }
    bool Guest() const { return _guest; }
    bool Tester() const { return _tester; }

    // Null: all false. "a" 1 makes every right true; otherwise each of
    // "p", "k", "g", "t" is true only when it reads as the integer 1.
    void Update(const nlohmann::json* node);
    void SetDefault();
    std::string ToString() const;

private:
    bool _admin = false;
    bool _password = false;
    bool _kick = false;
    bool _guest = false;
    bool _tester = false;
};

// The premium time; no Duration means no premium.
class LocalUserPremiumData final : public IItemWithDuration {
public:
    std::shared_ptr<Duration> GetDuration() const override { return _duration; }
    void SetDuration(std::shared_ptr<Duration> duration) override {
        _duration = std::move(duration);
    }
    int32_t ItemID() const override { return -1; }
    int32_t ItemIDHashCode() const override { return -1; }
    std::string ToString() const override { return "[LocalUserPremiumData]"; }

private:
    std::shared_ptr<Duration> _duration;
};

// What the profile needs of the clan and contract layers.
class LocalUserHooks {
public:
    struct Clan {
        std::function<int32_t(const ClanExtended&)> clanId;
        // Refreshes the held clan from a new record in place.
        std::function<void(ClanExtended& held, ClanExtended& from)> updateInfo;
        std::function<std::shared_ptr<IItemWithDuration>(const std::shared_ptr<ClanExtended>&)>
            asDuration;
        // Tells the game-logic server the player's clan (none: no clan).
        std::function<void(const ClanExtended*)> sendSetClanToGM;
        std::function<std::shared_ptr<ClansLogic::ClanMember>(ClanExtended&, int32_t)> memberOf;
    };
    static Clan& ClanSlot();
    // The contract record's own equality.
    static std::function<bool(const Quests::QuestsCodedData&, const Quests::QuestsCodedData&)>&
    QuestsEqualSlot();
};

class LocalUser {
public:
    static constexpr const char* HAVE_USER_CREATED_CLAN_KEY = "HAVE_USER_CREATED_CLAN_KEY_{0}";

    // Created on first use under a class-wide lock.
    static LocalUser* Instance();
    LocalUser();
    ~LocalUser();
    LocalUser(const LocalUser&) = delete;
    LocalUser& operator=(const LocalUser&) = delete;

    // [SECTION] Change events (class level).
    static engine::Event<>& MoneyAmountChanged();
    static engine::Event<>& GemsAmountChanged();
    static engine::Event<>& OnCodedQuestsDataUpdated();
    static engine::Event<>& UserExpChanged();
    static engine::Event<>& UserLevelChanged();
    static engine::Event<>& UserTrophiesChanged();
    static engine::Event<>& UserNameChanged();
    static engine::Event<>& OnClanHasBeenSetEvent();
    static engine::Event<>& OnClanHasBeenRemovedEvent();

    // [SECTION] Values. Setters store, then raise their event.
    static int32_t UserID();
    static void SetUserID(int32_t id);
    static const std::optional<std::string>& Name();
    static void SetName(std::string name);
    static const std::string& FullName();
    static void SetFullName(std::string name);
    static int16_t Level();
    static void SetLevel(int16_t level);
    static int32_t Money();
    static void SetMoney(int32_t money);
    static int32_t Gems();
    static void SetGems(int32_t gems);
    static int32_t Exp();
    static void SetExp(int32_t exp);
    // Raises only on a change.
    static int32_t Trophies();
    static void SetTrophies(int32_t trophies);
    static int32_t MinExp();
    static void SetMinExp(int32_t exp);
    static int32_t MaxExp();
    static void SetMaxExp(int32_t exp);
    static bool NeedLiteRefresh();
    static void SetNeedLiteRefresh(bool need);
    static const std::shared_ptr<const Quests::QuestsCodedData>& GetQuestsCodedData();
    // Raises unless a held record equals the new one.
    static void SetQuestsCodedData(std::shared_ptr<const Quests::QuestsCodedData> data);

    static LocalUserLoadManager& LoadManager();
    static const std::shared_ptr<LocalUserPremiumData>& PremiumData();
    static const Permission& GetPermission();
    static Permission& MutablePermission();
    bool HavePremium() const;
    const std::optional<std::vector<int32_t>>& ChestsToBuy() const { return _chestsToBuy; }
    void SetChestsToBuy(std::optional<std::vector<int32_t>> chests) {
        _chestsToBuy = std::move(chests);
    }

    // Stored per user id in the settings store.
    static bool HaveUserCreatedClan();
    static void SetHaveUserCreatedClan(bool created);

    // [SECTION] Equipment and clan (class level).
    // The worn items; made by the full profile load from its "view".
    static std::shared_ptr<LocalPlayerView>& View();
    static std::shared_ptr<LocalWeaponSlot>& WeaponSlot();
    static std::shared_ptr<LocalTauntSlot>& TauntSlot();
    static std::shared_ptr<LocalGrenadeSlot>& GrenadeSlot();
    static std::shared_ptr<LocalBoosterSlot>& BoosterSlot();
    static const std::shared_ptr<ClanExtended>& Clan();
    static int64_t LastClanChangingTime();
    static std::shared_ptr<ClansLogic::ClanMember> ClanMember();

    // [SECTION] Operations.
    static void SetClan(const std::shared_ptr<ClanExtended>& clan, bool sendToGM);
    static void RemoveClan(bool sendToGM);
    // A shop record {"ch": [...]}; null clears the list.
    static void ParseChestsToBuy(const nlohmann::json* shop);
    static void CheckPermission();
    static void BaseInfoUpdateEnded();
    // Permanent-term prices off (Sub) or onto (Gave) the balances.
    static void SubShopCost(const ShopCost& cost);
    static void GaveShopCost(const ShopCost& cost);
    static void SubShopCost(uint32_t money, uint32_t gem);
    static void Clean();
    static void LaunchAction(const std::function<void()>& action);

    // [SECTION] Equipment web calls: one GET per change; answers ignored.
    static void WeaponOnSet(const std::shared_ptr<Weapon>& newWpn,
                            const std::shared_ptr<Weapon>& prevWpn, bool isChangeIds);
    static void WeaponOnChange(bool isChangeIds);
    static void TauntOnSet();
    static void OnGrenadeSet(const std::shared_ptr<Grenade>& newG);
    static void OnBoosterSet(const std::shared_ptr<Booster>& newB);
    // Hooks the handlers to a new slot's events (the full load does it).
    static void WireView(LocalPlayerView& view);
    // The worn-items call with the view's nine ids.
    static void SendSetViewChanges();
    static void WireWeaponSlot(LocalWeaponSlot& slot);
    static void WireTauntSlot(LocalTauntSlot& slot);
    static void WireGrenadeSlot(LocalGrenadeSlot& slot);
    static void WireBoosterSlot(LocalBoosterSlot& slot);
    // The taunt call with the slot's current ids (also the inventory's fix-up).
    static void SendTaunts(const LocalTauntSlot& slot);

private:
    struct ClassState;
    static ClassState& State();

    std::unique_ptr<LocalUserLoadManager> _loadManager;
    int32_t _userID = 0;
    std::optional<std::string> _name;
    std::string _fullName;
    int16_t _level = 0;
    int32_t _money = 0;
    int32_t _gems = 0;
    int32_t _exp = 0;
    int32_t _trophies = 0;
    int32_t _minExp = 0;
    int32_t _maxExp = 0;
    std::shared_ptr<LocalUserPremiumData> _premiumData = std::make_shared<LocalUserPremiumData>();
    std::shared_ptr<const Quests::QuestsCodedData> _questsCodedData;
    bool _needLiteRefresh = false;
    Permission _permission;
    std::optional<std::vector<int32_t>> _chestsToBuy;
    // The game-logic session's changes (a post-battle save, the refresh it asks for).
    engine::Subscriptions _serverChanges;
};
