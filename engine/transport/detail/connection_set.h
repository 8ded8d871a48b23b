#pragma once
// A server's connections: each is offered to Accept once its handshake is
// done, and dropped once closed and held by nobody else (never offered, or
// offered and its link dropped).

#include <deque>
#include <memory>
#include <vector>

#include "engine/transport/message_link.h"

namespace engine::transport::detail {

template <class Connection>
class ConnectionSet {
public:
    void Add(std::shared_ptr<Connection> connection) {
        entries_.push_back(Entry{std::move(connection)});
    }

    // Runs `service` on every connection, offers the ready ones, drops the
    // finished ones (after `onDrop`).
    template <class Service, class OnDrop>
    void Update(Service&& service, OnDrop&& onDrop) {
        for (Entry& entry : entries_) {
            service(*entry.connection);
            if (!entry.offered && entry.connection->HandshakeDone() &&
                entry.connection->State() == LinkState::Open) {
                entry.offered = true;
                ready_.push_back(entry.connection);
            }
        }
        std::erase_if(entries_, [&](Entry& entry) {
            if (entry.connection->State() != LinkState::Closed || entry.connection.use_count() > 1)
                return false;
            onDrop(*entry.connection);
            return true;
        });
    }

    // The next offered connection that is not closed yet.
    std::shared_ptr<Connection> NextReady() {
        while (!ready_.empty()) {
            std::shared_ptr<Connection> connection = std::move(ready_.front());
            ready_.pop_front();
            if (connection->State() != LinkState::Closed)
                return connection;
        }
        return nullptr;
    }

    template <class F>
    void ForEach(F&& f) const {
        for (const Entry& entry : entries_)
            f(*entry.connection);
    }

    size_t OpenCount() const {
        size_t count = 0;
        for (const Entry& entry : entries_)
            if (entry.connection->State() != LinkState::Closed)
                ++count;
        return count;
    }
    size_t size() const { return entries_.size(); }

    void Clear() {
        entries_.clear();
        ready_.clear();
    }

private:
    struct Entry {
        std::shared_ptr<Connection> connection;
        bool offered = false;
    };
    std::vector<Entry> entries_;
    std::deque<std::shared_ptr<Connection>> ready_;
};

}  // namespace engine::transport::detail
