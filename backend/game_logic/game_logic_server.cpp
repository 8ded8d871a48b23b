// Sections: handler, admission, operations, events, read-outs.

#include "backend/game_logic/game_logic_server.h"

#include <algorithm>
#include <chrono>

#include "backend/game_logic/battle_save.h"
#include "engine/core/log.h"
#include "engine/realtime/codec.h"

namespace backend {

namespace {

using engine::realtime::Admission;
using engine::realtime::DisconnectReason;
using engine::realtime::PeerId;
using engine::realtime::Table;
using engine::realtime::TransportKind;
using engine::realtime::Value;

// The protocol's numbers this server speaks.
constexpr uint8_t kOpJoinLobby = 255;
constexpr uint8_t kOpRaiseEvent = 253;
constexpr uint8_t kOpSetClan = 100;
constexpr uint8_t kEventError = 204;
constexpr uint8_t kEventSave = 205;
constexpr uint8_t kEventChange = 207;
// Used in both directions: a client raises it to ask for the figures, and the answer is sent as an
// event with the same code.
constexpr uint8_t kEventStats = 210;
constexpr uint8_t kKeyAuthId = 241;
constexpr uint8_t kKeyAuthKey = 240;
constexpr uint8_t kKeyLobby = 255;
constexpr uint8_t kKeyActor = 249;
constexpr uint8_t kKeyJoinState = 3;
constexpr uint8_t kJoinValid = 2;
constexpr uint8_t kKeyEventCode = 244;
constexpr uint8_t kKeyEventData = 245;
constexpr uint8_t kKeyChangeType = 51;
constexpr uint8_t kKeySaveResult = 52;
constexpr uint8_t kKeyErrorType = 53;
constexpr uint8_t kKeyErrorMessage = 54;
// Holds the payload in change reports that come in and in every event that goes out.
constexpr uint8_t kKeyData = 213;

// Makes room before adding: at 256 entries the oldest 128 go and the new one becomes the 129th.
// Dropping half at once avoids shifting the whole vector on every later addition. The lists it
// trims are shared, so callers hold mutex_.
template <class T>
void KeepLatest(std::vector<T>& kept, T item) {
    if (kept.size() >= kKeptPerSession)
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2));
    kept.push_back(std::move(item));
}
constexpr uint8_t kKeySignature = 239;
// Appears at two levels of the report: the total over all servers, and the count inside each
// server's own table.
constexpr uint8_t kKeyPeerCount = 6;
constexpr uint8_t kKeyServerData = 7;
// A server's figures in the statistics report.
constexpr uint8_t kKeyOnlineData = 1;
constexpr uint8_t kKeyOfflineData = 2;
constexpr uint8_t kKeySentOperations = 10;
constexpr uint8_t kKeyQueuedOperations = 11;
constexpr uint8_t kKeyMaxOperationTime = 7;
constexpr uint8_t kKeyMinOperationTime = 8;
constexpr uint8_t kKeyAverageOperationTime = 9;
constexpr uint8_t kSaveMainStat = 1;
constexpr uint8_t kSaveLevel = 2;
constexpr uint8_t kSaveExp = 3;
// Bounds the search for reached levels, which also keeps the count small enough for the 16-bit
// field it is sent in.
constexpr int32_t kMaxLevel = 1000;
constexpr uint8_t kSaveMoney = 4;
// A table inside the save; the two keys below are set within it, not at the top of the save.
constexpr uint8_t kSaveRating = 30;
constexpr uint8_t kRatingExpBefore = 31;
constexpr uint8_t kRatingLevels = 32;
constexpr uint8_t kSaveUsedGrenades = 81;
constexpr int16_t kInvalidAuth = -2;
constexpr int16_t kError = -1;

// The user id and key of a {241: int32, 240: string} table.
std::optional<std::pair<uint32_t, std::string>> Credentials(const Value* value) {
    const Table* table = value ? value->If<Table>() : nullptr;
    if (!table)
        return std::nullopt;
    // Both types must match exactly, otherwise the pair counts as absent. The id travels signed
    // and is reinterpreted as unsigned, so -1 on the wire is user 4294967295; SendEvent casts it
    // back the same way.
    const int32_t* id = table->GetIf<int32_t>(kKeyAuthId);
    const std::string* key = table->GetIf<std::string>(kKeyAuthKey);
    if (!id || !key)
        return std::nullopt;
    return std::pair{static_cast<uint32_t>(*id), *key};
}

}  // namespace

// 0 also stands for a raised event whose code is missing or is not a byte.
uint8_t GameLogicReceived::EventCode() const {
    const uint8_t* code =
        request.code == kOpRaiseEvent ? request.parameters.GetIf<uint8_t>(kKeyEventCode) : nullptr;
    return code ? *code : 0;
}

// [SECTION] Handler

class GameLogicServer::Handle final : public engine::realtime::HostListener {
public:
    Handle(GameLogicServer& server, size_t index, TransportKind kind)
        : server_(server), index_(index), kind_(kind) {}

    Admission OnConnectRequest(PeerId peer,
                               const engine::realtime::ConnectRequest& request) override {
        return server_.OnConnectRequest({index_, kind_, peer}, request);
    }
    void OnOperationRequest(PeerId peer, const engine::realtime::OperationRequest& request,
                            engine::realtime::Delivery, uint8_t) override {
        server_.OnOperation({index_, kind_, peer}, request);
    }
    void OnPeerDisconnected(PeerId peer, engine::realtime::PeerEndCause) override {
        server_.OnDisconnected({index_, kind_, peer});
    }

private:
    GameLogicServer& server_;
    size_t index_;
    TransportKind kind_;
};

GameLogicServer::GameLogicServer(const SessionRegistry& sessions, Store* accounts)
    : sessions_(sessions), accounts_(accounts) {}

GameLogicServer::~GameLogicServer() = default;

std::shared_ptr<engine::realtime::HostListener> GameLogicServer::Handler(size_t server,
                                                                         TransportKind kind) {
    return std::make_shared<Handle>(*this, server, kind);
}

// Hosts are kept as raw pointers and not owned, so the owner must pass null here before destroying
// one.
void GameLogicServer::Attach(size_t server, TransportKind kind, engine::realtime::Host* host) {
    std::lock_guard lock(mutex_);
    if (host) {
        hosts_[{server, kind}] = host;
        return;
    }
    hosts_.erase({server, kind});
    // The host's peers go with it; otherwise they would still count as live players with no host
    // to reach them through.
    std::erase_if(peers_, [&](const auto& p) {
        return std::get<0>(p.first) == server && std::get<1>(p.first) == kind;
    });
}

// Reads hosts_ without locking, so the caller must hold mutex_.
engine::realtime::Host* GameLogicServer::HostOf(const PeerKey& key) const {
    auto it = hosts_.find({std::get<0>(key), std::get<1>(key)});
    return it == hosts_.end() ? nullptr : it->second;
}

// [SECTION] Admission

Admission GameLogicServer::OnConnectRequest(const PeerKey& key,
                                            const engine::realtime::ConnectRequest& request) {
    // Filled in step by step and recorded whether the connect is admitted or refused, so the
    // read-out shows both.
    GameLogicConnect seen{std::get<0>(key), std::get<1>(key), request.appId, request.connectData};
    const auto credentials = Credentials(request.connectData ? &*request.connectData : nullptr);
    if (credentials) {
        seen.userId = credentials->first;
        // The session is checked once, here, before mutex_ is taken. Later operations rely on the
        // stored result and don't ask the registry again.
        seen.validSession = sessions_.Check(credentials->first, credentials->second);
    }
    std::lock_guard lock(mutex_);
    if (request.appId != kAppId || refusing_[seen.server]) {
        KeepLatest(connects_, seen);
        return Admission::Refuse(DisconnectReason::ServerLogic, request.appId != kAppId
                                                                    ? "unknown application"
                                                                    : "server unavailable");
    }
    // A wrong pair is still admitted: the lobby join answers it with -2,
    // which the client turns into its authorisation error.
    seen.admitted = true;
    KeepLatest(connects_, seen);
    // Without readable credentials the peer is stored as user 0 with an empty key and no valid
    // session, which is enough to answer its lobby join.
    peers_[key] =
        Peer{seen.userId, credentials ? credentials->second : std::string(), seen.validSession};
    if (!seen.validSession)
        engine::Log::Warning("[GameLogic] user {} connected without a valid session", seen.userId);
    return Admission::Accept();
}

// Only the connection is forgotten; the requests, changes and signatures kept for the user stay
// readable.
void GameLogicServer::OnDisconnected(const PeerKey& key) {
    std::lock_guard lock(mutex_);
    peers_.erase(key);
}

// [SECTION] Operations

void GameLogicServer::Answer(const PeerKey& key, uint8_t code, int16_t returnCode,
                             std::string message, Table parameters) {
    engine::realtime::Host* host;
    {
        std::lock_guard lock(mutex_);
        host = HostOf(key);
    }
    if (host)
        host->SendOperationResponse(std::get<2>(key),
                                    {code, returnCode, std::move(message), std::move(parameters)});
}

void GameLogicServer::SetStaff(uint32_t userId, bool staff) {
    std::lock_guard lock(mutex_);
    if (staff)
        staff_.insert(userId);
    else
        staff_.erase(userId);
}

void GameLogicServer::OnOperation(const PeerKey& key,
                                  const engine::realtime::OperationRequest& request) {
    // Every operation's handling time goes into its server's figures.
    struct Timed {
        GameLogicServer& server;
        size_t index;
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        ~Timed() {
            const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count();
            std::lock_guard lock(server.mutex_);
            OperationFigures& f = server.operations_[index];
            // The first sample sets both bounds; a minimum that started from its initial 0 would
            // never rise.
            f.maxMicros = f.count == 0 ? micros : std::max(f.maxMicros, micros);
            f.minMicros = f.count == 0 ? micros : std::min(f.minMicros, micros);
            f.totalMicros += micros;
            ++f.count;
        }
    } timed{*this, std::get<0>(key)};
    // A copy, so that the rest of the function can use it without the lock, even if the peer
    // disconnects meanwhile.
    Peer peer;
    {
        std::lock_guard lock(mutex_);
        auto it = peers_.find(key);
        // An operation from a peer that was not admitted or has already gone gets no answer,
        // though its time is still counted.
        if (it == peers_.end())
            return;
        peer = it->second;
        // Only what the server serves is kept, and only the latest of it.
        const bool served = request.code == kOpJoinLobby || request.code == kOpRaiseEvent ||
                            request.code == kOpSetClan;
        // Requests without a valid session are not kept, since the user id they would be filed
        // under is unproven.
        if (peer.validSession && served &&
            engine::realtime::EncodedSize(Value(request.parameters)) <= kKeptRequestBytes)
            KeepLatest(received_[peer.userId], GameLogicReceived{std::get<0>(key), request});
        if (!served)
            ++refused_;
    }
    switch (request.code) {
        case kOpJoinLobby: {
            const std::string* lobby = request.parameters.GetIf<std::string>(kKeyLobby);
            const auto actor = Credentials(request.parameters.Find(kKeyActor));
            // The join must repeat the very id and key given at connect. A pair that belongs to
            // another session fails here even if that session is valid.
            const bool valid = peer.validSession && lobby && *lobby == kLobbyName && actor &&
                               actor->first == peer.userId && actor->second == peer.key;
            if (valid)
                Answer(key, kOpJoinLobby, 0, {}, Table{{kKeyJoinState, kJoinValid}});
            else
                Answer(key, kOpJoinLobby, kInvalidAuth, "invalid auth");
            return;
        }
        case kOpRaiseEvent:
            // Raised events get no operation response; without a valid session they are dropped
            // silently.
            if (peer.validSession)
                OnRaisedEvent(peer.userId, request);
            return;
        case kOpSetClan: {
            const std::string* signature = request.parameters.GetIf<std::string>(kKeySignature);
            if (!peer.validSession || !signature) {
                // A missing session takes precedence over a missing signature in the return code.
                Answer(key, kOpSetClan, peer.validSession ? kError : kInvalidAuth, "no signature");
                return;
            }
            {
                std::lock_guard lock(mutex_);
                // The signature is only recorded, for ClanSignatures to read out.
                KeepLatest(clanSignatures_[peer.userId], *signature);
            }
            Answer(key, kOpSetClan, 0, {});
            return;
        }
        // The request was already counted in refused_ above, under the lock.
        default:
            Answer(key, request.code, kError, "unknown operation");
            return;
    }
}

// Called without mutex_ held: each branch locks for itself, and SendServerStats and ApplyEquipment
// run after the lock is released.
void GameLogicServer::OnRaisedEvent(uint32_t userId,
                                    const engine::realtime::OperationRequest& request) {
    const uint8_t* code = request.parameters.GetIf<uint8_t>(kKeyEventCode);
    if (!code)
        return;
    if (*code == kEventStats) {
        {
            std::lock_guard lock(mutex_);
            // The right is looked up at each request, so a change through SetStaff takes effect
            // without a reconnect.
            if (!staff_.count(userId)) {
                ++refused_;
                engine::Log::Warning(
                    "[GameLogic] statistics request of user {} refused: no staff right", userId);
                return;
            }
        }
        SendServerStats(userId);
        return;
    }
    // Other event codes are ignored, without a count or a log line.
    if (*code != kEventChange)
        return;
    const Table* report = request.parameters.GetIf<Table>(kKeyEventData);
    const uint8_t* kind = report ? report->GetIf<uint8_t>(kKeyChangeType) : nullptr;
    if (!kind) {
        engine::Log::Warning("[GameLogic] user {} sent a change report without a kind", userId);
        return;
    }
    const Value* data = report->Find(kKeyData);
    {
        std::lock_guard lock(mutex_);
        // Recorded before it is applied, so Changes lists a report even when the equipment step
        // turns it down. Absent data is kept as a null value.
        KeepLatest(changes_[userId], GameLogicChange{*kind, data ? *data : Value()});
    }
    if (data)
        ApplyEquipment(userId, *kind, *data);
}

// [SECTION] Equipment reports

namespace {

// The report kinds that can change equipment; a report of another kind ends at its record.
constexpr uint8_t kChangeWeapon = 2;
constexpr uint8_t kChangeTaunt = 5;
constexpr uint8_t kChangeGrenade = 16;  // boosters report under it as well
constexpr uint8_t kChangeWeaponPart = 18;

std::optional<int32_t> Int(const Value& v) {
    return v.IsNumber() ? v.TryNumber<int32_t>() : std::nullopt;
}

}  // namespace

// An end time of 0 means no expiry; otherwise the item stops counting at that very second, so an
// end time of 1000 fails when now is 1000. Items that are used up also need a positive count,
// which `counted` asks for. Uses accounts_ unchecked, so callers must have tested it.
bool GameLogicServer::Owns(uint32_t userId, const std::string& kind, int32_t id, bool counted,
                           int64_t now) const {
    auto item = accounts_->FindOwnedItem(userId, kind, id);
    if (!item || (item->endTime != 0 && item->endTime <= now))
        return false;
    return !counted || item->count > 0;
}

// Weapon, taunt and grenade reports read the array as item id, then slot. A weapon-part report
// reads it as weapon slot, part type, part id. A report that doesn't fit its layout or names
// something not owned is dropped without a log line.
void GameLogicServer::ApplyEquipment(uint32_t userId, uint8_t kind, const Value& data) {
    const auto* array = data.If<engine::realtime::ObjectArray>();
    if (!accounts_ || !array || array->size() < 2)
        return;
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const Value& first = (*array)[0];
    const auto second = Int((*array)[1]);
    // A null id becomes 0, which empties a weapon or taunt slot. The other two kinds turn null
    // away below.
    const std::optional<int32_t> id = first.IsNull() ? std::optional<int32_t>(0) : Int(first);
    if (!id || !second)
        return;
    // A standard exception from the store ends in a warning here, so one failed report doesn't
    // reach the host that delivered it.
    try {
        switch (kind) {
            case kChangeWeapon:
                // Default weapons (ids below 10) are stored as 0.
                if (*second < 1 || *second > 7 ||
                    (*id >= 10 && !Owns(userId, "we", *id, false, now)))
                    return;
                accounts_->SetEquipment(userId, "weap", {{*second, *id >= 10 ? *id : 0}});
                return;
            case kChangeTaunt:
                // Slots run from 0 to 2, and only ids above 1 have to be owned.
                if (*second < 0 || *second > 2 || (*id > 1 && !Owns(userId, "ta", *id, false, now)))
                    return;
                accounts_->SetEquipment(userId, "taun", {{*second, *id}});
                return;
            case kChangeGrenade: {
                // A grenade and a booster share the kind: only an id owned as
                // exactly one of them is applied.
                if (*id == 0)
                    return;
                // The slot limit is part of each test: an id owned as both is ambiguous in slot 2
                // and left alone, but in slot 3 only the grenade fits, so it is applied. The lower
                // limit is common to both and tested below.
                const bool grenade = *second <= 3 && Owns(userId, "gr", *id, true, now);
                const bool booster = *second <= 2 && Owns(userId, "bo", *id, true, now);
                if (*second >= 1 && grenade != booster)
                    accounts_->SetEquipment(userId, grenade ? "gr" : "bo", {{*second, *id}});
                return;
            }
            case kChangeWeaponPart: {
                if (array->size() < 3)
                    return;
                const auto type = Int((*array)[1]);
                const auto partId = Int((*array)[2]);
                const auto weaponSlot = Int(first);
                if (!type || !partId || !weaponSlot || *type < 1 || *type > 6)
                    return;
                // Stays 0 when the slot is empty or holds a default weapon; such a weapon has no
                // owned item to carry parts, so the report is dropped.
                int32_t weaponId = 0;
                for (const EquippedItem& e : accounts_->Equipment(userId))
                    if (e.family == "weap" && e.slot == *weaponSlot)
                        weaponId = e.itemId;
                auto weapon =
                    weaponId ? accounts_->FindOwnedItem(userId, "we", weaponId) : std::nullopt;
                // Part id 0 clears the place and needs no ownership.
                if (!weapon || (*partId != 0 && !Owns(userId, "wep", *partId, false, now)))
                    return;
                // Types 1 to 6 map to indexes 0 to 5; the range check above is what keeps this
                // inside those bounds.
                weapon->parts[*type - 1] = *partId;
                accounts_->PutOwnedItem(userId, *weapon);
                return;
            }
            default:
                return;
        }
    } catch (const std::exception& e) {
        engine::Log::Warning("[GameLogic] user {}: change {} not applied: {}", userId, kind,
                             e.what());
    }
}

// [SECTION] Events

bool GameLogicServer::SendEvent(uint32_t userId, uint8_t code, Table data) {
    std::vector<std::pair<engine::realtime::Host*, PeerId>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, peer] : peers_) {
            if (peer.userId != userId || !peer.validSession)
                continue;
            if (engine::realtime::Host* host = HostOf(key))
                targets.emplace_back(host, std::get<2>(key));
        }
    }
    const engine::realtime::EventData event{
        code, Table{{kKeyAuthId, static_cast<int32_t>(userId)}, {kKeyData, std::move(data)}}};
    bool sent = false;
    for (const auto& [host, peer] : targets)
        sent = host->SendEvent(peer, event, true) || sent;
    return sent;
}

bool GameLogicServer::SendError(uint32_t userId, uint8_t errorType, const std::string& message) {
    return SendEvent(userId, kEventError,
                     Table{{kKeyErrorType, errorType}, {kKeyErrorMessage, message}});
}

// Runs inside the transaction ApplyBattleSave opens. Without a main-stat table in the save nothing
// happens here, not even the rating fields are filled in.
void GameLogicServer::ApplyGains(uint32_t userId, Table& save) {
    const Table* main = save.GetIf<Table>(kSaveMainStat);
    if (!accounts_ || !main || !accounts_->HasAccount(userId))
        return;
    // A missing or unreadable gain counts as 0.
    auto gain = [&](uint8_t key) {
        const Value* v = main->Find(key);
        return v ? v->TryNumber<int64_t>().value_or(0) : 0;
    };
    Wallet wallet = accounts_->GetWallet(userId);
    const int64_t expBefore = wallet.exp;
    wallet.exp += gain(kSaveExp);
    wallet.money += gain(kSaveMoney);
    accounts_->SetWallet(userId, wallet);
    // The levels the experience now reaches; the client adds them to its own.
    ProfileRecord profile = accounts_->Profile(userId);
    int32_t levels = 0;
    // Suppose levels 5, 6 and 7 start at 100, 250 and 450 experience. A level 4 account that
    // reaches 260 passes the first two and fails the third, so it gains 2 levels and the profile
    // becomes 6. The count starts at 0, so a level is never lowered.
    while (profile.level + levels < kMaxLevel &&
           wallet.exp >= LevelStartExp(profile.level + levels + 1))
        ++levels;
    if (levels > 0) {
        profile.level += levels;
        accounts_->SetProfile(userId, profile);
        // Called before the statistics and grenades of the same save are stored, and still within
        // the transaction.
        if (onLevelsReached_)
            onLevelsReached_(userId, profile.level - levels, profile.level);
    }
    // `main` points into the save, so the change is made on a copy; setting the key replaces the
    // table it points to, and it must not be used afterwards.
    Table updated = *main;
    // The number of levels gained, not the level reached, and written even when it is 0.
    updated.Set(kSaveLevel, static_cast<int16_t>(levels));
    save.Set(kSaveMainStat, std::move(updated));
    if (const Table* rating = save.GetIf<Table>(kSaveRating)) {
        Table figures = *rating;
        figures.Set(kRatingExpBefore,
                    static_cast<int32_t>(std::clamp<int64_t>(expBefore, 0, INT32_MAX)));
        // The clamp above fits the 64-bit experience into the 32-bit field: 3000000000 becomes
        // 2147483647 and a negative value becomes 0.
        figures.Set(kRatingLevels, levels);
        save.Set(kSaveRating, std::move(figures));
    }
}

bool GameLogicServer::ApplyBattleSave(uint32_t userId, const std::string& key, Table& save) {
    if (!accounts_ || !accounts_->HasAccount(userId))
        return true;
    return accounts_->Transaction([&] {
        // The key is marked before anything else is written, so a repeat leaves with no change. An
        // empty key skips the mark, and such a save applies each time it is given.
        if (!key.empty() && !accounts_->MarkSaveApplied(userId, key))
            return false;
        ApplyGains(userId, save);
        const auto body = accounts_->Statistics(userId);
        // Parsing without exceptions gives a discarded value for unreadable text; that is no
        // object, so AddBattleStatistics starts a new record from it.
        Json record = body ? Json::parse(*body, nullptr, false) : Json::object();
        AddBattleStatistics(record, save);
        accounts_->PutStatistics(userId, StatisticsText(record));
        if (const Table* used = save.GetIf<Table>(kSaveUsedGrenades)) {
            Table taken = TakeUsedGrenades(*accounts_, userId, *used);
            // The client is told what really left the inventory, and the key disappears when
            // nothing did.
            if (taken.Empty())
                save.Remove(kSaveUsedGrenades);
            else
                save.Set(kSaveUsedGrenades, std::move(taken));
        }
        return true;
    });
}

// Nothing comes back in two cases: the key was applied before, or no connection took the event. In
// the second the account keeps the changes, and sending the same key again will not deliver the
// save.
std::optional<int64_t> GameLogicServer::SendBattleSave(uint32_t userId, const std::string& key,
                                                       Table save) {
    if (!ApplyBattleSave(userId, key, save)) {
        engine::Log::Warning("[GameLogic] user {}: the save {} was applied before", userId, key);
        return std::nullopt;
    }
    return SendPrepared(userId, std::move(save), std::nullopt, {});
}

std::optional<int64_t> GameLogicServer::SendSave(uint32_t userId, Table save,
                                                 std::optional<uint8_t> errorType,
                                                 const std::string& message) {
    // With an empty key this can't report a repeat, so the result is not looked at.
    ApplyBattleSave(userId, {}, save);
    return SendPrepared(userId, std::move(save), errorType, message);
}

std::optional<int64_t> GameLogicServer::SendPrepared(uint32_t userId, Table save,
                                                     std::optional<uint8_t> errorType,
                                                     const std::string& message) {
    int64_t id;
    {
        std::lock_guard lock(mutex_);
        // One counter serves all users. A number is used up even when the send fails, so the ids a
        // client sees can have gaps.
        id = nextSaveId_++;
    }
    Table data{{kKeySaveResult, std::move(save)}, {kSaveIdKey, id}};
    if (errorType) {
        // The message goes out only together with an error type.
        data.Set(kKeyErrorType, *errorType);
        data.Set(kKeyErrorMessage, message);
    }
    if (!SendEvent(userId, kEventSave, std::move(data)))
        return std::nullopt;
    return id;
}

// Reads peers_, hosts_ and operations_ without locking, so the caller must hold mutex_.
Table GameLogicServer::StatsTable() const {
    // Keyed by each server's address, with its peers and operation figures.
    std::map<size_t, int32_t> perServer;
    int32_t total = 0;
    for (const auto& [key, peer] : peers_) {
        if (!peer.validSession)
            continue;
        ++perServer[std::get<0>(key)];
        ++total;
    }
    Table servers;
    for (const auto& [where, host] : hosts_) {
        // A server has one host per transport, so only its UDP host gives it a row, while its
        // peers are counted over all transports: three on UDP and two on another show as 5. A
        // server without a UDP endpoint gets no row, but its peers are still in the total.
        if (where.second != engine::realtime::TransportKind::Udp || !host)
            continue;
        const auto endpoint = host->LocalEndpoint();
        if (!endpoint)
            continue;
        const auto peers = perServer.find(where.first);
        const int32_t online = peers != perServer.end() ? peers->second : 0;
        const auto ops = operations_.find(where.first);
        const OperationFigures f = ops != operations_.end() ? ops->second : OperationFigures{};
        servers.Set(endpoint->ToString(),
                    Table{{kKeyPeerCount, online},
                          {kKeyOnlineData, online},
                          {kKeyOfflineData, int32_t{0}},
                          {kKeySentOperations, f.count},
                          {kKeyQueuedOperations, int32_t{0}},
                          {kKeyMaxOperationTime, f.maxMicros},
                          {kKeyMinOperationTime, f.minMicros},
                          {kKeyAverageOperationTime, f.count ? f.totalMicros / f.count : 0}});
    }
    return Table{{kKeyPeerCount, total}, {kKeyServerData, std::move(servers)}};
}

bool GameLogicServer::SendServerStats(uint32_t userId) {
    Table stats;
    {
        std::lock_guard lock(mutex_);
        // Built under the lock and sent outside it, because SendEvent locks mutex_ again.
        stats = StatsTable();
    }
    return SendEvent(userId, kEventStats, std::move(stats));
}

// [SECTION] Test controls and read-outs

void GameLogicServer::SetRefusing(size_t server, bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_[server] = refusing;
}

// Unlike SendEvent this also reaches connections without a valid session. Entries in peers_ are
// left alone here and go when the host reports the disconnect.
size_t GameLogicServer::DisconnectUser(uint32_t userId) {
    std::vector<std::pair<engine::realtime::Host*, PeerId>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, peer] : peers_)
            if (peer.userId == userId)
                if (engine::realtime::Host* host = HostOf(key))
                    targets.emplace_back(host, std::get<2>(key));
    }
    size_t ended = 0;
    for (const auto& [host, peer] : targets)
        ended += host->DisconnectPeer(peer, DisconnectReason::ServerLogic, "disconnected") ? 1 : 0;
    return ended;
}

uint64_t GameLogicServer::Refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

std::vector<GameLogicConnect> GameLogicServer::Connects() const {
    std::lock_guard lock(mutex_);
    return connects_;
}

// The read-outs return copies made under the lock, so a caller on another thread can keep them
// while the server goes on recording. A user with no entries gives an empty list.
std::vector<GameLogicChange> GameLogicServer::Changes(uint32_t userId) const {
    std::lock_guard lock(mutex_);
    auto it = changes_.find(userId);
    return it == changes_.end() ? std::vector<GameLogicChange>{} : it->second;
}

std::vector<GameLogicReceived> GameLogicServer::Received(uint32_t userId) const {
    std::lock_guard lock(mutex_);
    auto it = received_.find(userId);
    return it == received_.end() ? std::vector<GameLogicReceived>{} : it->second;
}

std::vector<std::string> GameLogicServer::ClanSignatures(uint32_t userId) const {
    std::lock_guard lock(mutex_);
    auto it = clanSignatures_.find(userId);
    return it == clanSignatures_.end() ? std::vector<std::string>{} : it->second;
}

// Counts connections, not users: a player connected to two servers counts twice.
size_t GameLogicServer::LivePlayers() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [key, peer] : peers_)
        n += peer.validSession ? 1 : 0;
    return n;
}

}  // namespace backend
