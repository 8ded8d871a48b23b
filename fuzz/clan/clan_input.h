#pragma once
// The clan fuzzer's input: a first byte that picks the reader, then its
// input. Events and answers carry their code in the second byte and the
// encoded table after it.

#include <cstdint>

namespace fuzz::clan {

enum Reader : uint8_t {
    kInfoAnswer = 'i',       // the clan info answer, then merged into itself
    kActionAnswer = 'a',     // the clan action, list and creation answers
    kEvent = 'e',            // a clan event: code, encoded table
    kOperationAnswer = 'o',  // an operation answer: code, encoded table
    kStoredPlayers = 'p',    // the stored last-battle players
    kStoredRequests = 'r',   // the stored map of sent friend requests
    kWordLine = 'w',         // one line of a bad-word list
    kFoundUsers = 'f',       // the web API's answer to a player search
};

}  // namespace fuzz::clan
