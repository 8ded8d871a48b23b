/*
 * Finds out whether a server can be reached over IPv4 or IPv6 by test-connecting to it. Init
 * stores both addresses and the handler, Try starts the first client, and each fixed step then
 * services that client and looks at its state. An attempt fails through a disconnect status or the
 * timer, and both lead to FailAttempt, which retries, moves on to IPv6 or gives up. Each outcome
 * ends in Finish, which records the family, resets the checker and calls the handler. Init must
 * come before Try, because Finish clears the addresses.
 */
#include "game/net/realtime/network_type_checker.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/singleton.h"
#include "engine/device/device.h"
#include "game/net/auth.h"
#include "game/net/realtime/listener.h"
#include "game/net/realtime/zarvo_codes.h"

namespace NetworkTypeChecker {

using engine::realtime::PeerState;
using engine::realtime::StatusCode;

// [SECTION] Test connection

NetlinkPeerListener::NetlinkPeerListener(std::string serverAddress, std::string appId,
                                         engine::realtime::PeerSettings settings)
    : AppId(std::move(appId)),
      ServerAddress(std::move(serverAddress)),
      Peer(std::make_unique<CheckerPeer>(*this, engine::realtime::TransportKind::Udp,
                                         std::move(settings))) {}

bool NetlinkPeerListener::Connect() {
    // The servers admit only a signed-in player's connection, this test's too.
    engine::realtime::Table session{
        {static_cast<uint8_t>(ZarvoParameterKeys::AuthID), static_cast<int32_t>(Auth::UserID())},
        {static_cast<uint8_t>(ZarvoParameterKeys::AuthKey),
         engine::realtime::Value::Secret(Auth::Key())},
    };
    return Peer && Peer->Connect(ServerAddress, AppId, engine::realtime::Value(std::move(session)));
}

void NetlinkPeerListener::DebugReturn(engine::realtime::DebugLevel level,
                                      const std::string& message) {
    Torva::Network::Netlink::RouteDebugMessage(level, message);
}

void NetlinkPeerListener::Disconnect() {
    if (Peer)
        Peer->Disconnect();
}

void NetlinkPeerListener::Service() {
    if (Peer)
        Peer->Service();
}

bool Client::Connect() {
    engine::Log::Info("[NetworkTypeChecker.Connect()] IP={0}", ServerAddress);
    return NetlinkPeerListener::Connect();
}

void Client::OnOperationResponse(const engine::realtime::OperationResponse& response) {
    engine::Log::Info("[NetworkTypeChecker.Client] OnOperationResponse {0}", response.code);
}

void Client::OnEvent(const engine::realtime::EventData& event) {
    engine::Log::Info("[NetworkTypeChecker.Client] OnEvent {0}", event.code);
}

void Client::OnStatusChanged(int32_t statusCode) {
    engine::Log::Info(
        "[NetworkTypeChecker.Client] OnStatusChanged {0} address={1} state={2} ping={3}",
        statusCode, ServerAddress, Peer ? static_cast<int>(Peer->State()) : 0,
        Peer ? Peer->RoundTripTime() : 0);
    // Raised last, because the handler may make the checker drop this client.
    OnStatusChangedEvent(statusCode);
}

// [SECTION] Checker

std::string Checker::IPData::FullAddress() const {
    return Torva::Network::Netlink::HostAddress(IP, UDPPort);
}

Checker* Checker::Instance() {
    return engine::LazyPersistentComponent<Checker>("Checker");
}

void Checker::Init(std::string ipv4, std::string ipv6, std::string udpPort, std::string appId,
                   DoneHandler onDone) {
    // The port is copied here and moved only on the next line, as both addresses need it.
    IPV4 = IPData{std::move(ipv4), udpPort, IPData::Type::IPV4};
    IPV6 = IPData{std::move(ipv6), std::move(udpPort), IPData::Type::IPV6};
    AppID = std::move(appId);
    _onCheckDoneHandler = std::move(onDone);
    _time = 0;
    _attemptsCount = 0;
    // A check still running is dropped here without its handler being called; that handler was
    // already replaced above.
    Dispose();
    _currentAdress = nullptr;
}

// A true result from TryIP means only that the connect request was accepted; the outcome arrives
// through FixedUpdate. IPv6 is tried here only when the IPv4 request is refused at once.
void Checker::Try() {
    if (TryIP(IPV4))
        return;
    if (engine::Device::SupportsIPv6()) {
        engine::Log::Info("System supports IPV6.");
        if (TryIP(IPV6))
            return;
    } else {
        engine::Log::Error("System does not support IPV6. Using IPV4 now.");
    }
    Finish(IPData::Type::IPV4);
}

// The address must be one of the two members: its pointer is kept, and FailAttempt compares it to
// tell the families apart. The timer and the attempt count are left to the caller.
bool Checker::TryIP(IPData& address) {
    Dispose();
    _client = std::make_unique<Client>(address.FullAddress(), AppID);
    // Subscribed before Connect, so that a status raised during the connect call is not lost.
    _statusSubscription = _client->OnStatusChangedEvent.Subscribe(
        engine::Bind(this, &Checker::OnClientStatusChanged));
    _currentAdress = &address;
    return _client->Connect();
}

void Checker::FixedUpdate() {
    if (!_client || !_currentAdress)
        return;
    // While this flag is set, Dispose parks the client instead of destroying it, because a status
    // handler can end the check from inside the client's own Service call.
    _inService = true;
    _client->Service();
    _inService = false;
    _retired.reset();
    if (!_client)
        return;  // a status finished the check
    // Success is read from the state, not from a status. The client may by now be the IPv6 one, if
    // a status handler switched address during the service call.
    if (_client->Peer->State() == PeerState::Connected) {
        Finish(_currentAdress->IPType);
        return;
    }
    _time += engine::Time::fixedDeltaTime();
    if (_time > TIMEOUT) {
        // From here the attempts on this address end only by connecting or by the timer.
        _statusSubscription.Reset();
        _client->Disconnect();
        FailAttempt();
    }
}

void Checker::OnClientStatusChanged(int32_t statusCode) {
    // Every ended connection ends with 1025, after its cause (1040, 1023 ...):
    // counting 1025 alone counts each attempt once.
    if (statusCode == StatusCode::Disconnect)
        FailAttempt();
}

void Checker::FailAttempt() {
    ++_attemptsCount;
    // With a limit of 3, the first and second failures retry the same address and the third leaves
    // it. When every attempt times out, one family takes about 3 x 10 = 30 s.
    if (_attemptsCount < MAX_ATTEMPTS_COUNT) {
        _time = 0;
        // A disconnect completes in the peer's next service; a connect before
        // it would be refused.
        if (_client->Peer->State() == PeerState::Disconnecting)
            _client->Service();
        // The result can be ignored: if the request is refused, the timer keeps running and ends
        // this attempt too.
        _client->Connect();
        return;
    }
    if (_currentAdress == &IPV4) {
        engine::Log::Error("Cant connect via {0}. Try IPV6.", IPV4.FullAddress());
        // IPv6 starts with a full time and attempt budget of its own.
        _time = 0;
        _attemptsCount = 0;
        if (!TryIP(IPV6))
            Finish(IPData::Type::IPV4);
        return;
    }
    engine::Log::Error("Cant connect via {0}. Force use IPV4.", IPV6.FullAddress());
    Finish(IPData::Type::IPV4);
}

void Checker::Finish(IPData::Type type) {
    // Recorded before the handler runs, so the handler already sees the new family.
    SetAvailableIPType(type);
    Dispose();
    // Moved to a local first, since the Init below overwrites the member.
    DoneHandler done = std::move(_onCheckDoneHandler);
    // Reset first, so a handler that starts another check keeps it.
    Init({}, {}, {}, {}, nullptr);
    if (done)
        done(type);
}

void Checker::Dispose() {
    if (!_client)
        return;
    // Unsubscribed before disconnecting, so a deliberate disconnect is not counted as a failed
    // attempt.
    _statusSubscription.Reset();
    _client->Disconnect();
    if (_inService)
        _retired = std::move(_client);
    else
        _client.reset();
}

void Checker::OnDestroy() {
    // A check cut short by destruction ends without calling its handler or recording a family.
    Dispose();
}

}  // namespace NetworkTypeChecker
