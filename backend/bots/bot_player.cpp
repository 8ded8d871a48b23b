// [SECTION] hearing   the room's events as the bot's picture of the battle
// [SECTION] acting    spawn, think, walk, fire

#include "backend/bots/bot_player.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "backend/battle/battle_protocol.h"
#include "backend/battle/battle_room.h"
#include "backend/battle/battle_tables.h"
#include "engine/maps/map_data.h"
#include "engine/realtime/message.h"

namespace backend::bots {
namespace {

namespace rt = engine::realtime;
namespace bp = backend::battle;
using rt::Table;
using rt::Value;

constexpr float kPi = 3.14159265f;
// Multiplying by this turns degrees into radians and dividing turns radians into degrees; both
// directions are used below, as in the yaw of Walk and the miss distance of Launch.
constexpr float kDeg = kPi / 180.0f;
// Farther than this a retreat gives up on a kit and looks for cover.
constexpr float kKitReach = 40.0f;
// Walk starts to push the bot aside when another living player stands nearer than this, measured
// on the ground plane.
constexpr float kSeparation = 1.2f;
// A zombie strikes from this near, at most this often: within any zombie
// kind's reach and slower than any kind's striking pace.
constexpr float kClawReach = 3.0f;
constexpr int64_t kClawEveryMs = 1100;
// Out of a fight a bot takes what lies within this walk: a health kit below
// this health, an armour kit below this armour, an ammunition kit with less
// than two magazines left, a weapon better than the one of its slot.
constexpr float kFetchReach = 25.0f;
constexpr int32_t kWantHealth = 75;
constexpr int32_t kWantArmour = 50;
// A grenade goes at a group: this many enemies within its blast, thrown from
// no nearer than the blast reaches back, at most once in this while.
constexpr int32_t kGroup = 2;
constexpr int64_t kThrowEveryMs = 8000;
// The least time between two requests for the same drop. Wanted lifts the wait when the bot turns
// to another drop.
constexpr int64_t kPickAgainMs = 1000;
// A bot this near a closed gate on its way waits this long for it to open,
// then goes for an enemy it can reach and comes back.
constexpr float kGateWait = 6.0f;
constexpr int64_t kGateWaitMs = 15000;
// While the bot is still on its way to a closed gate, only enemies nearer than this draw it off;
// once it has waited out kGateWaitMs, distance no longer matters.
constexpr float kSeekInstead = 40.0f;

// What a weapon deals in a second at middle reach, its worth for swapping.
float Worth(const bp::WeaponStats& w) {
    // An interval of zero or less would make the division below meaningless, so such a weapon is
    // worth nothing and Wanted never picks it up.
    if (w.intervalMs <= 0)
        return 0;
    // The mean hit times the shots in a second: a band of 20 to 30 at 100 ms a shot gives 25 *
    // 1000 / 100 = 250.
    const float hit = static_cast<float>(w.bands[1].min + w.bands[1].max) * 0.5f;
    return hit * 1000.0f / static_cast<float>(w.intervalMs);
}

// Packs one component of a direction into a byte: -1 becomes 0, 0 becomes 127 and 1 becomes 254.
// The clamp keeps a slightly overlong component from wrapping round.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v * 127.0f + 127.0f), 0L, 254L));
}

// Reads an optional field. A null table gives the fallback just as a missing value does, so
// callers can pass on the result of a failed lookup unchecked.
template <class T>
T Or(const Table* t, uint8_t key, T fallback) {
    const T* v = t ? t->GetIf<T>(key) : nullptr;
    return v ? *v : fallback;
}

// A position counts only when all three coordinates are there; a partial one gives nullopt, so
// callers keep what they knew instead of mixing old and new coordinates.
std::optional<glm::vec3> PositionOf(const Table* t) {
    if (!t)
        return std::nullopt;
    const float* x = t->GetIf<float>(bp::tf::kX);
    const float* y = t->GetIf<float>(bp::tf::kY);
    const float* z = t->GetIf<float>(bp::tf::kZ);
    if (!x || !y || !z)
        return std::nullopt;
    return glm::vec3(*x, *y, *z);
}

// Gives 0 when the event names no actor. The bot uses 0 for "nobody" in target_ and attacker_ too.
int32_t ActorOf(const rt::EventData& e) {
    return Or<int32_t>(&e.parameters, bp::opkey::kActorNr, 0);
}

const Table* DataOf(const rt::EventData& e) {
    return e.parameters.GetIf<Table>(bp::opkey::kData);
}

// Distance on the ground plane, leaving out height (y). Callers that care about height compare y
// separately, since a spot one floor up may be close by this measure.
float Horizontal(const glm::vec3& a, const glm::vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

// loadout_ is copied from weapons_ because the parameter has already been moved from. It keeps the
// starting weapons, while weapons_ changes as drops are picked up, and each spawn restores it.
BotPlayer::BotPlayer(int32_t actor, std::vector<bp::WeaponStats> weapons, BotSkill skill,
                     std::optional<bp::WeaponStats> grenade, int32_t grenades)
    : actor_(actor),
      weapons_(std::move(weapons)),
      loadout_(weapons_),
      grenade_(std::move(grenade)),
      grenades_(grenade_ ? std::max(0, grenades) : 0),
      skill_(skill) {
    // totalAmmo includes the first magazine: 100 rounds with a magazine of 30 give 30 loaded and
    // 70 in reserve, and 20 rounds give 20 loaded and none in reserve. The three vectors share one
    // index, the slot counted from 0.
    for (const auto& w : weapons_) {
        loaded_.push_back(std::min(w.magazine, w.totalAmmo));
        reserve_.push_back(w.totalAmmo - loaded_.back());
    }
}

// Draws from 0 up to 1 with the room's generator. The method is const for the bot, yet each call
// advances that generator.
float BotPlayer::Uniform(BotRoom& room) const {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(*room.random);
}

// [SECTION] hearing

void BotPlayer::SawItem(const Table* item) {
    // An item without an id or a full position is dropped, as it could be neither walked to nor
    // removed later. A missing type becomes 0, which Wanted has no use for. Hearing the same id
    // again replaces the entry.
    const int32_t* id = item ? item->GetIf<int32_t>(bp::game::kItemId) : nullptr;
    const auto at = PositionOf(item ? item->GetIf<Table>(bp::game::kItemTransform) : nullptr);
    if (id && at)
        items_[*id] = {Or<uint8_t>(item, bp::game::kItemType, 0), *at};
}

void BotPlayer::SawDrop(const Table* drop) {
    const int32_t* id = drop ? drop->GetIf<int32_t>(bp::modekey::kDropId) : nullptr;
    // The name is required because Wanted finds the weapon's figures in the arsenal by it.
    const std::string* name =
        drop ? drop->GetIf<std::string>(bp::modekey::kDropSystemName) : nullptr;
    const auto at = PositionOf(drop ? drop->GetIf<Table>(bp::modekey::kDropPosition) : nullptr);
    if (id && name && at)
        drops_[*id] = {*name, *at};
}

// The room's echo of its own pick: the weapon table of the slot it filled.
void BotPlayer::Picked(const Table* weapon) {
    // Slots are counted from 1 in this message and from 0 in weapons_, so slot 1 fills
    // weapons_[0]. A missing slot reads as 0 and is refused below.
    const int32_t slot = Or<int32_t>(weapon, uint8_t{89}, 0);
    const int32_t id = Or<int32_t>(weapon, bp::modekey::kDropId, 0);
    // The figures are the catalogue's, looked up when the bot chose the weapon.
    if (id == 0 || id != fetchDrop_ || !fetchStats_ || slot < 1 ||
        static_cast<size_t>(slot) > weapons_.size())
        return;
    // The taken weapon starts with a full count of its own; rounds left in the weapon it replaces
    // are not carried over.
    const auto i = static_cast<size_t>(slot - 1);
    weapons_[i] = *fetchStats_;
    loaded_[i] = std::min(weapons_[i].magazine, weapons_[i].totalAmmo);
    reserve_[i] = weapons_[i].totalAmmo - loaded_[i];
    fetchDrop_ = 0;
    fetchStats_.reset();
}

void BotPlayer::HeardFlagTable(const Table* f) {
    const int16_t* team = f ? f->GetIf<int16_t>(bp::modekey::kFlagTeam) : nullptr;
    if (!team)
        return;
    // One entry per team, changed in place. A state left out keeps its last value, but a bearer
    // left out means nobody, so a flag that was put down does not stay tied to its old carrier.
    HeardFlag& h = flags_[*team];
    h.state = Or<int32_t>(f, bp::modekey::kFlagState, h.state);
    h.bearer = Or<int32_t>(f, bp::modekey::kFlagBearer, -1);
    if (auto at = PositionOf(f->GetIf<Table>(bp::modekey::kFlagTransform))) {
        h.position = *at;
        // A lying flag is sent raised by the height the clients lower it by.
        if (h.state == bp::flag::kLying)
            h.position.y -= 5.2f;
    }
}

// Works as for flags, keyed by the point's index. An owner left out becomes -1. placed is set only
// when a position came along; until then View takes the place from the map's objectives.
void BotPlayer::HeardPointTable(const Table* p) {
    const int16_t* index = p ? p->GetIf<int16_t>(bp::modekey::kPointIndex) : nullptr;
    if (!index)
        return;
    HeardPoint& h = points_[*index];
    h.state = Or<int32_t>(p, bp::modekey::kPointState, h.state);
    h.team = Or<int16_t>(p, bp::modekey::kPointTeam, -1);
    if (auto at = PositionOf(p->GetIf<Table>(bp::modekey::kPosition))) {
        h.position = *at;
        h.placed = true;
    }
}

void BotPlayer::HeardMachine(const Table* m) {
    if (!m)
        return;
    // Any machine table, even one without progress, tells the bot that the battle has a machine.
    // Progress left out keeps the last value heard.
    escortHeard_ = true;
    escortProgress_ = Or<float>(m, bp::modekey::kMachineProgress, escortProgress_);
}

// Depends on the team of the moment, which kUpdateZombie can change in mid-life, so it is asked
// anew at each use and not stored.
bool BotPlayer::Zombie(const BotRoom& room) const {
    return room.mode == engine::maps::mode::kZombie && team_ == bp::zombie::kZombies;
}

// Turns what was heard into the form the mode's objective function takes, built afresh for each
// decision so that carried flags follow their carriers.
ModeView BotPlayer::View(const BotRoom& room) const {
    ModeView v;
    for (const auto& [team, f] : flags_) {
        ModeView::Flag out{team, f.state, f.bearer, f.position};
        // A carried flag is where its carrier is now, not where it was last reported. If the
        // carrier is unknown, the reported position stands.
        if (f.state == bp::flag::kCarried) {
            if (f.bearer == actor_)
                out.position = position_;
            else if (auto it = others_.find(f.bearer); it != others_.end())
                out.position = it->second.position;
        }
        v.flags.push_back(out);
    }
    for (const auto& [index, p] : points_) {
        ModeView::Point out{p.position, 12.0f, p.state, p.team};
        if (!p.placed) {
            // Point indices start at 1, so point 1 takes places[0]. A point with neither a heard
            // position nor a place on the map is left out, since the bot could not walk to it.
            const auto* places = room.objectives ? &room.objectives->points : nullptr;
            if (!places || index < 1 || static_cast<size_t>(index) > places->size())
                continue;
            out.position = (*places)[static_cast<size_t>(index) - 1];
        }
        v.points.push_back(out);
    }
    v.escortProgress = escortProgress_;
    v.escortKnown = escortHeard_;
    return v;
}

void BotPlayer::Joined(const Table& answer, int64_t) {
    const Table* settings = answer.GetIf<Table>(bp::opkey::kGameProperties);
    const Table* game = settings ? settings->GetIf<Table>(uint8_t{50}) : nullptr;
    // The interval between two moves, in milliseconds. The bounds keep a strange setting from
    // making the bot send without pause or hardly move; 100 serves when none is given.
    transformMs_ = std::clamp(Or<int32_t>(game, 53, 100), 20, 1000);
    // The setting is in seconds and is capped to 0..60 before it becomes milliseconds, so the
    // default 5 gives 5000.
    respawnMs_ = std::clamp<int32_t>(Or<int16_t>(game, 95, 5), 0, 60) * 1000;
    if (const Table* actors = answer.GetIf<Table>(bp::opkey::kActorProperties))
        for (const auto& entry : *actors)
            if (entry.key.Number() != actor_)
                others_[entry.key.Number()];
}

// Takes in one room event and only updates the bot's picture; nothing is raised from here. Update
// acts on that picture later, so an event's effect shows at the next update.
void BotPlayer::Hear(const rt::EventData& e, int64_t now) {
    const int32_t who = ActorOf(e);
    const Table* data = DataOf(e);
    switch (e.code) {
        case bp::ev::kJoined:
            // The bracket access creates an empty entry for a newcomer and leaves a known player's
            // entry as it is.
            if (who != actor_)
                others_[who];
            return;
        case bp::ev::kLeave:
            others_.erase(who);
            if (target_ == who)
                target_ = 0;
            return;
        // The full state of the battle, the answer to the first request made by Update. Until it
        // arrives ready_ is false and the bot does nothing else.
        case bp::ev::kGameStateRequest: {
            ready_ = true;
            paused_ = Or<bool>(data, bp::key::kPause, false);
            // Items, flags, points and, further down, drops are emptied first, so that whatever
            // the new state no longer lists disappears. Players are kept and updated row by row
            // instead.
            items_.clear();
            flags_.clear();
            points_.clear();
            if (const Table* flags = data ? data->GetIf<Table>(bp::modekey::kFlags) : nullptr)
                for (const auto& entry : *flags)
                    HeardFlagTable(entry.value.If<Table>());
            if (const Table* points =
                    data ? data->GetIf<Table>(bp::modekey::kControlPoints) : nullptr)
                for (const auto& entry : *points)
                    HeardPointTable(entry.value.If<Table>());
            if (const Table* machines =
                    data ? data->GetIf<Table>(bp::modekey::kEscortMachines) : nullptr)
                for (const auto& entry : *machines)
                    HeardMachine(entry.value.If<Table>());
            if (const Table* items = data ? data->GetIf<Table>(bp::key::kItems) : nullptr)
                for (const auto& entry : *items)
                    SawItem(entry.value.If<Table>());
            drops_.clear();
            if (const Table* drops = data ? data->GetIf<Table>(bp::key::kDropData) : nullptr)
                for (const auto& entry : *drops)
                    SawDrop(entry.value.If<Table>());
            const Table* scores = data ? data->GetIf<Table>(bp::key::kPlayerScores) : nullptr;
            // The rows lie one level deeper, under the same key again inside the scores table, and
            // are keyed by actor number.
            const Table* rows = scores ? scores->GetIf<Table>(bp::key::kPlayerScores) : nullptr;
            if (rows)
                for (const auto& entry : *rows) {
                    const Table* row = entry.value.If<Table>();
                    const int32_t n = entry.key.Number();
                    // The bot's own row is skipped: its life, team and position come from its
                    // spawn event and its own walking.
                    if (!row || n == actor_)
                        continue;
                    Other& o = others_[n];
                    o.team = Or<int16_t>(row, bp::game::kTeam, -1);
                    o.alive = Or<bool>(row, bp::game::kIsAlive, false);
                    if (auto p = PositionOf(row->GetIf<Table>(bp::game::kTransform)))
                        o.position = *p;
                }
            return;
        }
        case bp::ev::kSpawnRequest: {
            const auto p = PositionOf(data ? data->GetIf<Table>(bp::game::kTransform) : nullptr);
            // A spawn without a full position is ignored. If it was the bot's own, it stays dead
            // in its own eyes and Update asks again after two seconds.
            if (!p)
                return;
            if (who == actor_) {
                alive_ = true;
                position_ = *p;
                team_ = Or<int16_t>(data, bp::game::kTeam, 0);
                health_ = Or<int32_t>(data, bp::game::kHealth, bp::kSpawnHealth);
                energy_ = Or<int32_t>(data, bp::game::kEnergy, bp::kSpawnEnergy);
                slot_ = 0;
                // A new life starts with the original weapons and full ammunition. Anything picked
                // up, blows still in flight, targets, paths and the list of unreachable things end
                // with the old life.
                weapons_ = loadout_;
                blows_.clear();
                unreachable_.clear();
                fetchDrop_ = 0;
                for (size_t i = 0; i < weapons_.size(); ++i) {
                    loaded_[i] = std::min(weapons_[i].magazine, weapons_[i].totalAmmo);
                    reserve_[i] = weapons_[i].totalAmmo - loaded_[i];
                }
                readyMs_ = 0;
                target_ = attacker_ = 0;
                inSightSinceMs_.clear();
                path_.clear();
                // Deciding and moving are due at once. lastMoveMs_ starts at the spawn too, so the
                // first step does not cover the time spent dead.
                nextThinkMs_ = nextMoveMs_ = now;
                lastMoveMs_ = now;
                return;
            }
            Other& o = others_[who];
            o.alive = true;
            o.position = *p;
            o.team = Or<int16_t>(data, bp::game::kTeam, 0);
            return;
        }
        case bp::ev::kMove:
            // The bot's own moves are ignored, because position_ is already what Walk worked out.
            if (auto p = PositionOf(data); p && who != actor_)
                others_[who].position = *p;
            return;
        case bp::ev::kShot: {
            const rt::ObjectArray* targets =
                data ? data->GetIf<rt::ObjectArray>(bp::shot::kTargets) : nullptr;
            if (!targets)
                return;
            // One shot can list several targets and the bot may be among them more than once, so
            // the loop goes on after a match and adds up the damage.
            for (const Value& v : *targets) {
                const Table* t = v.If<Table>();
                if (Or<int32_t>(t, bp::shot::kTargetId, 0) != actor_)
                    continue;
                // Health may fall to zero or below here without the bot counting itself dead; only
                // kKillPlayer or the end of the round clears alive_.
                health_ -= Or<int16_t>(t, bp::shot::kHealthDamage, 0);
                energy_ -= Or<int16_t>(t, bp::shot::kEnergyDamage, 0);
                // Damage from its own blast does not make the bot its own attacker, which would
                // upset the choice of target and the direction of a retreat.
                if (who != actor_)
                    attacker_ = who;
            }
            return;
        }
        case bp::ev::kKillPlayer: {
            // The dead player is named in the data; the event's actor is not used here.
            const int32_t victim = Or<int32_t>(data, bp::key::kTargetId, 0);
            if (victim == actor_) {
                alive_ = false;
                health_ = 0;
                diedMs_ = now;
                path_.clear();
                blows_.clear();
            } else if (auto it = others_.find(victim); it != others_.end()) {
                it->second.alive = false;
            }
            if (target_ == victim)
                target_ = 0;
            if (attacker_ == victim)
                attacker_ = 0;
            return;
        }
        case bp::ev::kTimeOver:
            // Update returns early while paused_ is set, so the bot rests until a new game or a
            // fresh battle state clears it.
            paused_ = true;
            alive_ = false;
            for (auto& [n, o] : others_)
                o.alive = false;
            return;
        case bp::ev::kNewGame:
            paused_ = false;
            alive_ = false;
            diedMs_ = INT64_MIN / 2;  // the first spawn of a round waits for nothing
            spawnAskedMs_ = INT64_MIN / 2;
            // The team is unknown until the next spawn event names it, because a new round may
            // place the bot on the other side.
            team_ = -1;
            return;
        case bp::ev::kReloadWeapon:
            if (who == actor_) {
                // The reload answer names the slot by its index, from 0.
                const size_t i = static_cast<size_t>(Or<int32_t>(data, bp::game::kWeaponSlotId, 0));
                if (i < loaded_.size()) {
                    loaded_[i] = Or<int32_t>(data, bp::game::kReloadLoaded, loaded_[i]);
                    reserve_[i] = Or<int32_t>(data, bp::game::kReloadReserve, reserve_[i]);
                }
            }
            return;
        case bp::ev::kSpawnItem:
            SawItem(data);
            return;
        case bp::ev::kPlayerDropWeapon:
            SawDrop(data);
            return;
        case bp::ev::kRemoveDropWeapon:
            if (data) {
                const int32_t id = Or<int32_t>(data, bp::modekey::kDropId, 0);
                drops_.erase(id);
                // Somebody else may have taken the weapon the bot was heading for. Clearing the id
                // stops Collect from asking for it.
                if (id == fetchDrop_)
                    fetchDrop_ = 0;
            }
            return;
        case bp::ev::kPlayerPickWeapon:
            // Picked must run before the lines below: it compares the drop's id with fetchDrop_,
            // which they set to 0, and would otherwise refuse every weapon.
            if (who == actor_)
                Picked(data);
            if (data) {
                const int32_t id = Or<int32_t>(data, bp::modekey::kDropId, 0);
                drops_.erase(id);
                if (id == fetchDrop_)
                    fetchDrop_ = 0;
            }
            return;
        case bp::ev::kUpdateFlag:
            HeardFlagTable(data ? data->GetIf<Table>(bp::modekey::kFlagData) : nullptr);
            return;
        case bp::ev::kUpdateControlPoint:
            HeardPointTable(data ? data->GetIf<Table>(bp::modekey::kControlPointData) : nullptr);
            return;
        case bp::ev::kEscortMachineEvent:
            HeardMachine(data ? data->GetIf<Table>(bp::modekey::kEscortEventData) : nullptr);
            return;
        case bp::ev::kUpdateZombie: {
            // A player turned: his team and, for the bot itself, its new health.
            const int16_t* team = data ? data->GetIf<int16_t>(bp::key::kTeam) : nullptr;
            if (!team || who <= 0)
                return;
            if (who == actor_) {
                team_ = *team;
                health_ = Or<int32_t>(data, bp::game::kHealth, health_);
                energy_ = Or<int32_t>(data, bp::game::kEnergy, energy_);
                // The sides have changed, so the old target may now be a friend. The next decision
                // picks a new one.
                target_ = attacker_ = 0;
            } else {
                others_[who].team = *team;
            }
            return;
        }
        case bp::ev::kPickItem:
            // The item is gone whoever took it. Only the bot's own pick changes its figures below.
            if (data)
                items_.erase(Or<int32_t>(data, bp::game::kItemId, 0));
            if (who == actor_) {
                const uint8_t type = Or<uint8_t>(data, bp::game::kItemType, 0);
                const int32_t value = Or<int32_t>(data, bp::game::kItemValue, 0);
                // 101 adds health, 100 armour and 99 ammunition, the same types Wanted looks for.
                // Ammunition goes to the reserve of the weapon in hand.
                if (type == 101)
                    health_ += value;
                else if (type == 100)
                    energy_ += value;
                else if (type == 99 && slot_ < reserve_.size())
                    reserve_[slot_] += value;
            }
            return;
        default:
            return;
    }
}

// [SECTION] acting

bool BotPlayer::Enemy(const Other& o, const BotRoom& room) const {
    if (!o.alive)
        return false;
    // In a mode without teams everyone alive is an enemy, whatever team number they carry.
    if (!RowOf(room.mode).teams)
        return true;
    // With its own team still unset (0 or below) the bot takes everyone alive for an enemy. With
    // team 1, a player of team 1 is a friend and one of team 2, or of -1, is not.
    return o.team != team_ || team_ <= 0;
}

bool BotPlayer::Sees(const BotRoom& room, const glm::vec3& from, const glm::vec3& to) const {
    // The room's own test: from the eyes to the chest.
    if (!room.map || !room.map->clearSight)
        return true;
    return room.map->clearSight(from + glm::vec3(0, bp::kEyeHeight, 0),
                                to + glm::vec3(0, bp::kChestHeight, 0));
}

// One turn of the bot. The order matters: Look notes who is in sight, Think chooses goal and path
// from that, Walk moves along the path, and Collect, Blows and Fire then act from the new
// position.
void BotPlayer::Update(int64_t now, BotRoom& room, const BotRaise& raise) {
    if (!asked_) {
        // The very first turn only asks for the state of the battle. The flag is set before
        // raising, so the request goes out once.
        asked_ = true;
        raise(bp::ev::kGameStateRequest, Value(), true);
        return;
    }
    if (!ready_ || paused_)
        return;
    if (!alive_) {
        // Spawn once the delay is over; ask again if an answer went missing.
        if (now >= diedMs_ + respawnMs_ + skill_.reactionMs && now >= spawnAskedMs_ + 2000) {
            spawnAskedMs_ = now;
            int32_t count[3] = {0, 0, 0};
            for (const auto& [n, o] : others_)
                if (o.team == 1 || o.team == 2)
                    ++count[o.team];
            // Joins the side with fewer known players, dead ones included, and side 1 on a tie.
            // The bot is not in others_, so it does not count itself.
            const int16_t team = count[1] <= count[2] ? 1 : 2;
            raise(bp::ev::kSpawnRequest, Value(Table{{bp::key::kTeam, team}}), true);
        }
        return;
    }
    // The pathfinder belongs to the room and holds the barred gates as a setting, so each turn
    // sets this bot's own gates before any path is sought.
    if (room.nav)
        room.nav->Bar(Barred(room));
    Look(now, room);
    if (now >= nextThinkMs_)
        Think(now, room);
    if (now >= nextMoveMs_)
        Walk(now, room, raise);
    Collect(now, raise);
    Blows(now, raise);
    Fire(now, room, raise);
}

bool BotPlayer::TeamGates(const BotRoom& room) const {
    // The room opens a team's gate to that team alone in team modes; the
    // other team passes only while it stands open. Flag capture is left
    // out: the maps keep each flag behind its own team's gate, which the
    // raiders could then only pass behind a defender.
    const bool modes =
        room.mode == bp::mode::kTeamDeathmatch || room.mode == bp::mode::kControlPoints;
    return room.map && !room.map->gates.empty() && modes && (team_ == 1 || team_ == 2);
}

// One flag for each gate this bot may not pass now. For a bot of team 1 with gate 0 of team 1 and
// gate 1 of team 2, only gate 1 is barred, and none once bit 1 of openGates is set.
uint16_t BotPlayer::Barred(const BotRoom& room) const {
    if (!TeamGates(room))
        return 0;
    uint16_t barred = 0;
    for (size_t g = 0; g < room.map->gates.size() && g < kMaxNavGates; ++g) {
        const int16_t team = room.map->gates[g].team;
        if ((team == 1 || team == 2) && team != team_ && !((room.openGates >> g) & 1u))
            barred |= GateFlag(g);
    }
    return barred;
}

// Finds the nearest thing worth fetching within kFetchReach, kits and weapons alike. It also
// records the chosen weapon in fetchDrop_ and fetchStats_, so a call changes what Collect asks for
// and what Picked accepts.
std::optional<BotPlayer::Want> BotPlayer::Wanted(const BotRoom& room) {
    if (Zombie(room))
        return std::nullopt;
    std::optional<Want> best;
    float bestDistance = kFetchReach;
    const bp::WeaponStats* held = slot_ < weapons_.size() ? &weapons_[slot_] : nullptr;
    // With a magazine of 30, 10 loaded and 45 in reserve make 55, less than 60, and so count as
    // low.
    const bool lowAmmo =
        held && !held->Melee() && loaded_[slot_] + reserve_[slot_] < 2 * held->magazine;
    for (const auto& [id, item] : items_) {
        const bool want = (item.type == 101 && health_ < kWantHealth) ||
                          (item.type == 100 && energy_ < kWantArmour) ||
                          (item.type == 99 && lowAmmo);
        const float d = glm::distance(item.position, position_);
        // Each find shrinks bestDistance, so a later one must be nearer still. The weapons below
        // compete against the nearest kit in the same way.
        if (want && d < bestDistance && !unreachable_.contains(id))
            bestDistance = d, best = Want{item.position, id, bp::kPickReach};
    }
    std::optional<bp::WeaponStats> stats;
    if (room.arsenal)
        for (const auto& [id, drop] : drops_) {
            auto it = room.arsenal->find(drop.name);
            if (it == room.arsenal->end() || it->second.Melee() || unreachable_.contains(id))
                continue;
            const bp::WeaponStats& w = it->second;
            // SlotOfType counts slots from 1, weapons_ from 0. A weapon whose slot this bot does
            // not have is passed over.
            const auto i = static_cast<size_t>(bp::SlotOfType(w.type) - 1);
            if (i >= weapons_.size())
                continue;
            // Better than the weapon of its slot, or any weapon for a spent one.
            const bool spent = !weapons_[i].Melee() && loaded_[i] + reserve_[i] <= 0;
            // The margin of a tenth stops swaps for nearly equal weapons: against a held worth of
            // 250 the drop must exceed 275. For a spent weapon anything above zero will do.
            if (Worth(w) <= (spent ? 0.0f : Worth(weapons_[i]) * 1.1f))
                continue;
            const float d = glm::distance(drop.position, position_);
            // The reach asked of the path is a little tighter than the distance at which Collect
            // asks, so a path accepted as good enough ends where the request can be made.
            if (d < bestDistance)
                bestDistance = d, best = Want{drop.position, id, bp::kDropReach - 0.5f}, stats = w;
        }
    // stats is set only together with a weapon as best, and nothing after that loop puts a kit
    // back, so best holds that weapon's id. For a kit, or nothing, the id is 0.
    const int32_t drop = stats ? best->id : 0;
    if (drop != fetchDrop_)
        pickAskedMs_ = INT64_MIN / 2;
    fetchDrop_ = drop;
    fetchStats_ = stats;
    return best;
}

// Asks the room for the weapon the bot has walked to. Kits leave fetchDrop_ at 0 and so need no
// request here. The swap itself waits for the room's answer, handled in Picked.
void BotPlayer::Collect(int64_t now, const BotRaise& raise) {
    if (goal_ != Goal::Fetch || fetchDrop_ == 0 || now < pickAskedMs_ + kPickAgainMs)
        return;
    auto it = drops_.find(fetchDrop_);
    if (it == drops_.end())
        return;
    const glm::vec3& at = it->second.position;
    // Both the ground distance and the height must fit, so the bot does not ask for a weapon on
    // the floor above or below.
    if (Horizontal(at, position_) > bp::kDropReach - 0.3f || std::abs(at.y - position_.y) > 2.0f)
        return;
    pickAskedMs_ = now;
    raise(bp::ev::kPlayerPickWeapon, Value(Table{{bp::modekey::kDropId, fetchDrop_}}), true);
}

// Sets off the explosions that Launch and Throw have queued, once their flight time is over. They
// come from the same life: death and spawn empty the list.
void BotPlayer::Blows(int64_t now, const BotRaise& raise) {
    for (auto it = blows_.begin(); it != blows_.end();) {
        if (now < it->atMs) {
            ++it;
            continue;
        }
        // The blow is sent as a shot record marked kLaunchBlow, lying at the landing place with a
        // normal pointing straight up. It names no targets.
        Table record{{bp::shot::kPosition, bp::PointTable(it->position)},
                     {bp::shot::kRotation, Table{{bp::shot::kNormalX, Byte(0)},
                                                 {bp::shot::kNormalY, Byte(1)},
                                                 {bp::shot::kNormalZ, Byte(0)}}},
                     {bp::shot::kWeaponType, it->type},
                     {bp::shot::kTimestamp, now},
                     {bp::shot::kLaunch, bp::kLaunchBlow}};
        it = blows_.erase(it);
        raise(bp::ev::kShot, Value(std::move(record)), true);
    }
}

float BotPlayer::Reach(const BotRoom& room) const {
    const bp::WeaponStats* weapon = slot_ < weapons_.size() ? &weapons_[slot_] : nullptr;
    // Claws come before the weapon: a zombie still has weapons in its slots, but their range must
    // not count. Look and Think both use this, so they agree on who is near enough.
    return Zombie(room) ? kClawReach : weapon ? static_cast<float>(weapon->LongRange()) : 30.0f;
}

void BotPlayer::Look(int64_t now, BotRoom& room) {
    const float reach = Reach(room);
    bool newcomer = false;
    for (const auto& [n, o] : others_) {
        // The cheap tests come first, so the sight test through the map runs only for enemies
        // within reach.
        const bool seen = Enemy(o, room) && glm::distance(position_, o.position) <= reach &&
                          Sees(room, position_, o.position);
        if (!seen) {
            // Losing sight even once drops the entry, so an enemy who steps out again is seen as
            // new and the reaction time starts over.
            inSightSinceMs_.erase(n);
            continue;
        }
        // try_emplace keeps the time of the first sighting while the enemy stays in view, and
        // reports true only for a new entry.
        newcomer = inSightSinceMs_.try_emplace(n, now).second || newcomer;
    }
    std::erase_if(inSightSinceMs_, [&](const auto& e) { return !others_.count(e.first); });
    // Somebody came in sight while it had nobody to fight: it decides now.
    if (newcomer && !target_)
        nextThinkMs_ = now;
}

void BotPlayer::Think(int64_t now, BotRoom& room) {
    // The decision pace varies a little so bots of one skill drift apart.
    nextThinkMs_ = now + skill_.decisionMs / 2 +
                   static_cast<int64_t>(Uniform(room) * static_cast<float>(skill_.decisionMs));
    const bool zombie = Zombie(room);
    const float reach = Reach(room);
    // The nearest enemy in sight and reach, the one who hurt it first.
    int32_t best = 0, nearestKnown = 0;
    float bestDistance = 1e9f, knownDistance = 1e9f;
    for (const auto& [n, o] : others_) {
        if (!Enemy(o, room))
            continue;
        const float d = glm::distance(position_, o.position);
        // nearestKnown counts every living enemy, seen or not, and gives Goal::Seek somewhere to
        // go. best counts only those in sight.
        if (d < knownDistance)
            knownDistance = d, nearestKnown = n;
        if (!inSightSinceMs_.count(n))
            continue;
        // The attacker's distance is halved for the comparison: one at 18 counts as 9 and is
        // chosen over another enemy at 10.
        const float weight = n == attacker_ ? d * 0.5f : d;
        if (weight < bestDistance)
            bestDistance = weight, best = n;
    }
    if (best != target_) {
        target_ = best;
        // The reaction time runs from when the enemy came in sight, not from this switch, so the
        // bot can fire at once on someone it has long had in view.
        targetSeenMs_ = best ? inSightSinceMs_[best] : now;
    }
    // Measured again because bestDistance may hold the attacker's halved value.
    const float inSight = best ? glm::distance(position_, others_[best].position) : 1e9f;
    // The nearest health kit lying on the map, as the room's item events tell.
    bool kit = false;
    glm::vec3 kitAt{0};
    float kd = kKitReach;
    for (const auto& [id, item] : items_)
        if (item.type == 101 && glm::distance(item.position, position_) < kd)
            kd = glm::distance(item.position, position_), kitAt = item.position, kit = true;
    const ModeRow& row = RowOf(room.mode);
    Situation s{
        actor_, team_, position_, health_, skill_.retreatHealth, target_ != 0, nearestKnown != 0,
        kit,    false};
    s.enemyDistance = inSight;
    std::optional<glm::vec3> place;
    // The mode's row supplies the objective, if it has one. The place is kept aside for the
    // Objective goal, while the choice itself only learns that there is one and whether it comes
    // first.
    if (row.objective && room.objectives)
        if (auto aim = row.objective(s, *room.objectives, View(room))) {
            place = aim->position;
            s.objectiveFirst = aim->first;
        }
    s.hasObjective = place.has_value();
    const Goal previous = goal_;
    goal_ = row.choose(s);
    // A gate shut since the path was found may stand across it; one opened
    // may give a shorter way.
    if (room.nav && Barred(room) != plannedBarred_)
        corner_ = path_.size();
    // Out of a fight, with no place that must come first, it takes what it needs.
    std::optional<Want> want;
    // Engage and Retreat are missing on purpose: a bot in a fight or running from one does not
    // turn aside for a weapon.
    const bool idle = goal_ == Goal::Roam || goal_ == Goal::Seek || goal_ == Goal::Hold ||
                      (goal_ == Goal::Objective && !s.objectiveFirst);
    if (!s.enemyInSight && idle && (want = Wanted(room)))
        goal_ = Goal::Fetch;
    switch (goal_) {
        case Goal::Fetch:
            // The path is kept between decisions and made anew only for a new goal, a target more
            // than one unit from the last, or a path walked to its end.
            if (previous != Goal::Fetch || glm::distance(fetchAt_, want->position) > 1.0f ||
                corner_ >= path_.size()) {
                PlanTo(room, want->position);
                // A path that ends short of it will not get there: leave it be.
                if (path_.empty() || Horizontal(path_.back(), want->position) > want->reach ||
                    std::abs(path_.back().y - want->position.y) > 2.0f)
                    unreachable_.insert(want->id);
            }
            fetchAt_ = want->position;
            return;
        case Goal::Objective:
            // There: walk about the place rather than stand on one spot.
            // A place that moved (a machine, a carrier) is walked to afresh.
            objectiveAt_ = *place;
            if (glm::distance(position_, *place) < 4.0f || corner_ >= path_.size()) {
                // Picks a random point on a circle of radius 3 about the place, so bots with the
                // same objective spread out and keep moving.
                const float angle = Uniform(room) * 2 * kPi;
                const glm::vec3 about =
                    *place + glm::vec3(std::cos(angle), 0, std::sin(angle)) * 3.0f;
                PlanTo(room, about);
                if (Blocked(room, about))
                    SeekReachable(now, room, about);
            } else if (previous != Goal::Objective || glm::distance(objectiveAt_, *place) > 3.0f) {
                PlanTo(room, *place);
                if (Blocked(room, *place))
                    SeekReachable(now, room, *place);
            }
            return;
        case Goal::Hold:
            // An empty path makes Walk stay put, apart from stepping aside for others.
            path_.clear();
            corner_ = 0;
            return;
        case Goal::Retreat:
            // A retreat once begun is walked to its end, so the bot does not change its refuge at
            // each decision.
            if (previous != Goal::Retreat || corner_ >= path_.size()) {
                // Away from whoever is in sight, else from whoever hurt it last.
                const int32_t from = target_ ? target_ : attacker_;
                auto it = others_.find(from);
                // With nobody known to flee from, the bot's own position stands in: cover is then
                // a spot from which that position cannot be seen, and the direction below has no
                // length and is skipped.
                const glm::vec3 threat = it != others_.end() ? it->second.position : position_;
                if (kit) {
                    PlanTo(room, kitAt);
                } else if (auto cover = CoverFrom(room, threat)) {
                    PlanTo(room, *cover);
                } else {
                    // No cover near: back away and look again on the way.
                    glm::vec3 away = position_ - threat;
                    away.y = 0;
                    // Normalizing a vector of almost no length would give no usable direction.
                    if (glm::length(away) > 1e-3f)
                        PlanTo(room, position_ + glm::normalize(away) * 8.0f);
                }
            }
            return;
        case Goal::Engage: {
            const glm::vec3 enemy = others_[target_].position;
            if (zombie) {
                PlanTo(room, enemy);  // a zombie closes in to strike
                return;
            }
            // Keep to about half the reach, stepping sideways to be a harder mark.
            glm::vec3 away = position_ - enemy;
            away.y = 0;
            const float d = std::max(0.1f, glm::length(away));
            away /= d;
            // The side changes at about three decisions in ten, so the sidestep is hard to foresee
            // without trembling back and forth.
            if (Uniform(room) < 0.3f)
                strafe_ = -strafe_;
            // Turns the direction away from the enemy by a right angle on the ground: away (1, 0,
            // 0) with strafe_ 1 gives (0, 0, 1), and -1 gives the other side.
            const glm::vec3 side{-away.z * strafe_, 0, away.x * strafe_};
            // A reach of 30 gives 15, a reach of 100 is held to 25, and a very short one still
            // keeps 4 units between the two.
            const float want = std::clamp(reach * 0.5f, 4.0f, 25.0f);
            // The first spot that keeps the enemy in sight, else stand and fire.
            for (const glm::vec3& spot :
                 {enemy + away * want + side * 3.0f, enemy + away * want - side * 3.0f}) {
                if (Sees(room, spot, enemy)) {
                    PlanTo(room, spot);
                    return;
                }
            }
            path_.clear();
            corner_ = 0;
            return;
        }
        case Goal::Seek:
            // With a gate closed to the bot the nearest enemy may be out of reach, so the variant
            // that can wait or choose another enemy is used.
            if (Barred(room))
                SeekReachable(now, room, others_[nearestKnown].position);
            else
                PlanTo(room, others_[nearestKnown].position);
            return;
        case Goal::Roam:
            // Roaming goes from one random spawn place of the map to the next, taking a new one
            // only when the last walk is done.
            if (path_.empty() || corner_ >= path_.size()) {
                if (room.map && !room.map->spawns.empty()) {
                    const auto& spots = room.map->spawns;
                    const size_t i =
                        std::uniform_int_distribution<size_t>(0, spots.size() - 1)(*room.random);
                    PlanTo(room, spots[i].position);
                }
            }
            return;
    }
}

// Replaces the path and starts it from the beginning. Without a pathfinder or a way the path stays
// empty, which reads as walked to its end since corner_ equals its size.
void BotPlayer::PlanTo(BotRoom& room, const glm::vec3& goal) {
    path_.clear();
    corner_ = 0;
    // Kept so that Think can notice when a gate has opened or shut since this path was made.
    plannedBarred_ = Barred(room);
    if (room.nav)
        room.nav->Path(position_, goal, &path_);
    // The first corner is where the bot stands.
    if (!path_.empty() && Horizontal(path_[0], position_) < 0.3f)
        corner_ = 1;
}

bool BotPlayer::Blocked(const BotRoom& room, const glm::vec3& goal) const {
    // Only a path that falls more than 4 units short while some gate is barred counts as blocked.
    // A short path with no gate barred is put down to the map and followed as far as it goes.
    return room.nav && Barred(room) != 0 &&
           (path_.empty() || Horizontal(path_.back(), goal) > 4.0f);
}

void BotPlayer::SeekReachable(int64_t now, BotRoom& room, const glm::vec3& otherwise) {
    // A closed gate stands between the bot and where it would go: it walks
    // to the leaf and waits there for someone who may open it, going for a
    // reachable enemy near it on the way, or for any once it waited too long.
    PlanTo(room, otherwise);
    // The planned path ends at the closed gate, so being near its last corner means standing
    // before the gate.
    const bool atLeaf = !path_.empty() && Horizontal(path_.back(), position_) < kGateWait;
    // INT64_MIN stands for "not waiting". Leaving the gate resets the clock, so each wait is
    // counted in full: arriving at 40000, the bot loses patience at 55000.
    if (!atLeaf)
        waitingSinceMs_ = INT64_MIN;
    else if (waitingSinceMs_ == INT64_MIN)
        waitingSinceMs_ = now;
    const bool bored = atLeaf && now >= waitingSinceMs_ + kGateWaitMs;
    if (atLeaf && !bored)
        return;
    std::vector<std::pair<float, glm::vec3>> known;
    for (const auto& [n, o] : others_) {
        const float d = glm::distance(position_, o.position);
        if (Enemy(o, room) && (bored || d < kSeekInstead))
            known.emplace_back(d, o.position);
    }
    // Compares by distance alone; a comparison of whole pairs would also need an order for the
    // positions.
    std::sort(known.begin(), known.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const Goal was = goal_;
    // Setting the goal to Seek lasts into the next decision, which then sees a change of goal and
    // plans the way to the objective afresh instead of following the path to the enemy.
    goal_ = Goal::Seek;
    // At most the three nearest are tried, which bounds the number of path searches in one
    // decision.
    for (size_t i = 0; i < known.size() && i < 3; ++i) {
        PlanTo(room, known[i].second);
        if (!Blocked(room, known[i].second))
            return;
    }
    // No enemy can be reached either: the goal and the path to the gate are put back, because the
    // attempts above have overwritten both.
    goal_ = was;
    PlanTo(room, otherwise);
}

// Tries 24 random points between 3 and 18 units away, snapped to the walkable ground, and keeps
// the nearest from which the threat cannot be seen. A retreat may thus find no cover even where
// there is some.
std::optional<glm::vec3> BotPlayer::CoverFrom(BotRoom& room, const glm::vec3& threat) {
    if (!room.nav)
        return std::nullopt;
    std::optional<glm::vec3> best;
    float bestDistance = 1e9f;
    for (int i = 0; i < 24; ++i) {
        const float angle = Uniform(room) * 2 * kPi;
        const float radius = 3.0f + Uniform(room) * 15.0f;
        const auto point = room.nav->Nearest(
            position_ + glm::vec3(std::cos(angle) * radius, 0, std::sin(angle) * radius), 3.0f);
        if (!point || Sees(room, *point, threat))
            continue;
        const float d = glm::distance(*point, position_);
        if (d < bestDistance)
            bestDistance = d, best = point;
    }
    return best;
}

void BotPlayer::Walk(int64_t now, BotRoom& room, const BotRaise& raise) {
    nextMoveMs_ = now + transformMs_;
    // Time since the last step in seconds, capped at half a second: after a pause of two seconds
    // the bot walks on from where it was instead of leaping ahead.
    const float dt = std::clamp(static_cast<float>(now - lastMoveMs_) / 1000.0f, 0.0f, 0.5f);
    lastMoveMs_ = now;
    float budget = kBotSpeed * dt;
    glm::vec3 next = position_;
    // Spends the step's distance corner by corner: with 0.5 to go and a corner 0.2 away, it passes
    // the corner and walks the other 0.3 towards the next one.
    while (budget > 0 && corner_ < path_.size()) {
        const glm::vec3 c = path_[corner_];
        const float d = glm::distance(next, c);
        if (d <= budget) {
            next = c;
            budget -= d;
            ++corner_;
        } else {
            next += (c - next) * (budget / d);
            budget = 0;
        }
    }
    // Local steering: step out of the way of anyone standing too close.
    glm::vec3 push{0};
    for (const auto& [n, o] : others_) {
        if (!o.alive)
            continue;
        glm::vec3 gap = next - o.position;
        gap.y = 0;
        const float d = glm::length(gap);
        // The nearer the neighbour, the stronger the push: at 0.9 units it is 0.3, halved below to
        // 0.15. Two players on the very same spot have no direction to part in and are skipped.
        if (d < kSeparation && d > 1e-3f)
            push += gap / d * (kSeparation - d);
    }
    next += push * 0.5f;
    // The push may lead off the path, so the whole step goes through the pathfinder, whose answer
    // is the position used.
    if (room.nav)
        next = room.nav->Slide(position_, next);
    // Face the target when there is one, else the way ahead.
    glm::vec3 look = target_ ? others_[target_].position - next : next - position_;
    if (glm::length(glm::vec2(look.x, look.z)) > 1e-3f) {
        // Yaw is 0 along +z and 90 along +x, in degrees. Pitch is negated, so looking up is
        // negative. A bot that stands still with no target keeps its last facing.
        yaw_ = std::atan2(look.x, look.z) / kDeg;
        pitch_ = -std::atan2(look.y, glm::length(glm::vec2(look.x, look.z))) / kDeg;
    }
    position_ = next;
    // The move is raised at every step, even when the bot has not moved, and is the one event
    // raised here with false as its last argument.
    raise(bp::ev::kMove,
          Value(Table{{bp::tf::kX, position_.x},
                      {bp::tf::kY, position_.y},
                      {bp::tf::kZ, position_.z},
                      {bp::tf::kRotationX, pitch_},
                      {bp::tf::kRotationY, yaw_},
                      {bp::tf::kTimeStamp, now}}),
          false);
}

// One action at most in a turn, in this order: claw, return to the primary, grenade, reload or
// change of weapon, shot. readyMs_ holds all of them back while the last action takes its time.
void BotPlayer::Fire(int64_t now, BotRoom& room, const BotRaise& raise) {
    if (slot_ >= weapons_.size() || now < readyMs_)
        return;
    if (Zombie(room)) {
        Claw(now, room, raise);
        return;
    }
    // Back to the primary once it has rounds again (a kit, a weapon taken).
    if (slot_ != 0 && !weapons_[0].Melee() && loaded_[0] + reserve_[0] > 0) {
        // slot_ counts from 0, but the message names slots from 1, so the primary is sent as 1.
        slot_ = 0;
        readyMs_ = now + 300;
        raise(bp::ev::kChangeWeapon,
              Value(Table{{bp::game::kWeaponSlotId, int32_t{1}},
                          {bp::game::kWeaponTypeId, weapons_[0].type}}),
              true);
        return;
    }
    // Comes before the check for an empty magazine, so a bot that has to reload can still throw.
    if (Throw(now, room, raise))
        return;
    const bp::WeaponStats& w = weapons_[slot_];
    if (!w.Melee() && loaded_[slot_] <= 0) {
        if (reserve_[slot_] > 0) {
            readyMs_ = now + w.reloadMs;
            // A guess to go on with. Nothing is fired before the reload time is over, and the
            // kReloadWeapon answer sets both the loaded rounds and the reserve.
            loaded_[slot_] = std::min(w.magazine, reserve_[slot_]);  // the echo confirms
            raise(bp::ev::kReloadWeapon, Value(Table{{bp::game::kWeaponTypeId, w.type}}), true);
        } else if (slot_ + 1 < weapons_.size()) {
            ++slot_;
            readyMs_ = now + 300;
            raise(bp::ev::kChangeWeapon,
                  Value(Table{{bp::game::kWeaponSlotId, static_cast<int32_t>(slot_ + 1)},
                              {bp::game::kWeaponTypeId, weapons_[slot_].type}}),
                  true);
        }
        return;
    }
    // lastShotMs_ is shared by all slots, but the interval is that of the weapon now in hand.
    if (!target_ || now < targetSeenMs_ + skill_.reactionMs || now < lastShotMs_ + w.intervalMs)
        return;
    auto it = others_.find(target_);
    if (it == others_.end() || !it->second.alive)
        return;
    const glm::vec3 enemy = it->second.position;
    const float distance = glm::distance(position_, enemy);
    if (distance > static_cast<float>(w.LongRange()) || !Sees(room, position_, enemy)) {
        // The target has gone out of range or sight since the last decision. Dropping it makes
        // Walk face the way ahead until Think chooses again.
        target_ = 0;
        return;
    }
    // Where the shot goes: the aim error about the chest plus the weapon's
    // spread, both as angles off the line to the target.
    const float aim =
        skill_.aimErrorDeg * std::abs(std::normal_distribution<float>(0, 1)(*room.random));
    // The square root spreads shots evenly over the area of the cone; without it they would crowd
    // at its centre.
    const float cone = (w.spreadMin + (w.spreadMax - w.spreadMin) * Uniform(room)) * skill_.spread *
                       std::sqrt(Uniform(room));
    const float off = aim + cone;
    if (w.Explosive()) {
        Launch(now, room, raise, enemy, off);
        return;
    }
    // The angle the body fills as seen from here. A radius of 0.5 would cover about 2.9 degrees at
    // 10 units but only 1.4 at 20, so the same error misses more often far away.
    const float body = std::atan2(kBodyRadius, std::max(distance, 0.1f)) / kDeg;
    const float head = std::atan2(kHeadRadius, std::max(distance, 0.1f)) / kDeg;
    const glm::vec3 eye = position_ + glm::vec3(0, bp::kEyeHeight, 0);
    glm::vec3 dir = enemy + glm::vec3(0, bp::kChestHeight, 0) - eye;
    dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : glm::vec3(0, 0, 1);
    const auto byte = Byte;
    // Written first as a miss: it starts at the eye and names no target. The direction is the
    // exact line to the chest; the error decides only whether a target is added.
    Table record{{bp::shot::kPosition, bp::PointTable(eye)},
                 {bp::shot::kRotation, Table{{bp::shot::kNormalX, byte(dir.x)},
                                             {bp::shot::kNormalY, byte(dir.y)},
                                             {bp::shot::kNormalZ, byte(dir.z)}}},
                 {bp::shot::kWeaponType, w.type},
                 {bp::shot::kTimestamp, now}};
    // Hit or miss is settled here by comparing angles. An error within the head's angle counts as
    // kCabin, a larger one still within the body as kBase.
    if (off <= body) {
        const uint8_t zone = off <= head ? bp::zone::kCabin : bp::zone::kBase;
        // A hit's record lies where it met the body, as a client's does.
        const float height =
            zone == bp::zone::kCabin ? bp::kBodyHeight + bp::kHeadRadius : bp::kBodyHeight / 2;
        record.Set(bp::shot::kPosition, bp::PointTable(enemy + glm::vec3(0, height, 0)));
        record.Set(bp::shot::kTargets,
                   rt::ObjectArray{Value(Table{
                       {bp::shot::kTargetId, target_},
                       {bp::shot::kDescriptor, static_cast<uint8_t>(bp::kTargetPlayer | zone)}})});
        ++hits_;
    }
    ++shots_;
    lastShotMs_ = now;
    if (!w.Melee())
        --loaded_[slot_];
    raise(bp::ev::kShot, Value(std::move(record)), true);
}

}  // namespace backend::bots

namespace backend::bots {

// The zombie's counterpart to the shot in Fire, which has already checked slot_ and readyMs_.
// There is no aim error and no ammunition: in reach and in sight, each strike names its target as
// hit.
void BotPlayer::Claw(int64_t now, BotRoom& room, const BotRaise& raise) {
    if (!target_ || now < targetSeenMs_ + skill_.reactionMs || now < lastShotMs_ + kClawEveryMs)
        return;
    auto it = others_.find(target_);
    if (it == others_.end() || !it->second.alive)
        return;
    const glm::vec3 enemy = it->second.position;
    // Out of reach or sight the target is let go, and the next decision finds the nearest one
    // again.
    if (glm::distance(position_, enemy) > kClawReach || !Sees(room, position_, enemy)) {
        target_ = 0;
        return;
    }
    const glm::vec3 eye = position_ + glm::vec3(0, bp::kEyeHeight, 0);
    glm::vec3 dir = enemy + glm::vec3(0, bp::kChestHeight, 0) - eye;
    dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : glm::vec3(0, 0, 1);
    const auto byte = Byte;
    // The record carries the type of the weapon in the current slot, although the strike does not
    // use that weapon's range, interval or rounds.
    Table record{{bp::shot::kPosition, bp::PointTable(eye)},
                 {bp::shot::kRotation, Table{{bp::shot::kNormalX, byte(dir.x)},
                                             {bp::shot::kNormalY, byte(dir.y)},
                                             {bp::shot::kNormalZ, byte(dir.z)}}},
                 {bp::shot::kWeaponType, weapons_[slot_].type},
                 {bp::shot::kTimestamp, now},
                 {bp::shot::kTargets,
                  rt::ObjectArray{
                      Value(Table{{bp::shot::kTargetId, target_},
                                  {bp::shot::kDescriptor,
                                   static_cast<uint8_t>(bp::kTargetPlayer | bp::zone::kBase)}})}}};
    ++shots_;
    ++hits_;
    lastShotMs_ = now;
    raise(bp::ev::kShot, Value(std::move(record)), true);
}

}  // namespace backend::bots

namespace backend::bots {

// Fires an explosive weapon in two parts: the launch is raised at once, and the blow is queued for
// Blows at the place and time of landing. Fire has made sure that a round is loaded.
void BotPlayer::Launch(int64_t now, BotRoom& room, const BotRaise& raise, const glm::vec3& enemy,
                       float offDeg) {
    const bp::WeaponStats& w = weapons_[slot_];
    const glm::vec3 eye = position_ + glm::vec3(0, bp::kEyeHeight, 0);
    glm::vec3 dir = enemy + glm::vec3(0, bp::kChestHeight, 0) - eye;
    dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : glm::vec3(0, 0, 1);
    raise(bp::ev::kShot,
          Value(Table{{bp::shot::kPosition, bp::PointTable(eye)},
                      {bp::shot::kRotation, Table{{bp::shot::kNormalX, Byte(dir.x)},
                                                  {bp::shot::kNormalY, Byte(dir.y)},
                                                  {bp::shot::kNormalZ, Byte(dir.z)}}},
                      {bp::shot::kWeaponType, w.type},
                      {bp::shot::kTimestamp, now},
                      {bp::shot::kLaunch, bp::kLaunchLaunch}}),
          true);
    // It lands off the target's feet by the aim's error at that distance.
    const float distance = glm::distance(position_, enemy);
    // An error of 3 degrees at 20 units gives a miss of about 1.05. The cap at 60 degrees keeps
    // the tangent from running away near 90, so the miss stays below 1.74 times the distance.
    const float miss = distance * std::tan(std::min(offDeg, 60.0f) * kDeg);
    const float angle = Uniform(room) * 2 * kPi;
    const glm::vec3 landing = enemy + glm::vec3(std::cos(angle), 0, std::sin(angle)) * miss;
    // At least 1, so the division below cannot be by zero.
    const float speed = std::max(bp::ProjectileSpeed(w), 1.0f);
    // The flight is timed along a straight line from eye to landing: 30 units at a speed of 60
    // take 500 ms.
    blows_.push_back({now + static_cast<int64_t>(glm::distance(eye, landing) / speed * 1000.0f),
                      w.type, landing});
    // Counted as a hit at launch if the blast would cover where the target stands now; it may have
    // moved by the time of the blow.
    if (miss <= static_cast<float>(w.radius))
        ++hits_;
    ++shots_;
    lastShotMs_ = now;
    --loaded_[slot_];
}

// Gives true only when a grenade was thrown, and Fire then ends its turn. Every check comes before
// the first change, so a refusal costs neither the grenade nor the waiting time.
bool BotPlayer::Throw(int64_t now, BotRoom& room, const BotRaise& raise) {
    if (!grenade_ || grenades_ <= 0 || !target_ || now < targetSeenMs_ + skill_.reactionMs ||
        now < lastThrowMs_ + kThrowEveryMs)
        return false;
    auto target = others_.find(target_);
    if (target == others_.end() || !target->second.alive)
        return false;
    const glm::vec3 aim = target->second.position;
    const float radius = static_cast<float>(std::max(1, grenade_->radius));
    const float reach = grenade_->LongRange() > 0 ? static_cast<float>(grenade_->LongRange()) : 20;
    const float d = glm::distance(position_, aim);
    // With a radius of 5 the target must be at least 6 units away, which keeps the thrower out of
    // a blast that lands on it.
    if (d > reach || d < radius + 1.0f)
        return false;
    // A group about the target, and none of its own side in the blast.
    int32_t group = 0;
    glm::vec3 sum{0};
    // The target itself is counted, so a kGroup of 2 means the target and one more enemy.
    for (const auto& [n, o] : others_)
        if (Enemy(o, room) && glm::distance(o.position, aim) <= radius)
            ++group, sum += o.position;
    if (group < kGroup)
        return false;
    // The throw goes at the middle of the group, not at the target: enemies at x 0 and x 4 give x
    // 2. The checks for friends and for sight use this point.
    const glm::vec3 centre = sum / static_cast<float>(group);
    if (RowOf(room.mode).teams)
        for (const auto& [n, o] : others_)
            if (o.alive && o.team == team_ && glm::distance(o.position, centre) <= radius)
                return false;
    if (!Sees(room, position_, centre))
        return false;
    // The throw is announced with an empty table; where it lands is told only by the blow that
    // Blows raises later.
    raise(bp::ev::kLaunchGrenade, Value(Table{}), true);
    --grenades_;
    lastThrowMs_ = now;
    // Half a second passes before the bot can shoot, reload or change weapon again.
    readyMs_ = now + 500;
    const float off =
        skill_.aimErrorDeg * std::abs(std::normal_distribution<float>(0, 1)(*room.random));
    // The same error as for a launched shot, but from aim alone, without a weapon's spread.
    const float miss = d * std::tan(std::min(off, 60.0f) * kDeg);
    const float angle = Uniform(room) * 2 * kPi;
    const glm::vec3 landing = centre + glm::vec3(std::cos(angle), 0, std::sin(angle)) * miss;
    const float speed = std::max(bp::ProjectileSpeed(*grenade_), 1.0f);
    const glm::vec3 hand = position_ + glm::vec3(0, bp::kEyeHeight, 0);
    blows_.push_back({now + static_cast<int64_t>(glm::distance(hand, landing) / speed * 1000.0f),
                      grenade_->type, landing});
    return true;
}

}  // namespace backend::bots
