/*
 * Holds the signed-in player's state and tells listeners when it changes. Per-player values sit in
 * the lazily made LocalUser, while the events, equipment slots and clan sit in a separate lazily
 * made ClassState, so these can be reached without building a LocalUser. Gains reported by
 * ProfileChanges go through the same static setters as other writes and so raise the same events.
 * Clan and contract behaviour is called through LocalUserHooks, each function being tested before
 * its call. Clean returns the player's values to their signed-out state and drops the clan without
 * telling the game-logic server.
 */
#include "game/profile/local_user.h"

#include "game/foundation/wiring.h"
#include "game/profile/player_view.h"

#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/core/singleton.h"
#include "engine/settings/settings.h"
#include "game/foundation/unix_time.h"
#include "game/net/profile_changes.h"
#include "game/profile/duration_manager.h"
#include "game/profile/local_user_load_manager.h"

// [SECTION] Permission

namespace {

// Accepts the number 1 in any JSON number form, so 1 and 1.0 pass, while true, "1" and a missing
// key do not. Integers are compared at 64 bits: narrowed to 32 bits, 4294967297 would become 1 and
// grant a right.
bool IsOne(const nlohmann::json& node, const char* key) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_number())
        return false;
    if (it->is_number_float())
        return it->get<double>() == 1.0;
    return it->is_number_unsigned() ? it->get<uint64_t>() == 1 : it->get<int64_t>() == 1;
}

const char* TrueFalse(bool b) {
    return b ? "True" : "False";
}

}  // namespace

void Permission::Update(const nlohmann::json* node) {
    // Cleared before the node is looked at, so a null or malformed record withdraws the earlier
    // rights instead of keeping them.
    SetDefault();
    if (!node || !node->is_object())
        return;
    _admin = IsOne(*node, "a");
    // The admin flag overrides the others: {"a":1,"k":0} still gives the kick right. Without it
    // each key counts alone, so {"k":1,"g":1} gives kick and guest only.
    if (_admin) {
        _password = _kick = _guest = _tester = true;
        return;
    }
    _password = IsOne(*node, "p");
    _kick = IsOne(*node, "k");
    _guest = IsOne(*node, "g");
    _tester = IsOne(*node, "t");
}

void Permission::SetDefault() {
    _admin = _password = _kick = _guest = _tester = false;
}

std::string Permission::ToString() const {
    return fmt::format("[Permission: Admin={}, Password={}, Kick={}, Guest={} Tester={}]",
                       TrueFalse(_admin), TrueFalse(_password), TrueFalse(_kick), TrueFalse(_guest),
                       TrueFalse(_tester));
}

// [SECTION] Hooks

LocalUserHooks::Clan& LocalUserHooks::ClanSlot() {
    // A function-local static is built on the first call, so a layer may fill the slot from its
    // own static initialiser whatever the order of the source files.
    static Clan slot;
    return slot;
}

std::function<bool(const Quests::QuestsCodedData&, const Quests::QuestsCodedData&)>&
LocalUserHooks::QuestsEqualSlot() {
    static std::function<bool(const Quests::QuestsCodedData&, const Quests::QuestsCodedData&)> slot;
    return slot;
}

namespace {
// Only the initialisation matters: it makes the declarations at static-initialisation time, and
// the stored results are not read here. The lambdas look at a slot when they are run, so the slots
// may be filled later.
[[maybe_unused]] const bool kDeclared[] = {
    Wiring::DeclareSlot("LocalUserHooks::ClanSlot", "social",
                        [] {
                            // Reports the slot as filled only when all five functions are present;
                            // a partly filled one counts as empty here, although SetClan and the
                            // others still use whichever functions they find.
                            const LocalUserHooks::Clan& c = LocalUserHooks::ClanSlot();
                            return c.clanId && c.updateInfo && c.asDuration && c.sendSetClanToGM &&
                                   c.memberOf;
                        }),
    Wiring::DeclareSlot("LocalUserHooks::QuestsEqualSlot", "progression",
                        [] { return static_cast<bool>(LocalUserHooks::QuestsEqualSlot()); }),
    // The platform's leaderboards submit the trophies.
    Wiring::DeclareEvent("LocalUser::UserTrophiesChanged", "profile", "platform",
                         [] { return !LocalUser::UserTrophiesChanged().Empty(); }),
};
}  // namespace

// [SECTION] Class-level state

struct LocalUser::ClassState {
    // Kept outside LocalUser so that subscribing to an event does not create the player and its
    // load manager.
    engine::Event<> moneyAmountChanged, gemsAmountChanged, onCodedQuestsDataUpdated, userExpChanged,
        userLevelChanged, userTrophiesChanged, userNameChanged, onClanHasBeenSetEvent,
        onClanHasBeenRemovedEvent;
    std::shared_ptr<LocalPlayerView> view;
    std::shared_ptr<LocalWeaponSlot> weaponSlot;
    std::shared_ptr<LocalTauntSlot> tauntSlot;
    std::shared_ptr<LocalGrenadeSlot> grenadeSlot;
    std::shared_ptr<LocalBoosterSlot> boosterSlot;
    std::shared_ptr<ClanExtended> clan;
    int64_t lastClanChangingTime = 0;
};

LocalUser::ClassState& LocalUser::State() {
    return *engine::LazyInstance<ClassState>();
}

LocalUser* LocalUser::Instance() {
    return engine::LazyInstance<LocalUser>();
}

LocalUser::LocalUser() : _loadManager(std::make_unique<LocalUserLoadManager>()) {
    // The handlers are stored here but run later. They call the static accessors, which go through
    // Instance(), so they must not run inside this constructor, while the instance is still being
    // made.
    _serverChanges += ProfileChanges::OnLevelAdded().Subscribe(
        [](int16_t gain) { SetLevel(engine::SaturatingAdd(Level(), gain)); });
    _serverChanges += ProfileChanges::OnExpAdded().Subscribe(
        [](int32_t gain) { SetExp(engine::SaturatingAdd(Exp(), gain)); });
    _serverChanges += ProfileChanges::OnMoneyAdded().Subscribe(
        [](int32_t gain) { SetMoney(engine::SaturatingAdd(Money(), gain)); });
    _serverChanges += ProfileChanges::OnGemsAdded().Subscribe(
        [](int32_t gain) { SetGems(engine::SaturatingAdd(Gems(), gain)); });
    // Captures this because it needs the load manager. _serverChanges is the last member declared,
    // hence destroyed first, before _loadManager.
    _serverChanges +=
        ProfileChanges::OnRefreshLiteRequested().Subscribe([this] { _loadManager->RefreshLite(); });
}

// Defined here because the header only forward-declares LocalUserLoadManager, and unique_ptr needs
// the complete type to delete it.
LocalUser::~LocalUser() = default;

// [SECTION] Events

engine::Event<>& LocalUser::MoneyAmountChanged() {
    return State().moneyAmountChanged;
}
engine::Event<>& LocalUser::GemsAmountChanged() {
    return State().gemsAmountChanged;
}
engine::Event<>& LocalUser::OnCodedQuestsDataUpdated() {
    return State().onCodedQuestsDataUpdated;
}
engine::Event<>& LocalUser::UserExpChanged() {
    return State().userExpChanged;
}
engine::Event<>& LocalUser::UserLevelChanged() {
    return State().userLevelChanged;
}
engine::Event<>& LocalUser::UserTrophiesChanged() {
    return State().userTrophiesChanged;
}
engine::Event<>& LocalUser::UserNameChanged() {
    return State().userNameChanged;
}
engine::Event<>& LocalUser::OnClanHasBeenSetEvent() {
    return State().onClanHasBeenSetEvent;
}
engine::Event<>& LocalUser::OnClanHasBeenRemovedEvent() {
    return State().onClanHasBeenRemovedEvent;
}

// [SECTION] Values

int32_t LocalUser::UserID() {
    return Instance()->_userID;
}
void LocalUser::SetUserID(int32_t id) {
    Instance()->_userID = id;
}
const std::optional<std::string>& LocalUser::Name() {
    return Instance()->_name;
}
void LocalUser::SetName(std::string name) {
    Instance()->_name = std::move(name);
    UserNameChanged()();
}
const std::string& LocalUser::FullName() {
    return Instance()->_fullName;
}
void LocalUser::SetFullName(std::string name) {
    Instance()->_fullName = std::move(name);
}
int16_t LocalUser::Level() {
    return Instance()->_level;
}
void LocalUser::SetLevel(int16_t level) {
    Instance()->_level = level;
    UserLevelChanged()();
}
int32_t LocalUser::Money() {
    return Instance()->_money;
}
void LocalUser::SetMoney(int32_t money) {
    Instance()->_money = money;
    MoneyAmountChanged()();
}
int32_t LocalUser::Gems() {
    return Instance()->_gems;
}
void LocalUser::SetGems(int32_t gems) {
    Instance()->_gems = gems;
    GemsAmountChanged()();
}
int32_t LocalUser::Exp() {
    return Instance()->_exp;
}
void LocalUser::SetExp(int32_t exp) {
    Instance()->_exp = exp;
    UserExpChanged()();
}
int32_t LocalUser::Trophies() {
    return Instance()->_trophies;
}
void LocalUser::SetTrophies(int32_t trophies) {
    // Unlike the level, money, gems and experience setters, an equal value raises nothing, so
    // trophy listeners run only on a real change.
    if (Instance()->_trophies == trophies)
        return;
    Instance()->_trophies = trophies;
    UserTrophiesChanged()();
}
int32_t LocalUser::MinExp() {
    return Instance()->_minExp;
}
void LocalUser::SetMinExp(int32_t exp) {
    Instance()->_minExp = exp;
}
int32_t LocalUser::MaxExp() {
    return Instance()->_maxExp;
}
void LocalUser::SetMaxExp(int32_t exp) {
    Instance()->_maxExp = exp;
}
bool LocalUser::NeedLiteRefresh() {
    return Instance()->_needLiteRefresh;
}
void LocalUser::SetNeedLiteRefresh(bool need) {
    Instance()->_needLiteRefresh = need;
}
const std::shared_ptr<const Quests::QuestsCodedData>& LocalUser::GetQuestsCodedData() {
    return Instance()->_questsCodedData;
}
void LocalUser::SetQuestsCodedData(std::shared_ptr<const Quests::QuestsCodedData> data) {
    auto& held = Instance()->_questsCodedData;
    const auto& equal = LocalUserHooks::QuestsEqualSlot();
    // The comparison needs both records and a filled hook. Without the hook every call raises the
    // event, and passing null clears the record and raises it too, even if none was held.
    if (held && data && equal && equal(*held, *data))
        return;
    held = std::move(data);
    OnCodedQuestsDataUpdated()();
}

LocalUserLoadManager& LocalUser::LoadManager() {
    return *Instance()->_loadManager;
}
const std::shared_ptr<LocalUserPremiumData>& LocalUser::PremiumData() {
    return Instance()->_premiumData;
}
const Permission& LocalUser::GetPermission() {
    return Instance()->_permission;
}
Permission& LocalUser::MutablePermission() {
    return Instance()->_permission;
}

// A missing Duration and one with no seconds left both read as no premium, so the answer turns
// false when the time runs out without anyone clearing the data.
bool LocalUser::HavePremium() const {
    const auto duration = _premiumData->GetDuration();
    return duration && duration->TotalSec() > 0;
}

namespace {
std::string CreatedClanKey(int32_t userId) {
    // User 42 gets HAVE_USER_CREATED_CLAN_KEY_42. The key follows the current user id, so the id
    // has to be set before the marker is read or written.
    return fmt::format("HAVE_USER_CREATED_CLAN_KEY_{}", userId);
}
}  // namespace

bool LocalUser::HaveUserCreatedClan() {
    return engine::Settings::GetInt(CreatedClanKey(UserID()), 0) == 1;
}
void LocalUser::SetHaveUserCreatedClan(bool created) {
    engine::Settings::SetInt(CreatedClanKey(UserID()), created ? 1 : 0);
}

// [SECTION] Equipment and clan

std::shared_ptr<LocalPlayerView>& LocalUser::View() {
    return State().view;
}
std::shared_ptr<LocalWeaponSlot>& LocalUser::WeaponSlot() {
    return State().weaponSlot;
}
std::shared_ptr<LocalTauntSlot>& LocalUser::TauntSlot() {
    return State().tauntSlot;
}
std::shared_ptr<LocalGrenadeSlot>& LocalUser::GrenadeSlot() {
    return State().grenadeSlot;
}
std::shared_ptr<LocalBoosterSlot>& LocalUser::BoosterSlot() {
    return State().boosterSlot;
}
const std::shared_ptr<ClanExtended>& LocalUser::Clan() {
    return State().clan;
}
int64_t LocalUser::LastClanChangingTime() {
    return State().lastClanChangingTime;
}

// Looks the player up in the held clan by the current user id; null when there is no clan or the
// hook is not filled.
std::shared_ptr<ClansLogic::ClanMember> LocalUser::ClanMember() {
    const auto& clan = State().clan;
    const auto& memberOf = LocalUserHooks::ClanSlot().memberOf;
    if (!clan || !memberOf)
        return nullptr;
    return memberOf(*clan, UserID());
}

namespace {
void AddClanDuration(const std::shared_ptr<ClanExtended>& clan) {
    if (const auto& asDuration = LocalUserHooks::ClanSlot().asDuration)
        if (auto owner = asDuration(clan))
            DurationManager::Add(owner);
}
void SendClanToGM(const ClanExtended* clan) {
    if (const auto& send = LocalUserHooks::ClanSlot().sendSetClanToGM)
        send(clan);
}
}  // namespace

// Takes either a refresh or a replacement, decided by clan id: holding 5 and receiving 5 updates
// the held record, receiving 8 swaps it. Null is logged and ignored rather than read as leaving;
// RemoveClan does that.
void LocalUser::SetClan(const std::shared_ptr<ClanExtended>& clan, bool sendToGM) {
    if (!clan) {
        engine::Log::Error("[LocalUser.SetClan(...)] Argument is null");
        return;
    }
    ClassState& state = State();
    const auto& hooks = LocalUserHooks::ClanSlot();
    // With no clanId hook the ids can't be compared, so the clan is handled as a different one.
    if (state.clan && hooks.clanId && hooks.clanId(*state.clan) == hooks.clanId(*clan)) {
        // The held object is updated in place, so pointers already taken from Clan() stay current.
        // This path raises no event and sends nothing, even with sendToGM true.
        if (hooks.updateInfo)
            hooks.updateInfo(*state.clan, *clan);
        state.lastClanChangingTime = UnixTime::CurrentTime();
        AddClanDuration(state.clan);
        return;
    }
    // Another clan: the old one's feed stops with it.
    if (state.clan)
        if (const auto& asDuration = hooks.asDuration)
            if (auto owner = asDuration(state.clan))
                DurationManager::Remove(owner.get());
    // Replaced only after the old clan's duration is removed, since this assignment may release
    // the last reference to the old clan.
    state.clan = clan;
    state.lastClanChangingTime = UnixTime::CurrentTime();
    AddClanDuration(clan);
    if (sendToGM)
        SendClanToGM(clan.get());
    // Raised last, so listeners already find the new clan and its change time.
    OnClanHasBeenSetEvent()();
}

void LocalUser::RemoveClan(bool sendToGM) {
    ClassState& state = State();
    // With no clan held there is no event, no message and no new change time, so repeated calls
    // are harmless to listeners.
    if (!state.clan)
        return;
    if (const auto& asDuration = LocalUserHooks::ClanSlot().asDuration)
        if (auto owner = asDuration(state.clan))
            DurationManager::Remove(owner.get());
    state.clan.reset();
    state.lastClanChangingTime = UnixTime::CurrentTime();
    if (sendToGM)
        SendClanToGM(nullptr);
    OnClanHasBeenRemovedEvent()();
}

// Keeps two empty outcomes apart: a null shop leaves no list at all, while a shop without a usable
// "ch" array gives an empty list. Non-integer entries are skipped, so {"ch":[3,"x",7]} gives 3 and
// 7.
void LocalUser::ParseChestsToBuy(const nlohmann::json* shop) {
    LocalUser* self = Instance();
    if (!shop || shop->is_null()) {
        self->_chestsToBuy.reset();
        return;
    }
    std::vector<int32_t> chests;
    auto it = shop->is_object() ? shop->find("ch") : shop->end();
    if (it != shop->end() && it->is_array()) {
        for (const auto& id : *it)
            if (id.is_number_integer())
                chests.push_back(id.get<int32_t>());
    }
    self->_chestsToBuy = std::move(chests);
}

void LocalUser::CheckPermission() {
    // The rights are a value, never missing; nothing to make.
}

void LocalUser::BaseInfoUpdateEnded() {
    // SetMinExp and SetMaxExp raise nothing themselves, so this is how listeners learn of new
    // experience bounds once the base values are in.
    UserExpChanged()();
}

void LocalUser::SubShopCost(const ShopCost& cost) {
    // Money is stored and announced before gems, so a money listener still reads the old gem
    // balance. From 500 money and 20 gems, a cost of 120 and 5 leaves 380 and 15.
    SetMoney(Money() - static_cast<int32_t>(cost.TimePVCost()));
    SetGems(Gems() - static_cast<int32_t>(cost.TimePRCost()));
}

void LocalUser::GaveShopCost(const ShopCost& cost) {
    SetMoney(Money() + static_cast<int32_t>(cost.TimePVCost()));
    SetGems(Gems() + static_cast<int32_t>(cost.TimePRCost()));
}

void LocalUser::SubShopCost(uint32_t money, uint32_t gem) {
    SetMoney(Money() - static_cast<int32_t>(money));
    SetGems(Gems() - static_cast<int32_t>(gem));
}

// Writes the fields directly instead of through the setters, so the value events stay silent; only
// the clan removal may raise one.
void LocalUser::Clean() {
    LocalUser* self = Instance();
    // The marker key is the signed-in player's: formed before the id goes.
    const std::string markerKey = CreatedClanKey(self->_userID);
    self->_chestsToBuy.reset();
    self->_permission = Permission();
    self->_needLiteRefresh = false;
    self->_questsCodedData.reset();
    // A new object rather than an emptied one: a holder of the earlier premium data keeps it
    // unchanged.
    self->_premiumData = std::make_shared<LocalUserPremiumData>();
    self->_money = self->_gems = 0;
    self->_level = 0;
    self->_minExp = self->_maxExp = self->_exp = self->_trophies = 0;
    // An empty string, not an absent name: after this Name() has a value, while a fresh instance
    // has none.
    self->_name = std::string();
    self->_userID = 0;
    self->_fullName.clear();
    engine::Settings::DeleteKey(markerKey);
    // Runs after the values are reset, so removal listeners already see user id 0 and zero
    // balances.
    RemoveClan(false);
    // Has to follow RemoveClan, which stamps the current time when it drops a clan.
    State().lastClanChangingTime = 0;
}

void LocalUser::LaunchAction(const std::function<void()>& action) {
    // Calling an empty std::function would throw std::bad_function_call, so an absent action is
    // skipped.
    if (action)
        action();
}
