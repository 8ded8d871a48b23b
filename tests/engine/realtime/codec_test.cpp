#include "engine/realtime/codec.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/realtime_samples.h"

namespace engine::realtime {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Value& v) {
    Bytes out;
    auto r = EncodeValue(v, out);
    EXPECT_TRUE(r) << r.Message();
    return out;
}

Value RoundTrip(const Value& v) {
    Bytes bytes = Encode(v);
    Value back;
    auto r = DecodeValue(bytes, back);
    EXPECT_TRUE(r) << r.Message();
    return back;
}

Table EveryType() {
    return test::realtime::EveryTypeTable();
}

TEST(CodecTest, EveryValueTypeSurvivesARoundTripExactly) {
    Table sent = EveryType();
    Value back = RoundTrip(sent);
    ASSERT_EQ(back, Value(sent)) << back.ToString();
    const Table& t = back.As<Table>();
    EXPECT_EQ(t.Get<int16_t>(uint8_t{4}), -12345);
    EXPECT_EQ(t.GetIf<int32_t>(uint8_t{4}), nullptr);
    const auto& objects = t.Get<ObjectArray>(uint8_t{18});
    EXPECT_TRUE(objects[0].IsNull());
    EXPECT_TRUE(objects[4].IsNull());
    EXPECT_EQ(objects[1].Type(), ValueType::Int16);
    EXPECT_EQ(t.Get<Table>(uint8_t{19}).EntryAt(1).key.Type(), KeyType::Byte);
    EXPECT_EQ(t.Get<Table>(uint8_t{20}).EntryAt(1).key.AsInt32(), -70000);
    EXPECT_EQ(t.Get<Table>(uint8_t{21}).EntryAt(1).key.AsInt16(), -300);
    EXPECT_EQ(t.Get<Table>(uint8_t{22}).EntryAt(1).key.AsString(), "");
    const Table& mixed = t.Get<Table>(uint8_t{23});
    EXPECT_EQ(mixed.Get<std::string>(0), "int32 zero");
    EXPECT_EQ(mixed.Get<std::string>(uint8_t{0}), "byte zero");
    EXPECT_TRUE(t.At(uint8_t{24}).IsSecret());
    EXPECT_FALSE(t.At(uint8_t{9}).IsSecret());
}

TEST(CodecTest, IntegerBoundariesKeepValueAndType) {
    // Around the values folded into the tag byte and the type limits.
    const Value cases[] = {
        uint8_t{0},
        uint8_t{31},
        uint8_t{32},
        uint8_t{255},
        int16_t{-2},
        int16_t{-1},
        int16_t{0},
        int16_t{62},
        int16_t{63},
        int16_t{127},
        int16_t{128},
        int16_t{16383},
        int16_t{16384},
        int16_t{32767},
        int16_t{-32768},
        int32_t{-2},
        int32_t{-1},
        int32_t{62},
        int32_t{63},
        int32_t{16383},
        int32_t{16384},
        int32_t{1} << 30,
        std::numeric_limits<int32_t>::max(),
        std::numeric_limits<int32_t>::min(),
        int64_t{0},
        int64_t{-1},
        int64_t{3723456},
        (int64_t{1} << 56) - 1,
        int64_t{1} << 56,
        std::numeric_limits<int64_t>::max(),
        std::numeric_limits<int64_t>::min(),
    };
    for (const auto& v : cases) {
        SCOPED_TRACE(v.ToString());
        Value back = RoundTrip(v);
        EXPECT_EQ(back.Type(), v.Type());
        EXPECT_EQ(back, v);
        // The same inside a table, where more input follows the number.
        Value inTable = Table{{uint8_t{1}, v}, {uint8_t{2}, true}};
        EXPECT_EQ(RoundTrip(inTable), inTable);
    }
}

TEST(CodecTest, EveryByteKeyIsADistinctKey) {
    // Keys that share their low bits (1, 65, 129, 193) are no repeats.
    Table all;
    for (int k = 255; k >= 0; --k)
        all.Set(static_cast<uint8_t>(k), int16_t{static_cast<int16_t>(k)});
    Value back = RoundTrip(all);
    EXPECT_EQ(back, Value(all));
    Table four{{uint8_t{193}, 1}, {uint8_t{1}, 2}, {uint8_t{129}, 3}, {uint8_t{65}, 4}};
    EXPECT_EQ(RoundTrip(four), Value(four));
}

TEST(CodecTest, ShortStringsOfEveryLengthSurviveWhereverTheySit) {
    for (size_t n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += static_cast<char>('a' + i % 26);
        // Alone (the input ends with the string), then with more input after.
        EXPECT_EQ(RoundTrip(text), Value(text));
        Value rows = ObjectArray{Table{{uint8_t{1}, text}, {uint8_t{2}, int16_t{7}}},
                                 Table{{uint8_t{1}, std::string(n, 'z')}}};
        EXPECT_EQ(RoundTrip(rows), rows);
    }
}

TEST(CodecTest, FloatsKeepTheirBits) {
    const Value cases[] = {
        0.0f,
        1.0f,
        15.0f,
        16.0f,
        0.5f,
        14.999999f,
        -1.0f,
        std::numeric_limits<float>::quiet_NaN(),
        -0.0f,
        std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::denorm_min(),
        -0.0,
        std::numeric_limits<double>::lowest(),
    };
    for (const auto& v : cases) {
        SCOPED_TRACE(v.ToString());
        EXPECT_EQ(RoundTrip(v), v);
    }
}

TEST(CodecTest, MessagesRoundTrip) {
    for (const auto& m : test::realtime::SampleMessages()) {
        Bytes bytes;
        ASSERT_TRUE(EncodeMessage(m, bytes));
        Message back;
        auto r = DecodeMessage(bytes, back);
        ASSERT_TRUE(r) << r.Message();
        EXPECT_EQ(back, m) << "kind " << m.index();
    }
}

TEST(CodecTest, DirectEncodersMatchTheMessageForm) {
    Table params{{uint8_t{1}, 2.5f}};
    Bytes direct, viaMessage;
    ASSERT_TRUE(EncodeOperationResponse(7, -3, "no", params, direct));
    ASSERT_TRUE(EncodeMessage(OperationResponse{7, -3, "no", params}, viaMessage));
    EXPECT_EQ(direct, viaMessage);
    direct.clear();
    viaMessage.clear();
    ASSERT_TRUE(EncodeEvent(97, params, direct));
    ASSERT_TRUE(EncodeMessage(EventData{97, params}, viaMessage));
    EXPECT_EQ(direct, viaMessage);
}

TEST(CodecTest, EveryTruncationOfAMessageIsRejected) {
    Bytes bytes;
    ASSERT_TRUE(EncodeMessage(EventData{1, EveryType()}, bytes));
    for (size_t n = 0; n < bytes.size(); ++n) {
        Message m;
        auto r = DecodeMessage(std::span(bytes.data(), n), m);
        EXPECT_FALSE(r) << "prefix of " << n << " bytes decoded";
    }
}

struct Malformed {
    const char* name;
    Bytes bytes;
    CodecError error;
    bool message = false;  // decode as a message rather than a value
};

Bytes Nested(int depth) {
    Bytes b;
    for (int i = 0; i < depth; ++i) {
        b.push_back(wire::kObjectArray);
        b.push_back(1);
    }
    b.push_back(wire::kNull);
    return b;
}

// Arrays nested `depth - 1` deep around one small byte table {1: null}.
Bytes NestedRow(int depth) {
    Bytes b = Nested(depth - 1);
    b.pop_back();
    b.insert(b.end(), {wire::kSmallByteTable + 1, 1, wire::kNull});
    return b;
}

TEST(CodecTest, DecoderRejectsMalformedInput) {
    const Malformed cases[] = {
        {"empty input", {}, CodecError::Truncated},
        {"string runs past the end", {0x0C, 5, 'a', 'b'}, CodecError::Truncated},
        {"short string runs past the end", {0x25, 'a'}, CodecError::Truncated},
        {"float cut short", {0x0A, 1, 2, 3}, CodecError::Truncated},
        {"varint cut short", {0x08, 0x80, 0x80}, CodecError::Truncated},
        {"byte array longer than input", {0x0D, 0x90, 0x4E, 1}, CodecError::Truncated},
        {"array count above what is left", {0x15, 5, 0x00}, CodecError::Truncated},
        {"int16 array cut mid element", {0x0E, 2, 1, 0, 2}, CodecError::Truncated},
        {"byte table entry missing", {0x42, 1, 0x00}, CodecError::Truncated},
        {"string over 1 MiB", {0x0C, 0x81, 0x80, 0x40}, CodecError::StringTooLong},
        {"string length of 2^35",
         {0x0C, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
         CodecError::StringTooLong},
        {"string array element over 1 MiB", {0x13, 1, 0x81, 0x80, 0x40}, CodecError::StringTooLong},
        {"object array of 65537", {0x15, 0x81, 0x80, 0x04}, CodecError::TooManyElements},
        {"table of 2^20 entries", {0x16, 0x80, 0x80, 0x40}, CodecError::TooManyElements},
        {"bool array of 65537", {0x14, 0x81, 0x80, 0x04}, CodecError::TooManyElements},
        {"33 nested containers", Nested(33), CodecError::TooDeep},
        {"33 nested containers, the last a row of an array", NestedRow(33), CodecError::TooDeep},
        {"row of an array cut short", {0x15, 1, 0x42, 1, 0x00, 2}, CodecError::Truncated},
        {"row of an array shorter than its count", {0x15, 1, 0x42, 1}, CodecError::Truncated},
        {"duplicate byte key above 64",
         {0x43, 65, 0x00, 1, 0x00, 65, 0x00},
         CodecError::DuplicateKey},
        {"duplicate key in a row of an array",
         {0x15, 2, 0x41, 7, 0x00, 0x42, 7, 0x00, 7, 0x00},
         CodecError::DuplicateKey},
        {"two-byte int16 cut at the end", {0x04, 0x80}, CodecError::Truncated},
        {"two-byte int32 cut at the end", {0x06, 0x80}, CodecError::Truncated},
        {"stamp cut at the end", {0x08, 0xFF}, CodecError::Truncated},
        {"reserved tag", {0x19}, CodecError::UnknownTag},
        {"int16 of 32768", {0x04, 0x80, 0x80, 0x02}, CodecError::OutOfRange},
        {"int16 below -32768", {0x05, 0x80, 0x80, 0x02}, CodecError::OutOfRange},
        {"int32 of 2^31", {0x06, 0x80, 0x80, 0x80, 0x80, 0x08}, CodecError::OutOfRange},
        {"varint over 64 bits",
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         CodecError::OutOfRange},
        {"duplicate byte key", {0x42, 1, 0x00, 1, 0x00}, CodecError::DuplicateKey},
        {"duplicate string key",
         {0x16, 2, 0x21, 'a', 0x00, 0x21, 'a', 0x00},
         CodecError::DuplicateKey},
        {"byte table of 300 entries",
         [] {
             Bytes b{0x17, 0xAC, 0x02};
             for (int i = 0; i < 300; ++i)
                 b.insert(b.end(), {uint8_t(i), 0x00});
             return b;
         }(),
         CodecError::DuplicateKey},
        {"table key is a table", {0x16, 1, 0x40, 0x00}, CodecError::BadKey},
        {"table key is null", {0x16, 1, 0x00, 0x00}, CodecError::BadKey},
        {"table key is a float", {0x16, 1, 0x0A, 0, 0, 0, 0, 0x00}, CodecError::BadKey},
        {"bool array padding bits", {0x14, 3, 0xF8}, CodecError::BadPadding},
        {"secret of a secret", {0x18, 0x18, 0x00}, CodecError::NestedSecret},
        {"bytes after the value", {0x00, 0x00}, CodecError::TrailingBytes},
        {"unknown message kind", {0x09}, CodecError::UnknownMessage, true},
        {"operation parameters not a table", {0x04, 1, 0x00}, CodecError::WrongType, true},
        {"response message not a string", {0x05, 1, 0, 0, 0x50, 0x40}, CodecError::WrongType, true},
        {"event cut after its kind", {0x06}, CodecError::Truncated, true},
        {"response cut in its return code", {0x05, 1, 0}, CodecError::Truncated, true},
        {"disconnect reason 7", {0x03, 7, 0x20}, CodecError::OutOfRange, true},
        {"connect data flag 2", {0x01, 1, 0, 0x20, 2}, CodecError::OutOfRange, true},
        {"time above int64",
         {0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
         CodecError::OutOfRange,
         true},
        {"bytes after the message", {0x07, 0, 0}, CodecError::TrailingBytes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CodecResult r;
        if (c.message) {
            Message m;
            r = DecodeMessage(c.bytes, m);
        } else {
            Value v;
            r = DecodeValue(c.bytes, v);
        }
        EXPECT_EQ(r.error, c.error) << r.Message();
        EXPECT_LE(r.offset, c.bytes.size());
    }
}

TEST(CodecTest, ThirtyTwoNestedContainersAreAllowed) {
    Value v;
    EXPECT_TRUE(DecodeValue(Nested(32), v));
    EXPECT_TRUE(DecodeValue(NestedRow(32), v));
}

TEST(CodecTest, OversizedInputIsRejectedBeforeParsing) {
    Bytes bytes(CodecLimits::kMaxMessageBytes + 1, 0);
    Value v;
    EXPECT_EQ(DecodeValue(bytes, v).error, CodecError::MessageTooLarge);
    Message m;
    EXPECT_EQ(DecodeMessage(bytes, m).error, CodecError::MessageTooLarge);
}

TEST(CodecTest, DecoderCapsTheValuesOfOneMessage) {
    // 17 arrays of 65536 nulls: each array is within limits, the sum is not.
    ObjectArray outer(17, Value(ObjectArray(65536)));
    Bytes bytes;
    EXPECT_EQ(EncodeValue(Value(outer), bytes).error, CodecError::TooManyValues);
    bytes = {wire::kObjectArray, 17};
    for (int i = 0; i < 17; ++i) {
        bytes.insert(bytes.end(), {wire::kObjectArray, 0x80, 0x80, 0x04});
        bytes.insert(bytes.end(), 65536, wire::kNull);
    }
    Value v;
    EXPECT_EQ(DecodeValue(bytes, v).error, CodecError::TooManyValues);
}

Value NestedValue(int depth) {
    Value v;
    for (int i = 0; i < depth; ++i)
        v = Value(ObjectArray{v});
    return v;
}

TEST(CodecTest, EncoderRefusesWhatTheDecoderWouldReject) {
    struct Case {
        const char* name;
        Value value;
        CodecError error;
    };
    const Case cases[] = {
        {"32 nested containers", NestedValue(32), CodecError::None},
        {"33 nested containers", NestedValue(33), CodecError::TooDeep},
        {"65536 elements", Int16Array(65536), CodecError::None},
        {"65537 elements", Int16Array(65537), CodecError::TooManyElements},
        {"string of 1 MiB", std::string(1 << 20, 's'), CodecError::None},
        {"string over 1 MiB", std::string((1 << 20) + 1, 's'), CodecError::StringTooLong},
        {"byte array over 4 MiB", ByteArray((4 << 20) + 1), CodecError::MessageTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out{1, 2, 3};
        auto r = EncodeValue(c.value, out);
        EXPECT_EQ(r.error, c.error);
        if (c.error != CodecError::None) {
            EXPECT_EQ(out, (Bytes{1, 2, 3}));  // left as it was
        } else {
            Value back;
            EXPECT_TRUE(DecodeValue(std::span(out).subspan(3), back));
            EXPECT_EQ(back, c.value);
        }
    }
}

TEST(CodecTest, EncodingAppendsToWhatIsInTheBuffer) {
    Bytes out;
    ASSERT_TRUE(EncodeValue(Value(int16_t{5}), out));
    ASSERT_TRUE(EncodeValue(Value("abc"), out));
    Value first, second;
    ASSERT_EQ(out.size(), 5u);
    EXPECT_TRUE(DecodeValue(std::span(out).first(1), first));
    EXPECT_TRUE(DecodeValue(std::span(out).subspan(1), second));
    EXPECT_EQ(first, Value(int16_t{5}));
    EXPECT_EQ(second, Value("abc"));
    EXPECT_EQ(EncodedSize(Value("abc")), 4u);
}

}  // namespace
}  // namespace engine::realtime
