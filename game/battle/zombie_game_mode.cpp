/*
 * Applies the zombie mode's server tables to the roster, the score and the HUD. UpdateModeData
 * passes a table on to UpdateActor when it names an actor, and UpdateActor takes it either as a
 * phase change or as a player's new state. A player's state goes through ParseData to
 * UpdateZombie, which sets up the player and then the score row; the frag line comes last because
 * it reads that row. InitializationData is the separate entry for the opening state and may take a
 * phase and a player from one table.
 */
#include "game/battle/zombie_game_mode.h"

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "game/battle/game_score.h"
#include "game/battle/player_manager.h"

namespace rt = engine::realtime;

namespace {

constexpr uint8_t kZombieMode = 51;
constexpr uint8_t kActorID = 97;
constexpr uint8_t kTeam = 239;
constexpr uint8_t kHealth = 100;
constexpr uint8_t kEnergy = 99;
constexpr uint8_t kZombieType = 10;
// The victim of an infection was a human.
constexpr int32_t kHumanTeam = 2;

// The defaults describe somebody who is not on the roster: NameOf returns them for a null player,
// so a frag line can be built even when one side is unknown, with user id -1.
struct Named {
    int32_t user = -1;
    std::string name = "noname";
    std::string clan = "noclan";
};

Named NameOf(const CombatPlayer* p) {
    if (!p)
        return {};
    return {p->AuthID(), p->Name(), p->ClanTag()};
}

}  // namespace

ZombieGameMode::ZombieGameMode(KXPlayerManager& roster) : BaseGameMode(roster) {}

ZombieGameMode::ZombieData ZombieGameMode::ParseData(const rt::Table& data) {
    ZombieData d;
    d.team = data.At(kTeam).ToNumber<int16_t>();
    d.health = data.At(kHealth).ToNumber<int32_t>();
    d.energy = data.At(kEnergy).ToNumber<int32_t>();
    if (const rt::Value* type = data.Find(kZombieType)) {
        const auto code = type->ToNumber<uint8_t>();
        // Codes 0 to 2 are cast and a higher one becomes Human, so 2 is kept and 3 falls back. A
        // table without the key also leaves Human, the default of ZombieData.
        d.zombieType = code <= 2 ? static_cast<::ZombieType>(code) : ::ZombieType::Human;
    }
    return d;
}

void ZombieGameMode::SetPhase(uint8_t code) {
    // Stored before the HUD hook is called, so zombieMode() already gives the new phase while the
    // hook runs.
    _zombieMode = code;
    CallHud(ModeHud::Hooks().setZombieMode, "GameHUD.SetZombieMode", code);
}

void ZombieGameMode::UpdateModeData(const rt::Table& data) {
    if (const rt::Value* actor = data.Find(kActorID))
        UpdateActor(actor->ToNumber<int32_t>(), data);
}

void ZombieGameMode::UpdateActor(int32_t actor, const rt::Table& data) {
    for (const rt::TableEntry& e : data)
        engine::Log::Info("UPDATE ZOMBIE MODE Key:{0}, Value:{1}", e.key.ToString(),
                          e.value.ToString());
    if (const rt::Value* phase = data.Find(kZombieMode)) {
        SetPhase(phase->ToNumber<uint8_t>());
        // The phase key takes the whole table: team and health beside it are not read here, unlike
        // in InitializationData.
        return;
    }
    if (!data.Contains(kTeam))
        return;
    const ZombieData z = ParseData(data);
    UpdateZombie(actor, z.team, z.health, z.energy, z.zombieType);
    ::GameScore* score = Roster().GameScore();
    if (!score)
        return;
    // Without this key the player and the score row still change, but no frag line is added.
    const rt::Value* infector = data.Find(kActorID);
    if (!infector)
        return;
    CombatPlayer* victim = Roster().Player(actor);
    const Named killer = NameOf(Roster().Player(infector->ToNumber<int32_t>()));
    const Named killed = NameOf(victim);
    // The first team is looked up from the victim's row, which UpdateZombie has just set to the
    // new team. The victim's own team is the fixed 2, since the row can no longer tell what it was
    // before.
    score->AddFrag(std::make_shared<FragKill>(
        killer.user, killer.name, killer.clan, score->GetUserTeam(killed.user), killed.user,
        killed.name, killed.clan, kHumanTeam, 0, WeaponType::NONE, "Zombie", PlayerHitZone::BASE, 0,
        0, FragKill::FragType::None, 1));
}

void ZombieGameMode::UpdateZombie(int32_t actor, int16_t team, int32_t health, int32_t energy,
                                  ::ZombieType type) {
    CombatPlayer* player = Roster().Player(actor);
    if (!player)
        return;
    player->SetupZombiePlayer(team, health, energy, type);
    ::GameScore* score = Roster().GameScore();
    if (!score)
        return;
    // AddUser is only for a player without a row. Both branches read the team back from the
    // player, so SetupZombiePlayer has to run first.
    if (score->ContainsUser(player->AuthID()))
        score->UpdateUser(player->AuthID(), player->Team());
    else
        score->AddUser(player->AuthID(), player->Name(), player->Level, player->IsPremium(),
                       player->Team(), ::GameScore::WeaponTypesOf(&player->WeaponsInfo()),
                       player->ClanArmId(), player->ClanTag());
}

void ZombieGameMode::InitializationData(const rt::Table& data) {
    engine::Log::Info("initialize zombie mode");
    if (const rt::Value* phase = data.Find(kZombieMode))
        SetPhase(phase->ToNumber<uint8_t>());
    const rt::Value* actor = data.Find(kActorID);
    if (!actor || !data.Contains(kTeam))
        return;
    // Sets up the player directly instead of through UpdateZombie, so the opening state changes no
    // score row and adds no frag line.
    if (CombatPlayer* player = Roster().Player(actor->ToNumber<int32_t>())) {
        const ZombieData z = ParseData(data);
        player->SetupZombiePlayer(z.team, z.health, z.energy, z.zombieType);
    }
}

void ZombieGameMode::OnUpdatePlayersCount(CombatPlayer&, UpdatePlayersType) {
    engine::Log::Info("Update players count");
}
