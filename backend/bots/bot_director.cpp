/*
 * Keeps a squad of bots for each battle room and plays them as members of it. Configure sorts the
 * shop's weapons into the lists bots are armed from, RoomMade opens a squad, Balance adds or
 * removes seats as humans come and go, and RoomGone drops the squad. Events go through Deliver
 * into a seat's inbox and wait there until Tick hands them to the bot, whose own actions return to
 * the room through OnEvent. The maps squads_ and peers_ lead to the same seats by room and by
 * peer, so they must change together.
 */
#include "backend/bots/bot_director.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "backend/battle/battle_protocol.h"
#include "engine/core/log.h"
#include "engine/maps/map_data.h"

namespace backend::bots {
namespace {

namespace rt = engine::realtime;
namespace bp = backend::battle;

// Inbox entries kept for a bot between two ticks; more means the backend
// stalled, and the oldest news is the least worth keeping.
constexpr size_t kMaxInbox = 4096;
// Slot families a bot's main weapon may come from; families 2 and 7 are fetched separately as
// sidearms.
constexpr int32_t kPrimarySlots[] = {1, 3, 4, 5, 6};
// A bot carries what a player carries by default: three of the first grenade.
constexpr int32_t kBotGrenade = 1;
constexpr int32_t kBotGrenades = 3;

}  // namespace

BotDirector::BotDirector(BotSettings settings, std::filesystem::path mapsFolder,
                         bp::MapProvider maps, std::function<int64_t()> nowMs)
    : settings_(std::move(settings)),
      mapsFolder_(std::move(mapsFolder)),
      maps_(std::move(maps)),
      nowMs_(std::move(nowMs)) {}

BotDirector::~BotDirector() = default;

// Must succeed before Balance can seat anyone, since it seats no bot while primaries_ is empty.
// When the catalogue does not load, the weapon lists stay as they were.
bool BotDirector::Configure(const nlohmann::ordered_json& shop, std::string* error) {
    if (!catalogue_.Load(shop, error))
        return false;
    primaries_.clear();
    sidearms_.clear();
    arsenal_.clear();
    // Walks the shop list itself, so primaries_ keeps its order and the same seed draws the same
    // weapon.
    if (shop.contains("weap") && shop["weap"].contains("items") && shop["weap"]["items"].is_array())
        for (const auto& item : shop["weap"]["items"]) {
            const bp::CatalogueWeapon* w =
                item.is_object() ? catalogue_.Weapon(item.value("w_id", 0)) : nullptr;
            // Taken before the filters below, so the arsenal also holds weapons no bot is seated
            // with; of two with one system name the first stays.
            if (w)
                arsenal_.emplace(w->systemName, bp::StatsOf(*w));
            if (!w || std::find(std::begin(kPrimarySlots), std::end(kPrimarySlots), w->slot) ==
                          std::end(kPrimarySlots))
                continue;
            const bp::WeaponStats stats = bp::StatsOf(*w);
            // A main weapon has to shoot: melee types and those without reach, interval or
            // magazine are left out.
            if (!stats.Melee() && stats.LongRange() > 0 && stats.intervalMs > 0 &&
                stats.magazine > 0)
                primaries_.push_back(stats);
        }
    for (int32_t slot : {2, 7})
        if (const bp::CatalogueWeapon* w = catalogue_.DefaultOfSlot(slot))
            sidearms_.push_back(bp::StatsOf(*w));
    // The grenade a player without a choice of his own carries.
    grenade_.reset();
    if (const bp::CatalogueWeapon* g = catalogue_.Grenade(kBotGrenade))
        grenade_ = bp::StatsOf(*g);
    return true;
}

std::shared_ptr<const NavMesh> BotDirector::MeshOf(const std::string& name) {
    auto nav = NavOf(name);
    return nav ? nav->mesh : nullptr;
}

// Cuts the mesh while holding the lock, so a second caller for the same map waits and then gets
// the stored entry. A name that fails the safety check gives null and is not stored, because the
// name becomes part of a file path.
std::shared_ptr<const BotDirector::MapNav> BotDirector::NavOf(const std::string& name) {
    if (!engine::maps::IsSafeMapName(name))
        return nullptr;
    std::lock_guard lock(meshMutex_);
    auto it = meshes_.find(name);
    if (it != meshes_.end())
        return it->second;
    std::string error;
    auto nav = std::make_shared<MapNav>();
    auto data = engine::maps::ReadMapFile(engine::maps::MapFile(mapsFolder_, name), &error);
    if (data) {
        nav->mesh = NavMesh::Build(*data, &error);
        for (const auto& f : data->flags)
            nav->objectives.flags.push_back({f.team, f.position});
        for (const auto& p : data->controlPoints)
            nav->objectives.points.push_back(p.position);
        nav->objectives.escortPath = data->escortPath;
    }
    if (!nav->mesh)
        engine::Log::Warning("[Bots] no navigation mesh for map '{}': {}", name, error);
    // Stored even without a mesh, so a bad map is read and logged once; callers must therefore
    // check the mesh as well as the entry.
    meshes_[name] = nav;
    return nav;
}

size_t BotDirector::MeshesCut() const {
    std::lock_guard lock(meshMutex_);
    return static_cast<size_t>(std::count_if(meshes_.begin(), meshes_.end(),
                                             [](const auto& m) { return m.second->mesh; }));
}

// Seats nobody yet; that is left to Balance. The room's address is the key and is kept in the
// squad, so the room must outlive it, until RoomGone.
void BotDirector::RoomMade(size_t server, bp::BattleRoom& room, uint32_t seed) {
    auto squad = std::make_unique<Squad>();
    squad->server = server;
    squad->room = &room;
    // Its own stream of the room's seed, so the bots do not shift the room's draws.
    squad->random.seed(seed ^ 0x5bd1e995u);
    squad->map = maps_ ? maps_(room.Settings().map) : nullptr;
    squad->places = NavOf(room.Settings().map);
    if (squad->places && squad->places->mesh)
        squad->nav = std::make_unique<NavQuery>(squad->places->mesh);
    squad->skill = settings_.SkillFor(room.Settings().creatorLevel);
    squads_[&room] = std::move(squad);
}

void BotDirector::Balance(bp::BattleRoom& room, int32_t humans) {
    auto it = squads_.find(&room);
    if (it == squads_.end())
        return;
    Squad& squad = *it->second;
    const bp::RoomSettings& rs = room.Settings();
    const int32_t fill = settings_.FillOf(rs.mode, rs.map, rs.maxPlayers);
    // With a fill of 8, 10 places and 3 humans, 5 bots are wanted; 9 humans give -1, raised to 0.
    const int32_t want = std::max(0, std::min(fill, static_cast<int32_t>(rs.maxPlayers)) - humans);
    while (static_cast<int32_t>(squad.seats.size()) > want)
        UnseatOne(squad);
    // The primaries_ check also guards ArmsFor, whose draw runs from 0 to size - 1 and would wrap
    // round on an empty list.
    while (static_cast<int32_t>(squad.seats.size()) < want && room.Online() < rs.maxPlayers &&
           !primaries_.empty())
        SeatOne(squad);
}

std::vector<bp::WeaponStats> BotDirector::ArmsFor(Squad& squad) const {
    std::vector<bp::WeaponStats> arms;
    arms.push_back(
        primaries_[std::uniform_int_distribution<size_t>(0, primaries_.size() - 1)(squad.random)]);
    arms.insert(arms.end(), sidearms_.begin(), sidearms_.end());
    return arms;
}

void BotDirector::SeatOne(Squad& squad) {
    const rt::PeerId peer = nextPeer_++;
    // The count never falls when a bot leaves, so a replacement takes the next name. With 10
    // names, bot 0 gets the first one plain, bot 10 the same with "2" added and bot 20 with "3".
    // The list must not be empty.
    const uint32_t index = squad.seated++;
    std::string name = settings_.names[index % settings_.names.size()];
    if (index >= settings_.names.size())
        name += std::to_string(index / settings_.names.size() + 1);
    bp::ActorProfile profile;
    profile.userId = kBotUserBase + peer;
    profile.name = name;
    profile.level = std::max<int32_t>(1, squad.room->Settings().creatorLevel);
    // Not a guest: its results go out like a player's and, with no account
    // of that id, are kept by none.
    profile.weapons = ArmsFor(squad);
    profile.grenade = grenade_;
    profile.grenades = grenade_ ? kBotGrenades : 0;
    // Copied before the profile is moved into the room, as the bot needs its own list.
    std::vector<bp::WeaponStats> arms = profile.weapons;
    rt::Table properties{{bp::key::kAuthName, name},
                         {bp::key::kAuthId, static_cast<int32_t>(profile.userId)},
                         {"bot", true}};
    // Actor 0 marks a peer whose seat is not ready: Deliver skips it, so events sent to it while
    // Add runs are dropped. The real number follows once Add returns it.
    peers_[peer] = {&squad, 0};
    const int32_t actor = squad.room->Add({squad.server, bp::kSeatedTransport, peer},
                                          std::move(profile), std::move(properties));
    peers_[peer].second = actor;
    Seat& seat = squad.seats[actor];
    seat.peer = peer;
    seat.player = std::make_unique<BotPlayer>(actor, std::move(arms), squad.skill, grenade_,
                                              grenade_ ? kBotGrenades : 0);
    seat.player->Joined(squad.room->JoinAnswer(actor), nowMs_ ? nowMs_() : 0);
}

// Needs at least one seat. The bot's entries go before Remove is called, so whatever the room
// sends about the leaving finds no seat for it.
void BotDirector::UnseatOne(Squad& squad) {
    // The last one seated leaves first.
    auto last = std::prev(squad.seats.end());
    const int32_t actor = last->first;
    peers_.erase(last->second.peer);
    squad.seats.erase(last);
    squad.room->Remove(actor);
}

void BotDirector::RoomGone(bp::BattleRoom& room) {
    auto it = squads_.find(&room);
    if (it == squads_.end())
        return;
    // These entries hold raw pointers to the squad, so they must go before it is destroyed.
    for (const auto& [actor, seat] : it->second->seats)
        peers_.erase(seat.peer);
    squads_.erase(it);
}

// Only queues; the bot hears the event at its room's next Tick, so no bot acts in the middle of a
// delivery.
void BotDirector::Deliver(std::span<const bp::PeerKey> to, const rt::EventData& event) {
    std::shared_ptr<const rt::EventData> copy;
    for (const bp::PeerKey& key : to) {
        if (std::get<1>(key) != bp::kSeatedTransport)
            continue;
        auto it = peers_.find(std::get<2>(key));
        if (it == peers_.end() || it->second.second == 0)
            continue;
        auto seat = it->second.first->seats.find(it->second.second);
        if (seat == it->second.first->seats.end())
            continue;
        if (!copy)
            copy = std::make_shared<const rt::EventData>(event);
        auto& inbox = seat->second.inbox;
        if (inbox.size() >= kMaxInbox)
            inbox.erase(inbox.begin());
        inbox.push_back(copy);
    }
}

void BotDirector::Tick(bp::BattleRoom& room) {
    auto it = squads_.find(&room);
    if (it == squads_.end())
        return;
    Squad& squad = *it->second;
    const int64_t now = nowMs_ ? nowMs_() : 0;
    BotRoom shared{squad.map.get(),
                   squad.nav.get(),
                   &squad.random,
                   room.Settings().mode,
                   squad.places ? &squad.places->objectives : nullptr,
                   &arsenal_,
                   room.OpenGates()};
    std::vector<std::shared_ptr<const rt::EventData>> news;
    for (auto& [actor, seat] : squad.seats) {
        // Swapping empties the inbox before the bot acts. An event delivered during the loop is
        // heard in this tick by bots with higher actor numbers, and in the next by the others.
        // Seats must not be added or removed meanwhile.
        news.clear();
        news.swap(seat.inbox);
        for (const auto& e : news)
            seat.player->Hear(*e, now);
        const int32_t number = actor;
        seat.player->Update(
            now, shared, [&room, number](uint8_t code, rt::Value data, bool reliable) {
                // A null value is passed as no data. The pointer is to the callback's own
                // parameter, so it holds only during the call.
                room.OnEvent(number, code, data.IsNull() ? nullptr : &data, reliable);
            });
    }
}

// Rooms of the same name on different servers are all included. The pointers last only until the
// bot is unseated or its room goes.
std::vector<const BotPlayer*> BotDirector::BotsIn(const std::string& roomName) const {
    std::vector<const BotPlayer*> out;
    for (const auto& [room, squad] : squads_)
        if (room->Settings().name == roomName)
            for (const auto& [actor, seat] : squad->seats)
                out.push_back(seat.player.get());
    return out;
}

}  // namespace backend::bots
