/*
 * Pins down how values, keys and tables behave: exact-type access beside range-checked number
 * conversion, insertion order in tables, equality by type and bits, and text that hides secrets.
 * The tests build values in place and read them back through the accessors. The last two stress
 * table storage, where the buffers of freed tables are reused: one decodes nested tables and frees
 * them in rounds, the other checks many live tables after others were erased and some were built
 * on another thread.
 */
#include "engine/realtime/value.h"

#include "engine/realtime/codec.h"

#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace engine::realtime {
namespace {

enum class Code : uint8_t { UserId = 241, Key = 240 };

// As wants the exact type held and throws otherwise, even where the number would fit; If asks the
// same question but answers with null.
TEST(ValueTest, StrictAccessorsRejectOtherWidths) {
    Value v = int32_t{7};
    EXPECT_EQ(v.As<int32_t>(), 7);
    EXPECT_THROW(v.As<int16_t>(), ValueError);
    EXPECT_THROW(v.As<int64_t>(), ValueError);
    EXPECT_EQ(v.If<int16_t>(), nullptr);
    EXPECT_THROW(Value(1.5).As<float>(), ValueError);
    try {
        Value(int16_t{1}).As<float>();
        FAIL();
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "expected float, got int16");
    }
}

TEST(ValueTest, ConstructorsPickTheDeclaredWidth) {
    EXPECT_EQ(Value(uint8_t{1}).Type(), ValueType::Byte);
    EXPECT_EQ(Value(int16_t{1}).Type(), ValueType::Int16);
    EXPECT_EQ(Value(1).Type(), ValueType::Int32);
    EXPECT_EQ(Value(int64_t{1}).Type(), ValueType::Int64);
    // Where int64_t is long, long long is a separate type, so this literal has to be taken to
    // Int64 as well.
    EXPECT_EQ(Value(1LL).Type(), ValueType::Int64);
    EXPECT_EQ(Value(1.0f).Type(), ValueType::Float);
    // A string literal converts to bool by a built-in conversion, which C++ prefers to a
    // user-defined one to std::string, so text could silently end up as a Bool.
    EXPECT_EQ(Value("a").Type(), ValueType::String);
    EXPECT_EQ(Value(Code::UserId).Type(), ValueType::Byte);
    EXPECT_EQ(Value(nullptr).Type(), ValueType::Null);
    EXPECT_EQ(Value(BoolArray{true}).Type(), ValueType::BoolArray);
}

// One value and what it must convert to; nullopt means that the conversion has to fail.
struct NumberCase {
    const char* name;
    Value value;
    std::optional<int16_t> asInt16;
    std::optional<int32_t> asInt32;
    std::optional<double> asDouble;
};

// Rounding goes to the nearest integer, ties to the even one, and comes before the range check:
// 32767.4 becomes 32767 and fits int16, while 32767.5 becomes 32768, which only int32 can hold.
TEST(ValueTest, NumbersOfAnyWidthConvertWithRangeChecksAndEvenRounding) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const NumberCase cases[] = {
        {"byte", Value(uint8_t{200}), 200, 200, 200.0},
        {"int16", Value(int16_t{-5}), -5, -5, -5.0},
        {"int32 too wide for int16", Value(70000), std::nullopt, 70000, 70000.0},
        {"int64 too wide for int32", Value(int64_t{1} << 40), std::nullopt, std::nullopt,
         1099511627776.0},
        {"float half rounds to even", Value(2.5f), 2, 2, 2.5},
        {"double half rounds to even", Value(3.5), 4, 4, 3.5},
        {"negative half", Value(-2.5), -2, -2, -2.5},
        {"just inside int16", Value(32767.4), 32767, 32767, 32767.4},
        {"rounds out of int16", Value(32767.5), std::nullopt, 32768, 32767.5},
        {"huge double", Value(1e20), std::nullopt, std::nullopt, 1e20},
        {"NaN is no integer", Value(nan), std::nullopt, std::nullopt, std::nullopt},
        {"string is no number", Value("5"), std::nullopt, std::nullopt, std::nullopt},
        {"bool is no number", Value(true), std::nullopt, std::nullopt, std::nullopt},
        {"null is no number", Value(), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.TryNumber<int16_t>(), c.asInt16);
        EXPECT_EQ(c.value.TryNumber<int32_t>(), c.asInt32);
        // The NaN case has no expected double because NaN compares unequal even to itself. The
        // IsNumber test below keeps it from being expected to throw as a string, bool or null
        // does.
        if (c.asDouble) {
            EXPECT_EQ(c.value.ToNumber<double>(), *c.asDouble);
        } else if (!c.value.IsNumber()) {
            EXPECT_THROW(c.value.ToNumber<double>(), ValueError);
        }
        if (!c.asInt32) {
            EXPECT_THROW(c.value.ToNumber<int32_t>(), ValueError);
        }
    }
}

// The type is part of a key, so the byte, int16 and int32 forms of 1 and the string "1" live side
// by side in one table. A lookup with the wrong width misses.
TEST(ValueTest, KeysOfDifferentTypesAreDifferentKeys) {
    Table t;
    t.Set(uint8_t{1}, "byte");
    t.Set(int16_t{1}, "int16");
    t.Set(1, "int32");
    t.Set("1", "string");
    ASSERT_EQ(t.Size(), 4u);
    EXPECT_EQ(t.Get<std::string>(uint8_t{1}), "byte");
    EXPECT_EQ(t.Get<std::string>(int16_t{1}), "int16");
    EXPECT_EQ(t.Get<std::string>(1), "int32");
    EXPECT_EQ(t.Get<std::string>("1"), "string");
    // Entries are indexed in the order they were set, so index 1 is the int16 key.
    EXPECT_EQ(t.EntryAt(1).key.Type(), KeyType::Int16);
    EXPECT_THROW(t.EntryAt(0).key.AsInt32(), ValueError);
    EXPECT_EQ(Key(Code::Key), Key(uint8_t{240}));
}

TEST(ValueTest, TableKeepsInsertionOrderThroughReplaceAndRemove) {
    Table t{{uint8_t{9}, 1}, {uint8_t{3}, 2}, {uint8_t{7}, 3}};
    t.Set(uint8_t{3}, 20);  // replaced in place
    // Add refuses a key that is already present, where Set replaces its value.
    EXPECT_FALSE(t.Add(uint8_t{9}, 100));
    EXPECT_TRUE(t.Add(uint8_t{1}, 4));
    EXPECT_TRUE(t.Remove(uint8_t{9}));
    EXPECT_FALSE(t.Remove(uint8_t{9}));
    std::vector<int> keys, values;
    for (const auto& e : t) {
        keys.push_back(e.key.AsByte());
        values.push_back(e.value.As<int32_t>());
    }
    // The table began as 9, 3, 7. Replacing 3 kept its place, 1 went to the end, and removing 9
    // closed the gap without reordering the rest.
    EXPECT_EQ(keys, (std::vector<int>{3, 7, 1}));
    EXPECT_EQ(values, (std::vector<int>{20, 3, 4}));
    EXPECT_THROW(t.At(uint8_t{9}), ValueError);
    EXPECT_EQ(t.GetIf<int16_t>(uint8_t{3}), nullptr);  // present, but an int32
}

TEST(ValueTest, LargeTablesFindEveryKeyAfterRemovals) {
    Table t;
    for (int i = 0; i < 1000; ++i) {
        t.Set(i, i * 2);
        t.Set("k" + std::to_string(i), i);
    }
    for (int i = 0; i < 1000; i += 3)
        ASSERT_TRUE(t.Remove(i));
    t.Set(5, -1);
    // The loop removed 0, 3, ... 999, which is 334 keys. Setting 5 replaced a value, as 5 is no
    // multiple of 3, so the size did not grow.
    EXPECT_EQ(t.Size(), 2000u - 334u);
    for (int i = 0; i < 1000; ++i) {
        const Value* v = t.Find(i);
        if (i % 3 == 0) {
            EXPECT_EQ(v, nullptr) << i;
        } else {
            ASSERT_NE(v, nullptr) << i;
            EXPECT_EQ(v->As<int32_t>(), i == 5 ? -1 : i * 2);
        }
        EXPECT_EQ(t.Get<int32_t>("k" + std::to_string(i)), i);
    }
    // The int32 key 1 is still there, so only the key's type can make this lookup miss.
    EXPECT_EQ(t.Find(int16_t{1}), nullptr);
    Table copy = t;
    EXPECT_EQ(copy, t);
    EXPECT_EQ(copy.Get<int32_t>("k999"), 999);
}

TEST(ValueTest, EqualityComparesTypesAndFloatBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(Value(int16_t{1}), Value(1));
    EXPECT_NE(Value(1.0f), Value(1.0));
    // Comparing bits turns the usual floating-point rules round: NaN equals the same NaN, and 0.0
    // differs from -0.0 by its sign bit.
    EXPECT_EQ(Value(nan), Value(nan));
    EXPECT_NE(Value(0.0), Value(-0.0));
    EXPECT_EQ(Value(FloatArray{1.0f, std::nanf("")}), Value(FloatArray{1.0f, std::nanf("")}));
    // The secret mark changes how a value prints, not what it equals.
    EXPECT_EQ(Value::Secret("k"), Value("k"));
    Table a{{uint8_t{1}, 1}, {uint8_t{2}, 2}};
    Table b{{uint8_t{2}, 2}, {uint8_t{1}, 1}};
    EXPECT_NE(a, b);  // order is part of a table
}

TEST(ValueTest, TextFormShowsTypesAndNeverASecret) {
    // This table is used twice below. Wrapped as a secret it prints as one <secret>; left plain it
    // prints its entry and hides only the value inside.
    Table inner{{uint8_t{1}, Value::Secret("hunter2")}};
    Table t{{uint8_t{1}, int16_t{5}},
            {"n", ObjectArray{Value(), 2}},
            {int16_t{-3}, FloatArray{1.5f}},
            {uint8_t{240}, Value::Secret("s3cr3t-key")},
            {uint8_t{2}, Value::Secret(Value(inner))},
            {uint8_t{3}, inner},
            {uint8_t{4}, ByteArray{0x0a, 0xff}},
            {uint8_t{5}, "say \"hi\"\n"}};
    std::string text = Value(t).ToString();
    EXPECT_EQ(text,
              "{(byte)1=(int16)5, (string)\"n\"=(object[]){null, (int32)2}, "
              "(int16)-3=(float[]){1.5}, (byte)240=<secret>, (byte)2=<secret>, "
              "(byte)3={(byte)1=<secret>}, (byte)4=(byte[2])0aff, "
              "(byte)5=(string)\"say \\\"hi\\\"\\n\"}");
    // These two checks stand apart from the exact text, so an edit to the expected layout can't
    // let a secret through unnoticed.
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
}

TEST(ValueTest, TextFormCutsLongArrays) {
    std::string text = Value(Int32Array(100, 7)).ToString();
    // Of 100 elements 36 are reported as left out, so 64 are printed.
    EXPECT_NE(text.find("... (36 more)"), std::string::npos) << text;
}

}  // namespace
}  // namespace engine::realtime

namespace engine::realtime {
namespace {

// Freed table buffers are kept for reuse; freeing a table frees the tables
// nested in it first, and a deep tree of them must not upset the keeping.
// Decoded tables are the ones whose buffers are kept.
Table Tree(int depth) {
    // The leaf stores depth, which is 0 here. Each level above has two subtrees, so Tree(10) makes
    // 2047 tables, 1024 of them leaves.
    if (depth == 0)
        return Table{{uint8_t{1}, depth}};
    return Table{{uint8_t{1}, Tree(depth - 1)}, {uint8_t{2}, Tree(depth - 1)}};
}

TEST(ValueTest, FreeingADeepTreeOfDecodedTablesIsSafe) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeValue(Value(Tree(10)), bytes));
    for (int round = 0; round < 3; ++round) {
        // Declared inside the loop so that the whole tree is freed at the end of each round, and
        // the next round decodes with the kept buffers at hand.
        Value v;
        ASSERT_TRUE(DecodeValue(bytes, v));
        const Table* t = &v.As<Table>();
        // Follows key 2 down ten levels, which ends at a leaf holding 0.
        for (int i = 0; i < 10; ++i)
            t = &t->Get<Table>(uint8_t{2});
        EXPECT_EQ(t->Get<int32_t>(uint8_t{1}), 0);
    }
}

// Entry buffers are handed out again once freed: a buffer must never end up
// in two live tables, whatever the sizes, the order of frees or the thread.
TEST(ValueTest, TablesKeepTheirOwnEntriesWhileOthersComeAndGo) {
    // The id sets both the size, 1 to 40 entries, and the values: table 7 has 8 entries and holds
    // 703 under key 3. Keys stay below 100, so no two ids share a value, and a buffer that ended
    // up in two tables shows as a wrong number.
    auto make = [](int id) {
        Table t;
        for (int k = 0; k < 1 + id % 40; ++k)
            t.Set(static_cast<uint8_t>(k), int32_t{id * 100 + k});
        return t;
    };
    auto holds = [](const Table& t, int id) {
        if (t.Size() != static_cast<size_t>(1 + id % 40))
            return false;
        for (const auto& e : t) {
            if (e.value != Value(int32_t{id * 100 + e.key.AsByte()}))
                return false;
        }
        return true;
    };
    std::vector<std::pair<int, Table>> live;
    for (int id = 0; id < 300; ++id) {
        live.emplace_back(id, make(id));
        // After every third table one is erased at a shifting position, so frees don't follow the
        // order of creation. The size is read after the insertion, which keeps the index in range
        // and the divisor above zero.
        if (id % 3 == 2)
            live.erase(live.begin() + id % static_cast<int>(live.size()));
    }
    // Tables made on a thread that has ended, freed here.
    std::thread([&] {
        // The main thread waits in join() and touches live only afterwards, so the vector needs no
        // lock.
        for (int id = 300; id < 400; ++id)
            live.emplace_back(id, make(id));
    }).join();
    for (int id = 400; id < 500; ++id)
        live.emplace_back(id, make(id));
    for (const auto& [id, t] : live)
        EXPECT_TRUE(holds(t, id)) << "table " << id;
}

}  // namespace
}  // namespace engine::realtime
