/*
 * Turns values and messages of the realtime protocol into bytes and back. Encoding uses one
 * WireWriter per call: the Write functions append to the caller's vector and stop at the first
 * error, and Finish then trims the vector or restores its old length. Decoding uses one WireReader
 * over the input, where ReadFast takes the short forms and ReadValueSlow the rest, and the first
 * error is kept with its byte offset. Both halves agree on field order, value counting and depth,
 * so a change to a form on one side needs the same change on the other.
 */
#include "engine/realtime/codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

// Sections: [errors] [writer] [encoding values] [encoding messages]
//           [reader] [decoding values] [decoding messages]

namespace engine::realtime {

using L = CodecLimits;

// [SECTION] Errors

std::string_view CodecErrorName(CodecError error) {
    // The order must follow the CodecError enumerators, as the value is the index. A value past
    // the sixteen names gives "unknown error" instead of a read beyond the array.
    static constexpr std::string_view kNames[] = {
        "no error",         "truncated",       "message too large",  "unknown tag",
        "unknown message",  "nested too deep", "too many elements",  "string too long",
        "too many values",  "bad table key",   "duplicate key",      "number out of range",
        "bad padding bits", "wrong type",      "nested secret mark", "trailing bytes",
    };
    auto i = static_cast<size_t>(error);
    return i < std::size(kNames) ? kNames[i] : "unknown error";
}

// An encoding error reads "at byte 0", since the writer reports no position; errors from the
// reader carry the place where it stopped.
std::string CodecResult::Message() const {
    if (error == CodecError::None)
        return "ok";
    return fmt::format("{} at byte {}", CodecErrorName(error), offset);
}

// [SECTION] Writer

namespace {

// Writes straight into the output vector. Hot paths take the cursor into a
// local (Reserve, the Put functions, Commit) so that it stays in a register:
// stores through a byte pointer may alias the writer's own members, which
// would force a reload of the cursor after every byte.
// Room a byte-keyed table entry in one of the fast forms may take: a key, a
// tag and up to 31 string bytes.
constexpr size_t kEntryRoom = 1 + 32;

// Appends one encoding to a caller's vector. The vector is kept larger than what has been written,
// with p_ marking the real end, so its size means nothing until Finish has run. Nothing else may
// resize it in the meantime, because p_ and end_ point into its storage.
class WireWriter {
public:
    static constexpr size_t kFirstRoom = 128;
    static_assert(kFirstRoom >= kEntryRoom);

    // Bytes already in the vector stay in front. start_ remembers where this encoding begins, and
    // the size limit is measured from there.
    explicit WireWriter(std::vector<uint8_t>& out) : out_(out), start_(out.size()) {
        out_.resize(start_ + kFirstRoom);
        p_ = out_.data() + start_;
        end_ = out_.data() + out_.size();
    }

    // Cuts off the spare room. After an error the vector goes back to the length it had before the
    // writer was made, so the caller is not left with half a message.
    CodecResult Finish() {
        size_t used = Used();
        if (error_ == CodecError::None && used - start_ > L::kMaxMessageBytes) {
            error_ = CodecError::MessageTooLarge;
        }
        out_.resize(error_ == CodecError::None ? used : start_);
        return {error_, 0};
    }

    // Keeps the first error and returns false, so a caller can return the result directly and each
    // level above stops in turn.
    bool Fail(CodecError e) {
        if (error_ == CodecError::None)
            error_ = e;
        return false;
    }

    // The cursor with room for n more bytes; null past the size limit.
    uint8_t* Reserve(size_t n) {
        // Growing may move the storage, so a cursor fetched before this call must not be used
        // after it. The room is not taken until Commit.
        if (static_cast<size_t>(end_ - p_) >= n)
            return p_;
        return Grow(n) ? p_ : nullptr;
    }
    // Takes a pointer advanced from the latest Reserve or Cursor. Bytes written past the committed
    // cursor do not belong to the output and the next write goes over them.
    void Commit(uint8_t* p) { p_ = p; }
    uint8_t* Cursor() const { return p_; }
    uint8_t* End() const { return end_; }

    // Values are counted per container, as the decoder counts them.
    bool Count(size_t n) {
        // values_ is a running total for the whole encoding, nested containers included; only the
        // adding is done one container at a time.
        values_ += n;
        return values_ <= L::kMaxValues || Fail(CodecError::TooManyValues);
    }

    // Holds an offset and not a pointer, because the vector may move between Position and Rewind.
    // The value count is saved as well, so that entries written a second time are not counted
    // twice.
    struct Mark {
        size_t used;
        size_t values;
    };
    Mark Position() const { return {Used(), values_}; }
    void Rewind(Mark m) {
        p_ = out_.data() + m.used;
        values_ = m.values;
    }

private:
    size_t Used() const { return static_cast<size_t>(p_ - out_.data()); }

    bool Grow(size_t n) {
        size_t used = Used();
        // A little headroom past the limit so Finish reports the size error.
        if (used - start_ + n > L::kMaxMessageBytes + 16)
            return Fail(CodecError::MessageTooLarge);
        // At least doubles the vector, so long outputs are not copied for each small write. With
        // all 128 bytes used and one more wanted, max(256, 193) gives 256; a 1000-byte string at
        // the same point gives 1192.
        out_.resize(std::max(out_.size() * 2, used + n + 64));
        // The resize may have moved the storage, so both pointers are rebuilt, p_ from the length
        // taken before it.
        p_ = out_.data() + used;
        end_ = out_.data() + out_.size();
        return true;
    }

    std::vector<uint8_t>& out_;
    size_t start_;
    uint8_t* p_ = nullptr;
    uint8_t* end_ = nullptr;
    size_t values_ = 0;
    CodecError error_ = CodecError::None;
};

// [SECTION] Encoding values

// A tag and the largest scalar after it (a 10-byte varint), plus a secret mark.
constexpr size_t kScalarRoom = 12;
// The window of small integers is 64 wide, so x - kSmallIntMin runs from 0 to 63 and can be added
// to the base tag.
constexpr int64_t kSmallIntMin = wire::kSmallIntBias;
constexpr int64_t kSmallIntMax = wire::kSmallIntBias + 63;

// Unchecked writes into reserved room; each returns the advanced cursor.
inline uint8_t* PutVarint(uint8_t* p, uint64_t v) {
    // Seven bits go out at a time, lowest first, with the top bit set on each byte but the last:
    // 300 becomes AC 02, and 0 is the single byte 00.
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

// Fixed-width numbers are little-endian on the wire whatever the machine. Where the native order
// matches, the bytes are copied; elsewhere the shifting loop produces the same ones.
template <class T>
inline uint8_t* PutFixed(uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof(T));
        return p + sizeof(T);
    } else {
        using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                                     std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        // The bits move into an unsigned integer of the same size first, since a float cannot be
        // shifted.
        U u;
        std::memcpy(&u, &v, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            *p++ = static_cast<uint8_t>(u >> (8 * i));
        return p;
    }
}

// Signed integers: a small form folded into the tag where the type has one,
// else a sign tag and the magnitude as a varint.
inline uint8_t* PutSigned(uint8_t* p, int64_t x, uint8_t tag, int smallBase) {
    // A smallBase of -1 says that the type has no folded form, as int64 does below. Otherwise the
    // lowest small value gets the base tag itself and the highest gets base + 63.
    if (smallBase >= 0 && x >= kSmallIntMin && x <= kSmallIntMax) {
        *p++ = static_cast<uint8_t>(smallBase + (x - kSmallIntMin));
        return p;
    }
    if (x >= 0) {
        *p++ = tag;
        return PutVarint(p, static_cast<uint64_t>(x));
    }
    *p++ = static_cast<uint8_t>(tag + 1);
    // The sign is in the tag and -1 - x is the magnitude: -1 is stored as 0 and -300 as 299.
    // Unlike -x, this cannot overflow for the lowest int64. It needs each type's negative tag to
    // be its positive tag plus one.
    return PutVarint(p, static_cast<uint64_t>(-1 - x));
}

// Values 0 to 31 are folded into the tag, so 5 takes one byte and 200 takes two. Byte keys of the
// general table form are written this way too.
inline uint8_t* PutByte(uint8_t* p, uint8_t b) {
    if (b < 32) {
        *p++ = static_cast<uint8_t>(wire::kSmallByte + b);
    } else {
        *p++ = wire::kByte;
        *p++ = b;
    }
    return p;
}

// v holds one of the types Null..Double.
[[gnu::always_inline]] inline uint8_t* PutScalar(uint8_t* p, const Value& v) {
    switch (v.Type()) {
        case ValueType::Null:
            *p++ = wire::kNull;
            return p;
        case ValueType::Bool:
            *p++ = *v.If<bool>() ? wire::kTrue : wire::kFalse;
            return p;
        case ValueType::Byte:
            return PutByte(p, *v.If<uint8_t>());
        case ValueType::Int16:
            return PutSigned(p, *v.If<int16_t>(), wire::kInt16, wire::kSmallInt16);
        case ValueType::Int32:
            return PutSigned(p, *v.If<int32_t>(), wire::kInt32, wire::kSmallInt32);
        case ValueType::Int64:
            return PutSigned(p, *v.If<int64_t>(), wire::kInt64, -1);
        case ValueType::Float: {
            float f = *v.If<float>();
            // Whole numbers 0..15 are common in rotations and flags; -0 keeps
            // its own form. As unsigned bits, +0..15 are exactly the floats up
            // to 15's pattern: a set sign bit (-0 too) or a NaN is above it.
            if (std::bit_cast<uint32_t>(f) <= std::bit_cast<uint32_t>(15.0f)) {
                // 3.0 becomes the single byte kSmallFloat + 3, while 3.5 truncates to 3, fails the
                // comparison and takes five bytes. The cast cannot overflow, as f is between 0 and
                // 15 here.
                int whole = static_cast<int>(f);
                if (static_cast<float>(whole) == f) {
                    *p++ = static_cast<uint8_t>(wire::kSmallFloat + whole);
                    return p;
                }
            }
            *p++ = wire::kFloat;
            return PutFixed(p, f);
        }
        case ValueType::Double:
            *p++ = wire::kDouble;
            return PutFixed(p, *v.If<double>());
        // A type above Double writes nothing here, which would leave the output one value short,
        // so callers test the type first.
        default:
            return p;
    }
}

// Copies n < 32 bytes with fixed-size moves that the compiler inlines, where
// memcpy of a variable length would be a library call per short string.
inline void CopyShort(uint8_t* to, const char* from, size_t n) {
    // Two moves of equal size, one from the front and one from the back, overlap to cover each
    // length: 20 bytes are copied as 0 to 15 and 4 to 19, and 5 bytes as 0 to 3 and 1 to 4.
    // Nothing outside the n bytes is read or written.
    if (n >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            to[i] = static_cast<uint8_t>(from[i]);
    }
}

// Declared ahead because the calls form a circle: WriteValue falls back to this function, which
// calls WriteTable, which calls WriteValue for its entries.
bool WriteValueSlow(WireWriter& w, const Value& v, int depth);

// Scalars and short strings without a secret mark, the bulk of every table,
// stay out of the general function. The caller has counted the value.
[[gnu::always_inline]] inline bool WriteValue(WireWriter& w, const Value& v, int depth) {
    // A secret value needs its mark in front of its tag. WriteValueSlow puts it there, so marked
    // values skip both short cuts.
    if (!v.IsSecret()) {
        // This comparison relies on Null to Double being the lowest enumerators of ValueType; a
        // new scalar type has to be placed among them and given a case in PutScalar.
        if (v.Type() <= ValueType::Double) {
            uint8_t* p = w.Reserve(kScalarRoom);
            if (!p)
                return false;
            w.Commit(PutScalar(p, v));
            return true;
        }
        // The length must fit into the tag and CopyShort takes fewer than 32 bytes, so longer
        // strings go the slow way.
        if (const std::string* s = v.If<std::string>(); s && s->size() < 32) {
            uint8_t* p = w.Reserve(1 + s->size());
            if (!p)
                return false;
            *p++ = static_cast<uint8_t>(wire::kShortString + s->size());
            CopyShort(p, s->data(), s->size());
            w.Commit(p + s->size());
            return true;
        }
    }
    return WriteValueSlow(w, v, depth);
}

bool WriteTagVarint(WireWriter& w, uint8_t tag, uint64_t n) {
    // One byte for the tag and up to ten for a 64-bit varint.
    uint8_t* p = w.Reserve(11);
    if (!p)
        return false;
    *p++ = tag;
    w.Commit(PutVarint(p, n));
    return true;
}

bool WriteBytes(WireWriter& w, const void* data, size_t n) {
    uint8_t* p = w.Reserve(n);
    if (!p)
        return false;
    // An empty container may hand over a null pointer, which memcpy must not be given even for
    // zero bytes.
    if (n)
        std::memcpy(p, data, n);
    w.Commit(p + n);
    return true;
}

bool WriteU8(WireWriter& w, uint8_t b) {
    return WriteBytes(w, &b, 1);
}

// A string of 31 bytes has one byte in front of its text; one of 32 has kString and then its
// length as a varint. The limit is checked before anything is written. Values, keys and message
// fields share this form.
bool WriteString(WireWriter& w, std::string_view s) {
    if (s.size() > L::kMaxStringBytes)
        return w.Fail(CodecError::StringTooLong);
    if (s.size() < 32) {
        if (!WriteU8(w, static_cast<uint8_t>(wire::kShortString + s.size())))
            return false;
    } else if (!WriteTagVarint(w, wire::kString, s.size())) {
        return false;
    }
    return WriteBytes(w, s.data(), s.size());
}

// The number of elements has a limit of its own, apart from the message size. The reader's Count
// refuses the same numbers.
bool WriteCount(WireWriter& w, uint8_t tag, size_t n) {
    if (n > L::kMaxElements)
        return w.Fail(CodecError::TooManyElements);
    return WriteTagVarint(w, tag, n);
}

// The elements follow the count as raw fixed-width numbers without tags. They do not add to the
// value count, and the reader's FixedArray does not count them either.
template <class T>
bool WriteFixedArray(WireWriter& w, uint8_t tag, const std::vector<T>& v) {
    if (!WriteCount(w, tag, v.size()))
        return false;
    uint8_t* p = w.Reserve(v.size() * sizeof(T));
    if (!p)
        return false;
    if constexpr (std::endian::native == std::endian::little) {
        if (!v.empty())
            std::memcpy(p, v.data(), v.size() * sizeof(T));
        p += v.size() * sizeof(T);
    } else {
        for (T x : v)
            p = PutFixed(p, x);
    }
    w.Commit(p);
    return true;
}

// Keys written here carry a tag, because one table may mix bytes, integers and strings. They have
// the same forms as values, which is what lets ReadKey go through ReadValue.
bool WriteKey(WireWriter& w, const Key& k) {
    if (k.Type() == KeyType::String)
        return WriteString(w, k.AsString());
    uint8_t* p = w.Reserve(kScalarRoom);
    if (!p)
        return false;
    switch (k.Type()) {
        case KeyType::Byte:
            p = PutByte(p, k.AsByte());
            break;
        case KeyType::Int16:
            p = PutSigned(p, k.AsInt16(), wire::kInt16, wire::kSmallInt16);
            break;
        default:
            p = PutSigned(p, k.AsInt32(), wire::kInt32, wire::kSmallInt32);
            break;
    }
    w.Commit(p);
    return true;
}

bool WriteTable(WireWriter& w, const Table& t, int depth) {
    // `depth` is the number of containers around this one: a top-level table has depth 0 and its
    // values are written with depth 1.
    if (depth + 1 > L::kMaxDepth)
        return w.Fail(CodecError::TooDeep);
    size_t n = t.Size();
    if (n > L::kMaxElements)
        return w.Fail(CodecError::TooManyElements);
    // Byte-keyed tables are the common case: raw key bytes, no key tags. The
    // form is written on that guess and written again if a key says otherwise.
    auto mark = w.Position();
    // In the byte-keyed form a table adds n values, since raw key bytes are not counted. The
    // general form below adds 2n, for keys and values.
    if (!w.Count(n))
        return false;
    uint8_t* p;
    // Up to 15 entries the count sits in the tag. That byte goes through the local cursor and is
    // committed later, whereas WriteCount commits what it writes, so the other branch fetches the
    // cursor again.
    if (n < 16) {
        p = w.Reserve(1);
        if (!p)
            return false;
        *p++ = static_cast<uint8_t>(wire::kSmallByteTable + n);
    } else if (!WriteCount(w, wire::kByteTable, n)) {
        return false;
    } else {
        p = w.Cursor();
    }
    bool byteKeys = true;
    // The cursor stays in a local across the entries; it goes back to the
    // writer only around calls that write through it.
    // Past `limit` there may be less room than an entry of the fast forms
    // takes (a key, a tag and 31 string bytes); the buffer is never smaller
    // than that.
    uint8_t* limit = w.End() - kEntryRoom;
    for (const auto& e : t) {
        if (!e.key.IsByte()) {
            byteKeys = false;
            break;
        }
        const Value& v = e.value;
        if (p > limit) {
            // Grow works out the used length from the writer's own cursor, so the local one is
            // handed back first. The storage may then have moved, which makes both p and limit
            // stale.
            w.Commit(p);
            if (!w.Reserve(kEntryRoom))
                return false;
            p = w.Cursor();
            limit = w.End() - kEntryRoom;
        }
        *p++ = static_cast<uint8_t>(e.key.Number());
        // The room test at the top of the loop covers the key and the value together, so this
        // branch and the short string below write unchecked.
        if (!v.IsSecret() && v.Type() <= ValueType::Double) {
            p = PutScalar(p, v);
            continue;
        }
        if (const std::string* s = v.If<std::string>(); s && s->size() < 32 && !v.IsSecret()) {
            *p++ = static_cast<uint8_t>(wire::kShortString + s->size());
            CopyShort(p, s->data(), s->size());
            p += s->size();
            continue;
        }
        // Long strings, secrets, arrays and nested tables write through the writer. The key byte
        // has to be committed before that, and p and limit fetched again after it.
        w.Commit(p);
        if (!WriteValue(w, v, depth + 1))
            return false;
        p = w.Cursor();
        limit = w.End() - kEntryRoom;
    }
    w.Commit(p);
    if (byteKeys)
        return true;
    // The guess was wrong. If the third key is a string, the two entries already written are
    // dropped here along with all that is nested in them, and their values leave the count before
    // 2n is added.
    w.Rewind(mark);
    if (!w.Count(2 * n) || !WriteCount(w, wire::kTable, n))
        return false;
    for (const auto& e : t) {
        if (!WriteKey(w, e.key) || !WriteValue(w, e.value, depth + 1))
            return false;
    }
    return true;
}

bool WriteValueSlow(WireWriter& w, const Value& v, int depth) {
    // The mark is a single byte in front of the ordinary form. It adds nothing to the value count,
    // and what follows is written as if the value were unmarked.
    if (v.IsSecret() && !WriteU8(w, wire::kSecret))
        return false;
    if (v.Type() <= ValueType::Double) {
        uint8_t* p = w.Reserve(kScalarRoom);
        if (!p)
            return false;
        w.Commit(PutScalar(p, v));
        return true;
    }
    switch (v.Type()) {
        case ValueType::String:
            return WriteString(w, *v.If<std::string>());
        // The length is not held against kMaxElements as in the other arrays; the message size is
        // its bound. The reader likewise compares it only with the bytes left.
        case ValueType::ByteArray: {
            const auto& a = *v.If<ByteArray>();
            return WriteTagVarint(w, wire::kByteArray, a.size()) &&
                   WriteBytes(w, a.data(), a.size());
        }
        case ValueType::Int16Array:
            return WriteFixedArray(w, wire::kInt16Array, *v.If<Int16Array>());
        case ValueType::Int32Array:
            return WriteFixedArray(w, wire::kInt32Array, *v.If<Int32Array>());
        case ValueType::Int64Array:
            return WriteFixedArray(w, wire::kInt64Array, *v.If<Int64Array>());
        case ValueType::FloatArray:
            return WriteFixedArray(w, wire::kFloatArray, *v.If<FloatArray>());
        case ValueType::DoubleArray:
            return WriteFixedArray(w, wire::kDoubleArray, *v.If<DoubleArray>());
        // Each string counts as a value although it has no tag, just a length and its text. The
        // strings "ab" and "" follow the count as 02 61 62 00.
        case ValueType::StringArray: {
            const auto& a = *v.If<StringArray>();
            if (!WriteCount(w, wire::kStringArray, a.size()) || !w.Count(a.size()))
                return false;
            for (const auto& e : a) {
                if (e.size() > L::kMaxStringBytes)
                    return w.Fail(CodecError::StringTooLong);
                uint8_t* p = w.Reserve(10);
                if (!p)
                    return false;
                w.Commit(PutVarint(p, e.size()));
                if (!WriteBytes(w, e.data(), e.size()))
                    return false;
            }
            return true;
        }
        case ValueType::BoolArray: {
            const auto& a = *v.If<BoolArray>();
            if (!WriteCount(w, wire::kBoolArray, a.size()))
                return false;
            // Eight flags share a byte, the first one in the lowest bit: true, false, true is 05,
            // and nine flags take two bytes. Bits past the last flag stay zero, which the reader
            // insists on.
            uint8_t* p = w.Reserve((a.size() + 7) / 8);
            if (!p)
                return false;
            for (size_t i = 0; i < a.size(); i += 8) {
                uint8_t bits = 0;
                for (size_t j = 0; j < 8 && i + j < a.size(); ++j) {
                    if (a[i + j])
                        bits |= static_cast<uint8_t>(1u << j);
                }
                *p++ = bits;
            }
            w.Commit(p);
            return true;
        }
        case ValueType::ObjectArray: {
            // The array is a container itself, so it is checked here and its elements are written
            // one level deeper.
            if (depth + 1 > L::kMaxDepth)
                return w.Fail(CodecError::TooDeep);
            const auto& a = *v.If<ObjectArray>();
            if (!WriteCount(w, wire::kObjectArray, a.size()) || !w.Count(a.size()))
                return false;
            for (const auto& e : a) {
                // Rows of tables, the common array, skip the general dispatch.
                if (const Table* row = e.If<Table>(); row && !e.IsSecret()) {
                    // WriteTable writes no secret mark, so a marked row has to take the other
                    // branch.
                    if (!WriteTable(w, *row, depth + 1))
                        return false;
                } else if (!WriteValue(w, e, depth + 1)) {
                    return false;
                }
            }
            return true;
        }
        case ValueType::Table:
            // `depth` goes on unchanged, because WriteTable makes the depth check for its own
            // level.
            return WriteTable(w, *v.If<Table>(), depth);
        default:
            break;
    }
    // Reached by a type that has no form on the wire.
    return w.Fail(CodecError::UnknownTag);
}

// [SECTION] Encoding messages

bool WriteTime(WireWriter& w, int64_t ms) {
    uint8_t* p = w.Reserve(10);
    if (!p)
        return false;
    // A negative time is written as 0. Cast to unsigned it would lie above the int64 maximum,
    // which the reader's Time refuses.
    w.Commit(PutVarint(p, static_cast<uint64_t>(std::max<int64_t>(ms, 0))));
    return true;
}

// A message field that is one value of its own.
bool WriteField(WireWriter& w, const Value& v) {
    // A field counts as one value and its containers add theirs: a table of three byte keys with
    // plain numbers makes four. The reader counts fields the same way, so both sides reach
    // kMaxValues at the same point.
    return w.Count(1) && WriteValue(w, v, 0);
}
bool WriteStringField(WireWriter& w, std::string_view s) {
    return w.Count(1) && WriteString(w, s);
}
bool WriteTableField(WireWriter& w, const Table& t) {
    return w.Count(1) && WriteTable(w, t, 0);
}

// No field names are written, so the order of these calls is the format and ReadMessage has to
// read in the same order. The last byte here is 1 or 0 and says whether connect data follows.
bool WriteMessage(WireWriter& w, const ConnectRequest& m) {
    if (!WriteU8(w, wire::kConnectRequest) || !WriteU8(w, m.protocolVersion) ||
        !WriteTime(w, m.clientTimeMs) || !WriteStringField(w, m.appId) ||
        !WriteU8(w, m.connectData ? 1 : 0)) {
        return false;
    }
    return !m.connectData || WriteField(w, *m.connectData);
}

bool WriteMessage(WireWriter& w, const ConnectAccept& m) {
    return WriteU8(w, wire::kConnectAccept) && WriteTime(w, m.clientTimeMs) &&
           WriteTime(w, m.serverTimeMs);
}

bool WriteMessage(WireWriter& w, const DisconnectNotice& m) {
    return WriteU8(w, wire::kDisconnect) && WriteU8(w, static_cast<uint8_t>(m.reason)) &&
           WriteStringField(w, m.message);
}

// Works from the parts, so EncodeOperationRequest can use a caller's table without building a
// Message first. The WriteMessage overload for requests forwards here, which keeps the bytes of
// both routes equal.
bool WriteOperationRequest(WireWriter& w, uint8_t code, const Table& parameters) {
    return WriteU8(w, wire::kOperationRequest) && WriteU8(w, code) &&
           WriteTableField(w, parameters);
}

bool WriteOperationResponse(WireWriter& w, uint8_t code, int16_t returnCode,
                            std::string_view debugMessage, const Table& parameters) {
    // The kind, the code and the return code leave in one write. The return code is two
    // little-endian bytes and not a varint: code 7 with return code -2 gives the kind, then 07 FE
    // FF.
    uint8_t head[4] = {wire::kOperationResponse, code};
    PutFixed(head + 2, returnCode);
    return WriteBytes(w, head, sizeof(head)) && WriteStringField(w, debugMessage) &&
           WriteTableField(w, parameters);
}

bool WriteEvent(WireWriter& w, uint8_t code, const Table& parameters) {
    return WriteU8(w, wire::kEvent) && WriteU8(w, code) && WriteTableField(w, parameters);
}

bool WriteMessage(WireWriter& w, const OperationRequest& m) {
    return WriteOperationRequest(w, m.code, m.parameters);
}

bool WriteMessage(WireWriter& w, const OperationResponse& m) {
    return WriteOperationResponse(w, m.code, m.returnCode, m.debugMessage, m.parameters);
}

bool WriteMessage(WireWriter& w, const EventData& m) {
    return WriteEvent(w, m.code, m.parameters);
}

bool WriteMessage(WireWriter& w, const Ping& m) {
    return WriteU8(w, wire::kPing) && WriteTime(w, m.clientTimeMs);
}

bool WriteMessage(WireWriter& w, const Pong& m) {
    return WriteU8(w, wire::kPong) && WriteTime(w, m.clientTimeMs) && WriteTime(w, m.serverTimeMs);
}

}  // namespace

// The result of WriteField can be ignored, because the writer keeps the error and Finish reports
// it. The other Encode functions rely on this too.
CodecResult EncodeValue(const Value& value, std::vector<uint8_t>& out) {
    WireWriter w(out);
    WriteField(w, value);
    return w.Finish();
}

// Runs a full encoding into a scratch vector, so it costs as much as encoding. A result of 0 means
// that the value cannot be encoded, as even null takes one byte.
size_t EncodedSize(const Value& value) {
    std::vector<uint8_t> scratch;
    return EncodeValue(value, scratch) ? scratch.size() : 0;
}

CodecResult EncodeMessage(const Message& message, std::vector<uint8_t>& out) {
    WireWriter w(out);
    // The overload is chosen by the type the variant holds. A new message type needs a
    // WriteMessage overload and a matching case in ReadMessage.
    std::visit([&](const auto& m) { WriteMessage(w, m); }, message);
    return w.Finish();
}

CodecResult EncodeOperationRequest(uint8_t code, const Table& parameters,
                                   std::vector<uint8_t>& out) {
    WireWriter w(out);
    WriteOperationRequest(w, code, parameters);
    return w.Finish();
}

CodecResult EncodeOperationResponse(uint8_t code, int16_t returnCode, std::string_view debugMessage,
                                    const Table& parameters, std::vector<uint8_t>& out) {
    WireWriter w(out);
    WriteOperationResponse(w, code, returnCode, debugMessage, parameters);
    return w.Finish();
}

CodecResult EncodeEvent(uint8_t code, const Table& parameters, std::vector<uint8_t>& out) {
    WireWriter w(out);
    WriteEvent(w, code, parameters);
    return w.Finish();
}

// [SECTION] Reader

// Reads from a bounded span; every read checks what is left first. A friend
// of Table and Value so that decoded entries are built in place.
class WireReader {
public:
    // Keeps pointers into the input and copies nothing up front, so the input must outlive the
    // reader.
    explicit WireReader(std::span<const uint8_t> in)
        : begin_(in.data()), p_(in.data()), end_(in.data() + in.size()) {}

    CodecResult Result() const { return {error_, offset_}; }

    // Records the first error with the position p_ has at that moment. Callers that want the
    // offset of a tag or key move p_ back before they call this.
    bool Fail(CodecError e) {
        if (error_ == CodecError::None) {
            error_ = e;
            offset_ = static_cast<size_t>(p_ - begin_);
        }
        return false;
    }

    bool AtEnd() const { return p_ == end_; }
    // Input left over after a complete value or message is an error, so one buffer holds exactly
    // one of them.
    bool ExpectEnd() { return AtEnd() || Fail(CodecError::TrailingBytes); }

    bool U8(uint8_t& out) {
        if (p_ == end_)
            return Fail(CodecError::Truncated);
        out = *p_++;
        return true;
    }

    // Puts the number together byte by byte, lowest first, so neither the alignment of the input
    // nor the machine's byte order matters: 34 12 reads as 0x1234.
    template <class T>
    bool Fixed(T& out) {
        if (Left() < sizeof(T))
            return Fail(CodecError::Truncated);
        using U = std::conditional_t<sizeof(T) == 2, uint16_t,
                                     std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<U>(static_cast<U>(p_[i]) << (8 * i));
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
        // Takes at most ten bytes, at shifts 0 to 63. For AC 02 the first byte gives 44 and the
        // second 2 << 7, or 256, which makes 300. `out` is set only when the last byte has been
        // reached.
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_ == end_)
                return Fail(CodecError::Truncated);
            uint8_t b = *p_++;
            // The tenth byte may only carry the top bit of a 64-bit value.
            if (shift == 63 && b > 1)
                return Fail(CodecError::OutOfRange);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (b < 0x80) {
                out = v;
                return true;
            }
        }
        return Fail(CodecError::OutOfRange);
    }

    // Values above the int64 maximum are refused, so a decoded time is never negative.
    bool Time(int64_t& out) {
        uint64_t v;
        if (!Varint(v))
            return false;
        if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return Fail(CodecError::OutOfRange);
        }
        out = static_cast<int64_t>(v);
        return true;
    }

    // The common one-byte values, small positive integers and short strings,
    // read through a cursor the caller keeps in a local; false leaves the
    // cursor as it was, for ReadValueSlow (which also reports every error).
    // `out` must be null.
    [[gnu::always_inline]] static bool ReadFast(const uint8_t*& cursor, const uint8_t* end,
                                                Value& out) {
        const uint8_t* p = cursor;
        if (p == end)
            return false;
        uint8_t tag = *p;
        // The values folded into a tag fill the top of the tag range. One comparison picks them
        // all out, and the groups are then tested from the highest down, each ending where the one
        // above begins.
        if (tag >= wire::kSmallByte) {
            if (tag >= wire::kSmallInt16) {
                out.Init<int16_t>(
                    static_cast<int16_t>(tag - wire::kSmallInt16 + wire::kSmallIntBias));
            } else if (tag >= wire::kSmallInt32) {
                out.Init<int32_t>(tag - wire::kSmallInt32 + wire::kSmallIntBias);
            } else if (tag >= wire::kSmallFloat) {
                out.Init<float>(static_cast<float>(tag - wire::kSmallFloat));
            } else {
                out.Init<uint8_t>(static_cast<uint8_t>(tag - wire::kSmallByte));
            }
            cursor = p + 1;
            return true;
        }
        // For null `out` is not written at all, which is why it has to be null on entry.
        if (tag <= wire::kTrue) {
            if (tag != wire::kNull)
                out.Init<bool>(tag == wire::kTrue);
            cursor = p + 1;
            return true;
        }
        size_t left = static_cast<size_t>(end - p);
        if (tag >= wire::kShortString && tag < wire::kSmallByteTable) {
            size_t n = tag - wire::kShortString;
            // `left` includes the tag, so n bytes of text need at least n + 1. A five-byte string
            // with left at 5 is one byte short and goes to the slow path, which reports it.
            if (n >= left)
                return false;
            const char* text = reinterpret_cast<const char*>(p + 1);
            // A string that fits the inline buffer is copied at a fixed size,
            // which compiles to two moves instead of a call, and then cut.
            if (n < 16 && left > 16) {
                // The 15 bytes may run into the values that follow. The test on `left` keeps them
                // inside the input, and resize drops the surplus.
                out.Init<std::string>(text, 15).resize(n);
            } else {
                out.Init<std::string>(text, n);
            }
            cursor = p + 1 + n;
            return true;
        }
        if (tag == wire::kFloat && left >= 5) {
            float f;
            // The copied bytes are little-endian, so only a machine of that order can use them as
            // they stand. Others return false and reach Fixed through the slow path.
            std::memcpy(&f, p + 1, 4);
            if constexpr (std::endian::native != std::endian::little)
                return false;
            out.Init<float>(f);
            cursor = p + 5;
            return true;
        }
        // Time stamps: positive int64 of up to 8 varint bytes (below 2^56).
        // The bound is what is left, so a stamp at the end of the input stays
        // on this path.
        if (tag == wire::kInt64) {
            uint64_t v = 0;
            // The 1 taken off is the tag. When nothing follows it the loop does not run, and the
            // slow path reports the truncation.
            size_t most = std::min<size_t>(8, left - 1);
            for (size_t i = 0; i < most; ++i) {
                uint8_t b = p[1 + i];
                v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
                if (b < 0x80) {
                    out.Init<int64_t>(static_cast<int64_t>(v));
                    cursor = p + 2 + i;
                    return true;
                }
            }
            return false;
        }
        // Positive int16 and int32 of one or two varint bytes (up to 16383).
        if ((tag == wire::kInt16 || tag == wire::kInt32) && left >= 2) {
            uint32_t v = p[1];
            size_t used = 2;
            if (v >= 0x80) {
                if (left < 3)
                    return false;
                v = (v & 0x7F) | static_cast<uint32_t>(p[2]) << 7;
                used = 3;
            }
            // One test covers two cases: a second byte with its continuation bit set adds at least
            // 0x4000, so longer varints end here as well. AC 02 passes as 44 + 256 = 300. What
            // passes is at most 16383, which fits an int16 without a range check.
            if (v >= 0x4000)
                return false;
            if (tag == wire::kInt16) {
                out.Init<int16_t>(static_cast<int16_t>(v));
            } else {
                out.Init<int32_t>(static_cast<int32_t>(v));
            }
            cursor = p + used;
            return true;
        }
        return false;
    }

    [[gnu::always_inline]] bool ReadValue(Value& out, int depth) {
        // ReadFast works on a copy, so when it gives up p_ is still on the tag and the slow path
        // starts the value again from there.
        const uint8_t* p = p_;
        if (ReadFast(p, end_, out)) {
            p_ = p;
            return true;
        }
        return ReadValueSlow(out, depth);
    }
    bool ReadValueSlow(Value& out, int depth);
    bool ReadString(std::string& out);

    // Values are counted per container, before their elements are built, so
    // the total is bounded before memory is spent on it.
    bool Counted(size_t n) {
        // Adds up over the whole input as the writer's Count does, so many containers that are
        // each within kMaxElements can still fail together.
        values_ += n;
        return values_ <= L::kMaxValues || Fail(CodecError::TooManyValues);
    }
    bool ReadTable(Table& out);

private:
    size_t Left() const { return static_cast<size_t>(end_ - p_); }

    // An element count: within the limit, and no more elements than the
    // bytes left could hold at `minBytes` each (so nothing huge is reserved).
    bool Count(size_t& n, size_t minBytes) {
        uint64_t v;
        if (!Varint(v))
            return false;
        if (v > L::kMaxElements)
            return Fail(CodecError::TooManyElements);
        // The product stays small because v has passed the element limit. A table claiming 1000
        // entries needs at least 2000 bytes left, one for each key and one for each value.
        if (v * minBytes > Left())
            return Fail(CodecError::Truncated);
        n = static_cast<size_t>(v);
        return true;
    }

    bool Container(int depth) {
        if (depth + 1 > L::kMaxDepth)
            return Fail(CodecError::TooDeep);
        return true;
    }

    // One maximum serves both signs, because negatives are stored as -1 - x. For int16 a stored
    // 32767 gives 32767 or -32768, and 32768 is refused under either tag.
    bool Signed(uint8_t tag, uint8_t positiveTag, int64_t max, int64_t& out) {
        uint64_t v;
        if (!Varint(v))
            return false;
        if (v > static_cast<uint64_t>(max))
            return Fail(CodecError::OutOfRange);
        out = tag == positiveTag ? static_cast<int64_t>(v) : -1 - static_cast<int64_t>(v);
        return true;
    }

    // Both checks come before the copy, so a length that the input cannot back up allocates
    // nothing.
    bool StringBody(std::string& out, size_t n) {
        if (n > L::kMaxStringBytes)
            return Fail(CodecError::StringTooLong);
        if (n > Left())
            return Fail(CodecError::Truncated);
        out.assign(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return true;
    }

    template <class T>
    bool FixedArray(Value& out) {
        size_t n;
        // Count has made sure that n * sizeof(T) bytes are left. The copy therefore stays inside
        // the input, and Fixed cannot fail in the loop below.
        if (!Count(n, sizeof(T)))
            return false;
        auto& a = out.Init<std::vector<T>>(n);
        if constexpr (std::endian::native == std::endian::little) {
            if (n)
                std::memcpy(a.data(), p_, n * sizeof(T));
            p_ += n * sizeof(T);
        } else {
            for (auto& x : a)
                Fixed(x);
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

// [SECTION] Decoding values

bool WireReader::ReadValueSlow(Value& out, int depth) {
    uint8_t tag;
    if (!U8(tag))
        return false;
    // Each range of tags ends where the one tested before it begins, so these tests have to stay
    // in descending order.
    if (tag >= wire::kSmallInt16) {
        out.Init<int16_t>(static_cast<int16_t>(tag - wire::kSmallInt16 + wire::kSmallIntBias));
        return true;
    }
    if (tag >= wire::kSmallInt32) {
        out.Init<int32_t>(tag - wire::kSmallInt32 + wire::kSmallIntBias);
        return true;
    }
    if (tag >= wire::kSmallFloat) {
        out.Init<float>(static_cast<float>(tag - wire::kSmallFloat));
        return true;
    }
    if (tag >= wire::kSmallByte) {
        out.Init<uint8_t>(static_cast<uint8_t>(tag - wire::kSmallByte));
        return true;
    }
    if (tag >= wire::kSmallByteTable) {
        if (!Container(depth))
            return false;
        size_t n = tag - wire::kSmallByteTable;
        // A count held in the tag does not pass through Count, so the same test of two bytes per
        // entry is made here.
        if (n * 2 > Left())
            return Fail(CodecError::Truncated);
        return ByteTableBody(out.Init<Table>(), n, depth);
    }
    if (tag >= wire::kShortString) {
        return StringBody(out.Init<std::string>(), tag - wire::kShortString);
    }
    int64_t x;
    switch (tag) {
        case wire::kNull:
            return true;
        case wire::kFalse:
            out.Init<bool>(false);
            return true;
        case wire::kTrue:
            out.Init<bool>(true);
            return true;
        case wire::kByte: {
            uint8_t b;
            if (!U8(b))
                return false;
            out.Init<uint8_t>(b);
            return true;
        }
        case wire::kInt16:
        case wire::kInt16Negative:
            if (!Signed(tag, wire::kInt16, std::numeric_limits<int16_t>::max(), x))
                return false;
            out.Init<int16_t>(static_cast<int16_t>(x));
            return true;
        case wire::kInt32:
        case wire::kInt32Negative:
            if (!Signed(tag, wire::kInt32, std::numeric_limits<int32_t>::max(), x))
                return false;
            out.Init<int32_t>(static_cast<int32_t>(x));
            return true;
        case wire::kInt64:
        case wire::kInt64Negative:
            if (!Signed(tag, wire::kInt64, std::numeric_limits<int64_t>::max(), x))
                return false;
            out.Init<int64_t>(x);
            return true;
        case wire::kFloat: {
            float f;
            if (!Fixed(f))
                return false;
            out.Init<float>(f);
            return true;
        }
        case wire::kDouble: {
            double d;
            if (!Fixed(d))
                return false;
            out.Init<double>(d);
            return true;
        }
        case wire::kString: {
            uint64_t n;
            if (!Varint(n))
                return false;
            // Compared while still 64 bits wide, because the cast could cut a huge length down to
            // an acceptable one where size_t is narrower.
            if (n > L::kMaxStringBytes)
                return Fail(CodecError::StringTooLong);
            return StringBody(out.Init<std::string>(), static_cast<size_t>(n));
        }
        case wire::kByteArray: {
            uint64_t n;
            if (!Varint(n))
                return false;
            // This is the only bound on a byte array, and it comes before the allocation.
            if (n > Left())
                return Fail(CodecError::Truncated);
            out.Init<ByteArray>(p_, p_ + n);
            p_ += n;
            return true;
        }
        case wire::kInt16Array:
            return FixedArray<int16_t>(out);
        case wire::kInt32Array:
            return FixedArray<int32_t>(out);
        case wire::kInt64Array:
            return FixedArray<int64_t>(out);
        case wire::kFloatArray:
            return FixedArray<float>(out);
        case wire::kDoubleArray:
            return FixedArray<double>(out);
        case wire::kStringArray: {
            size_t n;
            // One byte per element is the least, since even an empty string has its length byte.
            if (!Count(n, 1) || !Counted(n))
                return false;
            auto& a = out.Init<StringArray>(n);
            for (auto& e : a) {
                uint64_t len;
                if (!Varint(len))
                    return false;
                if (len > L::kMaxStringBytes)
                    return Fail(CodecError::StringTooLong);
                if (!StringBody(e, static_cast<size_t>(len)))
                    return false;
            }
            return true;
        }
        case wire::kBoolArray: {
            size_t n;
            // A minimum of 0 turns off Count's test against the bytes left, as eight flags share a
            // byte. The test on `bytes` below takes its place.
            if (!Count(n, 0))
                return false;
            // Ten flags take two bytes and use only the low two bits of the second, so shifting
            // that byte right by 10 % 8 = 2 has to leave zero.
            size_t bytes = (n + 7) / 8;
            if (bytes > Left())
                return Fail(CodecError::Truncated);
            // Unused bits must be zero so that each array has one encoding.
            if (n % 8 && (p_[bytes - 1] >> (n % 8)) != 0)
                return Fail(CodecError::BadPadding);
            auto& a = out.Init<BoolArray>(n);
            for (size_t i = 0; i < n; ++i)
                a[i] = (p_[i / 8] >> (i % 8)) & 1;
            p_ += bytes;
            return true;
        }
        case wire::kObjectArray: {
            if (!Container(depth))
                return false;
            size_t n;
            if (!Count(n, 1) || !Counted(n))
                return false;
            auto& a = out.Init<ObjectArray>(n);
            for (auto& e : a) {
                // Rows of small byte tables, the common array, go straight to
                // the table body, checked as the general path checks them.
                if (p_ != end_ && *p_ >= wire::kSmallByteTable && *p_ < wire::kSmallByte) {
                    size_t entries = *p_++ - wire::kSmallByteTable;
                    // The array already stands around the row, so the row is checked at depth + 1
                    // and its own values are read at depth + 2.
                    if (!Container(depth + 1))
                        return false;
                    if (entries * 2 > Left())
                        return Fail(CodecError::Truncated);
                    if (!ByteTableBody(e.Init<Table>(), entries, depth + 1))
                        return false;
                    continue;
                }
                if (!ReadValue(e, depth + 1))
                    return false;
            }
            return true;
        }
        case wire::kTable: {
            if (!Container(depth))
                return false;
            return TableBody(out.Init<Table>(), depth);
        }
        case wire::kByteTable: {
            if (!Container(depth))
                return false;
            size_t n;
            if (!Count(n, 2))
                return false;
            return ByteTableBody(out.Init<Table>(), n, depth);
        }
        case wire::kSecret: {
            // A value has at most one mark. This also keeps a run of marks from recursing once per
            // byte.
            if (p_ != end_ && *p_ == wire::kSecret)
                return Fail(CodecError::NestedSecret);
            // The mark is not a value of its own.
            if (!ReadValue(out, depth))
                return false;
            out.secret_ = true;
            return true;
        }
        default:
            // Steps back so that the offset names the unknown tag and not the byte after it.
            --p_;
            return Fail(CodecError::UnknownTag);
    }
}

bool WireReader::ReadKey(Key& out) {
    const uint8_t* at = p_;
    Value v;
    // Refused before reading, because a Key is built from the bare value and a secret mark would
    // silently get lost.
    if (p_ != end_ && (*p_ == wire::kSecret || *p_ == wire::kNull))
        return Fail(CodecError::BadKey);
    // Passing kMaxDepth makes Container fail for each table or object array, so a key cannot nest
    // and no entries are built for it.
    if (!ReadValue(v, L::kMaxDepth)) {
        // A container tag fails the depth check; report it as what it is.
        if (error_ == CodecError::TooDeep) {
            // Written directly, since Fail would keep the TooDeep already recorded. The offset
            // moves back to the start of the key.
            error_ = CodecError::BadKey;
            offset_ = static_cast<size_t>(at - begin_);
        }
        return false;
    }
    switch (v.Type()) {
        case ValueType::Byte:
            out = Key(*v.If<uint8_t>());
            return true;
        case ValueType::Int16:
            out = Key(*v.If<int16_t>());
            return true;
        case ValueType::Int32:
            out = Key(*v.If<int32_t>());
            return true;
        case ValueType::String:
            out = Key(std::move(*v.If<std::string>()));
            return true;
        // Bools, int64, floats and typed arrays decode without error and are turned down only
        // here, with the offset set back to the key's first byte.
        default:
            p_ = at;
            return Fail(CodecError::BadKey);
    }
}

namespace {

// A bit per byte value, in four words that stay in registers (an array
// indexed by key would make each step wait for the previous one's store).
bool HasRepeatedByteKey(const Table::Entries& entries) {
    // Key 200 is bit 8 of w3, as 200 = 3 * 64 + 8. This works for byte keys only: a larger number
    // would fall into none of the four words and go unnoticed.
    uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0, repeated = 0;
    for (const auto& e : entries) {
        auto k = static_cast<uint32_t>(e.key.Number());
        uint64_t bit = uint64_t{1} << (k & 63);
        uint32_t word = k >> 6;
        uint64_t b0 = word == 0 ? bit : 0, b1 = word == 1 ? bit : 0;
        uint64_t b2 = word == 2 ? bit : 0, b3 = word == 3 ? bit : 0;
        // The test comes before the words are updated, or each key would match itself.
        repeated |= (w0 & b0) | (w1 & b1) | (w2 & b2) | (w3 & b3);
        w0 |= b0;
        w1 |= b1;
        w2 |= b2;
        w3 |= b3;
    }
    return repeated != 0;
}

}  // namespace

bool WireReader::ByteTableBody(Table& t, size_t n, int depth) {
    // More than 256 byte keys must repeat one.
    if (n > 256)
        return Fail(CodecError::DuplicateKey);
    // The callers have already checked the depth and that two bytes per entry are left, so
    // together with this count the Reserve below is bounded.
    if (!Counted(n))
        return false;
    t.Reserve(n);
    auto& entries = t.entries_;
    // The cursor lives in a local for the loop: stores into the new entries
    // could alias the member and would force a reload per entry. Keys are
    // sifted on the way in by their low six bits, in one register; only a
    // table where two keys share them gets the exact check after the loop.
    const uint8_t* p = p_;
    const uint8_t* end = end_;
    uint64_t low = 0;
    uint64_t shared = 0;
    for (size_t i = 0; i < n; ++i) {
        // The earlier size test assumed the shortest entries. Longer values can use up the input
        // before the last key is reached.
        if (p == end) {
            p_ = p;
            return Fail(CodecError::Truncated);
        }
        uint8_t k = *p++;
        uint64_t bit = uint64_t{1} << (k & 63);
        // Keys 5 and 69 have the same low six bits and set `shared` although they differ; the
        // exact check later lets them pass. If no bit is shared no key can repeat, and the second
        // pass over the entries is skipped.
        shared |= low & bit;
        low |= bit;
        Value& slot = entries.emplace_back(k).value;
        if (!ReadFast(p, end, slot)) {
            // ReadValueSlow works on p_, so the local cursor is stored before the call and loaded
            // again after it. Nested containers may have moved it a long way.
            p_ = p;
            if (!ReadValueSlow(slot, depth + 1))
                return false;
            p = p_;
        }
    }
    p_ = p;
    // Duplicates are looked for once the table is complete, so the offset reported is the end of
    // the table. TableBody reports the repeated key itself.
    if (shared && HasRepeatedByteKey(entries))
        return Fail(CodecError::DuplicateKey);
    // The entries went straight into entries_, so a table above kIndexedSize still needs its index
    // built.
    if (n > Table::kIndexedSize)
        t.RebuildIndex();
    return true;
}

bool WireReader::TableBody(Table& t, int depth) {
    size_t n;
    // Tagged keys count as values here: three entries add six, as in the second form of
    // WriteTable.
    if (!Count(n, 2) || !Counted(2 * n))
        return false;
    t.Reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* at = p_;
        Key key(uint8_t{0});
        if (!ReadKey(key))
            return false;
        // The repeat is found before its value is read, and a null slot stands for it. Moving p_
        // back makes the offset point at the second of the two keys.
        Value* slot = t.AppendUnique(std::move(key));
        if (!slot) {
            p_ = at;
            return Fail(CodecError::DuplicateKey);
        }
        if (!ReadValue(*slot, depth + 1))
            return false;
    }
    return true;
}

// Reads a string field of a message straight into a std::string and counts it as one value, as
// WriteStringField does. Other tags are a wrong type, and that includes a secret mark.
bool WireReader::ReadString(std::string& out) {
    if (!Counted(1))
        return false;
    uint8_t tag;
    if (!U8(tag))
        return false;
    if (tag >= wire::kShortString && tag < wire::kSmallByteTable) {
        return StringBody(out, tag - wire::kShortString);
    }
    if (tag != wire::kString) {
        --p_;
        return Fail(CodecError::WrongType);
    }
    uint64_t n;
    if (!Varint(n))
        return false;
    if (n > L::kMaxStringBytes)
        return Fail(CodecError::StringTooLong);
    return StringBody(out, static_cast<size_t>(n));
}

// Reads into a local value first, so `out` changes only once a whole table has been decoded. For
// another type the offset goes back to where the field starts.
bool WireReader::ReadTable(Table& out) {
    Value v;
    const uint8_t* at = p_;
    if (!Counted(1) || !ReadValue(v, 0))
        return false;
    if (auto* t = v.If<Table>()) {
        out = std::move(*t);
        return true;
    }
    p_ = at;
    return Fail(CodecError::WrongType);
}

CodecResult DecodeValue(std::span<const uint8_t> input, Value& out) {
    // ReadFast needs a null value to build in, so an old value or a leftover secret mark is
    // cleared first. Decoding then works in place: after an error `out` may hold a partly built
    // value, so look at the result before using it.
    if (!out.IsNull() || out.IsSecret())
        out = Value();
    if (input.size() > L::kMaxMessageBytes)
        return {CodecError::MessageTooLarge, 0};
    WireReader r(input);
    // The result of ExpectEnd can be dropped, because the reader records the error that Result
    // returns.
    if (r.Counted(1) && r.ReadValue(out, 0))
        r.ExpectEnd();
    return r.Result();
}

// [SECTION] Decoding messages

namespace {

// The first byte picks the message type, and the fields are then read in place in the order
// WriteMessage wrote them. Empty input or an unknown kind leaves `out` as it was; a later error
// leaves the new message partly filled.
bool ReadMessage(WireReader& r, Message& out) {
    uint8_t kind;
    if (!r.U8(kind))
        return false;
    switch (kind) {
        case wire::kConnectRequest: {
            auto& m = out.emplace<ConnectRequest>();
            uint8_t hasData;
            if (!r.U8(m.protocolVersion) || !r.Time(m.clientTimeMs) || !r.ReadString(m.appId) ||
                !r.U8(hasData)) {
                return false;
            }
            // Only 0 and 1 are accepted, the two values that the encoder writes.
            if (hasData > 1)
                return r.Fail(CodecError::OutOfRange);
            // The emplace supplies a fresh value to read into, and the count of one matches
            // WriteField.
            if (hasData)
                return r.Counted(1) && r.ReadValue(m.connectData.emplace(), 0);
            return true;
        }
        case wire::kConnectAccept: {
            auto& m = out.emplace<ConnectAccept>();
            return r.Time(m.clientTimeMs) && r.Time(m.serverTimeMs);
        }
        case wire::kDisconnect: {
            auto& m = out.emplace<DisconnectNotice>();
            uint8_t reason;
            if (!r.U8(reason))
                return false;
            // Checked before the cast, so a decoded DisconnectReason lies between 1 and 3.
            if (reason < 1 || reason > 3)
                return r.Fail(CodecError::OutOfRange);
            m.reason = static_cast<DisconnectReason>(reason);
            return r.ReadString(m.message);
        }
        case wire::kOperationRequest: {
            auto& m = out.emplace<OperationRequest>();
            return r.U8(m.code) && r.ReadTable(m.parameters);
        }
        case wire::kOperationResponse: {
            // The return code is read with Fixed as two raw bytes, to match the head array in
            // WriteOperationResponse.
            auto& m = out.emplace<OperationResponse>();
            return r.U8(m.code) && r.Fixed(m.returnCode) && r.ReadString(m.debugMessage) &&
                   r.ReadTable(m.parameters);
        }
        case wire::kEvent: {
            auto& m = out.emplace<EventData>();
            return r.U8(m.code) && r.ReadTable(m.parameters);
        }
        case wire::kPing:
            return r.Time(out.emplace<Ping>().clientTimeMs);
        case wire::kPong: {
            auto& m = out.emplace<Pong>();
            return r.Time(m.clientTimeMs) && r.Time(m.serverTimeMs);
        }
        default:
            return r.Fail(CodecError::UnknownMessage);
    }
}

}  // namespace

// The size is tested before any byte is read, so input over the limit leaves `out` untouched.
// Bytes after the message turn an otherwise good decode into an error, although `out` is then
// already filled.
CodecResult DecodeMessage(std::span<const uint8_t> input, Message& out) {
    if (input.size() > L::kMaxMessageBytes)
        return {CodecError::MessageTooLarge, 0};
    WireReader r(input);
    if (ReadMessage(r, out))
        r.ExpectEnd();
    return r.Result();
}

}  // namespace engine::realtime
