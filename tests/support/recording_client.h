#pragma once
// A player's realtime connection for server tests: a peer that records every
// status, answer and event, speaks the wire forms the client sends (connect
// data, lobby join, raised events), and checks every table it receives for a
// session key: key 240 anywhere, or any of the keys it was told are other
// players'. Each hit lands in `leaks`.
//
//   test::RecordingClient a(clock, net, 7, "key-a");
//   a.Connect(address);
//   a.Raise(84, std::nullopt);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/realtime/peer.h"
#include "engine/realtime/transport.h"
#include "engine/realtime/value.h"

namespace test {

class RecordingClient final : public engine::realtime::PeerListener {
public:
    RecordingClient(engine::ClockSource& clock, std::shared_ptr<engine::realtime::Transport> net,
                    int32_t userId, std::string key)
        : userId(userId),
          key(std::move(key)),
          peer(*this, engine::realtime::TransportKind::Udp,
               engine::realtime::PeerSettings{.clock = &clock, .transport = std::move(net)}) {}

    // {241: user id, 240: session key}, the key marked secret.
    engine::realtime::Value Credentials() const {
        using engine::realtime::Table;
        using engine::realtime::Value;
        return Table{{uint8_t{241}, userId}, {uint8_t{240}, Value::Secret(key)}};
    }
    // The actor properties a player sends with a lobby or room join.
    engine::realtime::Table ActorProperties() const {
        using engine::realtime::Table;
        using engine::realtime::Value;
        return Table{{uint8_t{241}, userId},
                     {uint8_t{240}, Value::Secret(key)},
                     {uint8_t{239}, int16_t{-1}},
                     {uint8_t{31}, "127.0.0.1"}};
    }

    bool Connect(const std::string& address) {
        return peer.Connect(address, "ZarvoApplication", Credentials());
    }
    bool Connected() const { return peer.State() == engine::realtime::PeerState::Connected; }
    void Service() { peer.Service(); }

    bool Op(uint8_t code, const engine::realtime::Table& parameters, bool reliable = true) {
        return peer.SendOperation(code, parameters, reliable);
    }
    // Operation 253: {245: data (null when absent), 244: code}.
    bool Raise(uint8_t code, std::optional<engine::realtime::Value> data, bool reliable = true) {
        engine::realtime::Table p;
        p.Set(uint8_t{245}, data ? std::move(*data) : engine::realtime::Value());
        p.Set(uint8_t{244}, code);
        return peer.SendOperation(253, p, reliable);
    }
    bool JoinLobby() {
        using engine::realtime::Table;
        return Op(255, Table{{uint8_t{255}, "ZarvoApplication_lobby"},
                             {uint8_t{249}, ActorProperties()}});
    }
    // A room join or create: {255: name, 242: lobby, 248: properties, 249: actor, 250: true}.
    bool JoinRoom(const std::string& name, engine::realtime::Table properties) {
        using engine::realtime::Table;
        return Op(255, Table{{uint8_t{255}, name},
                             {uint8_t{242}, "ZarvoApplication_lobby"},
                             {uint8_t{248}, std::move(properties)},
                             {uint8_t{249}, ActorProperties()},
                             {uint8_t{250}, true}});
    }

    // [SECTION] What arrived
    size_t Count(uint8_t code) const {
        size_t n = 0;
        for (const auto& e : events)
            n += e.code == code;
        return n;
    }
    const engine::realtime::EventData* Last(uint8_t code) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
    // The data table (245) of the last event of a code, or null.
    const engine::realtime::Table* LastData(uint8_t code) const {
        const auto* e = Last(code);
        return e ? e->parameters.GetIf<engine::realtime::Table>(uint8_t{245}) : nullptr;
    }
    const engine::realtime::OperationResponse* LastAnswer(uint8_t code) const {
        for (auto it = answers.rbegin(); it != answers.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }

    void DebugReturn(engine::realtime::DebugLevel, const std::string&) override {}
    void OnOperationResponse(const engine::realtime::OperationResponse& response) override {
        Scan(response.parameters, "answer " + std::to_string(response.code));
        answers.push_back(response);
    }
    void OnStatusChanged(int32_t statusCode) override { statuses.push_back(statusCode); }
    void OnEvent(const engine::realtime::EventData& event) override {
        Scan(event.parameters, "event " + std::to_string(event.code));
        events.push_back(event);
    }

    int32_t userId;
    std::string key;
    // Other players' session keys, which must never arrive here.
    std::vector<std::string> forbidden;
    std::vector<std::string> leaks;
    std::vector<int32_t> statuses;
    std::vector<engine::realtime::EventData> events;
    std::vector<engine::realtime::OperationResponse> answers;
    engine::realtime::Peer peer;

private:
    void Scan(const engine::realtime::Table& table, const std::string& where) {
        for (const auto& entry : table) {
            if (entry.key.IsByte() && entry.key.AsByte() == 240)
                leaks.push_back(where + ": key 240");
            ScanValue(entry.value, where);
        }
    }
    void ScanValue(const engine::realtime::Value& v, const std::string& where) {
        using namespace engine::realtime;
        if (const auto* s = v.If<std::string>()) {
            for (const auto& f : forbidden)
                if (*s == f)
                    leaks.push_back(where + ": another player's session key");
        } else if (const auto* t = v.If<Table>()) {
            Scan(*t, where);
        } else if (const auto* a = v.If<ObjectArray>()) {
            for (const auto& e : *a)
                ScanValue(e, where);
        } else if (const auto* sa = v.If<StringArray>()) {
            for (const auto& s : *sa)
                for (const auto& f : forbidden)
                    if (s == f)
                        leaks.push_back(where + ": another player's session key");
        }
    }
};

}  // namespace test
