/*
 * Runs a web API and the realtime servers of four roles inside one process. Start loads the seed
 * data and the state store, builds the battle servers and bots, starts the web server, then opens
 * one host per role, index and transport and records each in `served`. From then on either the
 * service thread or the caller's own Service() walks `served` and ticks the battle servers. The
 * role servers hold raw pointers to the hosts, so a host is detached from them before it is
 * destroyed. Where both locks are needed, `servedMutex` is taken before `glMutex`.
 */
#include "backend/local/local_backend.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "backend/battle/map_rules.h"
#include "engine/core/log.h"
#include "engine/realtime_net/realtime_transport.h"
#include "engine/resources/resources.h"
#include "engine/transport/server_identity.h"

namespace backend {
namespace {

using engine::realtime::Host;
using engine::realtime::HostListener;
using engine::realtime::TransportKind;

// The order matters beyond iteration: ServerItems numbers the servers in it, so reordering the
// roles changes the ids that are handed out.
constexpr std::array kRoles = {ServerRole::GameLogic, ServerRole::Master, ServerRole::Clan,
                               ServerRole::Battle};

// Accepts and ignores: a role whose server logic is not written yet.
class IdleHandler final : public HostListener {};

// The sign-in answer's server kind of each role.
int32_t ServerType(ServerRole role) {
    // These numbers do not follow the enum: Master is its second value but gives 4 here, so a cast
    // cannot replace the switch. A value outside the enum gives 0.
    switch (role) {
        case ServerRole::GameLogic:
            return 1;
        case ServerRole::Battle:
            return 2;
        case ServerRole::Clan:
            return 3;
        case ServerRole::Master:
            return 4;
    }
    return 0;
}

// The bots' seed data; a data folder without it fills no rooms.
std::optional<bots::BotSettings> ReadBotSeed(const std::filesystem::path& file,
                                             std::string* error) {
    // A file that cannot be opened is no error and gives built-in settings. One that opens goes
    // through the parser, and an empty result makes Start fail with the text left in `error`.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return bots::BotSettings{{}, {bots::BotSkill{}}, {"Bot"}, {}};
    std::ostringstream text;
    text << in.rdbuf();
    return bots::ReadBotSettings(text.str(), error);
}

}  // namespace

const char* ServerRoleName(ServerRole role) {
    switch (role) {
        case ServerRole::GameLogic:
            return "game-logic";
        case ServerRole::Master:
            return "master";
        case ServerRole::Clan:
            return "clan";
        case ServerRole::Battle:
            return "battle";
    }
    return "?";
}

// Members are built from top to bottom and destroyed in reverse. `web` and `api` must stay first,
// because the servers below take the sessions and the state from them in their initialisers.
struct LocalBackend::Impl {
    WebServer web;
    WebApi api;
    GameLogicServer gameLogic{web.Sessions(), &api.State()};
    ClanServer clan{web.Sessions(), api.Clans()};
    MasterServer master{web.Sessions(), &api.State()};
    std::unique_ptr<battle::MapFolder> maps;
    std::unique_ptr<bots::BotDirector> bots;  // outlives the battle servers that call it
    std::unique_ptr<battle::BattleServers> battles;
    std::filesystem::path dataFolder;
    // Kept across Stop, so a handler set once also serves the next Start.
    std::map<ServerRole, std::shared_ptr<HostListener>> handlers;
    // The realtime servers' own key: Ed25519 signs a handshake in a fraction
    // of the web API's RSA key's time.
    std::optional<engine::transport::ServerIdentity> realtimeIdentity;

    // One listening host and what it needs. The host is built on a reference to `*handler`, so
    // `handler` is declared before `host`: members die in reverse order and the host goes first.
    struct Served {
        ServerRole role;
        size_t index;  // among the servers of the role
        TransportKind kind;
        std::shared_ptr<HostListener> handler;
        std::unique_ptr<Host> host;
        std::string address;
    };
    std::vector<Served> served;
    // Guards `served` against a server stopped while the service thread runs.
    mutable std::mutex servedMutex;

    // Joinable only between a Start with `serviceThread` and the next Stop; Service() uses that to
    // tell which of the two modes is in use.
    std::thread thread;
    std::atomic<bool> stopping{false};
    // A plain bool under no lock: calls that read it must not overlap a Start or Stop on another
    // thread. It turns true only at the very end of Start, so a Start that failed leaves nothing
    // for Stop to do.
    bool running = false;

    // The game-logic servers the staff's lists name (UDP address by index),
    // and the process's CPU time when last read, for the load figure.
    std::mutex glMutex;
    std::map<size_t, std::string> glAddresses;
    std::clock_t cpuAt = 0;
    std::chrono::steady_clock::time_point wallAt{};

    // Gives every listed game-logic server the same load, since they share one process. The figure
    // is CPU time over wall time since the previous call: 0.5 s of CPU in 2 s gives 25. The first
    // call has no earlier reading and reports 0. Each call moves the reference point, so two
    // callers shorten each other's interval. It takes `glMutex` and not `servedMutex`, so it can
    // run during a service pass.
    std::vector<GameLogicLoad> GameLogicLoads() {
        std::lock_guard lock(glMutex);
        const std::clock_t cpu = std::clock();
        const auto wall = std::chrono::steady_clock::now();
        float percent = 0;
        const double seconds = std::chrono::duration<double>(wall - wallAt).count();
        if (wallAt != std::chrono::steady_clock::time_point{} && seconds > 0)
            percent = static_cast<float>(100.0 * (cpu - cpuAt) / CLOCKS_PER_SEC / seconds);
        cpuAt = cpu;
        wallAt = wall;
        std::vector<GameLogicLoad> loads;
        for (const auto& [index, address] : glAddresses)
            loads.push_back({address, percent, ResidentMemoryMb()});
        return loads;
    }

    size_t gameLogicServers = 1;
    size_t battleServers = 1;

    // Only game logic and battle can have several servers; master and clan have one each.
    size_t ServerCount(ServerRole role) const {
        return role == ServerRole::GameLogic ? gameLogicServers
               : role == ServerRole::Battle  ? battleServers
                                             : 1;
    }

    // One item per server, with the ports of its UDP and TCP hosts.
    std::vector<ServerItem> ServerItems() const {
        // Folds the UDP and TCP hosts of one server into one item. Ids run from 1 over the items
        // really listed: with 3 game-logic and 3 battle servers, game logic gets 1 to 3, master 4,
        // clan 5 and battle 6 to 8. Takes no lock, as Start calls it before the service thread
        // exists.
        std::vector<ServerItem> items;
        for (ServerRole role : kRoles) {
            for (size_t index = 0; index < ServerCount(role); ++index) {
                ServerItem item;
                for (const Served& s : served) {
                    if (s.role != role || s.index != index)
                        continue;
                    auto endpoint = engine::realtime::Endpoint::Parse(s.address);
                    if (!endpoint)
                        continue;
                    item.host = endpoint->host;
                    (s.kind == TransportKind::Udp ? item.udp : item.tcp) = endpoint->port;
                }
                // No host was found for this server on either transport, so it is left out and
                // uses up no id.
                if (item.host.empty())
                    continue;
                item.id = static_cast<int32_t>(items.size()) + 1;
                item.type = ServerType(role);
                items.push_back(std::move(item));
            }
        }
        return items;
    }

    // Clears the role server's pointer to this host, and must run before the host is destroyed. It
    // does so for roles with a handler from SetHandler too, although Start attached no host for
    // those.
    void Detach(const Served& s) {
        if (s.role == ServerRole::GameLogic)
            gameLogic.Attach(s.index, s.kind, nullptr);
        if (s.role == ServerRole::Clan)
            clan.Attach(s.kind, nullptr);
        if (s.role == ServerRole::Master)
            master.Attach(s.kind, nullptr);
        if (s.role == ServerRole::Battle && battles)
            battles->Attach(s.index, s.kind, nullptr);
    }
    // Detaches the hosts of every role, not just game logic.
    void DetachGameLogic() {
        for (const Served& s : served)
            Detach(s);
    }

    void Tick() {
        // Null until a Start has built the battle servers.
        if (battles)
            battles->Tick();
    }

    void ServiceLoop() {
        while (!stopping.load(std::memory_order_relaxed)) {
            {
                // Held for the whole pass, so StopServer cannot destroy a host in the middle of
                // its Service call. Code reached from Service must not call Endpoints,
                // RealtimeHost or StopServer, which lock the same non-recursive mutex.
                std::lock_guard lock(servedMutex);
                for (Served& s : served)
                    s.host->Service();
            }
            Tick();
            // Keeps the loop from spinning and leaves a gap in which other threads can get
            // `servedMutex`.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

LocalBackend::LocalBackend() : impl_(std::make_unique<Impl>()) {}

LocalBackend::~LocalBackend() {
    // Needed before the members go: destroying a thread that is still joinable ends the program.
    Stop();
}

void LocalBackend::SetHandler(ServerRole role, std::shared_ptr<HostListener> handler) {
    // Takes effect at the next Start. Hosts already running keep their old handler alive through
    // their own shared pointer.
    impl_->handlers[role] = std::move(handler);
}

bool LocalBackend::Start(const LocalBackendOptions& options, std::string* error) {
    Impl& m = *impl_;
    if (m.running) {
        if (error)
            *error = "the local backend is already running";
        return false;
    }
    m.dataFolder = options.dataFolder.empty() ? engine::Resources::DataFolder() / "backend"
                                              : options.dataFolder;
    // Collects the reason from whichever step fails; most steps put their own name in front before
    // passing it on.
    std::string why;
    if (!m.api.Load(m.dataFolder, &why)) {
        if (error)
            *error = "web API seed data: " + why;
        return false;
    }
    if (!m.api.OpenStore(options.storeFile, &why)) {
        if (error)
            *error = "state store: " + why;
        return false;
    }
    m.api.Bundles().SetFolder(options.bundlesFolder.empty()
                                  ? engine::Resources::DataFolder() / "bundles"
                                  : options.bundlesFolder);
    // One folder feeds three users: the bundles on the web server, the battle servers' maps and
    // the bots.
    const std::filesystem::path mapsFolder =
        options.mapsFolder.empty() ? engine::Resources::DataFolder() / "maps" : options.mapsFolder;
    m.api.Bundles().SetMapsFolder(mapsFolder);
    battle::BattleServerSettings battleSettings;
    battleSettings.clock = options.clock;
    battleSettings.seed = options.battleSeed;
    battleSettings.game.checkMoves = options.checkMoves;
    // Any negative value takes the seed data's round length; 0 and above are passed on as given,
    // so 0 is not replaced by the default.
    battleSettings.roundMinutes =
        options.roundMinutes < 0 ? m.api.BattleRoundMinutes() : options.roundMinutes;
    // Each Start builds new battle servers, so no room of an earlier run carries over. The
    // assignment also destroys the old ones, before the maps and bots they used are replaced
    // below.
    m.battles =
        std::make_unique<battle::BattleServers>(m.web.Sessions(), &m.api.State(), battleSettings);
    if (!m.battles->Configure(m.api.Catalogue().Get(CatalogueKind::Shop),
                              m.api.Catalogue().Get(CatalogueKind::Base), &why)) {
        if (error)
            *error = "battle servers: " + why;
        return false;
    }
    m.maps = std::make_unique<battle::MapFolder>(mapsFolder);
    m.battles->SetMaps(m.maps->Provider());
    m.battles->SetGameLogic(&m.gameLogic);
    // A save that raises a level queues the level's event, which the
    // client's menu shows and confirms for the reward.
    m.gameLogic.SetOnLevelsReached([&api = m.api](uint32_t userId, int32_t from, int32_t to) {
        api.LevelsReached(userId, from, to);
    });
    m.battles->SetMaster(&m.master);
    m.battles->SetSeatedMembers(nullptr);
    m.bots.reset();
    if (options.bots) {
        auto settings = ReadBotSeed(m.dataFolder / "bots.json", &why);
        if (!settings) {
            if (error)
                *error = why;
            return false;
        }
        settings->allowed = bots::AllowedCounts(m.api.Catalogue().Get(CatalogueKind::Base).dump());
        // The director reads its time from the battle servers, and they call the director for its
        // members. Each holds a raw pointer to the other, so both have to be renewed together, as
        // they are on every Start.
        battle::BattleServers* battles = m.battles.get();
        m.bots = std::make_unique<bots::BotDirector>(std::move(*settings), mapsFolder,
                                                     m.maps->Provider(),
                                                     [battles] { return battles->NowMs(); });
        if (!m.bots->Configure(m.api.Catalogue().Get(CatalogueKind::Shop), &why)) {
            if (error)
                *error = "bots: " + why;
            return false;
        }
        m.battles->SetSeatedMembers(m.bots.get());
    }
    // Looks `battles` up at the time of the call, so it follows the object a later Start puts
    // there.
    m.master.SetBattleLoads([&m] { return m.battles->Loads(); });
    m.master.SetGameLogicLoads([&m] { return m.GameLogicLoads(); });
    // The seed accounts' staff right, which the servers check.
    for (uint32_t staff : m.api.Account().StaffIds()) {
        m.master.SetStaff(staff, true);
        m.gameLogic.SetStaff(staff, true);
        m.api.Profile().SetStaffRights(staff, {{"a", 1}});
    }
    // Routes are registered before the web server starts, so the first request already finds them.
    m.api.Register(m.web);
    if (!m.web.Start(options.web, &why)) {
        if (error)
            *error = "web server: " + why;
        return false;
    }

    // A key is needed only if at least one kind has to be built here. This is the same condition
    // under which `transportFor` reads `realtimeIdentity`, so the two must change together.
    if (options.networkTransports && (!options.udp || !options.tcp)) {
        m.realtimeIdentity = options.realtimeIdentity
                                 ? options.realtimeIdentity
                                 : engine::transport::GenerateServerIdentity(
                                       engine::transport::KeyKind::Ed25519, &why);
        if (!m.realtimeIdentity) {
            if (error)
                *error = "realtime server key: " + why;
            return false;
        }
    }
    auto transportFor = [&](TransportKind kind,
                            const std::shared_ptr<engine::realtime::Transport>& given)
        -> std::shared_ptr<engine::realtime::Transport> {
        // A transport from the options wins; next, with network transports off, the one registered
        // for the kind; otherwise a new one that presents the realtime key. The result can be
        // null, and that kind is then skipped.
        if (given)
            return given;
        if (!options.networkTransports)
            return engine::realtime::Transports::Get(kind);
        engine::transport::RealtimeTransportSettings net;
        net.server.certificatePem = m.realtimeIdentity->certificatePem;
        net.server.privateKeyPem = m.realtimeIdentity->privateKeyPem;
        return std::make_shared<engine::transport::RealtimeTransport>(kind, std::move(net));
    };
    const std::pair<TransportKind, std::shared_ptr<engine::realtime::Transport>> kinds[] = {
        {TransportKind::Udp, transportFor(TransportKind::Udp, options.udp)},
        {TransportKind::Tcp, transportFor(TransportKind::Tcp, options.tcp)},
    };
    engine::realtime::HostSettings settings;
    settings.clock = options.clock;
    settings.silenceClock = options.silenceClock;
    // Zero is raised to one, so each role has at least one server.
    m.gameLogicServers = std::max<size_t>(1, options.gameLogicServers);
    m.battleServers = std::max<size_t>(1, options.battleServers);
    for (const auto& [kind, transport] : kinds) {
        if (!transport)
            continue;
        for (ServerRole role : kRoles) {
            for (size_t index = 0; index < m.ServerCount(role); ++index) {
                auto it = m.handlers.find(role);
                // A handler set to null counts as not set, and the built-in server takes the role.
                // A set handler is shared by every index and both transports of its role.
                const bool given = it != m.handlers.end() && it->second;
                const bool gameLogic = !given && role == ServerRole::GameLogic;
                const bool clan = !given && role == ServerRole::Clan;
                const bool master = !given && role == ServerRole::Master;
                const bool battle = !given && role == ServerRole::Battle;
                std::shared_ptr<HostListener> handler = given ? it->second
                                                        : gameLogic
                                                            ? m.gameLogic.Handler(index, kind)
                                                        : clan   ? m.clan.Handler(kind)
                                                        : master ? m.master.Handler(kind)
                                                        : battle ? m.battles->Handler(index, kind)
                                                                 : std::make_shared<IdleHandler>();
                auto host = std::make_unique<Host>(*handler, transport, settings);
                // Port 0 lets the system choose a free port, so the real address is known only
                // from LocalEndpoint after Listen has succeeded.
                if (!host->Listen(options.realtimeHost + ":0", &why)) {
                    if (error)
                        *error = std::string(ServerRoleName(role)) + " server: " + why;
                    // Stop would return at once because `running` is still false, so the hosts
                    // opened so far are undone here, detached first and then destroyed.
                    m.DetachGameLogic();
                    m.served.clear();
                    m.web.Stop();
                    return false;
                }
                if (gameLogic)
                    m.gameLogic.Attach(index, kind, host.get());
                // Recorded for UDP only, so that a server with two hosts appears once in the load
                // list.
                if (role == ServerRole::GameLogic && kind == TransportKind::Udp) {
                    std::lock_guard glLock(m.glMutex);
                    m.glAddresses[index] = host->LocalEndpoint()->ToString();
                }
                if (clan)
                    m.clan.Attach(kind, host.get());
                if (master)
                    m.master.Attach(kind, host.get());
                std::string address = host->LocalEndpoint()->ToString();
                // The lists key a battle server by its host and UDP port.
                if (battle)
                    m.battles->Attach(index, kind, host.get(),
                                      kind == TransportKind::Udp ? address : std::string());
                // Moving the pointer leaves the host at its address, so the raw pointers attached
                // above stay valid, also when the vector grows.
                m.served.push_back(
                    {role, index, kind, std::move(handler), std::move(host), std::move(address)});
            }
        }
    }
    // Has to wait until all hosts listen, as their ports come from there. It is a snapshot:
    // StopServer does not refresh it.
    m.api.SetRealtimeServers(m.ServerItems());
    // An earlier Stop left this true, and the new thread would end at once if it were not reset
    // first.
    m.stopping = false;
    if (options.serviceThread)
        m.thread = std::thread([&m] { m.ServiceLoop(); });
    m.running = true;
    engine::Log::Info("[LocalBackend] web API at {} with {} realtime servers", m.web.BaseUrl(),
                      m.served.size());
    return true;
}

void LocalBackend::Stop() {
    Impl& m = *impl_;
    if (!m.running)
        return;
    // The thread is joined before any host is touched, so from here on no service pass can be
    // using `served`. A second Stop returns above without effect.
    m.stopping = true;
    if (m.thread.joinable())
        m.thread.join();
    for (auto& s : m.served)
        s.host->Close();
    m.DetachGameLogic();
    m.served.clear();
    {
        std::lock_guard glLock(m.glMutex);
        m.glAddresses.clear();
    }
    m.web.Stop();
    m.running = false;
}

bool LocalBackend::Running() const {
    return impl_->running;
}

void LocalBackend::Service() {
    Impl& m = *impl_;
    // With a service thread running, a call from outside would service the hosts from two threads,
    // so it does nothing.
    if (!m.running || m.thread.joinable())
        return;
    {
        std::lock_guard lock(m.servedMutex);
        for (Impl::Served& s : m.served)
            s.host->Service();
    }
    m.Tick();
}

bool LocalBackend::StopServer(ServerRole role, size_t index) {
    Impl& m = *impl_;
    if (!m.running)
        return false;
    // Waits for the current service pass to end and keeps the next one out until the hosts are
    // gone.
    std::lock_guard lock(m.servedMutex);
    bool found = false;
    // Matches on the stored index, not the position: stopping game-logic server 1 removes its UDP
    // and TCP hosts, while servers 0 and 2 keep their indexes. Each host is detached and closed
    // before the erase destroys it.
    std::erase_if(m.served, [&](Impl::Served& s) {
        if (s.role != role || s.index != index)
            return false;
        m.Detach(s);
        s.host->Close();
        found = true;
        return true;
    });
    if (found && role == ServerRole::GameLogic) {
        std::lock_guard glLock(m.glMutex);
        // Takes the server out of the load list; its UDP address was the only entry.
        m.glAddresses.erase(index);
    }
    if (found)
        engine::Log::Info("[LocalBackend] {} server {} stopped", ServerRoleName(role), index);
    return found;
}
WebServer& LocalBackend::Web() {
    return impl_->web;
}
WebApi& LocalBackend::Api() {
    return impl_->api;
}
GameLogicServer& LocalBackend::GameLogic() {
    return impl_->gameLogic;
}
ClanServer& LocalBackend::Clan() {
    return impl_->clan;
}
MasterServer& LocalBackend::Master() {
    return impl_->master;
}
battle::BattleServers& LocalBackend::Battles() {
    // Dereferenced without a check, so it must not be called before a Start has built the battle
    // servers. Each new Start replaces the object and ends earlier references.
    return *impl_->battles;
}
bots::BotDirector* LocalBackend::Bots() {
    return impl_->bots.get();
}
std::string LocalBackend::BaseUrl() const {
    return impl_->web.BaseUrl();
}
std::string LocalBackend::BundlesUrl() const {
    return impl_->web.FilesUrl("bundles");
}
std::pair<std::string, std::string> LocalBackend::WebIdentityPem() const {
    // Without an identity in the web server the result is a pair of empty strings.
    const TlsIdentity* identity = impl_->web.Identity();
    if (!identity)
        return {};
    return {identity->CertificatePem(), identity->PrivateKeyPem()};
}

const std::optional<engine::transport::ServerIdentity>& LocalBackend::RealtimeIdentity() const {
    return impl_->realtimeIdentity;
}

std::string LocalBackend::PinnedKeyHex() const {
    return impl_->web.PinnedKeyHex();
}
std::string LocalBackend::RealtimePinnedKeyHex() const {
    return impl_->realtimeIdentity ? impl_->realtimeIdentity->pinnedKeyHex : std::string();
}
const std::filesystem::path& LocalBackend::DataFolder() const {
    return impl_->dataFolder;
}

std::vector<RealtimeEndpoint> LocalBackend::Endpoints() const {
    // Returns copies made under the lock, so the list stays usable after a server stops. UDP hosts
    // come before TCP ones, as Start opens them in that order.
    std::lock_guard lock(impl_->servedMutex);
    std::vector<RealtimeEndpoint> out;
    for (const auto& s : impl_->served)
        out.push_back({s.role, s.kind, s.address, s.index});
    return out;
}

Host* LocalBackend::RealtimeHost(ServerRole role, TransportKind kind, size_t index) {
    // The lock covers the search only. `served` still owns the host, so the pointer dangles once
    // StopServer or Stop has removed it.
    std::lock_guard lock(impl_->servedMutex);
    for (auto& s : impl_->served)
        if (s.role == role && s.kind == kind && s.index == index)
            return s.host.get();
    return nullptr;
}

}  // namespace backend
