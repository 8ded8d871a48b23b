/*
 * Checks a double-ended queue kept in two halves, `front` and `back`, mostly by comparing its
 * whole contents from first to last. Pops can cross from one half into the other and leave removed
 * slots that take up capacity until they are compacted or trimmed. Invalid calls are checked by
 * the exact text of the exception they throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/foundation/deque.h"

namespace {

// Copies through the iterators, so each comparison also checks that iteration passes over removed
// slots.
template <class T>
std::vector<T> Items(const Deque<T>& d) {
    return std::vector<T>(d.begin(), d.end());
}

// Returns the text of a std::exception thrown by f. A call that does not throw gives "no failure",
// so the mismatch is readable; other thrown types pass through.
template <class F>
std::string FailureOf(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(DequeTest, PoppingTheFarEndLeavesSlotsThatAreCompactedBeforeGrowing) {
    Deque<int> d(6);  // three slots on each side
    ASSERT_EQ(d.Capacity(), 6);
    for (int v : {1, 2, 3})
        d.AddLast(v);
    std::vector<int> popped;
    for (int i = 0; i < 3; ++i)
        popped.push_back(d.PopFirst());
    EXPECT_EQ(popped, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(d.Count(), 0);
    EXPECT_TRUE(d.IsEmpty());
    d.AddLast(4);  // `back` is full of removed slots: compacted, not grown
    EXPECT_EQ(d.Capacity(), 6);
    EXPECT_EQ(Items(d), (std::vector<int>{4}));
    // The removed 1 must not be found, even though its slot was once in use.
    EXPECT_FALSE(d.Contains(1));
}

TEST(DequeTest, BothEndsAndReverse) {
    Deque<int> d;
    d.AddFirst(1);
    d.AddLast(2);
    // The contents go from 1 2 to 2 1. Adding 7 and then 8 in front gives 8 7 2 1, and 5 goes to
    // the end.
    d.Reverse();
    EXPECT_EQ(d.PeekFirst(), 2);
    EXPECT_EQ(d.PeekLast(), 1);
    d.AddRangeFirst(std::vector<int>{7, 8});  // the range's last element ends first
    d.AddRangeLast(std::vector<int>{5});
    EXPECT_EQ(Items(d), (std::vector<int>{8, 7, 2, 1, 5}));
    EXPECT_EQ(std::vector<int>(d.Reversed().begin(), d.Reversed().end()),
              (std::vector<int>{5, 1, 2, 7, 8}));
}

TEST(DequeTest, PoppingAcrossTheMiddle) {
    Deque<int> d;
    for (int v : {1, 2, 3})
        d.AddFirst(v);          // 3 2 1, all in `front`
    EXPECT_EQ(d.PopLast(), 1);  // taken from front's far end
    d.AddLast(4);
    EXPECT_EQ(d.ToArray(), (std::vector<int>{3, 2, 4}));
    // 4 was the only item in `back`, so the next PopLast has to go on in `front`, where it finds
    // 2.
    EXPECT_EQ(d.PopLast(), 4);
    EXPECT_EQ(d.PopLast(), 2);
    EXPECT_EQ(d.PopFirst(), 3);
    EXPECT_TRUE(d.IsEmpty());
    d.AddFirst(9);
    EXPECT_EQ(d.ToArray(), (std::vector<int>{9}));
}

TEST(DequeTest, BuiltFromBothCollections) {
    // The front collection is listed from the middle outwards: {2, 1} reads as 1 2 before the 3 4
    // of the back. Either pointer may be null, but not both.
    const std::vector<int> back = {3, 4}, front = {2, 1};
    Deque<int> d(&back, &front);
    EXPECT_EQ(Items(d), (std::vector<int>{1, 2, 3, 4}));
    Deque<int> onlyBack(back);
    EXPECT_EQ(Items(onlyBack), (std::vector<int>{3, 4}));
    Deque<int> onlyFront(nullptr, &front);
    EXPECT_EQ(Items(onlyFront), (std::vector<int>{1, 2}));
    EXPECT_EQ(FailureOf([] { Deque<int>(nullptr, nullptr); }), "Collections cannot both be null");
    EXPECT_EQ(FailureOf([] { Deque<int>(-1); }), "Capacity cannot be negative");
}

TEST(DequeTest, CopyToChecksItsTarget) {
    const std::vector<int> items = {1, 2, 3};
    Deque<int> d(items);
    std::vector<int> exact(5, 0);
    // Copying three items to index 2 needs 2 + 3 = 5 slots. The target is not grown, so four slots
    // are refused, and the slots before the index keep their values.
    d.CopyTo(&exact, 2);
    EXPECT_EQ(exact, (std::vector<int>{0, 0, 1, 2, 3}));
    std::vector<int> shorter(4, 0);
    EXPECT_EQ(FailureOf([&] { d.CopyTo(&shorter, 2); }), "Index is invalid");
    EXPECT_EQ(FailureOf([&] { d.CopyTo(nullptr, 0); }), "Array cannot be null");
    EXPECT_EQ(FailureOf([&] { d.CopyTo(&exact, -1); }), "Index cannot be negative");
}

TEST(DequeTest, EmptyQueue) {
    Deque<std::string> d;
    EXPECT_EQ(FailureOf([&] { d.PeekFirst(); }), "Can't peek at empty Deque");
    EXPECT_EQ(FailureOf([&] { d.PeekLast(); }), "Can't peek at empty Deque");
    EXPECT_EQ(FailureOf([&] { d.PopFirst(); }), "Can't pop empty Deque");
    EXPECT_EQ(FailureOf([&] { d.PopLast(); }), "Can't pop empty Deque");
    std::string item = "stale";
    // A failed try resets the output to a default value, so the caller cannot mistake "stale" for
    // an item.
    EXPECT_FALSE(d.TryPopFirst(item));
    EXPECT_EQ(item, "");
    d.AddLast("x");
    EXPECT_TRUE(d.TryPeekLast(item));
    EXPECT_EQ(item, "x");
    EXPECT_TRUE(d.TryPopLast(item));
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_TRUE(d.ToArray().empty());
}

TEST(DequeTest, TrimExcessDropsRemovedSlots) {
    Deque<int> d(std::vector<int>{1, 2, 3, 4});
    d.PopFirst();
    d.PopFirst();
    d.TrimExcess();
    // Two of the four items were popped, so trimming leaves capacity for just the two remaining.
    EXPECT_EQ(d.Capacity(), 2);
    EXPECT_EQ(Items(d), (std::vector<int>{3, 4}));
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
}

}  // namespace
