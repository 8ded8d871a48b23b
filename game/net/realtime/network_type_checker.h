#pragma once
// The IPv4/IPv6 reachability check. Some networks reach the realtime
// servers only over IPv6: during start-up the check test-connects to one
// server over its IPv4 host, then over its IPv6 host, and records which
// family worked; every server record's Host follows the result.
//
// Each family gets at most MAX_ATTEMPTS_COUNT attempts of at most TIMEOUT
// seconds of fixed steps; an attempt also ends when the connection ends
// (counted once per ended connection). When nothing works the check
// settles on IPv4, so it never fails the start-up and never waits for ever.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/realtime/peer.h"
#include "game/net/available_ip_type.h"

namespace NetworkTypeChecker {

// The realtime client's peer of the test connection.
class CheckerPeer : public engine::realtime::Peer {
public:
    using engine::realtime::Peer::Peer;
};

// A small listener of its own: a UDP peer to one address.
class NetlinkPeerListener : public engine::realtime::PeerListener {
public:
    NetlinkPeerListener(std::string serverAddress, std::string appId,
                        engine::realtime::PeerSettings settings = {});

    // Connects the peer to ServerAddress with AppId.
    virtual bool Connect();
    void DebugReturn(engine::realtime::DebugLevel level, const std::string& message) override;
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override {
        (void)response;
    }
    void OnStatusChanged(int32_t statusCode) override { (void)statusCode; }
    void OnEvent(const engine::realtime::EventData& event) override { (void)event; }

    void Disconnect();
    void Service();

    std::string AppId;
    std::string ServerAddress;
    std::unique_ptr<CheckerPeer> Peer;
};

class Client : public NetlinkPeerListener {
public:
    using NetlinkPeerListener::NetlinkPeerListener;

    bool Connect() override;
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override;
    void OnStatusChanged(int32_t statusCode) override;
    void OnEvent(const engine::realtime::EventData& event) override;

    engine::Event<int32_t> OnStatusChangedEvent;
};

class Checker : public engine::Component {
public:
    static constexpr float TIMEOUT = 10.0f;
    static constexpr int32_t MAX_ATTEMPTS_COUNT = 3;

    struct IPData {
        using Type = NetworkTypeChecker::IPType;
        std::string IP;
        std::string UDPPort;
        Type IPType = Type::None;
        // "host:port"; an IPv6 literal in brackets.
        std::string FullAddress() const;
    };
    using DoneHandler = std::function<void(IPData::Type)>;

    Checker() = default;
    Checker(const Checker&) = delete;

    // The checker on the persistent object "Checker", made on first use.
    static Checker* Instance();

    void Init(std::string ipv4, std::string ipv6, std::string udpPort, std::string appId,
              DoneHandler onDone);
    void Try();
    // None until a check finished; kept for the process after it.
    IPData::Type AvailableIPType() const { return NetworkTypeChecker::AvailableIPType(); }

    // [SECTION] Read-outs.
    bool Running() const { return _client != nullptr; }
    const IPData* CurrentAddress() const { return _currentAdress; }
    int32_t AttemptsCount() const { return _attemptsCount; }

    void FixedUpdate() override;
    void OnDestroy() override;

private:
    bool TryIP(IPData& address);
    void OnClientStatusChanged(int32_t statusCode);
    void FailAttempt();
    void Finish(IPData::Type type);
    void Dispose();

    IPData IPV4;
    IPData IPV6;
    std::string AppID;
    std::unique_ptr<Client> _client;
    // A client dropped inside its own service call lives until that call returns.
    std::unique_ptr<Client> _retired;
    bool _inService = false;
    IPData* _currentAdress = nullptr;
    DoneHandler _onCheckDoneHandler;
    float _time = 0;
    int32_t _attemptsCount = 0;
    engine::Subscription _statusSubscription;
};

}  // namespace NetworkTypeChecker
