// [SECTION] handler     the host callbacks of one server on one transport
// [SECTION] wiring      catalogues, maps, neighbours
// [SECTION] admission   connect data against the open web sessions
// [SECTION] operations  lobby, room join and create, leave, raised events
// [SECTION] lobby       room lists and load figures
// [SECTION] players     profiles from the store
// [SECTION] read-outs

#include "backend/battle/battle_server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "backend/battle/battle_protocol.h"
#include "backend/game_logic/game_logic_server.h"
#include "engine/core/log.h"

namespace backend::battle {
namespace {

namespace rt = engine::realtime;
using rt::Admission;
using rt::DisconnectReason;
using rt::EventData;
using rt::Table;
using rt::Value;

// Takes the second figure of statm, the resident pages, and turns it into whole megabytes: 51200
// pages of 4096 bytes give 200.
int16_t ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    // An unreadable statm reports 0 instead of failing the load report.
    if (!(statm >> pages >> resident))
        return 0;
    // The cap comes before the cast because the protocol value is an int16: 40 GB resident would
    // be 40960 and wrap to a negative number.
    return static_cast<int16_t>(
        std::min<long>(resident * sysconf(_SC_PAGESIZE) / (1 << 20), 32767));
}

// The three weapons a player fights with, by the equipment's slots: a
// primary (the first of slots 1, 3, 4, 5, 6 holding one), the pistol of
// slot 2 and the melee weapon of slot 7; an empty slot takes the
// catalogue's first weapon of that slot family.
constexpr int32_t kPrimarySlots[] = {1, 3, 4, 5, 6};
constexpr int32_t kPistolSlot = 2;
constexpr int32_t kMeleeSlot = 7;

}  // namespace

// [SECTION] handler

class BattleServers::Handle final : public rt::HostListener {
public:
    // Keeps a reference, so the BattleServers must outlive every handler it gives out. Server
    // index and transport are fixed here because the host passes only its own peer id; the three
    // together make the PeerKey that connections_ is keyed by.
    Handle(BattleServers& servers, size_t server, rt::TransportKind kind)
        : servers_(servers), server_(server), kind_(kind) {}
    Admission OnConnectRequest(rt::PeerId peer, const rt::ConnectRequest& request) override {
        return servers_.OnConnectRequest({server_, kind_, peer}, request);
    }
    // The channel is ignored, and delivery shrinks to one flag, which matters only for raised
    // events.
    void OnOperationRequest(rt::PeerId peer, const rt::OperationRequest& request,
                            rt::Delivery delivery, uint8_t) override {
        servers_.OnOperation({server_, kind_, peer}, request, delivery == rt::Delivery::Reliable);
    }
    // The cause is dropped: a timeout and an orderly close both run the same leave path.
    void OnPeerDisconnected(rt::PeerId peer, rt::PeerEndCause) override {
        servers_.OnDisconnected({server_, kind_, peer});
    }

private:
    BattleServers& servers_;
    size_t server_;
    rt::TransportKind kind_;
};

// The clock is picked from the member settings_, not from the parameter, which has been moved from
// by then.
BattleServers::BattleServers(const SessionRegistry& sessions, Store* store,
                             BattleServerSettings settings)
    : sessions_(sessions),
      store_(store),
      settings_(std::move(settings)),
      clock_(settings_.clock ? settings_.clock : &systemClock_) {
    // Costs given in the settings win; the built-in ones fill in only when none were given.
    if (settings_.game.rewardCosts.empty())
        settings_.game.rewardCosts = RewardCosts();
    // Sixteen random hex digits that open every battle save id. Room numbers restart with the
    // process, so without them a save of this run could carry the same id as one of an earlier
    // run.
    std::random_device device;
    char id[24];
    std::snprintf(id, sizeof id, "%08x%08x", device(), device());
    runId_ = id;
}

BattleServers::~BattleServers() = default;

// Each server needs one handler per transport, since a handler stamps its own pair on every peer
// it reports.
std::shared_ptr<rt::HostListener> BattleServers::Handler(size_t server, rt::TransportKind kind) {
    return std::make_shared<Handle>(*this, server, kind);
}

// A host attaches the transport, a null host detaches it. An empty address keeps the one already
// known, so a second transport can be attached without repeating it.
void BattleServers::Attach(size_t server, rt::TransportKind kind, rt::Host* host,
                           const std::string& address) {
    std::lock_guard lock(mutex_);
    Server& s = servers_[server];
    if (host) {
        s.hosts[kind] = host;
        if (!address.empty())
            s.address = address;
        return;
    }
    s.hosts.erase(kind);
    // Peer ids belong to the host that issued them, so the entries of this transport go with it;
    // those of the server's other transport stay.
    std::erase_if(connections_, [&](const auto& c) {
        return std::get<0>(c.first) == server && std::get<1>(c.first) == kind;
    });
    // A server that stops serving drops its rooms and no longer reports its
    // load.
    if (s.hosts.empty()) {
        // RoomGone receives the room itself, so it has to run before the rooms are cleared.
        if (seated_)
            for (auto& [name, room] : s.rooms)
                seated_->RoomGone(*room);
        s.rooms.clear();
        s.address.clear();
    }
}

// Built on the monotonic clock, so waits and windows don't jump when the system time is set. The
// values are good for differences, not as dates.
int64_t BattleServers::NowMs() const {
    return clock_->MonotonicNanos() / 1000000;
}

// Picks the catalogue's first weapon of the type and hands it to the first room, over all servers,
// that has the user. Gives 0 when the type is unknown or the user is in no room.
int32_t BattleServers::LayWeaponAt(uint32_t userId, uint8_t weaponType) {
    std::lock_guard lock(mutex_);
    const CatalogueWeapon* w = weapons_.FirstOfType(weaponType);
    if (!w)
        return 0;
    for (auto& [index, s] : servers_)
        for (auto& [name, room] : s.rooms)
            if (room->HasUser(userId))
                return room->LayWeaponAt(userId, StatsOf(*w));
    return 0;
}

// [SECTION] wiring

bool BattleServers::Configure(const nlohmann::ordered_json& shop,
                              const nlohmann::ordered_json& base, std::string* error) {
    std::lock_guard lock(mutex_);
    // The weapons load first, so when they fail the map list is still the old one.
    if (!weapons_.Load(shop, error))
        return false;
    // The list is rebuilt from scratch; without a "maps" array it ends up empty, and then no room
    // can be created.
    mapList_.clear();
    if (base.contains("maps") && base["maps"].is_array()) {
        for (const auto& m : base["maps"]) {
            try {
                // A missing "m" gives a mode mask of 0, which matches no mode, and a missing "ena"
                // leaves the map disabled, so an incomplete entry can't be played. A value of the
                // wrong type throws and ends the load.
                mapList_[m.value("n", std::string())] = {static_cast<uint8_t>(m.value("m", 0)),
                                                         m.value("ena", false)};
            } catch (const nlohmann::json::exception& e) {
                if (error)
                    *error = std::string("maps: ") + e.what();
                return false;
            }
        }
    }
    return true;
}

// The provider is called from JoinLocked with the lock held, so it should be quick.
void BattleServers::SetMaps(MapProvider maps) {
    std::lock_guard lock(mutex_);
    maps_ = std::move(maps);
}

void BattleServers::SetGameLogic(GameLogicServer* gameLogic) {
    std::lock_guard lock(mutex_);
    gameLogic_ = gameLogic;
}

// OnOperation and OnDisconnected copy this pointer under the lock and use it after releasing it,
// so the master must live until calls already under way have finished.
void BattleServers::SetMaster(MasterServer* master) {
    std::lock_guard lock(mutex_);
    master_ = master;
}

// Null means no seated members; rooms then live until they are empty, not until the last human
// leaves.
void BattleServers::SetSeatedMembers(SeatedMembers* members) {
    std::lock_guard lock(mutex_);
    seated_ = members;
}

// Builds the callbacks a room uses to reach its server. Rooms are called with the lock held, so
// these use the Locked methods and must not take the lock again. They capture the server's index
// and the room's number, not pointers.
RoomHost BattleServers::MakeRoomHost(size_t server, uint32_t room) {
    RoomHost host;
    // Splits the recipients by transport, since a peer id means something only to its own host. A
    // single recipient goes through the one-peer overload, and a transport with none is skipped.
    host.send = [this, server](std::span<const PeerKey> to, const EventData& event, bool reliable) {
        const Server& s = servers_.at(server);
        // One encode per transport.
        thread_local std::vector<rt::PeerId> ids;
        for (const auto& [kind, h] : s.hosts) {
            ids.clear();
            for (const PeerKey& key : to)
                if (std::get<1>(key) == kind)
                    ids.push_back(std::get<2>(key));
            if (ids.size() == 1)
                h->SendEvent(ids[0], event, reliable);
            else if (!ids.empty())
                h->SendEvent(std::span<const rt::PeerId>(ids), event, reliable);
        }
        // Gets the whole recipient list, not split by transport.
        if (seated_)
            seated_->Deliver(to, event);
    };
    host.nowMs = [this] { return NowMs(); };
    // The save id is run/server/room/round: round 2 of the third room made on server 0 ends in
    // "/0/3/2". The user isn't part of it, so all players of a round share one id, and the user id
    // travels beside it.
    host.results = [this, server, room](uint32_t userId, int32_t round, Table save) {
        // Called under the lock; the game-logic server has its own.
        if (gameLogic_)
            gameLogic_->SendBattleSave(userId,
                                       runId_ + "/" + std::to_string(server) + "/" +
                                           std::to_string(room) + "/" + std::to_string(round),
                                       std::move(save));
    };
    host.refuse = [this](uint32_t userId, uint8_t code, const std::string& why) {
        RefuseLocked(userId, code, why);
    };
    // Carries no user: the blame falls on the connection whose request is being served, and on
    // nobody when the room was called from Tick.
    host.garbage = [this] { GarbageLocked(); };
    host.weaponOfType = [this](uint8_t type) -> std::optional<WeaponStats> {
        const CatalogueWeapon* w = weapons_.FirstOfType(type);
        return w ? std::optional<WeaponStats>(StatsOf(*w)) : std::nullopt;
    };
    return host;
}

// [SECTION] admission

Admission BattleServers::OnConnectRequest(const PeerKey& key, const rt::ConnectRequest& request) {
    // The application and session checks need none of the locked state, so they run before the
    // lock is taken.
    if (request.appId != kAppId)
        return Admission::Refuse(DisconnectReason::ServerLogic, "unknown application");
    const auto credentials = ReadConnectData(request.connectData ? &*request.connectData : nullptr);
    if (!credentials || !sessions_.Check(credentials->first, credentials->second))
        return Admission::Refuse(DisconnectReason::ServerLogic, "no valid session");
    std::lock_guard lock(mutex_);
    // Counted per server over both the account's transports and before the capacity check, so an
    // account at its limit gets that reason even on a full server. The refusal is recorded with
    // code 0, as no operation is involved yet.
    if (ConnectionsOfLocked(std::get<0>(key), credentials->first) >= kConnectionsPerAccount) {
        RefuseLocked(credentials->first, 0, "too many connections of one account");
        return Admission::Refuse(DisconnectReason::ServerUserLimit,
                                 "too many connections of one account");
    }
    // With a capacity of 100 the hundredth peer still gets in, since 99 are counted before it; the
    // next one is refused.
    if (PeersOfLocked(std::get<0>(key)) >= settings_.capacity)
        return Admission::Refuse(DisconnectReason::ServerUserLimit, "the server is full");
    // The peer counts from here on, before it joins anything. The session key is kept so that
    // JoinLocked can compare one sent again.
    connections_[key] = Connection{credentials->first, credentials->second};
    return Admission::Accept();
}

// Counts connections, not the room's actors, so only players who came in through JoinLocked are
// included. It goes by c.room, so callers must set or clear that field before they ask.
int32_t BattleServers::HumansInLocked(size_t server, const std::string& room) const {
    int32_t n = 0;
    for (const auto& [key, c] : connections_)
        if (std::get<0>(key) == server && c.room == room)
            ++n;
    return n;
}

// A dropped connection still counts until its host reports the disconnect.
int32_t BattleServers::ConnectionsOfLocked(size_t server, uint32_t userId) const {
    int32_t n = 0;
    for (const auto& [key, c] : connections_)
        if (std::get<0>(key) == server && c.userId == userId)
            ++n;
    return n;
}

// Lobby and room connections alike; the same figure serves admission, the actor count event and
// the load report.
int32_t BattleServers::PeersOfLocked(size_t server) const {
    int32_t n = 0;
    for (const auto& [key, c] : connections_)
        if (std::get<0>(key) == server)
            ++n;
    return n;
}

void BattleServers::OnDisconnected(const PeerKey& key) {
    std::vector<std::pair<uint32_t, std::optional<PlayerWhereabouts>>> told;
    MasterServer* master;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(key);
        if (it == connections_.end())
            return;
        // The leave has to come before the erase, because it reads and changes the connection.
        LeaveLocked(key, it->second);
        connections_.erase(it);
        // Takes everything queued, including entries left by kicks during Tick. The master is told
        // only after the lock is released, so its work never runs under this lock.
        told.swap(whereabouts_);
        master = master_;
    }
    if (master)
        for (auto& [user, where] : told)
            master->SetWhereabouts(user, std::move(where));
}

// [SECTION] operations

void BattleServers::OnOperation(const PeerKey& key, const rt::OperationRequest& request,
                                bool reliable) {
    std::vector<std::pair<uint32_t, std::optional<PlayerWhereabouts>>> told;
    MasterServer* master;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(key);
        // Once dropped, a connection's remaining requests are ignored while its disconnect is on
        // the way.
        if (it == connections_.end() || it->second.dropped)
            return;
        Connection& c = it->second;
        // Names the connection that GarbageLocked charges, also when a room calls back from deep
        // inside the request. It points at the caller's key, so it's reset before this call
        // returns.
        serving_ = &key;
        switch (request.code) {
            case op::kJoin:
                JoinLocked(key, c, request);
                break;
            // Leaving while in no room is answered with kOk as well, since LeaveLocked then does
            // nothing.
            case op::kLeave:
                LeaveLocked(key, c);
                AnswerLocked(key, op::kLeave, rc::kOk, {});
                break;
            case op::kRaiseEvent:
                RaiseLocked(key, c, request, reliable);
                break;
            // Gets no answer; it is recorded and counts towards being dropped.
            default:
                RefuseLocked(c.userId, request.code, "unknown operation");
                GarbageLocked();
        }
        serving_ = nullptr;
        told.swap(whereabouts_);
        master = master_;
    }
    if (master)
        for (auto& [user, where] : told)
            master->SetWhereabouts(user, std::move(where));
}

// Finds the host by the key's server and transport. If that transport has been detached the answer
// is discarded silently.
void BattleServers::AnswerLocked(const PeerKey& key, uint8_t code, int16_t returnCode,
                                 std::string message, Table parameters) {
    const Server& s = servers_[std::get<0>(key)];
    auto host = s.hosts.find(std::get<1>(key));
    if (host != s.hosts.end())
        host->second->SendOperationResponse(
            std::get<2>(key), {code, returnCode, std::move(message), std::move(parameters)});
}

void BattleServers::SendLocked(const PeerKey& key, const EventData& event, bool reliable) {
    const Server& s = servers_[std::get<0>(key)];
    auto host = s.hosts.find(std::get<1>(key));
    if (host != s.hosts.end())
        host->second->SendEvent(std::get<2>(key), event, reliable);
}

// Counts every refusal, logs at most one per kRefusalLogEveryMs and keeps the latest few. If five
// come in during the quiet time, the next logged line adds "5 more since the last". It sends
// nothing to the client; that is the caller's job.
void BattleServers::RefuseLocked(uint32_t userId, uint8_t code, std::string why) {
    ++refusalCount_;
    const int64_t now = NowMs();
    if (now - refusalLoggedMs_ >= kRefusalLogEveryMs) {
        refusalLoggedMs_ = now;
        if (unlogged_ == 0)
            engine::Log::Info("[BattleServer] refused {} of user {}: {}", code, userId, why);
        else
            engine::Log::Info("[BattleServer] refused {} of user {}: {} ({} more since the last)",
                              code, userId, why, unlogged_);
        unlogged_ = 0;
    } else {
        ++unlogged_;
    }
    // The text is moved here, so logging has to come first.
    refusals_.push_back({userId, code, std::move(why)});
    if (refusals_.size() > kKeptRefusals)
        refusals_.pop_front();
}

// Charges the served connection with one bad request and drops it at kDropAfterRefusals. The
// window starts at its first bad request and doesn't slide: the first one after it has run out
// starts a new window with a count of 1.
void BattleServers::GarbageLocked() {
    const int64_t now = NowMs();
    auto it = serving_ ? connections_.find(*serving_) : connections_.end();
    if (it == connections_.end() || it->second.dropped)
        return;
    Connection& c = it->second;
    if (now - c.refusalsSinceMs > kRefusalWindowMs) {
        c.refusalsSinceMs = now;
        c.refusals = 0;
    }
    if (++c.refusals < kDropAfterRefusals)
        return;
    // Set before the disconnect, so further garbage from the same request does nothing. The entry
    // itself stays until OnDisconnected removes it.
    c.dropped = true;
    engine::Log::Info("[BattleServer] dropped user {}: {} refused requests", c.userId, c.refusals);
    const Server& s = servers_[std::get<0>(it->first)];
    if (auto host = s.hosts.find(std::get<1>(it->first)); host != s.hosts.end())
        host->second->DisconnectPeer(std::get<2>(it->first), DisconnectReason::ServerLogic,
                                     "too many refused requests");
}

// Without game properties this is a lobby join, otherwise a create or a join by name. Both of
// those only check and pick the room; the shared tail adds the player, so a refusal before it
// leaves him outside the room.
void BattleServers::JoinLocked(const PeerKey& key, Connection& c, const rt::OperationRequest& r) {
    const size_t server = std::get<0>(key);
    // The actor properties must name this connection's account. The session
    // key belongs in the connect data; a client that sends it here too must
    // send its own.
    const Value* properties = r.parameters.Find(opkey::kActorProperties);
    const Table* named = properties ? properties->If<Table>() : nullptr;
    const int32_t* id = named ? named->GetIf<int32_t>(key::kAuthId) : nullptr;
    const Value* sentKey = named ? named->Find(key::kAuthKey) : nullptr;
    const std::string* k = sentKey ? sentKey->If<std::string>() : nullptr;
    // Absent properties pass, since the connection already has its account; properties that aren't
    // a table give no id and fail. The sign is tested before the cast, as -1 would become
    // 4294967295.
    if (properties && (!id || *id <= 0 || static_cast<uint32_t>(*id) != c.userId ||
                       (sentKey && (!k || *k != c.key)))) {
        RefuseLocked(c.userId, op::kJoin, "actor properties of another account");
        AnswerLocked(key, op::kJoin, rc::kInvalidAuth, "invalid auth");
        return;
    }
    const Value* game = r.parameters.Find(opkey::kGameProperties);
    if (!game) {
        // The lobby: its answer has no room properties; the room list follows.
        const std::string* lobby = r.parameters.GetIf<std::string>(opkey::kRoomName);
        if (!lobby || *lobby != kLobbyName) {
            AnswerLocked(key, op::kJoin, rc::kError, "unknown lobby");
            return;
        }
        // The leave comes before inLobby is set. The other way round, the player would get the
        // update about his old room ahead of the full list.
        if (!c.room.empty())
            LeaveLocked(key, c);
        c.inLobby = true;
        // Actor number -1 marks the lobby answer, as no room has given the player a number.
        AnswerLocked(key, op::kJoin, rc::kOk, {}, Table{{opkey::kActorNr, int32_t{-1}}});
        RoomListLocked(key, server);
        return;
    }
    const Table* props = game->If<Table>();
    if (!props) {
        AnswerLocked(key, op::kJoin, rc::kError, "room properties are not a table");
        return;
    }
    // Unlike the lobby join, this doesn't leave the old room for the player; he has to send kLeave
    // first.
    if (!c.room.empty()) {
        AnswerLocked(key, op::kJoin, rc::kError, "already in a room");
        return;
    }
    // What the room tells of the player: the protocol's keys alone, his
    // account, and his name and team as the server has them; of his own
    // words only the game-logic host he named, a short text.
    Table own{{key::kAuthId, static_cast<int32_t>(c.userId)}, {key::kTeam, int16_t{-1}}};
    if (const Table* p = properties ? properties->If<Table>() : nullptr) {
        if (const std::string* host = p->GetIf<std::string>(key::kServerLogic);
            host && host->size() <= kMaxHostBytes)
            own.Set(key::kServerLogic, *host);
        // True when something sent didn't make it into own: a key that isn't a byte, an unknown
        // key, or a host text that was too long or no string. Account, session key and team are
        // expected and raise nothing, though the sent values aren't used.
        const bool beyond = std::any_of(p->begin(), p->end(), [&](const auto& entry) {
            if (!entry.key.IsByte())
                return true;
            const uint8_t k = entry.key.AsByte();
            return k != key::kAuthId && k != key::kAuthKey && k != key::kTeam &&
                   !(k == key::kServerLogic && own.Contains(k));
        });
        // Only recorded; the join goes on with the reduced table.
        if (beyond)
            RefuseLocked(c.userId, op::kJoin, "actor properties beyond the protocol's dropped");
    }
    Server& s = servers_[server];
    std::string why;
    std::string name;
    BattleRoom* room = nullptr;
    bool guest = false;
    if (IsCreateTable(*props)) {
        auto settings = ReadCreateTable(*props, &why);
        if (!settings) {
            RefuseLocked(c.userId, op::kJoin, why);
            AnswerLocked(key, op::kJoin, rc::kError, why);
            return;
        }
        auto entry = mapList_.find(settings->map);
        std::shared_ptr<const BattleMap> map = maps_ ? maps_(settings->map) : nullptr;
        // The map must be listed, enabled, allow the mode and be loadable. Modes are bits: a mask
        // of 6 admits modes 2 and 4 but not 1. Without a map provider every create ends here.
        if (entry == mapList_.end() || !entry->second.enabled ||
            !(entry->second.modes & settings->mode) || !map) {
            RefuseLocked(c.userId, op::kJoin, "map not allowed: " + settings->map);
            AnswerLocked(key, op::kJoin, rc::kMapNotAllowed, "map not allowed");
            return;
        }
        // Names are the keys of the room map, so they are unique per server; two servers may each
        // have a room of the same name.
        if (s.rooms.count(settings->name)) {
            AnswerLocked(key, op::kJoin, rc::kError, "a room of that name exists");
            return;
        }
        name = settings->name;
        // The room's list entry and clients see the shortened limit.
        if (settings_.roundMinutes > 0)
            settings->timeLimit = std::min(settings->timeLimit, settings_.roundMinutes);
        // The same base seed, server and creation order give the same room seed. With base seed 0,
        // the first room on server 0 gets 1 and the first on server 1 gets 40504. The increment
        // also supplies the room number used in the save ids just below, so numbers start at 1 and
        // aren't reused.
        const uint32_t seed =
            settings_.seed * 2654435761u + static_cast<uint32_t>(server) * 40503u + ++s.roomsMade;
        auto made = std::make_unique<BattleRoom>(*settings, settings_.game, std::move(map), seed,
                                                 MakeRoomHost(server, s.roomsMade));
        made->intermissionMs_ = settings_.intermissionMs;
        // Taken before the pointer moves into the map; the room itself stays where it is, so this
        // remains valid.
        room = made.get();
        s.rooms.emplace(name, std::move(made));
        // Told before the creator is added, so the seated members know the room before any Balance
        // call for it.
        if (seated_)
            seated_->RoomMade(server, *room, seed);
    } else {
        auto join = ReadJoinTable(*props, &why);
        if (!join) {
            RefuseLocked(c.userId, op::kJoin, why);
            AnswerLocked(key, op::kJoin, rc::kError, why);
            return;
        }
        auto it = s.rooms.find(join->name);
        if (it == s.rooms.end()) {
            AnswerLocked(key, op::kJoin, rc::kError, "no such room");
            return;
        }
        room = it->second.get();
        const RoomSettings& rs = room->Settings();
        if (!rs.password.empty()) {
            // Kept per account, so changing rooms, servers or connections doesn't start the count
            // afresh.
            PasswordTries& tries = passwordTries_[c.userId];
            const int64_t now = NowMs();
            // During the wait even the right password is refused, with the same answer as a wrong
            // one, and the attempt doesn't lengthen the wait.
            if (now < tries.untilMs) {
                RefuseLocked(c.userId, op::kJoin, "password tried again too soon");
                AnswerLocked(key, op::kJoin, rc::kInvalidPassword, "invalid password");
                return;
            }
            if (!join->password || *join->password != rs.password) {
                ++tries.wrong;
                if (tries.wrong >= kFreePasswordTries) {
                    // The wait starts at kPasswordWaitMs on the kFreePasswordTries-th wrong try
                    // and doubles with each further one: three tries later it is eight times as
                    // long. The shift stops at 6, a factor of 64, and kMaxPasswordWaitMs caps the
                    // result.
                    const int32_t doublings = std::min(tries.wrong - kFreePasswordTries, 6);
                    tries.untilMs =
                        now + std::min(kPasswordWaitMs << doublings, kMaxPasswordWaitMs);
                }
                RefuseLocked(c.userId, op::kJoin, "wrong password");
                AnswerLocked(key, op::kJoin, rc::kInvalidPassword, "invalid password");
                return;
            }
            // The right password forgets all earlier wrong ones.
            passwordTries_.erase(c.userId);
        }
        guest = join->guest;
        // Guests skip the level check. Without a store everyone counts as level 1.
        if (!guest) {
            const int32_t level = store_ ? store_->Profile(c.userId).level : 1;
            if (level < rs.levelMin || level > rs.levelMax) {
                RefuseLocked(c.userId, op::kJoin, "level outside the room's range");
                AnswerLocked(key, op::kJoin, rc::kError, "level outside the room's range");
                return;
            }
        }
        if (guest && rs.guestMode <= 0) {
            AnswerLocked(key, op::kJoin, rc::kError, "the room takes no guests");
            return;
        }
        if (room->IsKicked(c.userId)) {
            RefuseLocked(c.userId, op::kJoin, "kicked from the room by a vote");
            AnswerLocked(key, op::kJoin, rc::kPlayerIsKicked, "kicked from the room");
            return;
        }
        // The player's own connection isn't in the room yet, hence the + 1. Balancing first lets
        // the full check below see the room as it stands with the seated members adjusted to him.
        if (seated_ && !room->HasUser(c.userId))
            seated_->Balance(*room, HumansInLocked(server, join->name) + 1);
        // Guests aren't held to the player limit.
        if (!guest && room->Online() >= rs.maxPlayers) {
            AnswerLocked(key, op::kJoin, rc::kMaxPlayers, "the room is full");
            return;
        }
        // This connection is in no room, so a hit means the account is already here through
        // another one.
        if (room->HasUser(c.userId)) {
            AnswerLocked(key, op::kJoin, rc::kError, "already in this room");
            return;
        }
        name = join->name;
    }
    const int32_t number = room->Add(key, ProfileOf(c.userId, guest), std::move(own));
    // Must be set before HumansInLocked and KickedOutLocked look for this player; both find him by
    // room name and actor number or by name alone.
    c.room = name;
    c.actor = number;
    c.inLobby = false;
    AnswerLocked(key, op::kJoin, rc::kOk, {}, room->JoinAnswer(number));
    // Now c.room is set and the player counts himself. For a room just created this is the first
    // balancing.
    if (seated_)
        seated_->Balance(*room, HumansInLocked(server, name));
    RoomChangedLocked(server, name);
    const RoomSettings& rs = room->Settings();
    // Queued only; OnOperation passes it to the master once the lock is released.
    whereabouts_.emplace_back(
        c.userId, PlayerWhereabouts{s.address, rs.name, rs.map, rs.levelMin, rs.levelMax});
}

// The one way out of a room, used for leaving, disconnecting, moving to the lobby and being
// kicked. It does nothing when the connection is in no room, so callers needn't check.
void BattleServers::LeaveLocked(const PeerKey& key, Connection& c) {
    if (c.room.empty())
        return;
    const size_t server = std::get<0>(key);
    Server& s = servers_[server];
    auto it = s.rooms.find(c.room);
    // Copied because the next line clears the original, and the name is still needed. Clearing it
    // early keeps the leaver out of the human count below.
    const std::string name = c.room;
    c.room.clear();
    if (it == s.rooms.end())
        return;
    BattleRoom& room = *it->second;
    room.Remove(c.actor);
    c.actor = 0;
    // Seated members stay only while a human plays with them.
    const int32_t humans = HumansInLocked(server, name);
    // The seated members let go of the room before it is erased, as they are handed the room
    // itself.
    if (seated_ && humans == 0)
        seated_->RoomGone(room);
    else if (seated_)
        seated_->Balance(room, humans);
    // With seated members in use, a room without humans goes even if it isn't empty yet.
    if (room.Empty() || (seated_ && humans == 0))
        s.rooms.erase(it);
    // After an erase the name is no longer found, and the lobby is told that the room is gone.
    RoomChangedLocked(server, name);
    // No value means the user is in no room now.
    whereabouts_.emplace_back(c.userId, std::nullopt);
}

void BattleServers::RaiseLocked(const PeerKey& key, Connection& c, const rt::OperationRequest& r,
                                bool reliable) {
    const uint8_t* code = r.parameters.GetIf<uint8_t>(opkey::kCode);
    if (!code) {
        RefuseLocked(c.userId, op::kRaiseEvent, "no event code");
        GarbageLocked();
        return;
    }
    // Answered before the room check, so a client in the lobby can ask too.
    if (*code == ev::kServerActorCount) {
        SendLocked(key,
                   EventData{ev::kServerActorCount,
                             Table{{opkey::kActorNr, int32_t{0}},
                                   {opkey::kData, ActorCountLocked(std::get<0>(key))}}},
                   true);
        return;
    }
    // Recorded, but not counted as garbage, so late events after a leave or a kick don't get a
    // client dropped.
    if (c.room.empty()) {
        RefuseLocked(c.userId, *code, "not in a room");
        return;
    }
    Server& s = servers_[std::get<0>(key)];
    auto it = s.rooms.find(c.room);
    if (it == s.rooms.end())
        return;
    // May call back into send, refuse, garbage and results while the lock is held.
    it->second->OnEvent(c.actor, *code, r.parameters.Find(opkey::kData), reliable);
    const std::string roomName = c.room;  // a kick may take this very player out
    KickedOutLocked(std::get<0>(key), roomName);
}

// Takes the name by value because LeaveLocked clears the connection's own copy while the name is
// still being compared here.
void BattleServers::KickedOutLocked(size_t server, std::string roomName) {
    auto room = servers_[server].rooms.find(roomName);
    if (room == servers_[server].rooms.end())
        return;
    // LeaveLocked may erase the room with its last human, so the loop body works from the name and
    // never touches the room iterator again.
    for (int32_t actor : room->second->TakeKicked())
        for (auto& [peer, conn] : connections_)
            if (std::get<0>(peer) == server && conn.room == roomName && conn.actor == actor) {
                LeaveLocked(peer, conn);
                break;
            }
}

// [SECTION] lobby

void BattleServers::RoomListLocked(const PeerKey& key, size_t server) {
    Table rooms;
    for (const auto& [name, room] : servers_[server].rooms)
        rooms.Set(name, ListRow(room->Settings(), room->Online()));
    SendLocked(key,
               EventData{ev::kRoomList,
                         Table{{opkey::kActorNr, int32_t{0}}, {opkey::kData, std::move(rooms)}}},
               true);
}

void BattleServers::RoomChangedLocked(size_t server, const std::string& name) {
    Server& s = servers_[server];
    auto it = s.rooms.find(name);
    Table rows;
    // An empty value under the room's name tells the lobby to remove that row.
    if (it == s.rooms.end())
        rows.Set(name, Value());
    else
        rows.Set(name, ListRow(it->second->Settings(), it->second->Online()));
    const EventData update{ev::kRoomListUpdate,
                           Table{{opkey::kActorNr, int32_t{0}}, {opkey::kData, std::move(rows)}}};
    // Only lobby connections of this server; players in rooms get no list updates.
    for (const auto& [key, c] : connections_)
        if (std::get<0>(key) == server && c.inLobby)
            SendLocked(key, update, true);
}

// The peer count is this server's own, but the memory is that of the whole process, so servers
// sharing it report the same figure.
Table BattleServers::ActorCountLocked(size_t server) const {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Table{{key::kServerActorCount, PeersOfLocked(server)},
                 {key::kServerActorCountMax, settings_.capacity},
                 {key::kLag, int32_t{0}},
                 {key::kPing, int32_t{0}},
                 {key::kServerCpu, uint8_t{0}},
                 {key::kServerMemory, ResidentMb()}};
}

// [SECTION] players

ActorProfile BattleServers::ProfileOf(uint32_t userId, bool guest) const {
    ActorProfile p;
    p.userId = userId;
    p.guest = guest;
    // Without a store, or without a stored name, user 42 is called "Player42".
    const auto name = store_ ? store_->PlayerName(userId) : std::nullopt;
    p.name = name ? *name : "Player" + std::to_string(userId);
    if (store_) {
        const ProfileRecord profile = store_->Profile(userId);
        p.level = profile.level;
        // Clock ticks become Unix seconds to match premiumEnd; premium ends in the very second it
        // names.
        const int64_t now =
            (clock_->UtcTicks() - engine::kUnixEpochTicks) / engine::kTicksPerSecond;
        p.premium = profile.premiumEnd > now;
    }
    std::map<int32_t, int32_t> equipped;  // slot -> item id
    int32_t grenadeId = 1;
    if (store_) {
        // A later item in the same slot replaces an earlier one, while taunts all add up. Grenades
        // count only from slot 1, and without one the id stays 1.
        for (const EquippedItem& e : store_->Equipment(userId)) {
            if (e.family == "weap")
                equipped[e.slot] = e.itemId;
            else if (e.family == "gr" && e.slot == 1 && e.itemId > 0)
                grenadeId = e.itemId;
            else if (e.family == "taun" && e.itemId > 0)
                p.taunts.push_back(e.itemId);
        }
    }
    // Null for an empty slot and also for an item the catalogue doesn't know, so both fall back to
    // the default.
    auto weaponOf = [&](int32_t slot) -> const CatalogueWeapon* {
        auto it = equipped.find(slot);
        const CatalogueWeapon* w = it != equipped.end() ? weapons_.Weapon(it->second) : nullptr;
        return w ? w : nullptr;
    };
    const CatalogueWeapon* primary = nullptr;
    // The order of kPrimarySlots decides: with slots 3 and 5 filled, slot 3 wins. If slot 1 holds
    // an unknown item, the search simply moves on to 3.
    for (int32_t slot : kPrimarySlots)
        if ((primary = weaponOf(slot)))
            break;
    if (!primary)
        primary = weapons_.DefaultOfSlot(1);
    const CatalogueWeapon* pistol = weaponOf(kPistolSlot);
    if (!pistol)
        pistol = weapons_.DefaultOfSlot(kPistolSlot);
    const CatalogueWeapon* melee = weaponOf(kMeleeSlot);
    if (!melee)
        melee = weapons_.DefaultOfSlot(kMeleeSlot);
    // The order is always primary, pistol, melee. A slot without even a default is left out, so
    // the list can be shorter than three.
    for (const CatalogueWeapon* w : {primary, pistol, melee})
        if (w)
            p.weapons.push_back(StatsOf(*w));
    if (const CatalogueWeapon* g = weapons_.Grenade(grenadeId)) {
        p.grenade = StatsOf(*g);
        // No more than the inventory holds, once the account has one.
        p.grenades = 3;
        // An account with an inventory gets what it owns, up to 3: owning 7 gives 3, owning 1
        // gives 1, and no such item gives 0. Accounts without one keep the full 3.
        if (store_ && store_->HasInventory(userId)) {
            const auto owned = store_->FindOwnedItem(userId, "gr", grenadeId);
            p.grenades = std::clamp(owned ? owned->count : 0, 0, 3);
        }
    }
    return p;
}

// [SECTION] read-outs

void BattleServers::Tick() {
    std::lock_guard lock(mutex_);
    for (auto& [index, s] : servers_) {
        // Kicks are handled after the loop, from the collected names, because LeaveLocked may
        // erase a room and that would break the iteration over s.rooms.
        std::vector<std::string> names;
        for (auto& [name, room] : s.rooms) {
            if (seated_)
                seated_->Tick(*room);
            room->Tick();
            names.push_back(name);
        }
        for (const std::string& name : names)
            KickedOutLocked(index, name);
    }
}

std::vector<BattleServerLoad> BattleServers::Loads() const {
    std::lock_guard lock(mutex_);
    std::vector<BattleServerLoad> loads;
    const int16_t memory = ResidentMb();
    for (const auto& [index, s] : servers_) {
        // A server has no address before it is attached with one or after its last transport is
        // gone, so it isn't offered to players.
        if (s.address.empty())
            continue;
        BattleServerLoad load;
        load.address = s.address;
        load.players = PeersOfLocked(index);
        load.capacity = settings_.capacity;
        load.memoryMb = memory;
        loads.push_back(load);
    }
    return loads;
}

// Copies taken under the lock, so the caller can read them while play goes on.
std::vector<BattleServers::RoomView> BattleServers::Rooms() const {
    std::lock_guard lock(mutex_);
    std::vector<RoomView> views;
    for (const auto& [index, s] : servers_)
        for (const auto& [name, room] : s.rooms)
            views.push_back({index, room->Settings(), room->Users(), room->Paused(),
                             room->StartTimeMs(), room->Round(), room->Actors(),
                             room->TeamPoints()});
    return views;
}

std::vector<Refusal> BattleServers::Refusals() const {
    std::lock_guard lock(mutex_);
    // Oldest first, and no more than the last kKeptRefusals.
    return {refusals_.begin(), refusals_.end()};
}

// Counts all refusals since the start, including those no longer kept in the list.
uint64_t BattleServers::RefusalCount() const {
    std::lock_guard lock(mutex_);
    return refusalCount_;
}

}  // namespace backend::battle
