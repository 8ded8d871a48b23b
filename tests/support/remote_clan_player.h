/*
 * Registers an account over HTTP in the constructor, then uses the id and key from that answer
 * both to sign later web calls and to authenticate a realtime peer. A clan action takes two steps:
 * Clan() returns the web API's answer, and Relay() passes that answer's signed text on through the
 * peer. Web calls block until their transfer is done, while the peer is stepped by the test
 * through Service(). What the peer reports back gathers in public vectors for the test to inspect.
 */
#pragma once
// RemoteClanPlayer: another player of the clan road, an account of the
// local backend's web API with its own connection to the backend's clan
// server, driven by hand: its clan web calls, their relays, chat and
// whereabouts, and the events and answers it received.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/local/local_backend.h"
#include "engine/http/transfer.h"
#include "engine/realtime/peer.h"
#include "tests/support/poll_transfers.h"

namespace test {

class RemoteClanPlayer : public engine::realtime::PeerListener {
public:
    // The next user id is set before the registration call, since the account is created by that
    // call. The id is still read back from the answer, so later calls use what the backend really
    // assigned.
    RemoteClanPlayer(backend::LocalBackend& local,
                     std::shared_ptr<engine::realtime::Transport> network, uint32_t userId)
        : local_(local),
          peer_(*this, engine::realtime::TransportKind::Udp,
                engine::realtime::PeerSettings{.transport = std::move(network)}) {
        local.Api().Account().SetNextUserId(userId);
        engine::http::Form form;
        form.AddField("data[did]", "remote-device");
        const auto answer = Web("page=auth&act=reg&v=1.0.0&type=android", std::move(form), false);
        id = answer["user_id"].get<uint32_t>();
        // Ends in "&" because Web() puts it directly before the query: "kxid=7&kxkey=K&" followed
        // by "page=clan&act=...".
        session = "kxid=" + std::to_string(id) + "&kxkey=" + answer["key"].get<std::string>() + "&";
        key = answer["key"].get<std::string>();
    }

    // A call of the web API's clan page.
    backend::Json Clan(const std::string& act, const std::string& query = {}) {
        // Extra parameters must bring their own leading "&", as they are appended straight after
        // the act.
        return Web("page=clan&act=" + act + query, std::nullopt, true);
    }

    void ConnectToClanServer() {
        std::string address;
        // With several matching endpoints the last one wins; with none the address stays empty.
        for (const auto& e : local_.Endpoints())
            if (e.role == backend::ServerRole::Clan &&
                e.transport == engine::realtime::TransportKind::Udp)
                address = e.address;
        engine::realtime::Table data{{uint8_t{241}, static_cast<int32_t>(id)},
                                     {uint8_t{240}, engine::realtime::Value::Secret(key)}};
        EXPECT_TRUE(peer_.Connect(address, "Clan", engine::realtime::Value(std::move(data))));
    }
    bool Connected() const { return peer_.State() == engine::realtime::PeerState::Connected; }
    // Relays the answer's signed text under the operation.
    void Relay(uint8_t operation, int32_t clanId, const backend::Json& answer) {
        // A refused web call fails the test here and returns from Relay, so nothing is sent to the
        // clan server.
        ASSERT_TRUE(answer["result"].get<bool>()) << answer.dump();
        peer_.SendOperation(operation,
                            engine::realtime::Table{{uint8_t{1}, clanId},
                                                    {uint8_t{2}, answer["req"].get<std::string>()}},
                            true);
    }
    void ChangeState(int32_t room, int32_t server) {
        peer_.SendOperation(201, engine::realtime::Table{{uint8_t{10}, room}, {uint8_t{9}, server}},
                            true);
    }
    void Chat(const std::string& text) {
        peer_.SendOperation(200, engine::realtime::Table{{uint8_t{100}, text}}, true);
    }
    void Service() { peer_.Service(); }
    void Disconnect() { peer_.Disconnect(); }

    void OnEvent(const engine::realtime::EventData& event) override { events.push_back(event); }
    void OnOperationResponse(const engine::realtime::OperationResponse& r) override {
        answers.push_back(r);
    }
    // Returns copies in arrival order and leaves the log untouched, so repeated calls also include
    // earlier matches.
    std::vector<engine::realtime::EventData> Events(uint8_t code) const {
        std::vector<engine::realtime::EventData> out;
        for (const auto& e : events)
            if (e.code == code)
                out.push_back(e);
        return out;
    }

    uint32_t id = 0;
    std::string session;
    std::string key;
    std::vector<engine::realtime::EventData> events;
    std::vector<engine::realtime::OperationResponse> answers;

private:
    backend::Json Web(const std::string& query, std::optional<engine::http::Form> form,
                      bool signedIn) {
        const std::string url = local_.BaseUrl() + (signedIn ? session : "") + query;
        auto t = form ? engine::http::Transfer::Post(url, std::move(*form))
                      : engine::http::Transfer::Get(url);
        t->Send();
        EXPECT_TRUE(PollUntilDone(t)) << query;
        return backend::Json::parse(t->text());
    }

    backend::LocalBackend& local_;
    // Declared last, so it is built after the vectors its callbacks fill and destroyed before
    // them.
    engine::realtime::Peer peer_;
};

}  // namespace test
