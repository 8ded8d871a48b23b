#pragma once
// The stored-settings fuzzer's input: which store, then rows.
//
//   u8 store (bit 0: the sealed one) | rows...
//   row: u8 key length | key | u8 type column | u8 kind | u16 length (BE) | value
//
// Kinds: the row is stored as an integer (value bytes big-endian), a real
// (the bits of a double), a text, a blob or a null; as a value sealed with
// the install's key (the value bytes are the plain text inside the seal);
// or it is no row at all but set through the store after the stored rows
// were read (type column 1 int, 2 float, 3 text; numbers from the bytes).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz::settings {

enum class Kind : uint8_t { Integer, Real, Text, Blob, Null, Sealed, Set };
constexpr uint8_t kKinds = 7;

struct Row {
    std::string key;
    int type = 0;
    Kind kind = Kind::Integer;
    std::string value;
};

struct Input {
    bool sealed = false;
    std::vector<Row> rows;
};

inline Input Parse(std::string_view data) {
    Input in;
    if (data.empty())
        return in;
    in.sealed = (static_cast<uint8_t>(data[0]) & 1) != 0;
    data.remove_prefix(1);
    while (data.size() >= 5) {
        Row row;
        const size_t keyLength = static_cast<uint8_t>(data[0]);
        data.remove_prefix(1);
        if (data.size() < keyLength + 4)
            break;
        row.key = std::string(data.substr(0, keyLength));
        data.remove_prefix(keyLength);
        row.type = static_cast<int8_t>(data[0]);
        row.kind = static_cast<Kind>(static_cast<uint8_t>(data[1]) % kKinds);
        const size_t length =
            static_cast<size_t>(static_cast<uint8_t>(data[2])) << 8 | static_cast<uint8_t>(data[3]);
        data.remove_prefix(4);
        row.value = std::string(data.substr(0, length));
        data.remove_prefix(row.value.size());
        in.rows.push_back(std::move(row));
    }
    return in;
}

inline std::string Write(const Input& in) {
    std::string out(1, in.sealed ? '\x01' : '\x00');
    for (const Row& r : in.rows) {
        out += static_cast<char>(r.key.size());
        out += r.key;
        out += static_cast<char>(r.type);
        out += static_cast<char>(r.kind);
        out += static_cast<char>(r.value.size() >> 8);
        out += static_cast<char>(r.value.size());
        out += r.value;
    }
    return out;
}

}  // namespace fuzz::settings
