#include "backend/local/local_backend.h"

#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "engine/realtime_net/realtime_transport.h"
#include "engine/resources/resources.h"

namespace backend {
namespace {

using engine::realtime::Host;
using engine::realtime::HostListener;
using engine::realtime::TransportKind;

constexpr std::array kRoles = {ServerRole::GameLogic, ServerRole::Master, ServerRole::Clan,
                               ServerRole::Battle};

// Accepts and ignores: a role whose server logic is not written yet.
class IdleHandler final : public HostListener {};

// The sign-in answer's server kind of each role.
int32_t ServerType(ServerRole role) {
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

struct LocalBackend::Impl {
    WebServer web;
    WebApi api;
    std::filesystem::path dataFolder;
    std::map<ServerRole, std::shared_ptr<HostListener>> handlers;

    struct Served {
        ServerRole role;
        TransportKind kind;
        std::shared_ptr<HostListener> handler;
        std::unique_ptr<Host> host;
        std::string address;
    };
    std::vector<Served> served;

    std::thread thread;
    std::atomic<bool> stopping{false};
    bool running = false;

    // One item per role, with the ports of its UDP and TCP servers.
    std::vector<ServerItem> ServerItems() const {
        std::vector<ServerItem> items;
        for (ServerRole role : kRoles) {
            ServerItem item;
            for (const Served& s : served) {
                if (s.role != role)
                    continue;
                auto endpoint = engine::realtime::Endpoint::Parse(s.address);
                if (!endpoint)
                    continue;
                item.host = endpoint->host;
                (s.kind == TransportKind::Udp ? item.udp : item.tcp) = endpoint->port;
            }
            if (item.host.empty())
                continue;
            item.id = static_cast<int32_t>(items.size()) + 1;
            item.type = ServerType(role);
            items.push_back(std::move(item));
        }
        return items;
    }

    void ServiceLoop() {
        while (!stopping.load(std::memory_order_relaxed)) {
            for (Served& s : served)
                s.host->Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

LocalBackend::LocalBackend() : impl_(std::make_unique<Impl>()) {}

LocalBackend::~LocalBackend() {
    Stop();
}

void LocalBackend::SetHandler(ServerRole role, std::shared_ptr<HostListener> handler) {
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
    m.api.Register(m.web);
    if (!m.web.Start(options.web, &why)) {
        if (error)
            *error = "web server: " + why;
        return false;
    }

    auto transportFor = [&](TransportKind kind,
                            const std::shared_ptr<engine::realtime::Transport>& given)
        -> std::shared_ptr<engine::realtime::Transport> {
        if (given)
            return given;
        if (!options.networkTransports)
            return engine::realtime::Transports::Get(kind);
        engine::transport::RealtimeTransportSettings net;
        net.server.certificatePem = m.web.Identity()->CertificatePem();
        net.server.privateKeyPem = m.web.Identity()->PrivateKeyPem();
        return std::make_shared<engine::transport::RealtimeTransport>(kind, std::move(net));
    };
    const std::pair<TransportKind, std::shared_ptr<engine::realtime::Transport>> kinds[] = {
        {TransportKind::Udp, transportFor(TransportKind::Udp, options.udp)},
        {TransportKind::Tcp, transportFor(TransportKind::Tcp, options.tcp)},
    };
    engine::realtime::HostSettings settings;
    settings.clock = options.clock;
    for (const auto& [kind, transport] : kinds) {
        if (!transport)
            continue;
        for (ServerRole role : kRoles) {
            auto it = m.handlers.find(role);
            std::shared_ptr<HostListener> handler =
                it != m.handlers.end() && it->second ? it->second : std::make_shared<IdleHandler>();
            auto host = std::make_unique<Host>(*handler, transport, settings);
            if (!host->Listen(options.realtimeHost + ":0", &why)) {
                if (error)
                    *error = std::string(ServerRoleName(role)) + " server: " + why;
                m.served.clear();
                m.web.Stop();
                return false;
            }
            std::string address = host->LocalEndpoint()->ToString();
            m.served.push_back(
                {role, kind, std::move(handler), std::move(host), std::move(address)});
        }
    }
    m.api.SetRealtimeServers(m.ServerItems());
    m.stopping = false;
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
    m.stopping = true;
    if (m.thread.joinable())
        m.thread.join();
    for (auto& s : m.served)
        s.host->Close();
    m.served.clear();
    m.web.Stop();
    m.running = false;
}

bool LocalBackend::Running() const {
    return impl_->running;
}
WebServer& LocalBackend::Web() {
    return impl_->web;
}
WebApi& LocalBackend::Api() {
    return impl_->api;
}
std::string LocalBackend::BaseUrl() const {
    return impl_->web.BaseUrl();
}
std::string LocalBackend::PinnedKeyHex() const {
    return impl_->web.PinnedKeyHex();
}
const std::filesystem::path& LocalBackend::DataFolder() const {
    return impl_->dataFolder;
}

std::vector<RealtimeEndpoint> LocalBackend::Endpoints() const {
    std::vector<RealtimeEndpoint> out;
    for (const auto& s : impl_->served)
        out.push_back({s.role, s.kind, s.address});
    return out;
}

Host* LocalBackend::RealtimeHost(ServerRole role, TransportKind kind) {
    for (auto& s : impl_->served)
        if (s.role == role && s.kind == kind)
            return s.host.get();
    return nullptr;
}

}  // namespace backend
