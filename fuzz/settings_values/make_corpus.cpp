// Writes the stored-settings fuzzer's seed corpus: the rows the client's
// stores keep (the region, the catalogue checksums, options, the sealed
// device credentials), in the forms the stores write them.
//   settings_values_fuzz_corpus <folder>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/corpus_writer.h"
#include "fuzz/settings_values/settings_input.h"

using fuzz::settings::Input;
using fuzz::settings::Kind;
using fuzz::settings::Row;

namespace {

// Takes the low bytes of v, the most significant first: for 4 bytes the shift runs 24, 16, 8, 0,
// so BigEndian(2, 4) gives 00 00 00 02. The fuzzer's Number reads them back in this order. The
// count must stay at 8 or below, as a shift by 64 or more is undefined.
std::string BigEndian(uint64_t v, int bytes) {
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>(v >> shift);
    return out;
}

// The plain text inside a sealed value: type, key length (little-endian),
// key, payload.
std::string SealedText(uint8_t type, const std::string& key, const std::string& payload) {
    // For the key "pin" this gives 01, then 03 00 00 00, then the three letters, so the payload
    // starts at byte 8. ExpectedSealed in the fuzzer takes the text apart by the same offsets.
    std::string out(1, static_cast<char>(type));
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(key.size() >> (8 * i));
    return out + key + payload;
}

// Type column 3 with a blob is a pair that the fuzzer's Expected maps to a string, so these rows
// must read back unchanged.
Row Text(std::string key, std::string value) {
    return {std::move(key), 3, Kind::Blob, std::move(value)};
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = fuzz::CorpusFolder(argc, argv);
    if (!folder)
        return 2;
    // The explicit length keeps the three zero bytes; built from the literal alone, the string
    // would end after the first byte.
    const std::string littleFive = std::string("\x05\x00\x00\x00", 4);
    // Two inputs for the plain store, then two for the sealed one. The second of each pair adds
    // the edge cases: an unknown type column, a seal that names another key ("moved"), an unsealed
    // row in the sealed store, and values set after the read.
    const Input seeds[] = {
        {false,
         {Text("uReg", "EU"),
          Text(
              "DataPrefsCacheIO_CRC",
              R"({"Shop":"25888B64","Assemblage":"B2D93839","Bank":"B900AF85","Base":"A9166B08"})"),
          Text("DataPrefsCacheIO_Base",
               R"({"result":true,"page":"shop","code":0,"crc":"A9166B08"})"),
          {"quality", 1, Kind::Integer, BigEndian(2, 4)},
          {"volume", 2, Kind::Real, BigEndian(std::bit_cast<uint64_t>(0.75), 8)},
          Text("switch_music", "True")}},
        {false,
         {{"empty", 3, Kind::Text, ""},
          {"negative", 1, Kind::Integer, BigEndian(static_cast<uint64_t>(-7), 8)},
          {"odd type", 9, Kind::Blob, "x"},
          {"uReg", 3, Kind::Set, "AS"},
          {"count", 0, Kind::Set, BigEndian(12, 4)}}},
        {true,
         {{"reguid", 0, Kind::Sealed, SealedText(3, "reguid", "a0bc66fc6728f97581fd8a0e8954f908")},
          {"regtoken", 0, Kind::Sealed,
           SealedText(3, "regtoken",
                      "396c7df5c244e292e2f96a6fb087a70cdb9197722a12f8c2d1707b6dced8ff41")},
          {"regPlayerId", 0, Kind::Sealed, SealedText(3, "regPlayerId", "g-dev-player-1")}}},
        {true,
         {{"pin", 0, Kind::Sealed, SealedText(1, "pin", BigEndian(0x04030201, 4))},
          {"moved", 0, Kind::Sealed, SealedText(3, "other", "value")},
          {"plain", 3, Kind::Blob, "not sealed"},
          {"token", 3, Kind::Set, "fresh"},
          {"ratio", 1, Kind::Set, littleFive}}},
    };
    int written = 0;
    for (const Input& seed : seeds) {
        // Write lays the rows out as Parse expects them. The first failed write ends the run with
        // 1, and the seeds already written stay.
        if (!fuzz::WriteSeed(*folder / ("rows-" + std::to_string(written++)),
                             fuzz::settings::Write(seed)))
            return 1;
    }
    std::printf("%d seeds in %s\n", written, folder->string().c_str());
    return 0;
}
