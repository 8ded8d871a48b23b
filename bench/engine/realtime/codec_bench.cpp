// Encode, decode and round trip of the two tables the battle sends most: a
// transform event and a score table, in our codec and in msgpack-c. Counters:
// `bytes` is the encoded size, `ns_per_roundtrip` the time of one
// encode + decode (or of the one operation a benchmark names).
//
// Speedup/<table> runs both codecs in alternating blocks inside one loop, so
// a busy machine slows both alike, and reports msgpack's time over ours per
// round trip (`speedup`, medians over the blocks) and our size over msgpack's
// (`size_ratio`).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/realtime/codec.h"
#include "engine/realtime/value.h"
#include "tests/support/realtime_samples.h"

#ifdef SHOOTER_HAVE_MSGPACK
#include <msgpack.hpp>
#endif

namespace rt = engine::realtime;

namespace {

rt::Value TransformTable() {
    return test::realtime::TransformTable();
}
rt::Value ScoreTable() {
    return test::realtime::ScoreTable();
}

using Clock = std::chrono::steady_clock;

// Plain numbers, so that they read as what they are in every report format.
void Report(benchmark::State& state, size_t bytes, Clock::time_point loopStart) {
    double nanos = std::chrono::duration<double, std::nano>(Clock::now() - loopStart).count();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["ns_per_roundtrip"] = nanos / static_cast<double>(state.iterations());
}

// What one iteration does.
enum Mode { kEncode = 1, kDecode = 2, kRoundTrip = kEncode | kDecode };

// Each codec as a value to encode, a buffer and the two operations, so that
// the single-codec benchmarks and the side-by-side one run the same code.
struct OurCodec {
    explicit OurCodec(rt::Value v) : value(std::move(v)) {
        buffer.reserve(4096);
        rt::EncodeValue(value, buffer);
    }
    void Encode() {
        buffer.clear();
        rt::EncodeValue(value, buffer);
    }
    void Decode() {
        rt::Value back;
        rt::DecodeValue(buffer, back);
        benchmark::DoNotOptimize(back);
    }
    size_t Size() const { return buffer.size(); }
    const char* Check() const {
        rt::Value back;
        return rt::DecodeValue(buffer, back) && back == value ? nullptr : "round trip differs";
    }

    rt::Value value;
    std::vector<uint8_t> buffer;
};

template <class Codec, int kMode>
[[gnu::always_inline]] inline void Step(Codec& codec) {
    if (kMode & kEncode)
        codec.Encode();
    if (kMode & kDecode)
        codec.Decode();
    benchmark::DoNotOptimize(codec.buffer.data());
}

template <class Codec, rt::Value (*Make)(), int kMode>
void Single(benchmark::State& state) {
    Codec codec(Make());
    auto start = Clock::now();
    for (auto _ : state)
        Step<Codec, kMode>(codec);
    Report(state, codec.Size(), start);
    if (const char* error = codec.Check())
        state.SkipWithError(error);
}

BENCHMARK_TEMPLATE(Single, OurCodec, TransformTable, kEncode)->Name("Ours/Encode/Transform");
BENCHMARK_TEMPLATE(Single, OurCodec, TransformTable, kDecode)->Name("Ours/Decode/Transform");
BENCHMARK_TEMPLATE(Single, OurCodec, TransformTable, kRoundTrip)->Name("Ours/RoundTrip/Transform");
BENCHMARK_TEMPLATE(Single, OurCodec, ScoreTable, kEncode)->Name("Ours/Encode/Score20");
BENCHMARK_TEMPLATE(Single, OurCodec, ScoreTable, kDecode)->Name("Ours/Decode/Score20");
BENCHMARK_TEMPLATE(Single, OurCodec, ScoreTable, kRoundTrip)->Name("Ours/RoundTrip/Score20");

#ifdef SHOOTER_HAVE_MSGPACK

// The same tables as msgpack objects. msgpack has no widths of its own, so
// integers take its smallest form and only float and double stay apart.
msgpack::object ToMsgpack(const rt::Value& v, msgpack::zone& zone);

msgpack::object KeyToMsgpack(const rt::Key& k, msgpack::zone& zone) {
    switch (k.Type()) {
        case rt::KeyType::Byte:
            return msgpack::object(k.AsByte(), zone);
        case rt::KeyType::Int16:
            return msgpack::object(k.AsInt16(), zone);
        case rt::KeyType::Int32:
            return msgpack::object(k.AsInt32(), zone);
        case rt::KeyType::String:
            return msgpack::object(k.AsString(), zone);
    }
    return {};
}

msgpack::object ToMsgpack(const rt::Value& v, msgpack::zone& zone) {
    using T = rt::ValueType;
    switch (v.Type()) {
        case T::Null:
            return {};
        case T::Bool:
            return msgpack::object(v.As<bool>(), zone);
        case T::Byte:
            return msgpack::object(v.As<uint8_t>(), zone);
        case T::Int16:
            return msgpack::object(v.As<int16_t>(), zone);
        case T::Int32:
            return msgpack::object(v.As<int32_t>(), zone);
        case T::Int64:
            return msgpack::object(v.As<int64_t>(), zone);
        case T::Float:
            return msgpack::object(v.As<float>(), zone);
        case T::Double:
            return msgpack::object(v.As<double>(), zone);
        case T::String:
            return msgpack::object(v.As<std::string>(), zone);
        case T::ObjectArray: {
            const auto& a = v.As<rt::ObjectArray>();
            msgpack::object o;
            o.type = msgpack::type::ARRAY;
            o.via.array.size = static_cast<uint32_t>(a.size());
            o.via.array.ptr = static_cast<msgpack::object*>(
                zone.allocate_align(sizeof(msgpack::object) * a.size()));
            for (size_t i = 0; i < a.size(); ++i)
                o.via.array.ptr[i] = ToMsgpack(a[i], zone);
            return o;
        }
        case T::Table: {
            const auto& t = v.As<rt::Table>();
            msgpack::object o;
            o.type = msgpack::type::MAP;
            o.via.map.size = static_cast<uint32_t>(t.Size());
            o.via.map.ptr = static_cast<msgpack::object_kv*>(
                zone.allocate_align(sizeof(msgpack::object_kv) * t.Size()));
            size_t i = 0;
            for (const auto& e : t) {
                o.via.map.ptr[i].key = KeyToMsgpack(e.key, zone);
                o.via.map.ptr[i].val = ToMsgpack(e.value, zone);
                ++i;
            }
            return o;
        }
        default:
            return {};  // the benchmark tables hold no other types
    }
}

struct MsgpackCodec {
    explicit MsgpackCodec(const rt::Value& v) : object(ToMsgpack(v, zone)), buffer(4096) {
        msgpack::pack(buffer, object);
    }
    void Encode() {
        buffer.clear();
        msgpack::pack(buffer, object);
    }
    void Decode() {
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(handle.get());
    }
    size_t Size() const { return buffer.size(); }
    // msgpack keeps no widths and packs whole floats as integers, so its own
    // round trip is checked against its own bytes rather than the input object.
    const char* Check() const {
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        msgpack::sbuffer again;
        msgpack::pack(again, handle.get());
        bool same = again.size() == buffer.size() &&
                    std::memcmp(again.data(), buffer.data(), buffer.size()) == 0;
        return same ? nullptr : "round trip differs";
    }

    msgpack::zone zone;
    msgpack::object object;
    msgpack::sbuffer buffer;
};

BENCHMARK_TEMPLATE(Single, MsgpackCodec, TransformTable, kEncode)->Name("Msgpack/Encode/Transform");
BENCHMARK_TEMPLATE(Single, MsgpackCodec, TransformTable, kDecode)->Name("Msgpack/Decode/Transform");
BENCHMARK_TEMPLATE(Single, MsgpackCodec, TransformTable, kRoundTrip)
    ->Name("Msgpack/RoundTrip/Transform");
BENCHMARK_TEMPLATE(Single, MsgpackCodec, ScoreTable, kEncode)->Name("Msgpack/Encode/Score20");
BENCHMARK_TEMPLATE(Single, MsgpackCodec, ScoreTable, kDecode)->Name("Msgpack/Decode/Score20");
BENCHMARK_TEMPLATE(Single, MsgpackCodec, ScoreTable, kRoundTrip)->Name("Msgpack/RoundTrip/Score20");

// Nanoseconds per round trip over one block of kBlock round trips.
template <class Codec>
double TimeBlock(Codec& codec, int block) {
    auto start = Clock::now();
    for (int i = 0; i < block; ++i)
        Step<Codec, kRoundTrip>(codec);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / block;
}

double Median(std::vector<double>& v) {
    auto middle = v.begin() + static_cast<ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

// One iteration is a block of each codec, the order swapped every time so
// neither always runs on the other's warm caches.
template <rt::Value (*Make)()>
void Speedup(benchmark::State& state) {
    constexpr int kBlock = 64;
    OurCodec ours(Make());
    MsgpackCodec theirs(Make());
    std::vector<double> oursNs, theirsNs;
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            oursNs.push_back(TimeBlock(ours, kBlock));
            theirsNs.push_back(TimeBlock(theirs, kBlock));
        } else {
            theirsNs.push_back(TimeBlock(theirs, kBlock));
            oursNs.push_back(TimeBlock(ours, kBlock));
        }
        oursFirst = !oursFirst;
    }
    double oursMedian = Median(oursNs);
    double theirsMedian = Median(theirsNs);
    state.counters["ours_ns"] = oursMedian;
    state.counters["msgpack_ns"] = theirsMedian;
    state.counters["speedup"] = theirsMedian / oursMedian;
    state.counters["bytes"] = static_cast<double>(ours.Size());
    state.counters["msgpack_bytes"] = static_cast<double>(theirs.Size());
    state.counters["size_ratio"] =
        static_cast<double>(ours.Size()) / static_cast<double>(theirs.Size());
    if (const char* error = ours.Check() ? ours.Check() : theirs.Check())
        state.SkipWithError(error);
}

BENCHMARK_TEMPLATE(Speedup, TransformTable)->Name("Speedup/RoundTrip/Transform");
BENCHMARK_TEMPLATE(Speedup, ScoreTable)->Name("Speedup/RoundTrip/Score20");

#endif

}  // namespace

BENCHMARK_MAIN();
