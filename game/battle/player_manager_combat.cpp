// The roster's side of what the server decides about combat: shot answers,
// impacts and energy, kills with rewards and streaks, score updates,
// achievements, time over and the new game.
//
// [SECTION] shots, damage and impacts
// [SECTION] kills
// [SECTION] score
// [SECTION] round end

#include <cmath>
#include <exception>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/realtime/codec.h"
#include "game/battle/battle_network_manager.h"
#include "game/battle/datameter.h"
#include "game/battle/kick_manager.h"
#include "game/battle/network_transform_sync.h"
#include "game/battle/player_manager.h"
#include "game/battle/player_remote.h"
#include "game/foundation/exception_analytic.h"
#include "game/fx/battle_event_sounds.h"
#include "game/fx/effect_manager.h"
#include "game/fx/sound_manager.h"
#include "game/matchmaking/my_room_setting.h"
#include "game/profile/local_user.h"
#include "game/progression/achievement.h"
#include "game/progression/achievement_manager.h"

namespace rt = engine::realtime;
using PK = ZarvoParameterKeys;
using GK = ZarvoGameKeys;

namespace {

int64_t NetworkNow() {
    return FragKill::NetworkMs();
}

void PlaySound(CombatPlayer* player, BattleEventTypes type) {
    if (!player || !player->Audio())
        return;
    SoundManager::Instance()->Play(player->Audio(), BattleEventSounds::GetSoundByType(type),
                                   AudioPlayMode::Play);
}

// Shots of launched projectiles, mines and turrets: their launches, blows,
// withdrawals and a turret's fire.
bool IsItemShot(const Shot& shot) {
    const auto w = static_cast<uint8_t>(shot.GetWeaponType());
    const WeaponType t = shot.GetWeaponType();
    return t == WeaponType::ROCKET_LAUNCHER || t == WeaponType::GRENADE_LAUNCHER ||
           t == WeaponType::BOMB_LAUNCHER || t == WeaponType::GRENADE || (w >= 101 && w <= 108);
}

bool IsTurretOrCharger(WeaponType w) {
    return w == WeaponType::CHARGER || w == WeaponType::MEGA_CHARGER ||
           w == WeaponType::TURRET_TESLA || w == WeaponType::TURRET_MACHINE_GUN;
}

// These four show no pointer and give no push for a hit that did no damage.
bool SilentAtZero(WeaponType w) {
    return w == WeaponType::SHOT_GUN || w == WeaponType::FLAMER || w == WeaponType::ACID_THROWER ||
           w == WeaponType::ELECTRO_SHOCKER;
}

template <class T>
T Optional(const rt::Table& t, uint8_t key, T fallback) {
    const rt::Value* v = t.Find(key);
    return v ? v->ToNumber<T>() : fallback;
}

float ImpulseScale(WeaponType w) {
    switch (w) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
        case WeaponType::HAND_GUN:
        case WeaponType::MACHINE_GUN:
        case WeaponType::GATLING_GUN:
            return 2500;
        case WeaponType::TWO_HANDED_COLD_ARMS:
            return 3500;
        case WeaponType::FLAMER:
        case WeaponType::SNOW_GUN:
        case WeaponType::ACID_THROWER:
            return 1500;
        case WeaponType::SHOT_GUN:
        case WeaponType::ROCKET_LAUNCHER:
        case WeaponType::GRENADE_LAUNCHER:
        case WeaponType::SNIPER_RIFLE:
        case WeaponType::GRENADE:
            return 5000;
        default:
            return 1;
    }
}

KillStreakType SeriesTerm(int32_t n, KillStreakType base) {
    switch (n) {
        case 2:
            return KillStreakType::DoubleKill;
        case 3:
            return KillStreakType::TripleKill;
        case 4:
            return KillStreakType::KillingFour;
        case 5:
            return KillStreakType::Bloodthirsty5X;
        case 10:
            return KillStreakType::Ruthless10X;
        case 15:
            return KillStreakType::Brutal15X;
        case 20:
            return KillStreakType::Heartless20X;
        case 25:
            return KillStreakType::Fierce25X;
        default:
            return n >= 26 ? KillStreakType::Irrepressible25Plus : base;
    }
}

}  // namespace

// [SECTION] shots, damage and impacts

void KXPlayerManager::LocalHit() {
    OnShotMe();
    PlaySound(_localPlayer.Get(), BattleEventTypes::GetHit);
}

void KXPlayerManager::PlayerShot(int32_t actor, const rt::Table& data) {
    std::optional<Shot> decoded = Shot::FromHashtable(data);
    if (!decoded)
        throw rt::ValueError("the shot cannot be read: " + data.ToString());
    Shot& shot = *decoded;
    CombatPlayer* shooter = Player(actor);
    if (!shooter)
        return;
    if (Datameter::enabled) {
        ++Datameter::Shots.ShotCounter;
        Datameter::Shots.ShotSizeCounter += static_cast<float>(rt::EncodedSize(rt::Value(data)));
    }
    CombatPlayer* local = _localPlayer.Get();
    const bool shooterIsLocal = shooter == local;
    const WeaponType weapon = shot.GetWeaponType();
    if (shot.GetTargets()) {
        for (ShotTarget& target : *shot.GetTargets()) {
            const int32_t damage = target.HealthDamage + target.EnergyDamage;
            if (target.TargetType == ShotTargetType::PLAYER_ITEM) {
                CombatPlayer* owner = Player(target.TargetID);
                if (!owner)
                    continue;
                const BaseCombatPlayer::Item* item = owner->FindItem(target.ItemTimeStamp);
                if (!item)
                    continue;
                engine::GameObject* object = item->object.Get();
                target.TargetTransform = object ? object->transform() : nullptr;
                if (shooterIsLocal && damage != 0)
                    ShotDamage(damage, target.TargetTransform.Get(), shot.Crit(), target.HitZone);
                continue;
            }
            if (target.TargetType != ShotTargetType::PLAYER)
                continue;
            CombatPlayer* victim = Player(target.TargetID);
            if (!victim)
                continue;
            if (victim == local) {
                if (!local->IsDead()) {
                    local->SetHealth(local->Health() - target.HealthDamage);
                    local->SetEnergy(local->Energy() - target.EnergyDamage);
                }
                OnLocalHealthChanged();
                if (shooterIsLocal) {
                    if (weapon != WeaponType::TURRET_TESLA &&
                        weapon != WeaponType::TURRET_MACHINE_GUN)
                        LocalHit();
                } else if (!shooter->IsDead()) {
                    const bool goOn = !IsTurretOrCharger(weapon) ||
                                      shooter->Team() != local->Team() || shooter->Team() == 0;
                    const bool silent = SilentAtZero(weapon) && damage == 0;
                    if (goOn) {
                        if (shot.LaunchMode() == LaunchModes::SHOT && !silent)
                            OnHitPointer(actor);
                        else if (shot.LaunchMode() == LaunchModes::TURRET_SHOT)
                            for (const auto& [stamp, item] : shooter->RegisteredItems())
                                if (item.type == WeaponType::TURRET_TESLA) {
                                    OnHitPointer(actor);
                                    break;
                                }
                        if (!silent) {
                            OnShotMe();
                            ShotForce(shot, *local, *shooter);
                        }
                    }
                }
            }
            if (damage > 0) {
                PlayHitEffect(shot, *victim);
                if (shooterIsLocal)
                    ShotDamage(damage, victim->transform(), shot.Crit(), target.HitZone);
                if (victim == local)
                    local->Hit(engine::Time::localNowTicks());
            }
            target.TargetTransform = victim->transform();
        }
    }
    if (IsItemShot(shot))
        ItemShot(
            shot, *shooter,
            shooterIsLocal ? ShotEffectType::ME_AFTER_SERVER : ShotEffectType::ENEMY_AFTER_SERVER);
    if (!shooterIsLocal) {
        OnRemoteNoise(shooter);
        ShotEffect(shot, ShotEffectType::ENEMY_AFTER_SERVER);
        PlayShotEffect(shot, *shooter, ShotEffectType::ENEMY_AFTER_SERVER);
        return;
    }
    PlayShotEffect(shot, *shooter, ShotEffectType::ME_AFTER_SERVER);
    if (ShotEffect(shot, ShotEffectType::ME_AFTER_SERVER)) {
        OnLocalShotCounted(weapon);
        if (_gameScore)
            if (ScorePlayer* row = _gameScore->GetScore(local->AuthID()))
                row->OnShot(shot.HasPlayerTargets());
    }
}

namespace {

// The traffic meter's count of shot effects by weapon family.
void CountEffect(WeaponType weapon) {
    if (!Datameter::enabled)
        return;
    switch (weapon) {
        case WeaponType::FLAMER:
        case WeaponType::SNOW_GUN:
        case WeaponType::ACID_THROWER:
            ++Datameter::Shots.CloseFire;
            break;
        case WeaponType::HAND_GUN:
        case WeaponType::MACHINE_GUN:
        case WeaponType::GATLING_GUN:
        case WeaponType::SHOT_GUN:
            ++Datameter::Shots.RapidFire;
            break;
        case WeaponType::SNIPER_RIFLE:
            ++Datameter::Shots.PowerFire;
            break;
        case WeaponType::ROCKET_LAUNCHER:
        case WeaponType::GRENADE_LAUNCHER:
        case WeaponType::BOMB_LAUNCHER:
        case WeaponType::GRENADE:
            ++Datameter::Shots.ExplosionCounter;
            break;
        default:
            break;
    }
}

}  // namespace

bool KXPlayerManager::ShotEffect(const Shot& shot, ShotEffectType kind) {
    const bool own = kind == ShotEffectType::ME_AFTER_SERVER;
    const LaunchModes mode = shot.LaunchMode();
    CountEffect(shot.GetWeaponType());
    switch (shot.GetWeaponType()) {
        case WeaponType::ONE_HANDED_COLD_ARMS:
        case WeaponType::TWO_HANDED_COLD_ARMS:
            return false;
        case WeaponType::HAND_GUN:
        case WeaponType::MACHINE_GUN:
        case WeaponType::SNIPER_RIFLE:
        case WeaponType::FLAMER:
        case WeaponType::SNOW_GUN:
        case WeaponType::ACID_THROWER:
            return mode != LaunchModes::BLOW;
        case WeaponType::GATLING_GUN:
            return own ? mode != LaunchModes::LAUNCH && mode != LaunchModes::BLOW : true;
        case WeaponType::ROCKET_LAUNCHER:
        case WeaponType::GRENADE_LAUNCHER:
        case WeaponType::BOMB_LAUNCHER:
        case WeaponType::GRENADE:
            // The launch counts; the projectile's blow plays the explosion.
            return mode == LaunchModes::LAUNCH;
        default:
            return true;
    }
}

bool KXPlayerManager::ShotForce(const Shot& shot, CombatPlayer& victim, CombatPlayer& shooter) {
    const WeaponType weapon = shot.GetWeaponType();
    if ((ZombieMode() && shooter.IsZombie()) || weapon == WeaponType::ROCKET_LAUNCHER ||
        weapon == WeaponType::GRENADE_LAUNCHER)
        return false;
    PlayerRemote* remote = victim.playerRemote();
    OnShotForce(shooter.transform()->position(), weapon, remote && remote->InAir);
    ShakeOnHit({-1, 0, 0});
    return true;
}

void KXPlayerManager::PlayerSpecialShot(int32_t actor, const rt::Table&) {
    engine::Log::Info("Spectial SHOT: {0}", actor);
    CombatPlayer* player = Player(actor);
    if (!player)
        return;
    const ShotEffectType kind = player == _localPlayer.Get() ? ShotEffectType::ME_AFTER_SERVER
                                                             : ShotEffectType::ENEMY_AFTER_SERVER;
    if (kind == ShotEffectType::ENEMY_AFTER_SERVER)
        OnRemoteNoise(player);
    else
        OnLocalSpecialShot();
    PlayImpact(ImpactType::Poison, *player, 4);
    engine::Log::Info("Spectial SHOT Effect: {0}", static_cast<int>(kind));
}

void KXPlayerManager::PlayerImpact(int32_t actor, const rt::Table& data) {
    const int32_t targetId = Optional<int32_t>(data, static_cast<uint8_t>(PK::TargetID), -1);
    CombatPlayer* source = Player(actor);
    CombatPlayer* target = targetId == -1 ? nullptr : Player(targetId);
    if (!source || !target)
        return;
    const int32_t health = Optional<int16_t>(data, static_cast<uint8_t>(PK::HealthDamage), 0);
    const int32_t energy = Optional<int16_t>(data, static_cast<uint8_t>(PK::EnergyDamage), 0);
    if (target == _localPlayer.Get()) {
        if (!target->IsDead()) {
            target->SetHealth(target->Health() - health);
            target->SetEnergy(target->Energy() - energy);
        }
        OnLocalHealthChanged();
        OnShotMe();
    }
    const auto impact =
        static_cast<ImpactType>(Optional<uint8_t>(data, static_cast<uint8_t>(PK::ImpactType), 0));
    if (health + energy > 0 || impact == ImpactType::Stunning)
        PlayImpact(impact, *target, 2);
    if (health + energy != 0 && source == _localPlayer.Get())
        ShotDamage(health + energy, target->transform(), false, PlayerHitZone::BASE);
}

void KXPlayerManager::UpdatePlayerEnergy(int32_t actor, const rt::Table& data) {
    CombatPlayer* local = _localPlayer.Get();
    if (!local || actor != local->playerID) {
        engine::Log::Info("[PlayerManager] Player Energy Message Leak!!!");
        return;
    }
    int32_t health = local->Health();
    int32_t energy = local->Energy();
    const int32_t before = health + energy;
    if (const rt::Value* e = data.Find(static_cast<uint8_t>(GK::Energy)))
        energy = e->ToNumber<int32_t>();
    if (const rt::Value* h = data.Find(uint8_t{100})) {
        health = h->ToNumber<int32_t>();
        if (health + energy < before) {
            ShakeOnHit({0, 0, -5});
            LocalHit();
        }
    }
    local->SetHealth(health);
    local->SetEnergy(energy);
    OnLocalHealthChanged();
}

void KXPlayerManager::SpawnPlayerItem(int32_t actor, const rt::Table& shotData) {
    std::optional<Shot> shot = Shot::FromHashtable(shotData);
    CombatPlayer* player = Player(actor);
    if (!shot || !player || player == _localPlayer.Get())
        return;
    ShotEffect(*shot, ShotEffectType::ENEMY_SET_GAME_STATE);
    PlayShotEffect(*shot, *player, ShotEffectType::ENEMY_SET_GAME_STATE);
    if (IsItemShot(*shot))
        ItemShot(*shot, *player, ShotEffectType::ENEMY_SET_GAME_STATE);
}

void KXPlayerManager::SetupPlayerItems(const rt::Table& items) {
    for (const rt::TableEntry& owner : items) {
        const rt::Table* shots = owner.value.If<rt::Table>();
        if (!shots || owner.key.Type() == rt::KeyType::String)
            continue;
        for (const rt::TableEntry& entry : *shots)
            if (const rt::Table* shot = entry.value.If<rt::Table>())
                SpawnPlayerItem(owner.key.Number(), *shot);
    }
}

// [SECTION] kills

void KXPlayerManager::AnnounceReward(ZarvoRewardType reward) {
    if (CombatPlayer* local = _localPlayer.Get(); local && local->Audio())
        SoundManager::Instance()->Play(local->Audio(), BattleEventSounds::GetSoundByType(reward),
                                       AudioPlayMode::Play);
    OnKillReward(reward);
    engine::Log::Info("[PlayerManager] DefineFragType killType: {0}", static_cast<int>(reward));
}

KillStreakType KXPlayerManager::KillStreak(FragKill::FragType fragType, PlayerHitZone zone) {
    KillStreakType term = KillStreakType::None;
    if (fragType == FragKill::FragType::Revenge)
        term = KillStreakType::Revenge;
    else if (zone == PlayerHitZone::CABIN)
        term = KillStreakType::HeadShot;
    else if (zone == PlayerHitZone::ENGINE)
        term = KillStreakType::NutShot;
    if (NetworkNow() - _lastKill >= 10000) {
        _killSeries = 1;
    } else {
        ++_killSeries;
        term = SeriesTerm(_killSeries, term);
        if (_killSeries >= 2 && zone == _lastKillZone) {
            if (zone == PlayerHitZone::CABIN)
                term = KillStreakType::HeadSeries;
            else if (zone == PlayerHitZone::ENGINE)
                term = KillStreakType::OmeletteMaster;
        }
    }
    if (!_hasKills && !(_gameScore && _gameScore->HasKills())) {
        _hasKills = true;
        OnKillStreak(KillStreakType::FirstBlood, false);
        PlayPlayerEffect(&EffectManager::FirstBloodEffect, _localPlayer.Get());
    } else if (term != KillStreakType::None) {
        OnKillStreak(term, static_cast<int32_t>(term) > 5);
    }
    return term;
}

void KXPlayerManager::KillPlayer(int32_t actor, const rt::Table* data) {
    if (!data)
        throw std::invalid_argument("Player manager KillPlayer   killData == null");
    const int32_t victimActor = Optional<int32_t>(*data, static_cast<uint8_t>(PK::TargetID), -1);
    const auto weapon =
        static_cast<WeaponType>(Optional<uint8_t>(*data, static_cast<uint8_t>(PK::WeaponType), 0));
    const auto zone = static_cast<PlayerHitZone>(
        Optional<uint8_t>(*data, static_cast<uint8_t>(PK::TargetTypeDescriptor), 0) & 48);
    const int32_t killerHealth =
        Optional<int32_t>(*data, static_cast<uint8_t>(PK::HealthDamage), 0);
    const int32_t killerEnergy =
        Optional<int32_t>(*data, static_cast<uint8_t>(PK::EnergyDamage), 0);
    const int32_t killerLevel = Optional<int16_t>(*data, static_cast<uint8_t>(PK::PlayerLevel), 1);
    CombatPlayer* killer = Player(actor);
    CombatPlayer* victim = Player(victimActor);
    if (!killer || !victim)
        return;
    CombatPlayer* assistant = nullptr;
    if (const rt::Value* a = data->Find(PK::KillAssist))
        if (const int32_t number = a->ToNumber<int32_t>(); number != -1)
            assistant = Player(number);

    glm::vec3 impulse{0};
    if (const rt::Table* point = data->GetIf<rt::Table>(PK::Point)) {
        const std::optional<glm::vec3> dir = NetworkTransform::HashtableToVector3(*point);
        if (dir && glm::length(*dir) > 0.00001f)
            impulse = glm::normalize(*dir) * ImpulseScale(weapon);
    }
    CombatPlayer* local = _localPlayer.Get();
    if (victim == local)
        KillMe(false, killer, impulse);
    else
        KillEnemy(victimActor, false, impulse);

    FragKill::FragType fragType = FragKill::FragType::None;
    if (const rt::ByteArray* rewards = data->GetIf<rt::ByteArray>(PK::KillType)) {
        for (uint8_t byte : *rewards) {
            const auto r = static_cast<ZarvoRewardType>(byte);
            if (r == ZarvoRewardType::KillDomination)
                fragType = FragKill::FragType::Domination;
            else if (r == ZarvoRewardType::KillRevenge)
                fragType = FragKill::FragType::Revenge;
            if (killer == local && r != ZarvoRewardType::KillAssist) {
                _allReceivedRewards.push_back(byte);
                AnnounceReward(r);
            } else if (assistant && assistant == local && r == ZarvoRewardType::KillAssist) {
                AnnounceReward(r);
            }
        }
    }

    // Domination and revenge marks, as seen by the local player.
    if (_gameScore && local && killer != victim) {
        if (victim == local) {
            if (fragType == FragKill::FragType::Domination)
                killer->SetIsDominator(true);
            if (ScorePlayer* row = _gameScore->GetScore(killer->AuthID())) {
                if (fragType == FragKill::FragType::Domination)
                    row->Nemesis = true;
                row->Victim = false;
            }
        } else if (killer == local) {
            ScorePlayer* row = _gameScore->GetScore(victim->AuthID());
            if (fragType == FragKill::FragType::Domination && row) {
                row->Victim = true;
            } else if (fragType == FragKill::FragType::Revenge) {
                victim->SetIsDominator(false);
                if (row)
                    row->Nemesis = false;
            }
        }
    }

    // The killing weapon, as the killer's actor data lists it.
    std::optional<CombatPlayer::WeaponInfo> killWeapon;
    if (weapon != WeaponType::NONE) {
        if (killer == local) {
            KillStreak(fragType, zone);
            if (zone == PlayerHitZone::ENGINE)
                PlayPlayerEffect(&EffectManager::NutShotEffect, local);
            else if (zone == PlayerHitZone::CABIN)
                PlayPlayerEffect(&EffectManager::HeadShotEffect, local);
            _lastKill = NetworkNow();
            _lastKillZone = zone;
        }
        killWeapon = killer->WeaponOfType(weapon);
    }
    if (!killWeapon)
        engine::Log::Info("Kill Self with no weapon. Falling Down!");

    if (!_gameScore)
        return;
    auto frag = std::make_shared<FragKill>(killer->AuthID(), killer->Name(), killer->ClanTag(),
                                           _gameScore->GetUserTeam(killer->AuthID()),
                                           victim->AuthID(), victim->Name(), victim->ClanTag(),
                                           _gameScore->GetUserTeam(victim->AuthID()),
                                           killWeapon ? killWeapon->id : -1, weapon,
                                           killWeapon ? killWeapon->systemName : std::string(),
                                           zone, killerHealth, killerEnergy, fragType, killerLevel);
    if (assistant &&
        (fragType == FragKill::FragType::None || assistant->AuthID() == LocalUser::UserID()))
        frag->SetAssistant(assistant->AuthID(), assistant->Name(), assistant->ClanTag(),
                           _gameScore->GetUserTeam(assistant->AuthID()));
    _gameScore->AddFrag(frag);
}

void KXPlayerManager::MarkRow(CombatPlayer& player, bool dead, std::string_view where) {
    if (!_gameScore)
        return;
    if (ScorePlayer* row = _gameScore->GetScore(player.AuthID()))
        row->SetIsDead(dead);
    else
        engine::Log::Info("[PlayerManager : {0}] User Not Found: {1}", where, player.Name());
}

void KXPlayerManager::UpdateRowTeam(CombatPlayer& player, int16_t team, bool local) {
    if (!_gameScore || team < 0)
        return;
    const bool known = _gameScore->ContainsUser(player.AuthID());
    if (known && (!local || ZombieMode()))
        _gameScore->UpdateUser(player.AuthID(), team);
    else
        _gameScore->AddUser(player.AuthID(), player.Name(), player.Level, player.IsPremium(), team,
                            GameScore::WeaponTypesOf(&player.WeaponsInfo()), player.ClanArmId(),
                            player.ClanTag());
}

void KXPlayerManager::KillEnemy(int32_t actor, bool endOfGame, const glm::vec3& impulse) {
    CombatPlayer* player = Player(actor);
    if (!player)
        return;
    if (NetworkTransformReceiver* receiver = player->networkTransformReceiver())
        receiver->StopReceiving();
    MarkRow(*player, true, "KillEnemy");
    player->DeathImpulse = impulse;
    player->FallsOnDeath = !endOfGame;
    player->Kill();
    if (endOfGame) {
        player->SetIsDominator(false);
        player->DestroyItems();
        return;
    }
    PlayBlood(*player);
}

void KXPlayerManager::KillMe(bool endOfGame, CombatPlayer* killer, const glm::vec3& impulse) {
    CombatPlayer* local = _localPlayer.Get();
    if (!local)
        return;
    if (PlayerRemote* remote = local->playerRemote())
        if (engine::GameObject* camera = remote->TPSCamera.Get())
            camera->SetActive(false);
    DeathCamera(killer);
    if (_gameScore) {
        if (ScorePlayer* row = _gameScore->GetScore(local->AuthID()))
            row->SetIsDead(true);
        else
            engine::Log::Info("[PlayerManager : KillMe] User Not Found: {0}",
                              killer ? killer->Name() : std::string());
    }
    local->DeathImpulse = impulse;
    local->FallsOnDeath = !endOfGame;
    local->Kill();
    if (NetworkTransformSender* sender = local->networkTransformSender())
        sender->StopSendTransform();
    OnKillMe(endOfGame);
    PlaySound(local, BattleEventTypes::Death);
    if (endOfGame)
        local->DestroyItems();
    else
        local->InitWear(true, !ZombieMode());
}

// [SECTION] score

void KXPlayerManager::UpdateScore(const rt::Table* scoreData, bool init) {
    const std::string prefix =
        "[KXPlayerManager.UpdateScore(scoreData=" + std::string(scoreData ? "present" : "null") +
        ", init=" + (init ? "true" : "false") + ")] ";
    if (!scoreData) {
        ExceptionAnalytic::Instance()->AddException(prefix + "scoreData is null");
        return;
    }
    if (!_gameScore) {
        ExceptionAnalytic::Instance()->AddException(prefix + "gameScore is null (1)");
        return;
    }
    if (const rt::Table* rows = scoreData->GetIf<rt::Table>(PK::PlayerScores)) {
        for (const rt::TableEntry& e : *rows) {
            try {
                const int32_t actor = e.key.AsInt32();
                CombatPlayer* player = Player(actor);
                if (!player) {
                    engine::Log::Info(prefix + "UpdateScore Player Not Found on Players ActorID=" +
                                      std::to_string(actor));
                    continue;
                }
                const rt::Table& row = e.value.As<rt::Table>();
                auto num = [&row](GK key) { return row.At(key).ToNumber<int32_t>(); };
                if (init) {
                    const int32_t team = row.At(GK::Team).ToNumber<int16_t>();
                    if (team >= 0)
                        _gameScore->AddUser(player->AuthID(), player->Name(), player->Level,
                                            player->IsPremium(), team,
                                            GameScore::WeaponTypesOf(&player->WeaponsInfo()),
                                            player->ClanArmId(), player->ClanTag());
                }
                const rt::Value* clan = row.Find(GK::ScoreExp2Clan);
                const rt::Value* chest = row.Find(GK::ScoreAddCHest);
                _gameScore->UpdateUserGameScore(player->AuthID(), num(GK::ScoreKill),
                                                num(GK::ScoreDeath), num(GK::ScorePoint),
                                                num(GK::ScoreDominations), num(GK::ScoreExp),
                                                clan ? clan->ToNumber<int32_t>() : -1,
                                                chest ? chest->As<bool>() : false, num(GK::Trop));
            } catch (const std::exception& ex) {
                engine::Log::Error(prefix + "Exception msg=" + ex.what() + ", stacktrace=");
            }
        }
    }
    // Team points come only from here; a team outside 1 and 2 (the one team
    // of a deathmatch) is skipped and the rest applies.
    if (const rt::Table* teams = scoreData->GetIf<rt::Table>(PK::TeamScores)) {
        for (const rt::TableEntry& e : *teams) {
            const int32_t team = e.key.Number();
            const rt::Table* entry = e.value.If<rt::Table>();
            if ((team != 1 && team != 2) || !entry || _gameScore->Teams().size() < 2) {
                engine::Log::Info(prefix + "team " + std::to_string(team) + " skipped");
                continue;
            }
            const rt::Value* points = entry->Find(GK::ScorePoint);
            if (!points)
                continue;
            _gameScore->SetTeamPoints(static_cast<ScoreTeam::TeamColor>(team),
                                      points->ToNumber<int32_t>());
        }
    }
    const rt::Value* reward = scoreData->Find(PK::RewardBank);
    OnBattleReward(reward ? reward->ToNumber<int32_t>() : 0);
}

void KXPlayerManager::CompleteAchievement(int32_t, const rt::Table& data) {
    if (!_gameScore || data.Size() < 3)
        return;
    auto num = [&data](int32_t key) -> int64_t {
        const rt::Value* v = data.Find(key);
        return v ? v->ToNumber<int64_t>() : 0;
    };
    if (data.Size() == 3) {
        const auto& list = AchievementManager::Instance()->BaseList();
        auto it = list.find(static_cast<int32_t>(num(0)));
        if (it == list.end() || !it->second) {
            engine::Log::Info("Achievement with id: {0} not found in baselist", num(0));
            return;
        }
        const Achievement& a = *it->second;
        _gameScore->AddCompleteAchievement(static_cast<int32_t>(num(2)), a.AchievementSubID(),
                                           a.MaxValue(), static_cast<int32_t>(num(1)), a.Reward());
        return;
    }
    engine::Log::Info("CompleteAchievement ReceiverId: {0}", num(4));
    _gameScore->AddCompleteAchievement(static_cast<int32_t>(num(4)), num(0),
                                       static_cast<int32_t>(num(1)), static_cast<int32_t>(num(2)),
                                       static_cast<int32_t>(num(3)));
}

// [SECTION] round end

void KXPlayerManager::TimeOver(const rt::Table* data) {
    if (!_gameScore)
        return;
    if (!data)
        throw std::invalid_argument("you try to pass reward data that null");
    OnBattleReward(0);
    const int64_t startTime = data->At(PK::StartTime).ToNumber<int64_t>();
    if (const rt::Int16Array* wins = data->GetIf<rt::Int16Array>(PK::TotalTeamWin)) {
        if (wins->size() >= 2 && _gameScore->Teams().size() >= 2) {
            engine::Log::Info("TOTAL TEAM WIN Red:{0} Blue:{1}", (*wins)[0], (*wins)[1]);
            _gameScore->Teams()[0]->SetWins((*wins)[0]);
            _gameScore->Teams()[1]->SetWins((*wins)[1]);
        }
    }
    if (_roomSettings)
        _roomSettings->SetStartTime(startTime);
    engine::Log::Info("[PlayerManager] Time Over! Kill Players!");
    Hud(HudCall::TimeOver);
    CombatPlayer* local = _localPlayer.Get();
    std::vector<int32_t> others;
    for (const auto& [actor, player] : _players)
        if (player && player.Get() != local)
            others.push_back(actor);
    for (int32_t actor : others)
        KillEnemy(actor, true, glm::vec3(0));
    KillMe(true, nullptr, glm::vec3(0));
    if (engine::GameObject* tps = LocalTpsCamera())
        tps->SetActive(false);
    PlayPlayerEffect(&EffectManager::EndGameEffect, local);
    UseAreaCamera();

    const rt::Table* rewardData = data->GetIf<rt::Table>(PK::RewardData);
    for (const auto& [actor, player] : _players) {
        if (!player)
            continue;
        const int32_t user = player->AuthID();
        if (!rewardData) {
            _gameScore->AddUserEndData(user, *data);
            continue;
        }
        const rt::Table* row = rewardData->GetIf<rt::Table>(user);
        if (!row) {
            _gameScore->AddUserEndData(user, 0, 0, 0, false, std::vector<uint8_t>{});
            continue;
        }
        auto num = [row](PK key) {
            const rt::Value* v = row->Find(key);
            return v ? v->ToNumber<float>() : 0.0f;
        };
        const rt::Value* chest = row->Find(PK::RewardChests);
        std::optional<std::vector<uint8_t>> rewards;
        if (const rt::ByteArray* bytes = row->GetIf<rt::ByteArray>(PK::RewardActors))
            rewards = *bytes;
        const rt::Value* id = row->Find(PK::AuthID);
        _gameScore->AddUserEndData(id ? id->ToNumber<int32_t>() : user, num(PK::ExperienceActors),
                                   num(PK::Point), static_cast<int32_t>(num(PK::RewardBank)),
                                   chest && chest->As<bool>(), rewards);
    }
    if (!rewardData)
        if (const rt::Table* byUser = data->GetIf<rt::Table>(PK::RewardActors))
            if (const rt::ByteArray* mine = byUser->GetIf<rt::ByteArray>(LocalUser::UserID()))
                if (auto& results = GameScore::BattleEndKillRewardsSlot())
                    results(*mine);
}

void KXPlayerManager::NewGame(const rt::Table& data) {
    if (_roomSettings)
        _roomSettings->SetStartTime(data.At(PK::StartTime).ToNumber<int64_t>());
    Hud(HudCall::TimeOverReady);
    if (_gameScore) {
        _gameScore->Reset();
        _gameScore->localUserStartData = UserStartRoundData{
            LocalUser::Level(), LocalUser::Exp(), LocalUser::MinExp(), LocalUser::MaxExp()};
    }
    if (ZombieMode()) {
        Hud(HudCall::Play);
        PlayPlayerEffect(&EffectManager::StartGameEffect, _localPlayer.Get());
    }
    _hasKills = false;
    if (KickManager* kick = KickManager::Instance())
        kick->ResetVote();
}
