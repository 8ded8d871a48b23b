// [SECTION] handler     the host callbacks of one transport
// [SECTION] admission   connect data against the open web sessions
// [SECTION] operations  relays, chat, whereabouts and states
// [SECTION] read-outs

#include "backend/clan/clan_server.h"

#include "engine/core/log.h"

namespace backend {
namespace {

namespace rt = engine::realtime;
using rt::Admission;
using rt::DisconnectReason;
using rt::Table;
using rt::Value;

// The clan server's operation and event codes and table keys.
constexpr uint8_t kOpJoin = 255;
constexpr uint8_t kOpAcceptInvite = 253;
constexpr uint8_t kOpRemove = 251;
constexpr uint8_t kOpLeave = 249;
// Lower end of the code range that OnOperation hands to Relay. Codes 244 to 255 need a signed
// text, so an unsigned operation must take a code below 244.
constexpr uint8_t kOpChangeAccess = 244;
constexpr uint8_t kOpGetStates = 202;
constexpr uint8_t kOpChangeState = 201;
constexpr uint8_t kOpChat = 200;
// An event code, while kKeyMessage with the same number is a table key; the two are never
// compared. The server raises this event by itself, with no request behind it.
constexpr uint8_t kEvUnjoin = 100;
constexpr uint8_t kKeyAuthId = 241;
constexpr uint8_t kKeyAuthKey = 240;
constexpr uint8_t kKeyTime = 239;
constexpr uint8_t kKeyMessage = 100;
constexpr uint8_t kKeyMemberId = 92;
constexpr uint8_t kKeyInvitedId = 89;
constexpr uint8_t kKeyRoom = 10;
constexpr uint8_t kKeyServer = 9;
constexpr uint8_t kKeyPlayers = 8;
constexpr uint8_t kKeySignature = 2;
constexpr uint8_t kKeyClanId = 1;
constexpr int16_t kRefused = -1;
// Compared with std::string::size(), so it counts bytes, not characters; a line of exactly 2000
// bytes still passes.
constexpr size_t kMaxChatBytes = 2000;

}  // namespace

// [SECTION] handler

class ClanServer::Handle final : public rt::HostListener {
public:
    // Keeps a plain reference to the server, so the server must outlive the last callback made
    // through this handler.
    Handle(ClanServer& server, rt::TransportKind kind) : server_(server), kind_(kind) {}
    Admission OnConnectRequest(rt::PeerId peer, const rt::ConnectRequest& request) override {
        // The transport is part of the key, so peer 7 on one transport and peer 7 on another are
        // two connections.
        return server_.OnConnectRequest({kind_, peer}, request);
    }
    void OnPeerConnected(rt::PeerId peer) override { server_.OnConnected({kind_, peer}); }
    void OnOperationRequest(rt::PeerId peer, const rt::OperationRequest& request, rt::Delivery,
                            uint8_t) override {
        server_.OnOperation({kind_, peer}, request);
    }
    void OnPeerDisconnected(rt::PeerId peer, rt::PeerEndCause) override {
        server_.OnDisconnected({kind_, peer});
    }

private:
    ClanServer& server_;
    rt::TransportKind kind_;
};

ClanServer::ClanServer(const SessionRegistry& sessions, Clans& clans)
    : sessions_(sessions), clans_(clans) {}

ClanServer::~ClanServer() = default;

std::shared_ptr<rt::HostListener> ClanServer::Handler(rt::TransportKind kind) {
    return std::make_shared<Handle>(*this, kind);
}

// The host is kept as a raw pointer: pass null before destroying it. Null also drops the
// transport's pending and open connections, without raising unjoin events for them.
void ClanServer::Attach(rt::TransportKind kind, rt::Host* host) {
    std::lock_guard lock(mutex_);
    if (host) {
        hosts_[kind] = host;
        return;
    }
    hosts_.erase(kind);
    std::erase_if(connections_, [&](const auto& c) { return c.first.first == kind; });
    std::erase_if(pending_, [&](const auto& c) { return c.first.first == kind; });
}

// [SECTION] admission

Admission ClanServer::OnConnectRequest(const PeerKey& key, const rt::ConnectRequest& request) {
    if (request.appId != kAppId)
        return Admission::Refuse(DisconnectReason::ServerLogic, "unknown application");
    const Table* data = request.connectData ? request.connectData->If<Table>() : nullptr;
    const int32_t* id = data ? data->GetIf<int32_t>(kKeyAuthId) : nullptr;
    const std::string* sessionKey = data ? data->GetIf<std::string>(kKeyAuthKey) : nullptr;
    // The id travels as a signed 32-bit number and is cast back here: user 3000000000 arrives as
    // -1294967296. EventOf casts the other way. The null checks come first, so a connection
    // without data is refused before anything is dereferenced.
    if (!id || !sessionKey || !sessions_.Check(static_cast<uint32_t>(*id), *sessionKey))
        return Admission::Refuse(DisconnectReason::ServerLogic, "no such session");
    std::lock_guard lock(mutex_);
    // Accepted is not yet connected: the entry waits here, outside rooms and counts, until
    // OnConnected moves it.
    pending_[key] = Connection{static_cast<uint32_t>(*id)};
    return Admission::Accept();
}

void ClanServer::OnConnected(const PeerKey& key) {
    std::lock_guard lock(mutex_);
    const auto it = pending_.find(key);
    // A peer with no pending entry gets no connection, so its later operations are dropped without
    // an answer.
    if (it == pending_.end())
        return;
    connections_[key] = it->second;
    pending_.erase(it);
}

void ClanServer::OnDisconnected(const PeerKey& key) {
    std::lock_guard lock(mutex_);
    // A peer can end before its connection completes; then only this entry exists and no event is
    // raised.
    pending_.erase(key);
    const auto it = connections_.find(key);
    if (it == connections_.end())
        return;
    // Copied because erasing ends the entry's life. Erasing before the raise also keeps the
    // departed peer off the recipient list.
    const Connection left = it->second;
    connections_.erase(it);
    if (left.room != 0)
        RaiseLocked(left.room, kEvUnjoin, EventOf(left.userId, clans_.Now()));
}

// [SECTION] operations

Table ClanServer::EventOf(uint32_t userId, int64_t time) const {
    return Table{{rt::Key(kKeyAuthId), Value(static_cast<int32_t>(userId))},
                 {rt::Key(kKeyTime), Value(time)}};
}

// Groups the room's peers by transport so that each host gets one send: two members on one
// transport and one on another make two sends. A clan id of 0 would match the connections that are
// in no room, so callers check for it first where the id comes from a connection.
void ClanServer::RaiseLocked(int32_t clanId, uint8_t code, const Table& data) {
    std::map<rt::TransportKind, std::vector<rt::PeerId>> peers;
    for (const auto& [key, c] : connections_)
        if (c.room == clanId)
            peers[key.first].push_back(key.second);
    for (const auto& [kind, list] : peers)
        if (auto host = hosts_.find(kind); host != hosts_.end())
            host->second->SendEvent(list, rt::EventData{code, data}, true);
}

// Hosts are called with mutex_ held, here and in RaiseLocked. The mutex is not recursive, so a
// host must not call back into this server from inside a send.
void ClanServer::AnswerLocked(const PeerKey& key, uint8_t code, int16_t returnCode,
                              Table parameters) {
    if (auto host = hosts_.find(key.first); host != hosts_.end())
        host->second->SendOperationResponse(
            key.second, rt::OperationResponse{code, returnCode, {}, std::move(parameters)});
}

void ClanServer::OnOperation(const PeerKey& key, const rt::OperationRequest& request) {
    // Must stay ahead of the lock below, since Relay takes the same mutex itself.
    if (request.code >= kOpChangeAccess && request.code <= kOpJoin) {
        Relay(key, request);
        return;
    }
    const int64_t now = clans_.Now();
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(key);
    if (it == connections_.end())
        return;
    Connection& c = it->second;
    switch (request.code) {
        case kOpChat: {
            const std::string* text = request.parameters.GetIf<std::string>(kKeyMessage);
            if (c.room == 0 || !text || text->size() > kMaxChatBytes) {
                AnswerLocked(key, request.code, kRefused);
                return;
            }
            Table event = EventOf(c.userId, now);
            event.Set(rt::Key(kKeyMessage), Value(*text));
            // Success sends no operation response; the sender gets its own copy of the event
            // through the room.
            RaiseLocked(c.room, kOpChat, event);
            return;
        }
        case kOpChangeState: {
            const int32_t* room = request.parameters.GetIf<int32_t>(kKeyRoom);
            const int32_t* server = request.parameters.GetIf<int32_t>(kKeyServer);
            if (c.room == 0 || !room || !server) {
                AnswerLocked(key, request.code, kRefused);
                return;
            }
            // Stored as well as raised: members present now hear the event, later ones read the
            // values through kOpGetStates.
            c.battleRoom = *room;
            c.battleServer = *server;
            Table event = EventOf(c.userId, now);
            event.Set(rt::Key(kKeyRoom), Value(*room));
            event.Set(rt::Key(kKeyServer), Value(*server));
            RaiseLocked(c.room, kOpChangeState, event);
            return;
        }
        case kOpGetStates: {
            rt::ObjectArray players;
            // Outside a room the answer is an empty list, not a refusal. Inside one, the list
            // includes the asker and has one entry per connection, so a user connected twice
            // appears twice.
            if (c.room != 0) {
                for (const auto& [other, o] : connections_) {
                    if (o.room != c.room)
                        continue;
                    players.emplace_back(
                        Table{{rt::Key(kKeyMemberId), Value(static_cast<int32_t>(o.userId))},
                              {rt::Key(kKeyRoom), Value(o.battleRoom)},
                              {rt::Key(kKeyServer), Value(o.battleServer)}});
                }
            }
            AnswerLocked(key, kOpGetStates, 0,
                         Table{{rt::Key(kKeyPlayers), Value(std::move(players))}});
            return;
        }
        default:
            AnswerLocked(key, request.code, kRefused);
            return;
    }
}

void ClanServer::Relay(const PeerKey& key, const rt::OperationRequest& request) {
    const int32_t* clanId = request.parameters.GetIf<int32_t>(kKeyClanId);
    const std::string* signature = request.parameters.GetIf<std::string>(kKeySignature);
    uint32_t userId = 0;
    {
        std::lock_guard lock(mutex_);
        const auto it = connections_.find(key);
        if (it == connections_.end())
            return;
        // Copied out because the lock ends with this block. Verify and ClanOf then run without it,
        // and the connection may vanish meanwhile.
        userId = it->second.userId;
    }
    std::optional<SignedAction> action;
    if (clanId && signature)
        action = clans_.Verify(*signature);
    // A join text outlives a removal: membership is checked now, not when
    // the text was signed.
    if (action && request.code == kOpJoin && clans_.ClanOf(userId) != action->clanId)
        action.reset();
    std::lock_guard lock(mutex_);
    // Looked up afresh, since the earlier iterator may have been invalidated while the lock was
    // free.
    const auto it = connections_.find(key);
    if (it == connections_.end())
        return;
    // An action exists only if both parameters were present, so testing it first makes *clanId
    // valid. A text signed for leaving (249) but sent as a removal (251) fails on the operation
    // code.
    if (!action || action->op != request.code || action->clanId != *clanId ||
        action->userId != userId) {
        ++refused_;
        engine::Log::Warning("[ClanServer] refused relay of operation {} from user {}",
                             request.code, userId);
        AnswerLocked(key, request.code, kRefused);
        return;
    }
    // Set before the raise so that the joiner receives its own join event.
    if (request.code == kOpJoin)
        it->second.room = action->clanId;
    // Carries the signed action's time, unlike chat and state events, which carry the time of
    // arrival.
    Table event = EventOf(userId, action->time);
    for (const auto& [code, value] : action->event) {
        if (const int32_t* i = std::get_if<int32_t>(&value))
            event.Set(rt::Key(code), Value(*i));
        else
            event.Set(rt::Key(code), Value(std::get<std::string>(value)));
    }
    RaiseLocked(action->clanId, request.code, event);

    // Who the action moves out of the room, or tells of an accepted request.
    auto userOf = [&](uint8_t eventKey) -> std::optional<uint32_t> {
        const auto found = action->event.find(eventKey);
        if (found == action->event.end() || !std::holds_alternative<int32_t>(found->second))
            return std::nullopt;
        return static_cast<uint32_t>(std::get<int32_t>(found->second));
    };
    // Rooms are cleared only after the raise, so a leaver or a removed member still receives the
    // event about itself.
    if (request.code == kOpLeave) {
        it->second.room = 0;
    } else if (request.code == kOpRemove) {
        if (const auto removed = userOf(kKeyMemberId))
            for (auto& [other, c] : connections_)
                if (c.userId == *removed && c.room == action->clanId)
                    c.room = 0;
    } else if (request.code == kOpAcceptInvite) {
        // The accepted user is not in the room and would miss the event, so it is told directly,
        // with a response it did not request. Its room stays 0 until it relays a join of its own.
        if (const auto accepted = userOf(kKeyInvitedId))
            for (auto& [other, c] : connections_)
                if (c.userId == *accepted && c.room == 0)
                    AnswerLocked(other, kOpAcceptInvite, 0,
                                 Table{{rt::Key(kKeyClanId), Value(action->clanId)}});
    }
}

// [SECTION] read-outs

std::set<uint32_t> ClanServer::Room(int32_t clanId) const {
    std::lock_guard lock(mutex_);
    // A set, so a user with two connections in the room counts once here but twice in
    // Connections().
    std::set<uint32_t> users;
    for (const auto& [key, c] : connections_)
        if (c.room == clanId)
            users.insert(c.userId);
    return users;
}

size_t ClanServer::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

size_t ClanServer::Refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

}  // namespace backend
