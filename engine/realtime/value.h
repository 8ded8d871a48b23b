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
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine::realtime {

// [SECTION] Types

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

// Scalars first: IsNumber takes the range Byte..Double, and only types from
// String on own memory.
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

// [SECTION] Key

enum class KeyType : uint8_t { Byte, Int16, Int32, String };

// A table key: byte, int16, int32 or string. Keys of different types never
// compare equal, so byte 1 and int16 1 are two keys, as on the wire.
// A plain int literal is an int32 key; byte keys come from uint8_t values or
// from enumerations whose underlying type is uint8_t (the protocol code tables).
class Key {
public:
    Key(uint8_t v) noexcept : type_(KeyType::Byte), number_(v) {}
    Key(int16_t v) noexcept : type_(KeyType::Int16), number_(v) {}
    Key(int32_t v) noexcept : type_(KeyType::Int32), number_(v) {}
    Key(std::string v) : type_(KeyType::String), text_(new std::string(std::move(v))) {}
    Key(std::string_view v) : type_(KeyType::String), text_(new std::string(v)) {}
    Key(const char* v) : type_(KeyType::String), text_(new std::string(v)) {}
    template <class E>
    requires std::is_enum_v<E> Key(E e) : Key(static_cast<std::underlying_type_t<E>>(e)) {}
    Key(char) = delete;
    Key(bool) = delete;

    Key(const Key& other)
        : type_(other.type_),
          number_(other.number_),
          text_(other.text_ ? new std::string(*other.text_) : nullptr) {}
    Key(Key&& other) noexcept : type_(other.type_), number_(other.number_), text_(other.text_) {
        other.text_ = nullptr;
    }
    Key& operator=(Key other) noexcept {
        type_ = other.type_;
        number_ = other.number_;
        std::swap(text_, other.text_);
        return *this;
    }
    ~Key() { delete text_; }

    static Key Byte(uint8_t v) { return Key(v); }
    static Key Int16(int16_t v) { return Key(v); }

    KeyType Type() const { return type_; }
    bool IsByte() const { return type_ == KeyType::Byte; }
    // Strict readers; throw ValueError on a key of another type.
    uint8_t AsByte() const;
    int16_t AsInt16() const;
    int32_t AsInt32() const;
    const std::string& AsString() const;
    // Any integer key's number (0 for a string key), without a type check.
    int32_t Number() const { return number_; }
    // The key as a Value of the same type.
    Value ToValue() const;

    size_t Hash() const;
    std::string ToString() const;
    bool operator==(const Key& other) const {
        return type_ == other.type_ &&
               (type_ == KeyType::String ? *text_ == *other.text_ : number_ == other.number_);
    }

private:
    KeyType type_;
    int32_t number_ = 0;
    // Only string keys, rare on the wire, pay for an allocation; the others
    // stay two words.
    std::string* text_ = nullptr;
};

// [SECTION] Table

namespace detail {
// Room for n table entries, from a per-thread free list for small tables.
void* AllocateEntries(size_t n);
void FreeEntries(void* p, size_t n) noexcept;

template <class T>
struct EntryAllocator {
    using value_type = T;
    EntryAllocator() noexcept = default;
    template <class U>
    EntryAllocator(const EntryAllocator<U>&) noexcept {}
    // The free lists hold buffers sized in table entries.
    T* allocate(size_t n) {
        static_assert(std::is_same_v<T, TableEntry>);
        return static_cast<T*>(AllocateEntries(n));
    }
    void deallocate(T* p, size_t n) noexcept {
        static_assert(std::is_same_v<T, TableEntry>);
        FreeEntries(p, n);
    }
    template <class U>
    bool operator==(const EntryAllocator<U>&) const noexcept {
        return true;
    }
};
}  // namespace detail

// An insertion-ordered table. Small tables are searched linearly; above
// kIndexedSize entries a hash index of positions is kept up to date, so
// lookups stay cheap on large tables from the network.
class Table {
public:
    using Entries = std::vector<TableEntry, detail::EntryAllocator<TableEntry>>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;
    static constexpr size_t kIndexedSize = 16;

    Table() = default;
    // Later entries with a key already present replace the earlier value.
    Table(std::initializer_list<TableEntry> entries);
    Table(const Table& other);
    Table(Table&& other) noexcept = default;
    Table& operator=(const Table& other);
    Table& operator=(Table&& other) noexcept = default;
    ~Table();

    size_t Size() const;
    bool Empty() const;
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
    const TableEntry& EntryAt(size_t i) const;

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

    Entries entries_;
    // Open addressing, position + 1 per slot, 0 = free; absent while small.
    std::unique_ptr<std::vector<uint32_t>> index_;
};

// [SECTION] Value

// A tagged union: scalars inline, strings, arrays and tables as their own
// objects inside it, so no value costs an allocation of its own beyond what
// its content needs.
class Value {
public:
    Value() noexcept {}
    Value(std::nullptr_t) noexcept {}
    Value(bool v) noexcept { Init<bool>(v); }
    Value(uint8_t v) noexcept { Init<uint8_t>(v); }
    Value(int16_t v) noexcept { Init<int16_t>(v); }
    Value(int32_t v) noexcept { Init<int32_t>(v); }
    Value(long v) noexcept { Init<int64_t>(static_cast<int64_t>(v)); }
    Value(long long v) noexcept { Init<int64_t>(static_cast<int64_t>(v)); }
    Value(float v) noexcept { Init<float>(v); }
    Value(double v) noexcept { Init<double>(v); }
    Value(const char* v) { Init<std::string>(v); }
    Value(std::string_view v) { Init<std::string>(v); }
    Value(std::string v) { Init<std::string>(std::move(v)); }
    Value(ByteArray v) { Init<ByteArray>(std::move(v)); }
    Value(Int16Array v) { Init<Int16Array>(std::move(v)); }
    Value(Int32Array v) { Init<Int32Array>(std::move(v)); }
    Value(Int64Array v) { Init<Int64Array>(std::move(v)); }
    Value(FloatArray v) { Init<FloatArray>(std::move(v)); }
    Value(DoubleArray v) { Init<DoubleArray>(std::move(v)); }
    Value(StringArray v) { Init<StringArray>(std::move(v)); }
    Value(BoolArray v) { Init<BoolArray>(std::move(v)); }
    Value(ObjectArray v) { Init<ObjectArray>(std::move(v)); }
    Value(Table v) { Init<Table>(std::move(v)); }
    template <class E>
    requires std::is_enum_v<E> Value(E e) : Value(static_cast<std::underlying_type_t<E>>(e)) {}
    // No wire type: say which width is meant.
    Value(char) = delete;
    Value(signed char) = delete;
    Value(unsigned short) = delete;
    Value(unsigned int) = delete;
    Value(unsigned long) = delete;
    Value(unsigned long long) = delete;

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() {
        if (type_ == ValueType::String) {
            u_.str.~basic_string();
        } else if (type_ > ValueType::String) {
            DestroyContent();
        }
    }

    // A value the text form never prints (session keys, tokens). The mark
    // travels on the wire, so the receiving side's logs mask it too.
    static Value Secret(Value v);
    bool IsSecret() const { return secret_; }

    ValueType Type() const { return type_; }
    bool IsNull() const { return type_ == ValueType::Null; }
    template <class T>
    bool Is() const {
        return type_ == TypeOf<T>();
    }
    // Strict access: throws ValueError naming both types on a mismatch.
    template <class T>
    const T& As() const {
        if (type_ != TypeOf<T>())
            ThrowType(TypeOf<T>());
        return Ref<T>();
    }
    template <class T>
    T& As() {
        if (type_ != TypeOf<T>())
            ThrowType(TypeOf<T>());
        return Ref<T>();
    }
    // Non-throwing strict access: null on a mismatch.
    template <class T>
    const T* If() const {
        return type_ == TypeOf<T>() ? &Ref<T>() : nullptr;
    }
    template <class T>
    T* If() {
        return type_ == TypeOf<T>() ? &Ref<T>() : nullptr;
    }

    // "A number of any width": byte, int16, int32, int64, float or double,
    // converted to T. Integers are range-checked; a float or double going to an
    // integer is rounded half to even first. Throws ValueError when the value
    // is not a number or does not fit.
    bool IsNumber() const { return type_ >= ValueType::Byte && type_ <= ValueType::Double; }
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

    // Calls f with the content as its own type (std::monostate for null).
    template <class F>
    void Visit(F&& f) const;
    template <class F>
    void Visit(F&& f);

private:
    friend class WireReader;

    template <class T>
    static constexpr ValueType TypeOf();
    template <class T>
    T& Ref();
    template <class T>
    const T& Ref() const {
        return const_cast<Value*>(this)->Ref<T>();
    }
    // Constructs T in place; the value must hold nothing that needs destroying.
    template <class T, class... A>
    T& Init(A&&... args) {
        T* p = new (&Ref<T>()) T(std::forward<A>(args)...);
        type_ = TypeOf<T>();
        return *p;
    }
    template <class F>
    static void ForType(ValueType type, F&& f);
    void DestroyContent() noexcept;
    void CopyFrom(const Value& other);
    void MoveFrom(Value& other) noexcept;
    [[noreturn]] void ThrowType(ValueType wanted) const;

    union Storage {
        Storage() {}
        ~Storage() {}
        bool b;
        uint8_t u8;
        int16_t i16;
        int32_t i32;
        int64_t i64;
        float f;
        double d;
        std::monostate null;
        std::string str;
        ByteArray bytes;
        Int16Array int16s;
        Int32Array int32s;
        Int64Array int64s;
        FloatArray floats;
        DoubleArray doubles;
        StringArray strings;
        BoolArray bools;
        ObjectArray objects;
        Table table;
    } u_;
    ValueType type_ = ValueType::Null;
    bool secret_ = false;
};

struct TableEntry {
    TableEntry(Key k, Value v) : key(std::move(k)), value(std::move(v)) {}
    // A byte key and a null value, built in place by the decoder.
    explicit TableEntry(uint8_t byteKey) : key(byteKey) {}

    Key key;
    Value value;
    bool operator==(const TableEntry& other) const = default;
};

std::ostream& operator<<(std::ostream& os, const Value& v);
std::ostream& operator<<(std::ostream& os, const Table& t);
std::ostream& operator<<(std::ostream& os, const Key& k);

// [SECTION] Value members

// The one table from C++ type to ValueType and union member.
// clang-format off
#define ENGINE_REALTIME_VALUE_TYPES(X)          \
    X(std::monostate, Null, null)               \
    X(bool, Bool, b)                            \
    X(uint8_t, Byte, u8)                        \
    X(int16_t, Int16, i16)                      \
    X(int32_t, Int32, i32)                      \
    X(int64_t, Int64, i64)                      \
    X(float, Float, f)                          \
    X(double, Double, d)                        \
    X(std::string, String, str)                 \
    X(ByteArray, ByteArray, bytes)              \
    X(Int16Array, Int16Array, int16s)           \
    X(Int32Array, Int32Array, int32s)           \
    X(Int64Array, Int64Array, int64s)           \
    X(FloatArray, FloatArray, floats)           \
    X(DoubleArray, DoubleArray, doubles)        \
    X(StringArray, StringArray, strings)        \
    X(BoolArray, BoolArray, bools)              \
    X(ObjectArray, ObjectArray, objects)        \
    X(Table, Table, table)
// clang-format on

template <class T>
constexpr ValueType Value::TypeOf() {
#define ENGINE_REALTIME_TYPE_OF(Cpp, Enum, Member) \
    if constexpr (std::is_same_v<T, Cpp>)          \
        return ValueType::Enum;
    ENGINE_REALTIME_VALUE_TYPES(ENGINE_REALTIME_TYPE_OF)
#undef ENGINE_REALTIME_TYPE_OF
}

template <class T>
T& Value::Ref() {
#define ENGINE_REALTIME_REF(Cpp, Enum, Member) \
    if constexpr (std::is_same_v<T, Cpp>)      \
        return u_.Member;
    ENGINE_REALTIME_VALUE_TYPES(ENGINE_REALTIME_REF)
#undef ENGINE_REALTIME_REF
}

template <class F>
void Value::ForType(ValueType type, F&& f) {
    switch (type) {
#define ENGINE_REALTIME_CASE(Cpp, Enum, Member) \
    case ValueType::Enum:                       \
        f(std::type_identity<Cpp>{});           \
        break;
        ENGINE_REALTIME_VALUE_TYPES(ENGINE_REALTIME_CASE)
#undef ENGINE_REALTIME_CASE
    }
}

template <class F>
void Value::Visit(F&& f) const {
    ForType(type_, [&](auto t) { f(Ref<typename decltype(t)::type>()); });
}

template <class F>
void Value::Visit(F&& f) {
    ForType(type_, [&](auto t) { f(Ref<typename decltype(t)::type>()); });
}

// [SECTION] Table members

// Defined here, where TableEntry is complete (clang wants it for the vector).
inline const TableEntry& Table::EntryAt(size_t i) const {
    return entries_[i];
}
inline size_t Table::Size() const {
    return entries_.size();
}
inline bool Table::Empty() const {
    return entries_.empty();
}

template <class T>
const T* Table::GetIf(const Key& key) const {
    const Value* v = Find(key);
    return v ? v->If<T>() : nullptr;
}

template <class T>
const T& Table::Get(const Key& key) const {
    return At(key).As<T>();
}

namespace detail {
// Shared by ToNumber and TryNumber: false when not a number or out of range.
template <class T>
bool ConvertNumber(const Value& v, T& out);
}  // namespace detail

#undef ENGINE_REALTIME_VALUE_TYPES

template <class T>
std::optional<T> Value::TryNumber() const {
    T out{};
    if (!detail::ConvertNumber<T>(*this, out))
        return std::nullopt;
    return out;
}

template <class T>
T Value::ToNumber() const {
    T out{};
    if (!detail::ConvertNumber<T>(*this, out)) {
        throw ValueError(IsNumber() ? "number out of range: " + ToString()
                                    : "expected a number, got " + std::string(TypeName(Type())));
    }
    return out;
}

}  // namespace engine::realtime
