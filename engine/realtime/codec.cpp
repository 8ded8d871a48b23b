#include "engine/realtime/codec.h"

#include <bit>
#include <cstring>
#include <limits>

#include <fmt/format.h>

// Sections: [errors] [writer] [encoding values] [encoding messages]
//           [reader] [decoding values] [decoding messages]

namespace engine::realtime {

using L = CodecLimits;

// [errors] --------------------------------------------------------------------

std::string_view CodecErrorName(CodecError error) {
    static constexpr std::string_view kNames[] = {
        "no error",         "truncated",          "message too large", "unknown tag",
        "unknown message",  "nested too deep",    "too many elements", "string too long",
        "too many values",  "bad table key",      "duplicate key",     "number out of range",
        "bad padding bits", "wrong type",         "nested secret mark", "trailing bytes",
    };
    auto i = static_cast<size_t>(error);
    return i < std::size(kNames) ? kNames[i] : "unknown error";
}

std::string CodecResult::Message() const {
    if (error == CodecError::None) return "ok";
    return fmt::format("{} at byte {}", CodecErrorName(error), offset);
}

// [writer] --------------------------------------------------------------------

namespace {

// Writes straight into the output vector through a raw cursor; the vector
// grows by doubling, and is cut to the written size at the end.
class WireWriter {
public:
    explicit WireWriter(std::vector<uint8_t>& out) : out_(out), start_(out.size()) {
        out_.resize(start_ + 128);
        Reset(start_);
    }

    CodecResult Finish() {
        size_t used = Used();
        if (error_ == CodecError::None && used - start_ > L::kMaxMessageBytes) {
            error_ = CodecError::MessageTooLarge;
        }
        out_.resize(error_ == CodecError::None ? used : start_);
        return {error_, 0};
    }

    bool Fail(CodecError e) {
        if (error_ == CodecError::None) error_ = e;
        return false;
    }

    bool Need(size_t n) {
        if (static_cast<size_t>(end_ - p_) >= n) return true;
        return Grow(n);
    }

    bool U8(uint8_t b) {
        if (!Need(1)) return false;
        *p_++ = b;
        return true;
    }

    bool TagVarint(uint8_t tag, uint64_t v) {
        if (!Need(11)) return false;
        *p_++ = tag;
        PutVarint(v);
        return true;
    }

    bool Varint(uint64_t v) {
        if (!Need(10)) return false;
        PutVarint(v);
        return true;
    }

    bool Bytes(const void* data, size_t n) {
        if (!Need(n)) return false;
        if (n) std::memcpy(p_, data, n);
        p_ += n;
        return true;
    }

    template <class T>
    bool Fixed(T v) {
        if (!Need(sizeof(T))) return false;
        PutFixed(v);
        return true;
    }

    template <class T>
    bool FixedArray(const std::vector<T>& v) {
        size_t n = v.size() * sizeof(T);
        if (!Need(n)) return false;
        if constexpr (std::endian::native == std::endian::little) {
            if (n) std::memcpy(p_, v.data(), n);
            p_ += n;
        } else {
            for (T x : v) PutFixed(x);
        }
        return true;
    }

    bool CountValue() {
        if (++values_ > L::kMaxValues) return Fail(CodecError::TooManyValues);
        return true;
    }

private:
    size_t Used() const { return static_cast<size_t>(p_ - out_.data()); }

    void Reset(size_t used) {
        p_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }

    bool Grow(size_t n) {
        size_t used = Used();
        // A little headroom past the limit so Finish reports the size error.
        if (used - start_ + n > L::kMaxMessageBytes + 16) return Fail(CodecError::MessageTooLarge);
        out_.resize(std::max(out_.size() * 2, used + n + 64));
        Reset(used);
        return true;
    }

    void PutVarint(uint64_t v) {
        while (v >= 0x80) {
            *p_++ = static_cast<uint8_t>(v | 0x80);
            v >>= 7;
        }
        *p_++ = static_cast<uint8_t>(v);
    }

    template <class T>
    void PutFixed(T v) {
        using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                                     std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        U u;
        std::memcpy(&u, &v, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i) *p_++ = static_cast<uint8_t>(u >> (8 * i));
    }

    std::vector<uint8_t>& out_;
    size_t start_;
    uint8_t* p_ = nullptr;
    uint8_t* end_ = nullptr;
    size_t values_ = 0;
    CodecError error_ = CodecError::None;
};

// [encoding values] -------------------------------------------------------------

bool WriteValue(WireWriter& w, const Value& v, int depth);

constexpr int64_t kSmallIntMin = wire::kSmallIntBias;
constexpr int64_t kSmallIntMax = wire::kSmallIntBias + 63;

// Signed integers: a small form folded into the tag where the type has one,
// else a sign tag and the magnitude as a varint.
bool WriteSigned(WireWriter& w, int64_t x, uint8_t tag, int smallBase) {
    if (smallBase >= 0 && x >= kSmallIntMin && x <= kSmallIntMax) {
        return w.U8(static_cast<uint8_t>(smallBase + (x - kSmallIntMin)));
    }
    if (x >= 0) return w.TagVarint(tag, static_cast<uint64_t>(x));
    return w.TagVarint(static_cast<uint8_t>(tag + 1), static_cast<uint64_t>(-1 - x));
}

bool WriteString(WireWriter& w, std::string_view s) {
    if (s.size() > L::kMaxStringBytes) return w.Fail(CodecError::StringTooLong);
    if (s.size() < 32) {
        if (!w.U8(static_cast<uint8_t>(wire::kShortString + s.size()))) return false;
    } else if (!w.TagVarint(wire::kString, s.size())) {
        return false;
    }
    return w.Bytes(s.data(), s.size());
}

bool WriteCount(WireWriter& w, uint8_t tag, size_t n) {
    if (n > L::kMaxElements) return w.Fail(CodecError::TooManyElements);
    return w.TagVarint(tag, n);
}

template <class T>
bool WriteFixedArray(WireWriter& w, uint8_t tag, const std::vector<T>& v) {
    return WriteCount(w, tag, v.size()) && w.FixedArray(v);
}

bool WriteKey(WireWriter& w, const Key& k) {
    switch (k.Type()) {
        case KeyType::Byte: {
            uint8_t b = k.AsByte();
            if (b < 48) return w.U8(static_cast<uint8_t>(wire::kSmallByte + b));
            return w.U8(wire::kByte) && w.U8(b);
        }
        case KeyType::Int16: return WriteSigned(w, k.AsInt16(), wire::kInt16, wire::kSmallInt16);
        case KeyType::Int32: return WriteSigned(w, k.AsInt32(), wire::kInt32, wire::kSmallInt32);
        case KeyType::String: return WriteString(w, k.AsString());
    }
    return w.Fail(CodecError::BadKey);
}

bool WriteTable(WireWriter& w, const Table& t, int depth) {
    if (depth + 1 > L::kMaxDepth) return w.Fail(CodecError::TooDeep);
    size_t n = t.Size();
    bool byteKeys = true;
    for (const auto& e : t) {
        if (!e.key.IsByte()) {
            byteKeys = false;
            break;
        }
    }
    if (byteKeys) {
        // Byte-keyed tables are the common case: raw key bytes, no key tags.
        if (n < 16) {
            if (!w.U8(static_cast<uint8_t>(wire::kSmallByteTable + n))) return false;
        } else if (!WriteCount(w, wire::kByteTable, n)) {
            return false;
        }
        for (const auto& e : t) {
            if (!w.U8(e.key.AsByte()) || !WriteValue(w, e.value, depth + 1)) return false;
        }
        return true;
    }
    if (!WriteCount(w, wire::kTable, n)) return false;
    for (const auto& e : t) {
        if (!WriteKey(w, e.key) || !WriteValue(w, e.value, depth + 1)) return false;
    }
    return true;
}

bool WriteValue(WireWriter& w, const Value& v, int depth) {
    if (!w.CountValue()) return false;
    if (v.IsSecret() && !w.U8(wire::kSecret)) return false;
    const auto& s = v.Data();
    switch (v.Type()) {
        case ValueType::Null: return w.U8(wire::kNull);
        case ValueType::Bool: return w.U8(*std::get_if<bool>(&s) ? wire::kTrue : wire::kFalse);
        case ValueType::Byte: {
            uint8_t b = *std::get_if<uint8_t>(&s);
            if (b < 48) return w.U8(static_cast<uint8_t>(wire::kSmallByte + b));
            return w.U8(wire::kByte) && w.U8(b);
        }
        case ValueType::Int16:
            return WriteSigned(w, *std::get_if<int16_t>(&s), wire::kInt16, wire::kSmallInt16);
        case ValueType::Int32:
            return WriteSigned(w, *std::get_if<int32_t>(&s), wire::kInt32, wire::kSmallInt32);
        case ValueType::Int64: return WriteSigned(w, *std::get_if<int64_t>(&s), wire::kInt64, -1);
        case ValueType::Float: return w.U8(wire::kFloat) && w.Fixed(*std::get_if<float>(&s));
        case ValueType::Double: return w.U8(wire::kDouble) && w.Fixed(*std::get_if<double>(&s));
        case ValueType::String: return WriteString(w, *std::get_if<std::string>(&s));
        case ValueType::ByteArray: {
            const auto& a = *std::get_if<ByteArray>(&s);
            return w.TagVarint(wire::kByteArray, a.size()) && w.Bytes(a.data(), a.size());
        }
        case ValueType::Int16Array:
            return WriteFixedArray(w, wire::kInt16Array, *std::get_if<Int16Array>(&s));
        case ValueType::Int32Array:
            return WriteFixedArray(w, wire::kInt32Array, *std::get_if<Int32Array>(&s));
        case ValueType::Int64Array:
            return WriteFixedArray(w, wire::kInt64Array, *std::get_if<Int64Array>(&s));
        case ValueType::FloatArray:
            return WriteFixedArray(w, wire::kFloatArray, *std::get_if<FloatArray>(&s));
        case ValueType::DoubleArray:
            return WriteFixedArray(w, wire::kDoubleArray, *std::get_if<DoubleArray>(&s));
        case ValueType::StringArray: {
            const auto& a = *std::get_if<StringArray>(&s);
            if (!WriteCount(w, wire::kStringArray, a.size())) return false;
            for (const auto& e : a) {
                if (e.size() > L::kMaxStringBytes) return w.Fail(CodecError::StringTooLong);
                if (!w.CountValue() || !w.Varint(e.size()) || !w.Bytes(e.data(), e.size())) {
                    return false;
                }
            }
            return true;
        }
        case ValueType::BoolArray: {
            const auto& a = *std::get_if<BoolArray>(&s);
            if (!WriteCount(w, wire::kBoolArray, a.size())) return false;
            for (size_t i = 0; i < a.size(); i += 8) {
                uint8_t bits = 0;
                for (size_t j = 0; j < 8 && i + j < a.size(); ++j) {
                    if (a[i + j]) bits |= static_cast<uint8_t>(1u << j);
                }
                if (!w.U8(bits)) return false;
            }
            return true;
        }
        case ValueType::ObjectArray: {
            if (depth + 1 > L::kMaxDepth) return w.Fail(CodecError::TooDeep);
            const auto& a = *std::get_if<ObjectArray>(&s);
            if (!WriteCount(w, wire::kObjectArray, a.size())) return false;
            for (const auto& e : a) {
                if (!WriteValue(w, e, depth + 1)) return false;
            }
            return true;
        }
        case ValueType::Table: return WriteTable(w, *std::get_if<Table>(&s), depth);
    }
    return w.Fail(CodecError::UnknownTag);
}

// [encoding messages] -----------------------------------------------------------

bool WriteTime(WireWriter& w, int64_t ms) { return w.Varint(static_cast<uint64_t>(std::max<int64_t>(ms, 0))); }

bool WriteTableValue(WireWriter& w, const Table& t) { return w.CountValue() && WriteTable(w, t, 0); }

bool WriteMessage(WireWriter& w, const ConnectRequest& m) {
    if (!w.U8(wire::kConnectRequest) || !w.U8(m.protocolVersion) || !WriteTime(w, m.clientTimeMs) ||
        !w.CountValue() || !WriteString(w, m.appId) || !w.U8(m.connectData ? 1 : 0)) {
        return false;
    }
    return !m.connectData || WriteValue(w, *m.connectData, 0);
}

bool WriteMessage(WireWriter& w, const ConnectAccept& m) {
    return w.U8(wire::kConnectAccept) && WriteTime(w, m.clientTimeMs) && WriteTime(w, m.serverTimeMs);
}

bool WriteMessage(WireWriter& w, const DisconnectNotice& m) {
    return w.U8(wire::kDisconnect) && w.U8(static_cast<uint8_t>(m.reason)) && w.CountValue() &&
           WriteString(w, m.message);
}

bool WriteOperationRequest(WireWriter& w, uint8_t code, const Table& parameters) {
    return w.U8(wire::kOperationRequest) && w.U8(code) && WriteTableValue(w, parameters);
}

bool WriteOperationResponse(WireWriter& w, uint8_t code, int16_t returnCode,
                            std::string_view debugMessage, const Table& parameters) {
    return w.U8(wire::kOperationResponse) && w.U8(code) && w.Fixed(returnCode) &&
           w.CountValue() && WriteString(w, debugMessage) && WriteTableValue(w, parameters);
}

bool WriteEvent(WireWriter& w, uint8_t code, const Table& parameters) {
    return w.U8(wire::kEvent) && w.U8(code) && WriteTableValue(w, parameters);
}

bool WriteMessage(WireWriter& w, const OperationRequest& m) {
    return WriteOperationRequest(w, m.code, m.parameters);
}

bool WriteMessage(WireWriter& w, const OperationResponse& m) {
    return WriteOperationResponse(w, m.code, m.returnCode, m.debugMessage, m.parameters);
}

bool WriteMessage(WireWriter& w, const EventData& m) { return WriteEvent(w, m.code, m.parameters); }

bool WriteMessage(WireWriter& w, const Ping& m) {
    return w.U8(wire::kPing) && WriteTime(w, m.clientTimeMs);
}

bool WriteMessage(WireWriter& w, const Pong& m) {
    return w.U8(wire::kPong) && WriteTime(w, m.clientTimeMs) && WriteTime(w, m.serverTimeMs);
}

}  // namespace

CodecResult EncodeValue(const Value& value, std::vector<uint8_t>& out) {
    WireWriter w(out);
    WriteValue(w, value, 0);
    return w.Finish();
}

size_t EncodedSize(const Value& value) {
    std::vector<uint8_t> scratch;
    return EncodeValue(value, scratch) ? scratch.size() : 0;
}

CodecResult EncodeMessage(const Message& message, std::vector<uint8_t>& out) {
    WireWriter w(out);
    std::visit([&](const auto& m) { WriteMessage(w, m); }, message);
    return w.Finish();
}

CodecResult EncodeOperationRequest(uint8_t code, const Table& parameters,
                                   std::vector<uint8_t>& out) {
    WireWriter w(out);
    WriteOperationRequest(w, code, parameters);
    return w.Finish();
}

CodecResult EncodeOperationResponse(uint8_t code, int16_t returnCode,
                                    std::string_view debugMessage, const Table& parameters,
                                    std::vector<uint8_t>& out) {
    WireWriter w(out);
    WriteOperationResponse(w, code, returnCode, debugMessage, parameters);
    return w.Finish();
}

CodecResult EncodeEvent(uint8_t code, const Table& parameters, std::vector<uint8_t>& out) {
    WireWriter w(out);
    WriteEvent(w, code, parameters);
    return w.Finish();
}

// [reader] --------------------------------------------------------------------

// Reads from a bounded span; every read checks what is left first. A friend
// of Table and Value so that decoded entries are built in place.
class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> in)
        : begin_(in.data()), p_(in.data()), end_(in.data() + in.size()) {}

    CodecResult Result() const { return {error_, offset_}; }

    bool Fail(CodecError e) {
        if (error_ == CodecError::None) {
            error_ = e;
            offset_ = static_cast<size_t>(p_ - begin_);
        }
        return false;
    }

    bool AtEnd() const { return p_ == end_; }
    bool ExpectEnd() { return AtEnd() || Fail(CodecError::TrailingBytes); }

    bool U8(uint8_t& out) {
        if (p_ == end_) return Fail(CodecError::Truncated);
        out = *p_++;
        return true;
    }

    template <class T>
    bool Fixed(T& out) {
        if (Left() < sizeof(T)) return Fail(CodecError::Truncated);
        using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                                     std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(static_cast<U>(p_[i]) << (8 * i));
        p_ += sizeof(T);
        std::memcpy(&out, &u, sizeof(T));
        return true;
    }

    bool Varint(uint64_t& out) {
        if (p_ != end_ && *p_ < 0x80) {
            out = *p_++;
            return true;
        }
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_) return Fail(CodecError::Truncated);
            uint8_t b = *p_++;
            // The tenth byte may only carry the top bit of a 64-bit value.
            if (shift == 63 && b > 1) return Fail(CodecError::OutOfRange);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (b < 0x80) {
                out = v;
                return true;
            }
        }
        return Fail(CodecError::OutOfRange);
    }

    bool Time(int64_t& out) {
        uint64_t v;
        if (!Varint(v)) return false;
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Fail(CodecError::OutOfRange);
        }
        out = static_cast<int64_t>(v);
        return true;
    }

    bool ReadValue(Value& out, int depth);
    bool ReadString(std::string& out);
    bool ReadTable(Table& out);

private:
    size_t Left() const { return static_cast<size_t>(end_ - p_); }

    bool CountValue() {
        if (++values_ > L::kMaxValues) return Fail(CodecError::TooManyValues);
        return true;
    }

    // An element count: within the limit, and no more elements than the
    // bytes left could hold at `minBytes` each (so nothing huge is reserved).
    bool Count(size_t& n, size_t minBytes) {
        uint64_t v;
        if (!Varint(v)) return false;
        if (v > L::kMaxElements) return Fail(CodecError::TooManyElements);
        if (v * minBytes > Left()) return Fail(CodecError::Truncated);
        n = static_cast<size_t>(v);
        return true;
    }

    bool Container(int depth) {
        if (depth + 1 > L::kMaxDepth) return Fail(CodecError::TooDeep);
        return true;
    }

    bool Signed(uint8_t tag, uint8_t positiveTag, int64_t max, int64_t& out) {
        uint64_t v;
        if (!Varint(v)) return false;
        if (v > static_cast<uint64_t>(max)) return Fail(CodecError::OutOfRange);
        out = tag == positiveTag ? static_cast<int64_t>(v) : -1 - static_cast<int64_t>(v);
        return true;
    }

    bool StringBody(std::string& out, size_t n) {
        if (n > L::kMaxStringBytes) return Fail(CodecError::StringTooLong);
        if (n > Left()) return Fail(CodecError::Truncated);
        out.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    template <class T>
    bool FixedArray(Value::Storage& s) {
        size_t n;
        if (!Count(n, sizeof(T))) return false;
        auto& a = s.emplace<std::vector<T>>(n);
        if constexpr (std::endian::native == std::endian::little) {
            if (n) std::memcpy(a.data(), p_, n * sizeof(T));
            p_ += n * sizeof(T);
        } else {
            for (auto& x : a) Fixed(x);
        }
        return true;
    }

    bool ReadKey(Key& out);
    bool ByteTableBody(Table& t, size_t n, int depth);
    bool TableBody(Table& t, int depth);

    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
    size_t values_ = 0;
    CodecError error_ = CodecError::None;
    size_t offset_ = 0;
};

// [decoding values] ------------------------------------------------------------

bool WireReader::ReadValue(Value& out, int depth) {
    if (!CountValue()) return false;
    uint8_t tag;
    if (!U8(tag)) return false;
    auto& s = out.v_;
    if (tag >= wire::kSmallInt16) {
        s.emplace<int16_t>(static_cast<int16_t>(tag - wire::kSmallInt16 + wire::kSmallIntBias));
        return true;
    }
    if (tag >= wire::kSmallInt32) {
        s.emplace<int32_t>(tag - wire::kSmallInt32 + wire::kSmallIntBias);
        return true;
    }
    if (tag >= wire::kSmallByte) {
        s.emplace<uint8_t>(static_cast<uint8_t>(tag - wire::kSmallByte));
        return true;
    }
    if (tag >= wire::kSmallByteTable) {
        if (!Container(depth)) return false;
        size_t n = tag - wire::kSmallByteTable;
        if (n * 2 > Left()) return Fail(CodecError::Truncated);
        return ByteTableBody(s.emplace<Table>(), n, depth);
    }
    if (tag >= wire::kShortString) {
        return StringBody(s.emplace<std::string>(), tag - wire::kShortString);
    }
    int64_t x;
    switch (tag) {
        case wire::kNull: return true;
        case wire::kFalse: s.emplace<bool>(false); return true;
        case wire::kTrue: s.emplace<bool>(true); return true;
        case wire::kByte: {
            uint8_t b;
            if (!U8(b)) return false;
            s.emplace<uint8_t>(b);
            return true;
        }
        case wire::kInt16:
        case wire::kInt16Negative:
            if (!Signed(tag, wire::kInt16, std::numeric_limits<int16_t>::max(), x)) return false;
            s.emplace<int16_t>(static_cast<int16_t>(x));
            return true;
        case wire::kInt32:
        case wire::kInt32Negative:
            if (!Signed(tag, wire::kInt32, std::numeric_limits<int32_t>::max(), x)) return false;
            s.emplace<int32_t>(static_cast<int32_t>(x));
            return true;
        case wire::kInt64:
        case wire::kInt64Negative:
            if (!Signed(tag, wire::kInt64, std::numeric_limits<int64_t>::max(), x)) return false;
            s.emplace<int64_t>(x);
            return true;
        case wire::kFloat: {
            float f;
            if (!Fixed(f)) return false;
            s.emplace<float>(f);
            return true;
        }
        case wire::kDouble: {
            double d;
            if (!Fixed(d)) return false;
            s.emplace<double>(d);
            return true;
        }
        case wire::kString: {
            uint64_t n;
            if (!Varint(n)) return false;
            if (n > L::kMaxStringBytes) return Fail(CodecError::StringTooLong);
            return StringBody(s.emplace<std::string>(), static_cast<size_t>(n));
        }
        case wire::kByteArray: {
            uint64_t n;
            if (!Varint(n)) return false;
            if (n > Left()) return Fail(CodecError::Truncated);
            s.emplace<ByteArray>(p_, p_ + n);
            p_ += n;
            return true;
        }
        case wire::kInt16Array: return FixedArray<int16_t>(s);
        case wire::kInt32Array: return FixedArray<int32_t>(s);
        case wire::kInt64Array: return FixedArray<int64_t>(s);
        case wire::kFloatArray: return FixedArray<float>(s);
        case wire::kDoubleArray: return FixedArray<double>(s);
        case wire::kStringArray: {
            size_t n;
            if (!Count(n, 1)) return false;
            auto& a = s.emplace<StringArray>(n);
            for (auto& e : a) {
                uint64_t len;
                if (!CountValue() || !Varint(len)) return false;
                if (len > L::kMaxStringBytes) return Fail(CodecError::StringTooLong);
                if (!StringBody(e, static_cast<size_t>(len))) return false;
            }
            return true;
        }
        case wire::kBoolArray: {
            size_t n;
            if (!Count(n, 0)) return false;
            size_t bytes = (n + 7) / 8;
            if (bytes > Left()) return Fail(CodecError::Truncated);
            // Unused bits must be zero so that each array has one encoding.
            if (n % 8 && (p_[bytes - 1] >> (n % 8)) != 0) return Fail(CodecError::BadPadding);
            auto& a = s.emplace<BoolArray>(n);
            for (size_t i = 0; i < n; ++i) a[i] = (p_[i / 8] >> (i % 8)) & 1;
            p_ += bytes;
            return true;
        }
        case wire::kObjectArray: {
            if (!Container(depth)) return false;
            size_t n;
            if (!Count(n, 1)) return false;
            auto& a = s.emplace<ObjectArray>(n);
            for (auto& e : a) {
                if (!ReadValue(e, depth + 1)) return false;
            }
            return true;
        }
        case wire::kTable: {
            if (!Container(depth)) return false;
            return TableBody(s.emplace<Table>(), depth);
        }
        case wire::kByteTable: {
            if (!Container(depth)) return false;
            size_t n;
            if (!Count(n, 2)) return false;
            return ByteTableBody(s.emplace<Table>(), n, depth);
        }
        case wire::kSecret: {
            if (p_ != end_ && *p_ == wire::kSecret) return Fail(CodecError::NestedSecret);
            // The mark is not a value of its own.
            --values_;
            if (!ReadValue(out, depth)) return false;
            out.secret_ = true;
            return true;
        }
        default:
            --p_;
            return Fail(CodecError::UnknownTag);
    }
}

bool WireReader::ReadKey(Key& out) {
    const uint8_t* at = p_;
    Value v;
    if (p_ != end_ && (*p_ == wire::kSecret || *p_ == wire::kNull)) return Fail(CodecError::BadKey);
    if (!ReadValue(v, L::kMaxDepth)) {
        // A container tag fails the depth check; report it as what it is.
        if (error_ == CodecError::TooDeep) {
            error_ = CodecError::BadKey;
            offset_ = static_cast<size_t>(at - begin_);
        }
        return false;
    }
    switch (v.Type()) {
        case ValueType::Byte: out = Key(*v.If<uint8_t>()); return true;
        case ValueType::Int16: out = Key(*v.If<int16_t>()); return true;
        case ValueType::Int32: out = Key(*v.If<int32_t>()); return true;
        case ValueType::String: out = Key(std::move(*v.If<std::string>())); return true;
        default:
            p_ = at;
            return Fail(CodecError::BadKey);
    }
}

bool WireReader::ByteTableBody(Table& t, size_t n, int depth) {
    // More than 256 byte keys must repeat one.
    if (n > 256) return Fail(CodecError::DuplicateKey);
    t.Reserve(n);
    uint64_t seen[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        uint8_t k;
        if (!U8(k)) return false;
        uint64_t bit = uint64_t{1} << (k & 63);
        if (seen[k >> 6] & bit) {
            --p_;
            return Fail(CodecError::DuplicateKey);
        }
        seen[k >> 6] |= bit;
        if (!ReadValue(t.AppendUnchecked(Key(k)), depth + 1)) return false;
    }
    return true;
}

bool WireReader::TableBody(Table& t, int depth) {
    size_t n;
    if (!Count(n, 2)) return false;
    t.Reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* at = p_;
        Key key(uint8_t{0});
        if (!ReadKey(key)) return false;
        Value* slot = t.AppendUnique(std::move(key));
        if (!slot) {
            p_ = at;
            return Fail(CodecError::DuplicateKey);
        }
        if (!ReadValue(*slot, depth + 1)) return false;
    }
    return true;
}

bool WireReader::ReadString(std::string& out) {
    if (!CountValue()) return false;
    uint8_t tag;
    if (!U8(tag)) return false;
    if (tag >= wire::kShortString && tag < wire::kSmallByteTable) {
        return StringBody(out, tag - wire::kShortString);
    }
    if (tag != wire::kString) {
        --p_;
        return Fail(CodecError::WrongType);
    }
    uint64_t n;
    if (!Varint(n)) return false;
    if (n > L::kMaxStringBytes) return Fail(CodecError::StringTooLong);
    return StringBody(out, static_cast<size_t>(n));
}

bool WireReader::ReadTable(Table& out) {
    Value v;
    const uint8_t* at = p_;
    if (!ReadValue(v, 0)) return false;
    if (auto* t = v.If<Table>()) {
        out = std::move(*t);
        return true;
    }
    p_ = at;
    return Fail(CodecError::WrongType);
}

CodecResult DecodeValue(std::span<const uint8_t> input, Value& out) {
    out = Value();
    if (input.size() > L::kMaxMessageBytes) return {CodecError::MessageTooLarge, 0};
    WireReader r(input);
    if (r.ReadValue(out, 0)) r.ExpectEnd();
    return r.Result();
}

// [decoding messages] -----------------------------------------------------------

namespace {

bool ReadMessage(WireReader& r, Message& out) {
    uint8_t kind;
    if (!r.U8(kind)) return false;
    switch (kind) {
        case wire::kConnectRequest: {
            auto& m = out.emplace<ConnectRequest>();
            uint8_t hasData;
            if (!r.U8(m.protocolVersion) || !r.Time(m.clientTimeMs) || !r.ReadString(m.appId) ||
                !r.U8(hasData)) {
                return false;
            }
            if (hasData > 1) return r.Fail(CodecError::OutOfRange);
            if (hasData) return r.ReadValue(m.connectData.emplace(), 0);
            return true;
        }
        case wire::kConnectAccept: {
            auto& m = out.emplace<ConnectAccept>();
            return r.Time(m.clientTimeMs) && r.Time(m.serverTimeMs);
        }
        case wire::kDisconnect: {
            auto& m = out.emplace<DisconnectNotice>();
            uint8_t reason;
            if (!r.U8(reason)) return false;
            if (reason < 1 || reason > 3) return r.Fail(CodecError::OutOfRange);
            m.reason = static_cast<DisconnectReason>(reason);
            return r.ReadString(m.message);
        }
        case wire::kOperationRequest: {
            auto& m = out.emplace<OperationRequest>();
            return r.U8(m.code) && r.ReadTable(m.parameters);
        }
        case wire::kOperationResponse: {
            auto& m = out.emplace<OperationResponse>();
            return r.U8(m.code) && r.Fixed(m.returnCode) && r.ReadString(m.debugMessage) &&
                   r.ReadTable(m.parameters);
        }
        case wire::kEvent: {
            auto& m = out.emplace<EventData>();
            return r.U8(m.code) && r.ReadTable(m.parameters);
        }
        case wire::kPing: return r.Time(out.emplace<Ping>().clientTimeMs);
        case wire::kPong: {
            auto& m = out.emplace<Pong>();
            return r.Time(m.clientTimeMs) && r.Time(m.serverTimeMs);
        }
        default:
            return r.Fail(CodecError::UnknownMessage);
    }
}

}  // namespace

CodecResult DecodeMessage(std::span<const uint8_t> input, Message& out) {
    if (input.size() > L::kMaxMessageBytes) return {CodecError::MessageTooLarge, 0};
    WireReader r(input);
    if (ReadMessage(r, out)) r.ExpectEnd();
    return r.Result();
}

}  // namespace engine::realtime
