// [SECTION] taunts
// [SECTION] live items
// [SECTION] identity
// [SECTION] life cycle
// [SECTION] appearance
// [SECTION] zombie state, stun and enhancers

#include "game/battle/combat_player.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/statics.h"
#include "engine/core/transform.h"
#include "game/battle/datameter.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/battle/zombie_mode_config.h"
#include "game/foundation/configuration.h"
#include "game/foundation/exception_analytic.h"
#include "game/foundation/wiring.h"
#include "game/fx/battle_event_sounds.h"
#include "game/fx/effect_manager.h"
#include "game/matchmaking/my_room_setting.h"

namespace rt = engine::realtime;

namespace {

// The tables are keyed by bytes. The cast also silences a key that does not fit: 300 would turn
// into 44, so keys must stay within 0 to 255.
constexpr uint8_t K(int key) {
    return static_cast<uint8_t>(key);
}

// For fields that have to be present; optional ones go through Find and a null check instead.
template <class T>
T Required(const rt::Table& table, uint8_t key) {
    return table.At(key).ToNumber<T>();
}

// Refuses either kind of slash and two dots in a row, wherever they stand: "Zombie" passes, "a/b"
// and "v1..2" do not. An empty name passes too.
bool SafeModelName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// A function-local static is built on first use, so the slot is ready even when another file's
// static initializer asks for it first. The same holds for the two slots below.
std::function<void(CombatPlayer&, const Outfit&)>& Dress() {
    static std::function<void(CombatPlayer&, const Outfit&)> slot;
    static const engine::StaticReset reset{"CombatPlayer.DressSlot", [] { slot = nullptr; }};
    return slot;
}

using ArmHook = std::function<void(CombatPlayer&, const rt::Table&, const rt::Table&)>;
ArmHook& Arm() {
    static ArmHook slot;
    static const engine::StaticReset reset{"CombatPlayer.ArmSlot", [] { slot = nullptr; }};
    return slot;
}

using EndItemHook = std::function<void(engine::GameObject&)>;
EndItemHook& EndItemHookStorage() {
    static EndItemHook slot;
    static const engine::StaticReset reset{"BaseCombatPlayer.EndItemSlot", [] { slot = nullptr; }};
    return slot;
}

// The soldier model's cloth system (its appearance part) dresses it; the weapon set arms it;
// the items are the weapons'.
[[maybe_unused]] const bool kDeclared[] = {
    Wiring::DeclareSlot("BaseCombatPlayer::EndItemSlot", "weapons",
                        [] { return static_cast<bool>(EndItemHookStorage()); }),
    Wiring::DeclareSlot("CombatPlayer::DressSlot", "soldier/appearance",
                        [] { return static_cast<bool>(Dress()); }),
    Wiring::DeclareSlot("CombatPlayer::ArmSlot", "weapons",
                        [] { return static_cast<bool>(Arm()); }),
};

}  // namespace

// [SECTION] taunts

BattleTaunt BattleTaunt::FromHashtable(const rt::Table& table) {
    // The four Required keys have to be in the table; the time of the last taunt does not come
    // from it.
    BattleTaunt t;
    t._id = Required<int16_t>(table, 99);
    t._value = Required<int16_t>(table, 97);
    t._type = static_cast<TauntType>(Required<uint8_t>(table, 98));
    t._duration = Required<int32_t>(table, 96);
    // Without this key the active duration keeps its default.
    if (const rt::Value* active = table.Find(K(95)))
        t._activeDuration = active->ToNumber<int32_t>();
    return t;
}

// Share of the cooldown that has passed, with 1 meaning ready. With the last taunt at 1000 and a
// duration of 4000, a time of 2000 gives 1 - 3000/4000 = 0.25. The test on the duration also keeps
// zero out of the division.
float BattleTaunt::GetTauntProgress(int64_t t) const {
    const int64_t ready = _lastTauntTime + _duration;
    if (ready < t || _duration <= 0)
        return 1.0f;
    return 1.0f - static_cast<float>(ready - t) / static_cast<float>(_duration);
}

// A taunt is allowed from the exact moment the cooldown ends: after one at 1000 with a duration of
// 4000, 4999 is refused and 5000 accepted. A refusal leaves the stored time alone, so repeated
// tries do not lengthen the wait.
bool BattleTaunt::StartTaunt(int64_t t) {
    if (t < _lastTauntTime + _duration)
        return false;
    _lastTauntTime = t;
    return true;
}

// [SECTION] live items

bool BaseCombatPlayer::RegisterItem(int64_t launchTimeStamp, engine::GameObject* item,
                                    WeaponType type) {
    // The first item under a key stays. On a duplicate the result is false and the new object is
    // not registered, so UnregisterItem and DestroyItems will not end it.
    return _registeredItems.try_emplace(ItemKey(launchTimeStamp), Item{item, type}).second;
}

// The pointer leads into the registry itself and must not be kept past the removal of its entry.
const BaseCombatPlayer::Item* BaseCombatPlayer::FindItem(int64_t launchTimeStamp) const {
    auto it = _registeredItems.find(ItemKey(launchTimeStamp));
    return it == _registeredItems.end() ? nullptr : &it->second;
}

std::function<void(engine::GameObject&)>& BaseCombatPlayer::EndItemSlot() {
    return EndItemHookStorage();
}

// Once the slot is filled, the hook alone decides what becomes of the object; the plain Destroy is
// only for an empty slot. Null is accepted because a registered object may be gone by the time its
// entry is ended.
void BaseCombatPlayer::EndItem(engine::GameObject* object) {
    if (!object)
        return;
    if (EndItemHook& end = EndItemHookStorage())
        end(*object);
    else
        engine::Destroy(object);
}

// An unknown stamp does nothing, so a second call for the same item has no effect.
void BaseCombatPlayer::UnregisterItem(int64_t launchTimeStamp) {
    auto it = _registeredItems.find(ItemKey(launchTimeStamp));
    if (it == _registeredItems.end())
        return;
    // Out of the registry first: ending an item may reach the registry again.
    engine::GameObject* object = it->second.object.Get();
    _registeredItems.erase(it);
    EndItem(object);
}

// Drops the entry without ending the object, and only if the entry still holds this very item. A
// late call from an old item therefore cannot remove a newer one registered under the same stamp.
void BaseCombatPlayer::ForgetItem(int64_t launchTimeStamp, const engine::GameObject* item) {
    auto it = _registeredItems.find(ItemKey(launchTimeStamp));
    if (it != _registeredItems.end() && it->second.object.Get() == item)
        _registeredItems.erase(it);
}

// The objects are gathered and the registry emptied before the first one ends, because ending an
// item may reach the registry and would upset a loop still running over it.
void BaseCombatPlayer::DestroyItems() {
    std::vector<engine::GameObject*> objects;
    for (auto& [stamp, item] : _registeredItems)
        objects.push_back(item.object.Get());
    _registeredItems.clear();
    for (engine::GameObject* object : objects)
        EndItem(object);
}

// [SECTION] identity

CombatPlayer::CombatPlayer() {
    // A fresh remote player has team 0 until its data names one.
    _team = 0;
    playerID = 0;
}

std::function<void(CombatPlayer&, const Outfit&)>& CombatPlayer::DressSlot() {
    return Dress();
}

std::function<void(CombatPlayer&, const rt::Table&, const rt::Table&)>& CombatPlayer::ArmSlot() {
    return Arm();
}

// This setter and SetEnergy raise their update callbacks; Init, Spawn, Kill and SetupZombiePlayer
// write the fields directly and do not.
void CombatPlayer::SetHealth(int32_t value) {
    _health = value;
    OnHealthUpdate();
}

void CombatPlayer::SetEnergy(int32_t value) {
    _energy = value;
    OnEnergyUpdate();
}

// Gives the first entry of the wanted type and skips entries that are not tables or have no type.
std::optional<CombatPlayer::WeaponInfo> CombatPlayer::WeaponOfType(WeaponType type) const {
    for (const rt::TableEntry& e : _weaponsInfo) {
        const rt::Table* weapon = e.value.If<rt::Table>();
        const rt::Value* kind = weapon ? weapon->Find(K(98)) : nullptr;
        // A type that is not a number yields an empty optional, which never equals the wanted
        // value, so that entry is skipped as well.
        if (!kind || kind->TryNumber<int32_t>() != static_cast<int32_t>(type))
            continue;
        WeaponInfo found;
        // An id that is present but not a number becomes -1; with no id key the field keeps its
        // default.
        if (const rt::Value* id = weapon->Find(K(80)))
            found.id = id->TryNumber<int32_t>().value_or(-1);
        if (const std::string* name = weapon->GetIf<std::string>(K(99)))
            found.systemName = *name;
        return found;
    }
    return std::nullopt;
}

// Compares player numbers, not objects, and is false while there is no roster or no local player.
bool CombatPlayer::PlayerIsLocal() const {
    KXPlayerManager* roster = PlayerManager::Instance();
    return roster && roster->LocalPlayer() && roster->LocalPlayer()->playerID == playerID;
}

bool CombatPlayer::IsEnemy() const {
    KXPlayerManager* roster = PlayerManager::Instance();
    if (!roster)
        return false;
    // In a deathmatch teams do not count: everyone is an enemy, and the local player asking about
    // himself gets true as well.
    if (roster->RoomSettings() && roster->RoomSettings()->GameMode() == MapMode::MODE::DEATHMATCH)
        return true;
    const CombatPlayer* local = roster->LocalPlayer();
    // With no local player there is no side to compare with, so nobody is an enemy.
    return local && local->Team() != _team;
}

std::string CombatPlayer::ToString() const {
    return std::to_string(playerID) + "'" + _name;
}

// The component is looked up on first use and again whenever the stored handle reads empty. A
// failed search is not remembered, so callers must expect null and a later call may still succeed.
// The receiver and sender below work the same way.
PlayerRemote* CombatPlayer::playerRemote() {
    if (!_playerRemote)
        _playerRemote = gameObject()->GetComponent<PlayerRemote>();
    return _playerRemote.Get();
}

NetworkTransformReceiver* CombatPlayer::networkTransformReceiver() {
    if (!_receiver)
        _receiver = gameObject()->GetComponent<NetworkTransformReceiver>();
    return _receiver.Get();
}

NetworkTransformSender* CombatPlayer::networkTransformSender() {
    if (!_sender)
        _sender = gameObject()->GetComponent<NetworkTransformSender>();
    return _sender.Get();
}

// Walks the active part of the tree without stopping at the first match, so the last active
// "MainCamera" visited wins. Anything under an inactive object is passed over. Once found, the
// camera stays cached even if it is switched off later.
engine::GameObject* CombatPlayer::Camera() {
    if (!_camera) {
        std::function<void(engine::Transform*)> visit = [&](engine::Transform* t) {
            if (!t->gameObject()->activeInHierarchy())
                return;
            if (t->gameObject()->name() == "MainCamera")
                _camera = t->gameObject();
            for (engine::Transform* child : t->children())
                visit(child);
        };
        visit(transform());
    }
    return _camera.Get();
}

engine::Transform* CombatPlayer::Biped() {
    if (!_biped)
        _biped = transform()->Find("Bip01");
    return _biped.Get();
}

// [SECTION] life cycle

void CombatPlayer::Init(int32_t actorNr, const rt::Table& actorData, engine::AudioSource* audio) {
    playerID = actorNr;
    _name = actorData.At(K(242)).As<std::string>();
    _authID = Required<int32_t>(actorData, 241);
    // Only empties the registry. Objects still in it are not ended, so DestroyItems has to run
    // first if they should go.
    _registeredItems.clear();
    const rt::Table& info = actorData.At(K(96)).As<rt::Table>();
    _actorInfo = info;
    // A missing key keeps the present length, while a value that is not a number means no stun at
    // all.
    if (const rt::Value* stunning = info.Find(K(116)))
        _humanStunning = stunning->TryNumber<int32_t>().value_or(0);
    Level = Required<int32_t>(info, 76);
    if (const rt::Value* team = actorData.Find(K(239)))
        _team = team->ToNumber<int16_t>();
    if (const std::string* tag = info.GetIf<std::string>(K(6)))
        _clanTag = *tag;
    if (const rt::Value* arm = info.Find(K(5)))
        _clanArmId = arm->ToNumber<int32_t>();
    // The flag may arrive as a bool or as a number, where anything but zero means premium.
    const rt::Value& premium = info.At(K(36));
    _isPremium = premium.Is<bool>() ? premium.As<bool>() : premium.ToNumber<int64_t>() != 0;
    if (const rt::Table* wears = info.GetIf<rt::Table>(K(30))) {
        _wearInfo.clear();
        for (const rt::TableEntry& e : *wears)
            if (const rt::Table* wear = e.value.If<rt::Table>())
                _wearInfo.emplace(e.key.AsInt32(), *wear);
    }
    // Cleared before the lookup, so data without a weapon table leaves none from an earlier Init
    // for WeaponOfType to find.
    _weaponsInfo.Clear();
    if (const rt::Table* weapons = info.GetIf<rt::Table>(K(94)))
        _weaponsInfo = *weapons;
    // The mere presence of the key marks a guest, whatever its value.
    if (info.Contains(K(4)))
        _isGuest = true;
    // Taunts may be missing, but a malformed table ends Init with an exception, after the
    // identity, wear and weapons have been written. The enhancers below are more lenient and just
    // skip entries that are not tables.
    if (const rt::Value* taunts = info.Find(K(106))) {
        const rt::Table* all = taunts->If<rt::Table>();
        if (!all)
            throw std::runtime_error("KXM-426 TAUNTS: Invalid overall data from server!");
        _taunts.emplace();
        for (const rt::TableEntry& e : *all) {
            const rt::Table* one = e.value.If<rt::Table>();
            if (!one)
                throw std::runtime_error("KXM-426 TAUNTS: Invalid concrete taunt data!");
            _taunts->insert_or_assign(e.key.AsInt32(), BattleTaunt::FromHashtable(*one));
        }
    }
    if (const rt::Table* enhancers = info.GetIf<rt::Table>(K(108))) {
        _enhancers.emplace();
        for (const rt::TableEntry& e : *enhancers)
            if (const rt::Table* one = e.value.If<rt::Table>())
                _enhancers->insert_or_assign(e.key.AsByte(), *one);
    }
    // The hook is called even when the player brings nothing; an empty table stands in, so it gets
    // two valid references either way. It runs before the health and dead state are reset below.
    if (Arm()) {
        static const rt::Table kNone;
        const rt::Table* weapons = info.GetIf<rt::Table>(K(94));
        const rt::Table* grenades = info.GetIf<rt::Table>(K(117));
        Arm()(*this, weapons ? *weapons : kNone, grenades ? *grenades : kNone);
    }
    // The player begins dead with nothing left, and Spawn brings him to life.
    _health = 0;
    _energy = 0;
    _isDead = true;
    engine::Log::Info("Init Player {0} No.{1}", _name, playerID);
    _audio = audio;
    // No kind of this player reads as stunned before its first hit, even
    // once it turns zombie.
    int32_t longest = _humanStunning;
    // Without a zombie configuration only the human length counts, which fits StunLength giving a
    // zombie 0 in that case.
    if (const auto& zombies = Configuration::ZombieModeConfig())
        longest =
            std::max({longest, zombies->ZombieSetting().Stunning, zombies->BossSetting().Stunning});
    // The lengths are in milliseconds and the clock in ticks. With 500 for humans, 800 for zombies
    // and 300 for the boss, the last hit is set 800 ms, or 8'000'000 ticks, back, so IsStunned is
    // already false now for all three kinds.
    _lastHit = engine::Time::localNowTicks() - int64_t{longest} * 10'000;
}

// The code after the wait runs only if the task is not stopped meanwhile, which is why
// PrepareForPool clears the running flag itself.
engine::Task CombatPlayer::ResurrectShieldTask() {
    _shieldRunning = true;
    if (PlayerRemote* remote = playerRemote())
        remote->SetResurrectShieldState(true);
    co_await engine::Seconds(Configuration::RespawnDelay());
    // Looked up afresh, since the component may have gone during the wait.
    if (PlayerRemote* remote = playerRemote())
        remote->SetResurrectShieldState(false);
    _shieldRunning = false;
}

void CombatPlayer::Spawn(engine::Transform*, const glm::vec3& position, const glm::vec3& rotation,
                         int16_t team, int32_t health, int32_t energy, bool resurrect,
                         ::ZombieType zombieType) {
    transform()->SetPosition(position);
    transform()->SetEulerAngles(rotation);
    _team = team;
    _health = health;
    _energy = energy;
    _isDead = false;
    PlayerRemote* remote = playerRemote();
    // Without the component the player is alive in the data, but gets no shield or zombie set-up,
    // and OnSpawnPlayer is not raised.
    if (!remote)
        return;
    remote->SetDead(false);
    // The shield is shown on other players only, and only when they come back from death.
    if (!PlayerIsLocal() && resurrect)
        _shieldTask = StartTask(ResurrectShieldTask());
    // In zombie mode this settles kind and outfit, and it comes before OnSpawnPlayer so that
    // listeners see the final state.
    KXPlayerManager* roster = PlayerManager::Instance();
    if (roster && roster->RoomSettings() &&
        roster->RoomSettings()->GameMode() == MapMode::MODE::ZOMBIE)
        SetupZombiePlayer(team, health, energy, zombieType);
    OnSpawnPlayer(this);
}

void CombatPlayer::Kill() {
    _health = 0;
    _energy = 0;
    _isDead = true;
    PlayerRemote* remote = playerRemote();
    // Past this point come the bombs and the event, so without the component the bombs stay
    // registered and OnKillPlayer is not raised.
    if (!remote)
        return;
    remote->SetDead(true);
    if (engine::AudioSource* audio = _audio.Get())
        audio->Stop();
    // Only bombs end with their owner; items of other types stay registered. The entries are
    // erased first and the objects ended afterwards, because ending one may change the registry
    // and spoil the iterator.
    std::vector<engine::GameObject*> bombs;
    for (auto it = _registeredItems.begin(); it != _registeredItems.end();) {
        if (it->second.type == WeaponType::BOMB_LAUNCHER) {
            bombs.push_back(it->second.object.Get());
            it = _registeredItems.erase(it);
        } else {
            ++it;
        }
    }
    for (engine::GameObject* bomb : bombs)
        EndItem(bomb);
    OnKillPlayer(this);
}

void CombatPlayer::PrepareForPool() {
    // A missing component or camera is reported rather than thrown, so the resets at the end run
    // in either case.
    if (PlayerRemote* remote = playerRemote()) {
        if (engine::GameObject* camera = remote->TPSCamera.Get())
            camera->SetActive(false);
        else
            ExceptionAnalytic::Instance()->AddException(
                "KXM-946 1.30     this.PlayerRemote.TPSCamera == null");
    } else {
        ExceptionAnalytic::Instance()->AddException("KXM-946 1.30     this.PlayerRemote == null");
    }
    // Stopped here so that a shield still waiting does not switch states on a player already in
    // the pool or in use again.
    StopTask(_shieldTask);
    _shieldRunning = false;
    _isZombie = false;
}

void CombatPlayer::SetAnimationState(uint8_t state) {
    PlayerRemote* remote = playerRemote();
    if (!remote)
        return;
    const bool crouch = (state & AnimationStateFlags::CROUCH) != 0;
    const bool walk = (state & AnimationStateFlags::WALK) != 0;
    const bool air = (state & AnimationStateFlags::AIR) != 0;
    // Has to run before the new flags are stored, because it counts changes against the old ones.
    // One call adds at most one: if crouch and walk change together, only the jump and crouch
    // counter goes up.
    if (Datameter::enabled) {
        if (crouch != remote->CrouchStatus() || air != remote->InAir)
            ++Datameter::JumpCrouchCounter;
        else if (walk != remote->Walk)
            ++Datameter::AnimationCounter;
    }
    remote->SetCrouchStatus(crouch);
    remote->Walk = walk;
    remote->InAir = air;
}

void CombatPlayer::SetAnimationKey(uint8_t key) {
    if (PlayerRemote* remote = playerRemote())
        remote->keyState = static_cast<KeyState>(key);
}

// [SECTION] appearance

Outfit CombatPlayer::InitWear(bool show, bool) {
    // A zombie's look overrides the player's own wear; otherwise the server's wear is used, and
    // with none the default cloth.
    Outfit outfit;
    if (_isZombie) {
        // The boss differs from a common zombie in four pieces, named "Zombieboss"; the boots are
        // the same for both.
        const std::string suffix = _zombieType == ::ZombieType::Boss ? "boss" : "";
        outfit.orders = {
            {KXWearType::Boots, "Zombie", true},
            {KXWearType::Gloves, "Zombie" + suffix, true},
            {KXWearType::Heads, "Zombie" + suffix, true},
            {KXWearType::Shirts, "Zombie" + suffix, true},
            {KXWearType::Pants, "Zombie" + suffix, true},
            {KXWearType::Backpacks, "", true},
            {KXWearType::Masks, "", true},
            {KXWearType::Hats, "", true},
        };
    } else if (!_wearInfo.empty()) {
        // Remembers which kinds got a valid order, so that a refused or incomplete entry counts as
        // missing below.
        std::vector<KXWearType> named;
        for (const auto& [slot, wear] : _wearInfo) {
            const rt::Value* kind = wear.Find(K(98));
            const std::string* name = wear.GetIf<std::string>(K(99));
            // The name picks a model resource: a server-sent path is refused
            // and the kind keeps its default.
            if (!kind || !name || !kind->TryNumber<int32_t>() || !SafeModelName(*name))
                continue;
            const auto type = static_cast<KXWearType>(*kind->TryNumber<int32_t>());
            outfit.orders.push_back({type, *name, false});
            named.push_back(type);
        }
        // These five kinds are always ordered, with an empty name if nothing else. If the server
        // names only Boots and Hats, the list becomes Boots, Hats, then Gloves, Heads, Shirts and
        // Pants without names.
        for (KXWearType kind : {KXWearType::Boots, KXWearType::Gloves, KXWearType::Heads,
                                KXWearType::Shirts, KXWearType::Pants})
            if (std::find(named.begin(), named.end(), kind) == named.end())
                outfit.orders.push_back({kind, "", false});
    } else {
        outfit.defaultCloth = true;
    }
    outfit.hidden = !show;
    // With the slot empty nothing is dressed, but the caller still gets the orders.
    if (Dress())
        Dress()(*this, outfit);
    return outfit;
}

// Gives the stored taunt, not a copy, so a StartTaunt on it keeps its cooldown for the next call.
// Null means no taunts or an unknown index.
BattleTaunt* CombatPlayer::GetTaunt(int32_t tauntIndex) {
    if (!_taunts)
        return nullptr;
    auto it = _taunts->find(tauntIndex);
    return it == _taunts->end() ? nullptr : &it->second;
}

std::string CombatPlayer::GetTauntsInfo() const {
    if (!_taunts)
        return "taunts is null";
    std::string text;
    for (const auto& [slot, taunt] : *_taunts)
        text += "\n TAUNT(" + std::to_string(slot) + ") id:" + std::to_string(taunt.ID()) +
                ", type:" + (taunt.Type() == BattleTaunt::TauntType::Healing ? "Healing" : "None");
    return text;
}

bool CombatPlayer::DominationIconShown() const {
    return _isDominator && !ContainsEnhancer(EnhancerType::DisableDominationIcon);
}

// [SECTION] zombie state, stun and enhancers

void CombatPlayer::SetupZombiePlayer(int16_t team, int32_t health, int32_t energy,
                                     ::ZombieType zombieType) {
    // The type has to be set before the branch, because the outfit and the sound both depend on
    // it. Team 1 is the zombie side, and any other team turns the player human.
    _zombieType = zombieType;
    _team = team;
    _health = health;
    _energy = energy;
    if (team == 1)
        SetZomie();
    else
        UnsetZomie();
}

// The flag comes first since InitWear reads it to choose the zombie outfit. The local player is
// not dressed here and his audio is not stopped, yet the sound and the event follow for him too.
void CombatPlayer::SetZomie() {
    _isZombie = true;
    if (!PlayerIsLocal()) {
        // Stopped before ZombieSound hands the same source to the effect manager; afterwards it
        // could cut the new sound short.
        if (engine::AudioSource* audio = _audio.Get())
            audio->Stop();
        InitWear(true, false);
    }
    ZombieSound("ZombieSound_Inf");
    OnZombieChanged(this);
}

// Here the local player is dressed as well, and the cleared flag makes InitWear go back to his own
// wear.
void CombatPlayer::UnsetZomie() {
    _isZombie = false;
    InitWear(true, true);
    OnZombieChanged(this);
}

// For a boss the given name is ignored and the boss sound is played instead.
void CombatPlayer::ZombieSound(const std::string& soundName) {
    EffectManager* fx = EffectManager::Instance();
    if (!fx)
        return;
    fx->PlayerSoundEffect(_audio.Get(),
                          _zombieType == ::ZombieType::Boss
                              ? BattleEventSounds::GetSoundByType(BattleEventTypes::BattleZombiBoss)
                              : soundName);
}

// In milliseconds, by the player's present kind; a zombie without a configuration is not stunned
// at all.
int32_t CombatPlayer::StunLength() const {
    if (!_isZombie)
        return _humanStunning;
    const auto& config = Configuration::ZombieModeConfig();
    if (!config)
        return 0;
    return _zombieType == ::ZombieType::Boss ? config->BossSetting().Stunning
                                             : config->ZombieSetting().Stunning;
}

// Needs local ticks, the clock _lastHit is kept in. A length of 300 ms covers 3'000'000 ticks
// after the hit, and the last instant no longer counts. The length is read at each call, so a
// change of kind during a stun changes when it ends.
bool CombatPlayer::IsStunned(int64_t timeNow) const {
    return timeNow < _lastHit + int64_t{StunLength()} * 10'000;
}

// A player who was sent no enhancers has no map at all, which counts as having none.
bool CombatPlayer::ContainsEnhancer(EnhancerType type) const {
    return _enhancers && _enhancers->count(static_cast<uint8_t>(type)) > 0;
}
