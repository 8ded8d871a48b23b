#pragma once
// The value model of realtime messages. Every value keeps its exact wire type:
// an int16 stays an int16 and a byte-keyed table keeps byte keys, because the
// game's readers tell types apart (some reject an int32 where an int16 is
// expected, others accept "a number of any width").
//
// Sections: [types] [Key] [Table] [Value] [Table members] [text form]

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine::realtime {

// [types] -------------------------------------------------------------------

class Value;
class Table;
struct TableEntry;

using ByteArray = std::vector<uint8_t>;
using Int16Array = std::vector<int16_t>;
using Int32Array = std::vector<int32_t>;
using Int64Array = std::vector<int64_t>;
using FloatArray = std::vector<float>;
using DoubleArray = std::vector<double>;
using StringArray = std::vector<std::string>;
using BoolArray = std::vector<bool>;
// Elements may be null (a default Value).
using ObjectArray = std::vector<Value>;

// The order matches the alternatives of Value's variant.
enum class ValueType : uint8_t {
    Null,
    Bool,
    Byte,
    Int16,
    Int32,
    Int64,
    Float,
    Double,
    String,
    ByteArray,
    Int16Array,
    Int32Array,
    Int64Array,
    FloatArray,
    DoubleArray,
    StringArray,
    BoolArray,
    ObjectArray,
    Table,
};

std::string_view TypeName(ValueType type);

// Thrown by the strict accessors: wrong type, missing key, number out of range.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// [Key] ---------------------------------------------------------------------

enum class KeyType : uint8_t { Byte, Int16, Int32, String };

// A table key: byte, int16, int32 or string. Keys of different types never
// compare equal, so byte 1 and int16 1 are two keys, as on the wire.
// A plain int literal is an int32 key; byte keys come from uint8_t values or
// from enumerations whose underlying type is uint8_t (the protocol code tables).
class Key {
public:
    Key(uint8_t v) : v_(v) {}
    Key(int16_t v) : v_(v) {}
    Key(int32_t v) : v_(v) {}
    Key(std::string v) : v_(std::move(v)) {}
    Key(std::string_view v) : v_(std::string(v)) {}
    Key(const char* v) : v_(std::string(v)) {}
    template <class E>
        requires std::is_enum_v<E>
    Key(E e) : Key(static_cast<std::underlying_type_t<E>>(e)) {}
    Key(char) = delete;
    Key(bool) = delete;

    static Key Byte(uint8_t v) { return Key(v); }
    static Key Int16(int16_t v) { return Key(v); }

    KeyType Type() const { return static_cast<KeyType>(v_.index()); }
    bool IsByte() const { return Type() == KeyType::Byte; }
    // Strict readers; throw ValueError on a key of another type.
    uint8_t AsByte() const;
    int16_t AsInt16() const;
    int32_t AsInt32() const;
    const std::string& AsString() const;
    // The key as a Value of the same type.
    Value ToValue() const;

    size_t Hash() const;
    std::string ToString() const;
    bool operator==(const Key& other) const = default;

private:
    std::variant<uint8_t, int16_t, int32_t, std::string> v_;
};

// [Table] -------------------------------------------------------------------

// An insertion-ordered table. Small tables are searched linearly; above
// kIndexedSize entries a hash index of positions is kept up to date, so
// lookups stay cheap on large tables from the network.
class Table {
public:
    using iterator = std::vector<TableEntry>::iterator;
    using const_iterator = std::vector<TableEntry>::const_iterator;
    static constexpr size_t kIndexedSize = 16;

    Table() = default;
    // Later entries with a key already present replace the earlier value.
    Table(std::initializer_list<TableEntry> entries);

    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    void Reserve(size_t n);
    void Clear();

    // Replaces the value of an existing key in place, or appends.
    Value& Set(Key key, Value value);
    // Appends; false (and no change) when the key is present.
    bool Add(Key key, Value value);
    bool Remove(const Key& key);

    const Value* Find(const Key& key) const;
    Value* Find(const Key& key);
    bool Contains(const Key& key) const { return Find(key) != nullptr; }
    // Throws ValueError when the key is absent.
    const Value& At(const Key& key) const;
    // The value when present with exactly type T, else null.
    template <class T>
    const T* GetIf(const Key& key) const;
    // Throws ValueError when absent or of another type.
    template <class T>
    const T& Get(const Key& key) const;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    const TableEntry& EntryAt(size_t i) const { return entries_[i]; }

    // Same entries in the same order.
    bool operator==(const Table& other) const;
    std::string ToString() const;

private:
    friend class WireReader;
    // Appends without a duplicate check; the caller guarantees uniqueness.
    Value& AppendUnchecked(Key key);
    // Appends when absent; null when the key is present.
    Value* AppendUnique(Key key);
    ptrdiff_t IndexOf(const Key& key) const;
    void RebuildIndex();
    void IndexInsert(uint32_t position);

    std::vector<TableEntry> entries_;
    // Open addressing, position + 1 per slot, 0 = free; empty while small.
    std::vector<uint32_t> index_;
};

// [Value] -------------------------------------------------------------------

class Value {
public:
    using Storage = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float,
                                 double, std::string, ByteArray, Int16Array, Int32Array,
                                 Int64Array, FloatArray, DoubleArray, StringArray, BoolArray,
                                 ObjectArray, Table>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(v) {}
    Value(uint8_t v) : v_(v) {}
    Value(int16_t v) : v_(v) {}
    Value(int32_t v) : v_(v) {}
    Value(long v) : v_(static_cast<int64_t>(v)) {}
    Value(long long v) : v_(static_cast<int64_t>(v)) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(ByteArray v) : v_(std::move(v)) {}
    Value(Int16Array v) : v_(std::move(v)) {}
    Value(Int32Array v) : v_(std::move(v)) {}
    Value(Int64Array v) : v_(std::move(v)) {}
    Value(FloatArray v) : v_(std::move(v)) {}
    Value(DoubleArray v) : v_(std::move(v)) {}
    Value(StringArray v) : v_(std::move(v)) {}
    Value(BoolArray v) : v_(std::move(v)) {}
    Value(ObjectArray v) : v_(std::move(v)) {}
    Value(Table v) : v_(std::move(v)) {}
    template <class E>
        requires std::is_enum_v<E>
    Value(E e) : Value(static_cast<std::underlying_type_t<E>>(e)) {}
    // No wire type: say which width is meant.
    Value(char) = delete;
    Value(signed char) = delete;
    Value(unsigned short) = delete;
    Value(unsigned int) = delete;
    Value(unsigned long) = delete;
    Value(unsigned long long) = delete;

    // A value the text form never prints (session keys, tokens). The mark
    // travels on the wire, so the receiving side's logs mask it too.
    static Value Secret(Value v);
    bool IsSecret() const { return secret_; }

    ValueType Type() const { return static_cast<ValueType>(v_.index()); }
    bool IsNull() const { return v_.index() == 0; }
    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(v_);
    }
    // Strict access: throws ValueError naming both types on a mismatch.
    template <class T>
    const T& As() const;
    template <class T>
    T& As();
    // Non-throwing strict access: null on a mismatch.
    template <class T>
    const T* If() const {
        return std::get_if<T>(&v_);
    }
    template <class T>
    T* If() {
        return std::get_if<T>(&v_);
    }

    // "A number of any width": byte, int16, int32, int64, float or double,
    // converted to T. Integers are range-checked; a float or double going to an
    // integer is rounded half to even first. Throws ValueError when the value
    // is not a number or does not fit.
    bool IsNumber() const;
    template <class T>
    T ToNumber() const;
    // The same conversion without throwing.
    template <class T>
    std::optional<T> TryNumber() const;

    // Same type and content; floats compare by their bits, so a value equals
    // itself after a round trip even when it is NaN. The secret mark is not
    // part of the content.
    bool operator==(const Value& other) const;

    // Text for logs, e.g. {(byte)1=(float)1.5, (string)"a"=(int16[]){1, 2}}.
    std::string ToString() const;

    const Storage& Data() const { return v_; }
    Storage& Data() { return v_; }

private:
    friend class WireReader;
    [[noreturn]] void ThrowType(ValueType wanted) const;
    template <class T>
    static constexpr ValueType TypeOf() {
        return TypeOfImpl<T>(static_cast<Storage*>(nullptr));
    }
    template <class T, class... Ts>
    static constexpr ValueType TypeOfImpl(std::variant<Ts...>*) {
        size_t i = 0;
        ((std::is_same_v<T, Ts> ? false : (++i, true)) && ...);
        return static_cast<ValueType>(i);
    }

    Storage v_;
    bool secret_ = false;
};

struct TableEntry {
    Key key;
    Value value;
    bool operator==(const TableEntry& other) const = default;
};

std::ostream& operator<<(std::ostream& os, const Value& v);
std::ostream& operator<<(std::ostream& os, const Table& t);
std::ostream& operator<<(std::ostream& os, const Key& k);

// [Table members] -------------------------------------------------------------

template <class T>
const T* Table::GetIf(const Key& key) const {
    const Value* v = Find(key);
    return v ? v->If<T>() : nullptr;
}

template <class T>
const T& Table::Get(const Key& key) const {
    return At(key).As<T>();
}

template <class T>
const T& Value::As() const {
    if (const T* p = std::get_if<T>(&v_)) return *p;
    ThrowType(TypeOf<T>());
}

template <class T>
T& Value::As() {
    if (T* p = std::get_if<T>(&v_)) return *p;
    ThrowType(TypeOf<T>());
}

namespace detail {
// Shared by ToNumber and TryNumber: false when not a number or out of range.
template <class T>
bool ConvertNumber(const Value::Storage& v, T& out);
}  // namespace detail

template <class T>
std::optional<T> Value::TryNumber() const {
    T out{};
    if (!detail::ConvertNumber<T>(v_, out)) return std::nullopt;
    return out;
}

template <class T>
T Value::ToNumber() const {
    T out{};
    if (!detail::ConvertNumber<T>(v_, out)) {
        throw ValueError(IsNumber() ? "number out of range: " + ToString()
                                    : "expected a number, got " + std::string(TypeName(Type())));
    }
    return out;
}

}  // namespace engine::realtime
