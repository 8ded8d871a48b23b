/*
 * Carries out the run-time half of a typed value model: hashing and reading keys, storing and
 * finding table entries, copying and destroying tagged values, converting numbers and printing
 * text for logs. A table keeps its entries in one vector in insertion order, and lookups go
 * through IndexOf, which scans a small table and probes a hash index of positions on a larger one.
 * Entry buffers come from per-thread free lists shared by the tables of a thread. Work on a value
 * dispatches on its type tag, so the tag must match the constructed union member at every step.
 * Printing recurses between tables and values, and the secret mark is tested at each value on the
 * way down.
 */
#include "engine/realtime/value.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>

#include <fmt/format.h>

// Sections: [names] [Key] [Table] [Value] [numbers] [text form]

namespace engine::realtime {

// [SECTION] Names

std::string_view TypeName(ValueType type) {
    // Indexed by the numeric value of ValueType, so the order must follow the enumerators, from
    // "null" at 0 to "table" at 18. A new type needs its name at the same position.
    static constexpr std::string_view kNames[] = {
        "null",     "bool",     "byte",   "int16",    "int32",   "int64",   "float",
        "double",   "string",   "byte[]", "int16[]",  "int32[]", "int64[]", "float[]",
        "double[]", "string[]", "bool[]", "object[]", "table",
    };
    auto i = static_cast<size_t>(type);
    return i < std::size(kNames) ? kNames[i] : "unknown";
}

namespace {
// Indexed by KeyType without a bounds check, so the order must match that enumeration.
constexpr std::string_view kKeyNames[] = {"byte", "int16", "int32", "string"};

[[noreturn]] void ThrowKeyType(KeyType wanted, KeyType got) {
    throw ValueError(fmt::format("expected a {} key, got a {} key",
                                 kKeyNames[static_cast<size_t>(wanted)],
                                 kKeyNames[static_cast<size_t>(got)]));
}
}  // namespace

// [SECTION] Key

uint8_t Key::AsByte() const {
    if (type_ != KeyType::Byte)
        ThrowKeyType(KeyType::Byte, type_);
    // Narrowing loses nothing: a byte key's number was widened from a uint8_t when the key was
    // built.
    return static_cast<uint8_t>(number_);
}

int16_t Key::AsInt16() const {
    if (type_ != KeyType::Int16)
        ThrowKeyType(KeyType::Int16, type_);
    return static_cast<int16_t>(number_);
}

int32_t Key::AsInt32() const {
    if (type_ != KeyType::Int32)
        ThrowKeyType(KeyType::Int32, type_);
    return number_;
}

const std::string& Key::AsString() const {
    if (type_ != KeyType::String)
        ThrowKeyType(KeyType::String, type_);
    // The reference points into the string this key owns, so it must not outlive the key.
    return *text_;
}

Value Key::ToValue() const {
    switch (type_) {
        case KeyType::Byte:
            // The cast selects the Value constructor, and with it the type. Passing number_ as it
            // is would turn a byte key into an Int32 value.
            return Value(static_cast<uint8_t>(number_));
        case KeyType::Int16:
            return Value(static_cast<int16_t>(number_));
        case KeyType::Int32:
            return Value(number_);
        case KeyType::String:
            return Value(*text_);
    }
    return Value();
}

size_t Key::Hash() const {
    if (type_ == KeyType::String)
        return std::hash<std::string>{}(*text_);
    // The type sits above the 32 number bits, so byte 1 and int16 1 hash from different inputs.
    // Going through uint32_t stops a negative number from sign-extending over the type: -1 fills
    // only the low 32 bits. The final shift matters because the index masks off the low bits of
    // the result.
    uint64_t bits = static_cast<uint32_t>(number_) | static_cast<uint64_t>(type_) << 32;
    // Fibonacci hashing spreads small consecutive keys over the high bits.
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 16);
}

// [SECTION] Table

Table::Table(std::initializer_list<TableEntry> entries) {
    Reserve(entries.size());
    for (const auto& e : entries)
        Set(e.key, e.value);
}

// The index can be cloned as it is because it holds positions, not pointers, and the copied
// entries keep their positions.
Table::Table(const Table& other)
    : entries_(other.entries_),
      index_(other.index_ ? std::make_unique<std::vector<uint32_t>>(*other.index_) : nullptr) {}

Table& Table::operator=(const Table& other) {
    // The copy is completed before anything here changes, so an allocation failure leaves this
    // table as it was. The temporary then goes to the move assignment, not back into this
    // operator.
    if (this != &other)
        *this = Table(other);
    return *this;
}

namespace {

// Entry buffers of small tables, kept per thread on free lists when a table
// lets go of one and handed to the next table that asks: decoding a message
// builds many small tables and frees them soon after, and this spares the
// allocator the pair.
constexpr size_t kMinEntries = 4;
constexpr size_t kEntryClasses = 4;  // room for 4, 8, 16 or 32 entries
constexpr uint32_t kBuffersPerClass = 64;

// The smallest class with room for n entries; kEntryClasses when none has.
size_t EntryClassOf(size_t n) {
    if (n <= kMinEntries)
        return 0;
    // Five to eight entries give class 1: bit_width(4) and bit_width(7) are both 3, less 2. Nine
    // gives class 2, and 33 gives bit_width(32) - 2 = 4, which means no class. Sizes up to 4
    // return earlier because the subtraction would go below zero for 1 and 2.
    return std::min<size_t>(std::bit_width(n - 1) - 2, kEntryClasses);
}

// Link written over the first bytes of an unused buffer, so a free list needs no memory of its
// own.
struct FreeBuffer {
    FreeBuffer* next;
};

// Plain pointers, counts and flags are constant-initialised thread_locals, so
// the hot path reads them without the guard a thread_local object needs; the
// owner below is made once per thread, to free the lists at thread exit.
thread_local FreeBuffer* tlsFree[kEntryClasses] = {};
thread_local uint32_t tlsFreeCount[kEntryClasses] = {};
// Set when this thread first keeps a buffer, which is also when its owner object is made;
// tlsFreeGone is set once that owner has been destroyed.
thread_local bool tlsFreeOwned = false;
thread_local bool tlsFreeGone = false;

struct FreeListsOwner {
    ~FreeListsOwner() {
        for (size_t c = 0; c < kEntryClasses; ++c) {
            while (FreeBuffer* b = tlsFree[c]) {
                // The link lives inside the buffer, so it must be read before the buffer is
                // deleted.
                tlsFree[c] = b->next;
                ::operator delete(b);
            }
            tlsFreeCount[c] = 0;
        }
        tlsFreeGone = true;  // tables destroyed later in this thread free normally
    }
};

}  // namespace

namespace detail {

// Returns raw memory, rounded up to the class size: a request for 5 entries gets room for 8.
// FreeEntries must be given the same n, since the class is worked out again from it and not stored
// anywhere. With an empty list the request goes to the allocator.
void* AllocateEntries(size_t n) {
    size_t c = EntryClassOf(n);
    if (c == kEntryClasses)
        return ::operator new(n * sizeof(TableEntry));
    if (FreeBuffer* b = tlsFree[c]) {
        tlsFree[c] = b->next;
        --tlsFreeCount[c];
        return b;
    }
    return ::operator new((kMinEntries << c) * sizeof(TableEntry));
}

void FreeEntries(void* p, size_t n) noexcept {
    size_t c = EntryClassOf(n);
    // A buffer goes back to the allocator when it is too large for a class, when its list already
    // holds 64, or when the thread's lists have been torn down. Keeping one after that point would
    // leave nobody to free it.
    if (c == kEntryClasses || tlsFreeCount[c] == kBuffersPerClass || tlsFreeGone) {
        ::operator delete(p);
        return;
    }
    // The owner is built only when a buffer is first kept, so its destructor is registered just
    // for threads that have something to free.
    if (!tlsFreeOwned) {
        tlsFreeOwned = true;
        thread_local FreeListsOwner owner;
    }
    auto* b = static_cast<FreeBuffer*>(p);
    b->next = tlsFree[c];
    tlsFree[c] = b;
    ++tlsFreeCount[c];
}

}  // namespace detail

Table::~Table() = default;

// Sizes the entry vector only; the hash index is built later, as entries are appended.
void Table::Reserve(size_t n) {
    entries_.reserve(n);
}

void Table::Clear() {
    entries_.clear();
    index_.reset();
}

// A replaced value keeps its place in the order. The returned reference holds until an append
// reallocates the entries or a removal shifts them.
Value& Table::Set(Key key, Value value) {
    ptrdiff_t i = IndexOf(key);
    if (i >= 0) {
        entries_[static_cast<size_t>(i)].value = std::move(value);
        return entries_[static_cast<size_t>(i)].value;
    }
    Value& slot = AppendUnchecked(std::move(key));
    slot = std::move(value);
    return slot;
}

// On a duplicate key the passed value is dropped and the stored one stays.
bool Table::Add(Key key, Value value) {
    Value* slot = AppendUnique(std::move(key));
    if (!slot)
        return false;
    *slot = std::move(value);
    return true;
}

bool Table::Remove(const Key& key) {
    ptrdiff_t i = IndexOf(key);
    if (i < 0)
        return false;
    entries_.erase(entries_.begin() + i);
    // Erasing moves each later entry down by one, so the stored positions are stale. Rebuilding
    // also avoids a gap that would cut a probe chain short, and drops the index once 16 entries
    // remain. On an indexed table a removal therefore costs time linear in its size.
    if (index_)
        RebuildIndex();
    return true;
}

// The pointer goes into the entry vector, so appending or removing entries can invalidate it.
const Value* Table::Find(const Key& key) const {
    ptrdiff_t i = IndexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].value;
}

Value* Table::Find(const Key& key) {
    ptrdiff_t i = IndexOf(key);
    return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)].value;
}

const Value& Table::At(const Key& key) const {
    if (const Value* v = Find(key))
        return *v;
    throw ValueError("missing key " + key.ToString());
}

bool Table::operator==(const Table& other) const {
    // The index is left out: it follows from the entries, and its capacity may differ between
    // equal tables.
    return entries_ == other.entries_;
}

Value& Table::AppendUnchecked(Key key) {
    entries_.emplace_back(std::move(key), Value());
    auto position = static_cast<uint32_t>(entries_.size() - 1);
    // The entry is already in the vector here, because both index paths read its key from there.
    // The 17th entry creates an index of 64 slots. The 33rd would fill more than half of it (66 >
    // 64), so the index is rebuilt with 128. A rebuild covers the new entry too, hence no separate
    // insert.
    if (!index_) {
        if (entries_.size() > kIndexedSize)
            RebuildIndex();
    } else if (entries_.size() * 2 > index_->size()) {
        RebuildIndex();
    } else {
        IndexInsert(position);
    }
    return entries_.back().value;
}

Value* Table::AppendUnique(Key key) {
    if (IndexOf(key) >= 0)
        return nullptr;
    return &AppendUnchecked(std::move(key));
}

ptrdiff_t Table::IndexOf(const Key& key) const {
    if (!index_) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].key == key)
                return static_cast<ptrdiff_t>(i);
        }
        return -1;
    }
    const auto& index = *index_;
    size_t mask = index.size() - 1;
    // Linear probing that stops at the first free slot. It ends because appends keep the index at
    // most half full, and the mask works as a modulo because the capacity is a power of two.
    for (size_t h = key.Hash() & mask; index[h] != 0; h = (h + 1) & mask) {
        size_t position = index[h] - 1;
        if (entries_[position].key == key)
            return static_cast<ptrdiff_t>(position);
    }
    return -1;
}

void Table::RebuildIndex() {
    if (entries_.size() <= kIndexedSize) {
        index_.reset();
        return;
    }
    size_t capacity = 64;
    // Doubles until the entries fill at most half: 50 entries need 100 slots and get 128.
    while (capacity < entries_.size() * 2)
        capacity <<= 1;
    if (!index_)
        index_ = std::make_unique<std::vector<uint32_t>>();
    index_->assign(capacity, 0);
    for (size_t i = 0; i < entries_.size(); ++i)
        IndexInsert(static_cast<uint32_t>(i));
}

// Takes the first free slot without comparing keys, so the key must be unique and the entry
// already stored at this position.
void Table::IndexInsert(uint32_t position) {
    auto& index = *index_;
    size_t mask = index.size() - 1;
    size_t h = entries_[position].key.Hash() & mask;
    while (index[h] != 0)
        h = (h + 1) & mask;
    index[h] = position + 1;
}

// [SECTION] Value

Value::Value(const Value& other) : secret_(other.secret_) {
    CopyFrom(other);
}

Value::Value(Value&& other) noexcept : secret_(other.secret_) {
    MoveFrom(other);
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copying first means a failed copy leaves this value intact, and the source may even sit
        // inside the content about to be replaced.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // Scalars and null own nothing, so only types from String on need a destructor call before
        // the storage is reused.
        if (type_ >= ValueType::String)
            DestroyContent();
        type_ = ValueType::Null;
        // The mark is replaced, not merged: assigning an unmarked value over a secret one clears
        // it.
        secret_ = other.secret_;
        MoveFrom(other);
    }
    return *this;
}

void Value::CopyFrom(const Value& other) {
    ForType(other.type_, [&](auto t) {
        using T = typename decltype(t)::type;
        // Init sets the type tag only after the content is constructed, so a copy that throws
        // leaves the tag at Null.
        Init<T>(other.Ref<T>());
    });
}

// The source keeps its type and a moved-from content, which its own destructor still has to
// destroy.
void Value::MoveFrom(Value& other) noexcept {
    ForType(other.type_, [&](auto t) {
        using T = typename decltype(t)::type;
        Init<T>(std::move(other.Ref<T>()));
    });
}

void Value::DestroyContent() noexcept {
    ForType(type_, [&](auto t) {
        using T = typename decltype(t)::type;
        Ref<T>().~T();
    });
    // Without the reset, a later destructor or assignment would destroy the same content again.
    type_ = ValueType::Null;
}

Value Value::Secret(Value v) {
    v.secret_ = true;
    return v;
}

void Value::ThrowType(ValueType wanted) const {
    throw ValueError(fmt::format("expected {}, got {}", TypeName(wanted), TypeName(Type())));
}

namespace {
template <class T>
bool SameBits(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, float>) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    } else if constexpr (std::is_same_v<T, double>) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    } else if constexpr (std::is_same_v<T, FloatArray> || std::is_same_v<T, DoubleArray>) {
        // Equal NaN patterns match and 0.0 differs from -0.0, in arrays as in scalars. The empty
        // case is split off because data() may then be null, which memcmp does not accept.
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
    } else {
        return a == b;
    }
}
}  // namespace

bool Value::operator==(const Value& other) const {
    if (type_ != other.type_)
        return false;
    bool same = false;
    Visit([&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        // Reading the other side as T is valid only because the types were found equal above.
        same = SameBits(a, other.Ref<T>());
    });
    return same;
}

// [SECTION] Numbers

namespace detail {

// Leaves out untouched on failure. A bool does not count as a number, in line with IsNumber.
template <class T>
bool ConvertNumber(const Value& v, T& out) {
    bool ok = false;
    v.Visit([&](const auto& x) {
        using S = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<S, bool> || !std::is_arithmetic_v<S>) {
            ok = false;
        } else if constexpr (std::is_integral_v<S>) {
            if constexpr (std::is_integral_v<T>) {
                // An int32 of 300 asked for as a byte fails here, with ok still false.
                if (!std::in_range<T>(x))
                    return;
            }
            // Integers going to float or double have no range check and may lose precision:
            // 9007199254740993 becomes the double 9007199254740992.
            out = static_cast<T>(x);
            ok = true;
        } else if constexpr (std::is_floating_point_v<T>) {
            out = static_cast<T>(x);
            ok = true;
        } else {
            // Half to even, as the system's numeric conversion rounds.
            double d = static_cast<double>(x);
            if (!std::isfinite(d))
                return;
            double r = std::nearbyint(d);
            // The bounds of T as doubles; the upper one is exclusive since
            // INT64_MAX itself is not representable.
            constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
            constexpr double hi = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
            // The check follows the rounding, so for a byte 255.4 becomes 255 and fits, while
            // 255.5 becomes 256 and is refused. For int64 the added 1.0 is absorbed and the bound
            // is exactly 2^63.
            if (r < lo || r >= hi)
                return;
            out = static_cast<T>(r);
            ok = true;
        }
    });
    return ok;
}

// The header only declares this template, so ToNumber and TryNumber link just for the types
// instantiated here.
template bool ConvertNumber<uint8_t>(const Value&, uint8_t&);
template bool ConvertNumber<int16_t>(const Value&, int16_t&);
template bool ConvertNumber<int32_t>(const Value&, int32_t&);
template bool ConvertNumber<int64_t>(const Value&, int64_t&);
template bool ConvertNumber<float>(const Value&, float&);
template bool ConvertNumber<double>(const Value&, double&);

}  // namespace detail

// [SECTION] Text form

namespace {

// Long arrays are cut in logs; the count of what was left out is shown.
constexpr size_t kMaxListedElements = 64;

void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the cast, bytes from 0x80 up would be negative where char is signed and
                // be escaped as control characters. As it is, UTF-8 text passes through unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

template <class T>
void AppendScalar(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::string>) {
        AppendQuoted(out, v);
    } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t>) {
        out += fmt::format("{}", static_cast<int>(v));
    } else {
        out += fmt::format("{}", v);
    }
}

// Declared ahead because tables and object arrays print their elements through it, while it prints
// them.
void AppendValue(std::string& out, const Value& v);

template <class Seq, class F>
void AppendList(std::string& out, const Seq& seq, F&& each) {
    out += '{';
    size_t n = 0;
    for (auto it = seq.begin(); it != seq.end(); ++it, ++n) {
        // Tested only when a further element exists: 64 elements print in full, and 100 print 64
        // followed by ", ... (36 more)".
        if (n == kMaxListedElements) {
            out += fmt::format(", ... ({} more)",
                               static_cast<size_t>(std::distance(seq.begin(), seq.end())) - n);
            break;
        }
        if (n)
            out += ", ";
        each(*it);
    }
    out += '}';
}

// The type prefix keeps keys apart that share a number: (byte)1 and (int16)1 can stand in one
// table.
void AppendKey(std::string& out, const Key& k) {
    out += '(';
    out += kKeyNames[static_cast<size_t>(k.Type())];
    out += ')';
    switch (k.Type()) {
        case KeyType::Byte:
            AppendScalar(out, k.AsByte());
            break;
        case KeyType::Int16:
            AppendScalar(out, k.AsInt16());
            break;
        case KeyType::Int32:
            AppendScalar(out, k.AsInt32());
            break;
        case KeyType::String:
            AppendQuoted(out, k.AsString());
            break;
    }
}

void AppendTable(std::string& out, const Table& t) {
    AppendList(out, t, [&](const TableEntry& e) {
        AppendKey(out, e.key);
        out += '=';
        AppendValue(out, e.value);
    });
}

void AppendValue(std::string& out, const Value& v) {
    // Tested before the visit, so neither type nor size of a secret shows. Nested elements come
    // back through here, so a secret deep inside a table is masked as well.
    if (v.IsSecret()) {
        out += "<secret>";
        return;
    }
    v.Visit([&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
            out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
            AppendScalar(out, x);
        } else if constexpr (std::is_same_v<T, Table>) {
            AppendTable(out, x);
        } else if constexpr (std::is_same_v<T, ByteArray>) {
            // Bytes 1, 2 and 255 print as (byte[3])0102ff. The length comes first, so a cut array
            // needs no count of what is left out.
            out += fmt::format("(byte[{}])", x.size());
            for (size_t i = 0; i < x.size() && i < kMaxListedElements; ++i) {
                out += fmt::format("{:02x}", x[i]);
            }
            if (x.size() > kMaxListedElements)
                out += "...";
        } else if constexpr (std::is_same_v<T, ObjectArray>) {
            out += "(object[])";
            AppendList(out, x, [&](const Value& e) { AppendValue(out, e); });
        } else {
            out += '(';
            out += TypeName(v.Type());
            out += ')';
            // A string also has begin(), and is excluded so that it prints quoted instead of as a
            // list of characters.
            if constexpr (requires { x.begin(); } && !std::is_same_v<T, std::string>) {
                AppendList(out, x, [&](const auto& e) {
                    using E = std::decay_t<decltype(e)>;
                    if constexpr (std::is_same_v<T, BoolArray>) {
                        // An element of vector<bool> may be a proxy object, so it is cast to bool
                        // to reach the true/false branch.
                        AppendScalar(out, static_cast<bool>(e));
                    } else {
                        AppendScalar(out, static_cast<E>(e));
                    }
                });
            } else {
                AppendScalar(out, x);
            }
        }
    });
}

}  // namespace

std::string Value::ToString() const {
    std::string out;
    AppendValue(out, *this);
    return out;
}

// A table carries no secret mark of its own, so only marked values within it are masked; keys
// print in full.
std::string Table::ToString() const {
    std::string out;
    AppendTable(out, *this);
    return out;
}

std::string Key::ToString() const {
    std::string out;
    AppendKey(out, *this);
    return out;
}

std::ostream& operator<<(std::ostream& os, const Value& v) {
    // The text is built first and written as one string, so a stream width applies to the whole
    // value.
    return os << v.ToString();
}
std::ostream& operator<<(std::ostream& os, const Table& t) {
    return os << t.ToString();
}
std::ostream& operator<<(std::ostream& os, const Key& k) {
    return os << k.ToString();
}

}  // namespace engine::realtime
