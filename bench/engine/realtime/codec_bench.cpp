// Encode, decode and round trip of the two tables the battle sends most: a
// transform event and a score table, in our codec and in msgpack-c. Counters:
// `bytes` is the encoded size, `ns_per_roundtrip` the time of one
// encode + decode (or of the one operation a benchmark names).

#include <benchmark/benchmark.h>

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

template <rt::Value (*Make)(), int kMode>
void Ours(benchmark::State& state) {
    rt::Value v = Make();
    std::vector<uint8_t> buffer;
    buffer.reserve(4096);
    rt::EncodeValue(v, buffer);
    auto start = Clock::now();
    for (auto _ : state) {
        if (kMode & kEncode) {
            buffer.clear();
            rt::EncodeValue(v, buffer);
        }
        if (kMode & kDecode) {
            rt::Value back;
            rt::DecodeValue(buffer, back);
            benchmark::DoNotOptimize(back);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state, buffer.size(), start);
    rt::Value back;
    if (!rt::DecodeValue(buffer, back) || !(back == v))
        state.SkipWithError("round trip differs");
}

BENCHMARK_TEMPLATE(Ours, TransformTable, kEncode)->Name("Ours/Encode/Transform");
BENCHMARK_TEMPLATE(Ours, TransformTable, kDecode)->Name("Ours/Decode/Transform");
BENCHMARK_TEMPLATE(Ours, TransformTable, kRoundTrip)->Name("Ours/RoundTrip/Transform");
BENCHMARK_TEMPLATE(Ours, ScoreTable, kEncode)->Name("Ours/Encode/Score20");
BENCHMARK_TEMPLATE(Ours, ScoreTable, kDecode)->Name("Ours/Decode/Score20");
BENCHMARK_TEMPLATE(Ours, ScoreTable, kRoundTrip)->Name("Ours/RoundTrip/Score20");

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

template <rt::Value (*Make)(), int kMode>
void Msgpack(benchmark::State& state) {
    msgpack::zone zone;
    msgpack::object object = ToMsgpack(Make(), zone);
    msgpack::sbuffer buffer(4096);
    msgpack::pack(buffer, object);
    auto start = Clock::now();
    for (auto _ : state) {
        if (kMode & kEncode) {
            buffer.clear();
            msgpack::pack(buffer, object);
        }
        if (kMode & kDecode) {
            msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
            benchmark::DoNotOptimize(handle.get());
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state, buffer.size(), start);
    // msgpack keeps no widths and packs whole floats as integers, so its own
    // round trip is checked against its own bytes rather than the input object.
    msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
    msgpack::sbuffer again;
    msgpack::pack(again, handle.get());
    if (again.size() != buffer.size() ||
        std::memcmp(again.data(), buffer.data(), buffer.size()) != 0) {
        state.SkipWithError("round trip differs");
    }
}

BENCHMARK_TEMPLATE(Msgpack, TransformTable, kEncode)->Name("Msgpack/Encode/Transform");
BENCHMARK_TEMPLATE(Msgpack, TransformTable, kDecode)->Name("Msgpack/Decode/Transform");
BENCHMARK_TEMPLATE(Msgpack, TransformTable, kRoundTrip)->Name("Msgpack/RoundTrip/Transform");
BENCHMARK_TEMPLATE(Msgpack, ScoreTable, kEncode)->Name("Msgpack/Encode/Score20");
BENCHMARK_TEMPLATE(Msgpack, ScoreTable, kDecode)->Name("Msgpack/Decode/Score20");
BENCHMARK_TEMPLATE(Msgpack, ScoreTable, kRoundTrip)->Name("Msgpack/RoundTrip/Score20");

#endif

}  // namespace

BENCHMARK_MAIN();
