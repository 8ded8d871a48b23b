// Encode, decode and round trip of the two tables the battle sends most: a
// transform event and a score table, in our codec and in msgpack-c. Counters:
// `bytes` is the encoded size, `ns_per_roundtrip` the time of one
// encode + decode (or of the one operation a benchmark names).

#include <benchmark/benchmark.h>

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

rt::Value TransformTable() { return test::realtime::TransformTable(); }
rt::Value ScoreTable() { return test::realtime::ScoreTable(); }

void Report(benchmark::State& state, size_t bytes) {
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["ns_per_roundtrip"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <rt::Value (*Make)()>
void OurEncode(benchmark::State& state) {
    rt::Value v = Make();
    std::vector<uint8_t> buffer;
    buffer.reserve(4096);
    for (auto _ : state) {
        buffer.clear();
        rt::EncodeValue(v, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state, buffer.size());
}

template <rt::Value (*Make)()>
void OurDecode(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    rt::EncodeValue(Make(), bytes);
    for (auto _ : state) {
        rt::Value v;
        rt::DecodeValue(bytes, v);
        benchmark::DoNotOptimize(v);
    }
    Report(state, bytes.size());
}

template <rt::Value (*Make)()>
void OurRoundTrip(benchmark::State& state) {
    rt::Value v = Make();
    std::vector<uint8_t> buffer;
    buffer.reserve(4096);
    for (auto _ : state) {
        buffer.clear();
        rt::EncodeValue(v, buffer);
        rt::Value back;
        rt::DecodeValue(buffer, back);
        benchmark::DoNotOptimize(back);
    }
    rt::Value back;
    if (!rt::DecodeValue(buffer, back) || !(back == v)) state.SkipWithError("round trip differs");
    Report(state, buffer.size());
}

BENCHMARK_TEMPLATE(OurEncode, TransformTable)->Name("Ours/Encode/Transform");
BENCHMARK_TEMPLATE(OurDecode, TransformTable)->Name("Ours/Decode/Transform");
BENCHMARK_TEMPLATE(OurRoundTrip, TransformTable)->Name("Ours/RoundTrip/Transform");
BENCHMARK_TEMPLATE(OurEncode, ScoreTable)->Name("Ours/Encode/Score20");
BENCHMARK_TEMPLATE(OurDecode, ScoreTable)->Name("Ours/Decode/Score20");
BENCHMARK_TEMPLATE(OurRoundTrip, ScoreTable)->Name("Ours/RoundTrip/Score20");

#ifdef SHOOTER_HAVE_MSGPACK

// The same tables as msgpack objects. msgpack has no widths of its own, so
// integers take its smallest form and only float and double stay apart.
msgpack::object ToMsgpack(const rt::Value& v, msgpack::zone& zone);

msgpack::object KeyToMsgpack(const rt::Key& k, msgpack::zone& zone) {
    switch (k.Type()) {
        case rt::KeyType::Byte: return msgpack::object(k.AsByte(), zone);
        case rt::KeyType::Int16: return msgpack::object(k.AsInt16(), zone);
        case rt::KeyType::Int32: return msgpack::object(k.AsInt32(), zone);
        case rt::KeyType::String: return msgpack::object(k.AsString(), zone);
    }
    return {};
}

msgpack::object ToMsgpack(const rt::Value& v, msgpack::zone& zone) {
    using T = rt::ValueType;
    switch (v.Type()) {
        case T::Null: return {};
        case T::Bool: return msgpack::object(v.As<bool>(), zone);
        case T::Byte: return msgpack::object(v.As<uint8_t>(), zone);
        case T::Int16: return msgpack::object(v.As<int16_t>(), zone);
        case T::Int32: return msgpack::object(v.As<int32_t>(), zone);
        case T::Int64: return msgpack::object(v.As<int64_t>(), zone);
        case T::Float: return msgpack::object(v.As<float>(), zone);
        case T::Double: return msgpack::object(v.As<double>(), zone);
        case T::String: return msgpack::object(v.As<std::string>(), zone);
        case T::ObjectArray: {
            const auto& a = v.As<rt::ObjectArray>();
            msgpack::object o;
            o.type = msgpack::type::ARRAY;
            o.via.array.size = static_cast<uint32_t>(a.size());
            o.via.array.ptr = static_cast<msgpack::object*>(
                zone.allocate_align(sizeof(msgpack::object) * a.size()));
            for (size_t i = 0; i < a.size(); ++i) o.via.array.ptr[i] = ToMsgpack(a[i], zone);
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
        default: return {};  // the benchmark tables hold no other types
    }
}

template <rt::Value (*Make)()>
struct MsgpackInput {
    msgpack::zone zone;
    msgpack::object object = ToMsgpack(Make(), zone);
};

template <rt::Value (*Make)()>
void MsgpackEncode(benchmark::State& state) {
    MsgpackInput<Make> in;
    msgpack::sbuffer buffer(4096);
    for (auto _ : state) {
        buffer.clear();
        msgpack::pack(buffer, in.object);
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state, buffer.size());
}

template <rt::Value (*Make)()>
void MsgpackDecode(benchmark::State& state) {
    MsgpackInput<Make> in;
    msgpack::sbuffer buffer(4096);
    msgpack::pack(buffer, in.object);
    for (auto _ : state) {
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(handle.get());
    }
    Report(state, buffer.size());
}

template <rt::Value (*Make)()>
void MsgpackRoundTrip(benchmark::State& state) {
    MsgpackInput<Make> in;
    msgpack::sbuffer buffer(4096);
    for (auto _ : state) {
        buffer.clear();
        msgpack::pack(buffer, in.object);
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(handle.get());
    }
    // msgpack keeps no widths and packs whole floats as integers, so its own
    // round trip is checked against its own bytes rather than the input object.
    msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
    msgpack::sbuffer again;
    msgpack::pack(again, handle.get());
    if (again.size() != buffer.size() ||
        std::memcmp(again.data(), buffer.data(), buffer.size()) != 0) {
        state.SkipWithError("round trip differs");
    }
    Report(state, buffer.size());
}

BENCHMARK_TEMPLATE(MsgpackEncode, TransformTable)->Name("Msgpack/Encode/Transform");
BENCHMARK_TEMPLATE(MsgpackDecode, TransformTable)->Name("Msgpack/Decode/Transform");
BENCHMARK_TEMPLATE(MsgpackRoundTrip, TransformTable)->Name("Msgpack/RoundTrip/Transform");
BENCHMARK_TEMPLATE(MsgpackEncode, ScoreTable)->Name("Msgpack/Encode/Score20");
BENCHMARK_TEMPLATE(MsgpackDecode, ScoreTable)->Name("Msgpack/Decode/Score20");
BENCHMARK_TEMPLATE(MsgpackRoundTrip, ScoreTable)->Name("Msgpack/RoundTrip/Score20");

#endif

}  // namespace

BENCHMARK_MAIN();
