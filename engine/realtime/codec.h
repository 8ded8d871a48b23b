#pragma once
// The binary form of values and messages: one tag byte per value, small
// integers, short strings and small byte-keyed tables folded into the tag,
// so that the common tables are no larger than a type-less encoding while
// every value keeps its exact type.
//
// Decoding trusts nothing: every length is checked against the input and
// the limits below, and malformed input ends in a CodecError, never in a
// read past the buffer.
//
// Value layout (multi-byte numbers little-endian; varint = unsigned LEB128):
//
//   0x00 null            0x01 false          0x02 true
//   0x03 byte  u8
//   0x04/0x05 int16  varint v; value v / -1-v   (non-negative / negative)
//   0x06/0x07 int32  likewise                   0x08/0x09 int64 likewise
//   0x0A float  4 bytes                          0x0B double 8 bytes
//   0x0C string      varint length, bytes (UTF-8 by convention; not checked)
//   0x0D byte[]      varint length, bytes
//   0x0E..0x12 int16[] int32[] int64[] float[] double[]: varint count, fixed-width elements
//   0x13 string[]    varint count, then per element varint length and bytes
//   0x14 bool[]      varint count, ceil(count/8) bytes, element i in bit i%8 of byte i/8,
//                    unused high bits zero
//   0x15 object[]    varint count, values
//   0x16 table       varint count, then key value + value; keys are byte, int16,
//                    int32 or string values
//   0x17 byte table  varint count, then key byte + value
//   0x18 secret      prefix: the value that follows is marked secret
//   0x20..0x3F       string of length tag-0x20
//   0x40..0x4F       byte table of tag-0x40 entries
//   0x50..0x6F       byte tag-0x50 (0..31)
//   0x70..0x7F       float tag-0x70 (the whole numbers 0..15; +0 only)
//   0x80..0xBF       int32 tag-0x81 (-1..62)
//   0xC0..0xFF       int16 tag-0xC1 (-1..62)
//
// Message layout: kind byte, then
//   1 connect request   version u8, client time varint, app id value,
//                       has-data u8 (0/1), connect data value if 1
//   2 connect accept    client time varint, server time varint
//   3 disconnect        reason u8 (1..3), message value (string)
//   4 operation         code u8, parameters (table value)
//   5 response          code u8, return code i16, debug message value (string),
//                       parameters (table value)
//   6 event             code u8, parameters (table value)
//   7 ping              client time varint
//   8 pong              client time varint, server time varint

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/realtime/message.h"
#include "engine/realtime/value.h"

namespace engine::realtime {

namespace wire {
enum Tag : uint8_t {
    kNull = 0x00,
    kFalse = 0x01,
    kTrue = 0x02,
    kByte = 0x03,
    kInt16 = 0x04,
    kInt16Negative = 0x05,
    kInt32 = 0x06,
    kInt32Negative = 0x07,
    kInt64 = 0x08,
    kInt64Negative = 0x09,
    kFloat = 0x0A,
    kDouble = 0x0B,
    kString = 0x0C,
    kByteArray = 0x0D,
    kInt16Array = 0x0E,
    kInt32Array = 0x0F,
    kInt64Array = 0x10,
    kFloatArray = 0x11,
    kDoubleArray = 0x12,
    kStringArray = 0x13,
    kBoolArray = 0x14,
    kObjectArray = 0x15,
    kTable = 0x16,
    kByteTable = 0x17,
    kSecret = 0x18,
    kShortString = 0x20,     // ..0x3F
    kSmallByteTable = 0x40,  // ..0x4F
    kSmallByte = 0x50,       // ..0x6F
    kSmallFloat = 0x70,      // ..0x7F
    kSmallInt32 = 0x80,      // ..0xBF
    kSmallInt16 = 0xC0,      // ..0xFF
};
constexpr int kSmallIntBias = -1;  // the first small int16/int32 tag is -1

enum MessageKind : uint8_t {
    kConnectRequest = 1,
    kConnectAccept = 2,
    kDisconnect = 3,
    kOperationRequest = 4,
    kOperationResponse = 5,
    kEvent = 6,
    kPing = 7,
    kPong = 8,
};
}  // namespace wire

// Both sides enforce the same limits, so whatever encodes also decodes.
struct CodecLimits {
    static constexpr int kMaxDepth = 32;                 // nested containers
    static constexpr size_t kMaxElements = 65536;        // per array or table
    static constexpr size_t kMaxStringBytes = 1 << 20;   // per string
    static constexpr size_t kMaxMessageBytes = 4 << 20;  // per message or value
    static constexpr size_t kMaxValues = 1 << 20;        // per message, all depths
};

inline constexpr uint8_t kProtocolVersion = 1;

enum class CodecError : uint8_t {
    None,
    Truncated,        // a length or value runs past the end of the input
    MessageTooLarge,  // input or output above kMaxMessageBytes
    UnknownTag,
    UnknownMessage,  // message kind byte
    TooDeep,
    TooManyElements,
    StringTooLong,
    TooManyValues,
    BadKey,  // a table key of a type keys cannot have
    DuplicateKey,
    OutOfRange,  // a number too wide for its type, or a bad enumeration value
    BadPadding,  // unused bits of a bool array are set
    WrongType,   // a message field of another type (parameters not a table, ...)
    NestedSecret,
    TrailingBytes,
};

std::string_view CodecErrorName(CodecError error);

struct CodecResult {
    CodecError error = CodecError::None;
    size_t offset = 0;  // where decoding stopped
    explicit operator bool() const { return error == CodecError::None; }
    // e.g. "truncated at byte 12".
    std::string Message() const;
};

// Appends the encoded value to `out`; on failure `out` is left as it was.
CodecResult EncodeValue(const Value& value, std::vector<uint8_t>& out);
// The whole input must be exactly one value.
CodecResult DecodeValue(std::span<const uint8_t> input, Value& out);
// Encoded size of a value (0 when it cannot be encoded); for statistics.
size_t EncodedSize(const Value& value);

// Appends one message to `out`; on failure `out` is left as it was.
CodecResult EncodeMessage(const Message& message, std::vector<uint8_t>& out);
// The same for the application messages without building a Message first.
CodecResult EncodeOperationRequest(uint8_t code, const Table& parameters,
                                   std::vector<uint8_t>& out);
CodecResult EncodeOperationResponse(uint8_t code, int16_t returnCode, std::string_view debugMessage,
                                    const Table& parameters, std::vector<uint8_t>& out);
CodecResult EncodeEvent(uint8_t code, const Table& parameters, std::vector<uint8_t>& out);
// The whole input must be exactly one message.
CodecResult DecodeMessage(std::span<const uint8_t> input, Message& out);

}  // namespace engine::realtime
