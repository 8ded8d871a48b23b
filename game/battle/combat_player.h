#pragma once
// One player of the battle room as this client knows it, local or remote: a
// component on the player's soldier object. The roster adds it when the
// server announces the actor, fills it from the actor's data, spawns and
// kills it, and readies it for the object pool when the actor leaves. It
// holds the identity, team, health and energy, the dead and zombie state,
// the worn items, taunts and enhancers from the server, and the player's
// live projectiles and placed items.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/realtime/value.h"
#include "game/foundation/weapon_type.h"
#include "game/foundation/zombie_type.h"
#include "game/profile/kx_item.h"

class NetworkTransformReceiver;
class NetworkTransformSender;
class PlayerRemote;

enum class EnhancerType : uint8_t { DisableDominationIcon = 4 };

// One taunt of a player with its cooldown.
class BattleTaunt {
public:
    enum class TauntType : uint8_t { None = 0, Healing = 1 };

    // Keys 99 id, 97 value, 98 type, 96 duration, 95 active duration
    // (optional). Throws engine::realtime::ValueError for a missing or
    // mistyped value.
    static BattleTaunt FromHashtable(const engine::realtime::Table& table);

    int16_t ID() const { return _id; }
    int16_t Value() const { return _value; }
    int32_t Duration() const { return _duration; }
    int32_t ActiveDuration() const { return _activeDuration; }
    TauntType Type() const { return _type; }
    // 0..1 of the cooldown passed at network time t (ms).
    float GetTauntProgress(int64_t t) const;
    // False while cooling down; otherwise starts the taunt at t.
    bool StartTaunt(int64_t t);

private:
    int16_t _id = 0;
    int16_t _value = 10;
    int32_t _duration = 10000;
    int32_t _activeDuration = 5000;
    TauntType _type = TauntType::Healing;
    // Never used: ready at any network time, whatever the clock's base.
    int64_t _lastTauntTime = std::numeric_limits<int64_t>::min() / 2;
};

// One order to the cloth system: put on the item of a kind by system name
// (an empty name: the kind's default item).
struct WearOrder {
    KXWearType kind = KXWearType::Hats;
    std::string systemName;
    bool zombie = false;
    bool operator==(const WearOrder&) const = default;
};

// What the cloth system is told to wear: the default outfit, or the orders
// in turn; hidden when the body is not shown.
struct Outfit {
    bool defaultCloth = false;
    std::vector<WearOrder> orders;
    bool hidden = false;
};

class BaseCombatPlayer : public engine::Component {
public:
    int32_t playerID = -1;

    int16_t Team() const { return _team; }
    void SetTeam(int16_t team) { _team = team; }
    engine::AudioSource* Audio() const { return _audio.Get(); }
    void SetAudio(engine::AudioSource* audio) { _audio = audio; }

    // [SECTION] Live projectiles and placed items, by launch time stamp.
    // The server keeps stamps on 32 bits and echoes them sign-extended, so
    // every stamp is filed and looked up by its unsigned low 32 bits.
    static int64_t ItemKey(int64_t stamp) { return static_cast<uint32_t>(stamp); }
    struct Item {
        engine::Ref<engine::GameObject> object;
        WeaponType type = WeaponType::NONE;
    };
    // The first item of a stamp keeps its place.
    bool RegisterItem(int64_t launchTimeStamp, engine::GameObject* item, WeaponType type);
    // Removes the item, then ends it; nothing for a stamp not listed.
    void UnregisterItem(int64_t launchTimeStamp);
    // Removes the entry of that stamp only while it still names this object
    // (an item that ended by itself); the item is not ended again.
    void ForgetItem(int64_t launchTimeStamp, const engine::GameObject* item);
    void DestroyItems();
    // The item of that stamp, in whichever form it comes; null when none.
    const Item* FindItem(int64_t launchTimeStamp) const;
    const std::map<int64_t, Item>& RegisteredItems() const { return _registeredItems; }
    // Ends an item object the way its kind ends (a pooled one goes back to
    // its pool); filled by the weapons folder. Without it the object is
    // destroyed.
    static std::function<void(engine::GameObject&)>& EndItemSlot();

protected:
    int16_t _team = -1;
    std::map<int64_t, Item> _registeredItems;
    engine::Ref<engine::AudioSource> _audio;

    static void EndItem(engine::GameObject* object);
};

class CombatPlayer : public BaseCombatPlayer {
public:
    CombatPlayer();

    engine::Event<> OnHealthUpdate;
    engine::Event<> OnEnergyUpdate;
    engine::Event<CombatPlayer*> OnKillPlayer;
    engine::Event<CombatPlayer*> OnSpawnPlayer;
    // The player started or stopped dominating the local player.
    engine::Event<CombatPlayer*> OnDominatorChanged;
    // The player turned into a zombie or back into a human (IsZombie tells
    // which); the weapons, the soldier and, for the local player, the HUD
    // follow it.
    engine::Event<CombatPlayer*> OnZombieChanged;

    // [SECTION] Identity and state.
    const std::string& Name() const { return _name; }
    int32_t AuthID() const { return _authID; }
    int32_t Level = 0;
    int32_t Ping = 0;
    // The killing shot's push, set before Kill; the body falls with it.
    glm::vec3 DeathImpulse{0};
    // Set before Kill: false at the round's end, when everyone stops where he
    // stands and no body falls.
    bool FallsOnDeath = true;
    const std::string& ClanTag() const { return _clanTag; }
    void SetClanTag(std::string tag) { _clanTag = std::move(tag); }
    int32_t ClanArmId() const { return _clanArmId; }
    void SetClanArmId(int32_t id) { _clanArmId = id; }
    int32_t Health() const { return _health; }
    void SetHealth(int32_t value);
    int32_t Energy() const { return _energy; }
    void SetEnergy(int32_t value);
    bool IsDead() const { return _isDead; }
    bool IsPremium() const { return _isPremium; }
    bool IsGuest() const { return _isGuest; }
    bool IsZombie() const { return _isZombie; }
    ::ZombieType ZombieType() const { return _zombieType; }
    // True when the roster's local player has this actor number.
    bool PlayerIsLocal() const;
    // Another team than the local player's, or any player in deathmatch.
    bool IsEnemy() const;
    std::string ToString() const;

    // [SECTION] Component accessors, cached on first use.
    PlayerRemote* playerRemote();
    NetworkTransformReceiver* networkTransformReceiver();
    NetworkTransformSender* networkTransformSender();
    // The active camera object named "MainCamera" among the object and its
    // children (the last such).
    engine::GameObject* Camera();
    // The child named "Bip01".
    engine::Transform* Biped();

    // [SECTION] Life cycle.
    // Fills the record from the actor data; the player stays dead until
    // Spawn. Throws std::runtime_error on bad taunt data (the record stays as
    // far as it was filled).
    void Init(int32_t actorNr, const engine::realtime::Table& actorData,
              engine::AudioSource* audio);
    void Spawn(engine::Transform* parent, const glm::vec3& position, const glm::vec3& rotation,
               int16_t team, int32_t health, int32_t energy, bool resurrect,
               ::ZombieType zombieType);
    void Kill();
    void PrepareForPool();
    // Writes the movement flags of the PlayerRemote.
    void SetAnimationState(uint8_t state);
    void SetAnimationKey(uint8_t key);

    // [SECTION] Appearance.
    // Dresses the player: the zombie outfit, the worn items, or the default
    // outfit; hidden when show is false.
    Outfit InitWear(bool show, bool isNotZombieMatch);
    const std::map<int32_t, engine::realtime::Table>& WearInfo() const { return _wearInfo; }
    // The weapons of the actor data, by slot: each a weapon table.
    const engine::realtime::Table& WeaponsInfo() const { return _weaponsInfo; }
    // The actor's battle parameters (key 96 of the actor data): the soldier's
    // control settings are read from them.
    const engine::realtime::Table& ActorInfo() const { return _actorInfo; }
    struct WeaponInfo {
        int32_t id = -1;
        std::string systemName;
    };
    // The first weapon of that type among the player's weapons.
    std::optional<WeaponInfo> WeaponOfType(WeaponType type) const;
    // The taunt in that slot; none without one.
    BattleTaunt* GetTaunt(int32_t tauntIndex);
    std::string GetTauntsInfo() const;
    bool HasTaunts() const { return _taunts.has_value(); }
    bool IsDominator() const { return _isDominator; }
    void SetIsDominator(bool dominator) {
        _isDominator = dominator;
        OnDominatorChanged(this);
    }
    // The domination icon: lit while dominating, unless the enhancer that
    // hides it is active.
    bool DominationIconShown() const;

    // [SECTION] Zombie state, stun and enhancers.
    void SetupZombiePlayer(int16_t team, int32_t health, int32_t energy, ::ZombieType zombieType);
    void SetZomie();
    void UnsetZomie();
    // Plays on the player's audio source; a boss sounds its own battle cry.
    void ZombieSound(const std::string& soundName);
    void Hit(int64_t timeNow) { _lastHit = timeNow; }
    int64_t LastHit() const { return _lastHit; }
    // timeNow: local clock ticks.
    bool IsStunned(int64_t timeNow) const;
    // The stun length in ms of the player's present kind.
    int32_t StunLength() const;
    // The movement settings' stun length of a human, from the actor info.
    int32_t HumanStunning() const { return _humanStunning; }
    bool ContainsEnhancer(EnhancerType type) const;
    // The shield task's state, for remote players spawned with the shield.
    bool ResurrectShieldRunning() const { return _shieldRunning; }

    // The cloth system of the soldier model; filled by the soldier folder.
    static std::function<void(CombatPlayer&, const Outfit&)>& DressSlot();
    // Builds the player's weapon set from the slot tables (slot index to the
    // weapon's table) and the grenade tables of his join; filled by the
    // weapons folder.
    static std::function<void(CombatPlayer&, const engine::realtime::Table& weapons,
                              const engine::realtime::Table& grenades)>&
    ArmSlot();

private:
    engine::Task ResurrectShieldTask();

    std::string _name;
    int32_t _authID = 0;
    int32_t _health = 0;
    int32_t _energy = 0;
    bool _isDead = false;
    bool _isPremium = false;
    bool _isGuest = false;
    bool _isZombie = false;
    ::ZombieType _zombieType = ::ZombieType::Human;
    bool _isDominator = false;
    std::string _clanTag;
    int32_t _clanArmId = 0;
    int64_t _lastHit = 0;
    int32_t _humanStunning = 0;
    bool _shieldRunning = false;
    std::map<int32_t, engine::realtime::Table> _wearInfo;
    engine::realtime::Table _weaponsInfo;
    engine::realtime::Table _actorInfo;
    std::optional<std::map<int32_t, BattleTaunt>> _taunts;
    std::optional<std::map<uint8_t, engine::realtime::Table>> _enhancers;
    engine::Ref<PlayerRemote> _playerRemote;
    engine::Ref<NetworkTransformReceiver> _receiver;
    engine::Ref<NetworkTransformSender> _sender;
    engine::Ref<engine::GameObject> _camera;
    engine::Ref<engine::Transform> _biped;
    engine::TaskHandle _shieldTask;
};
