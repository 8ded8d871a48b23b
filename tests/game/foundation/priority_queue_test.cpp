/*
 * Checks the heap-based minimum and maximum queues for dequeue order, tie handling, storage size,
 * search and removal. Draining a queue and comparing it with a sorted list tests the heap order
 * without looking at the internal layout. The tie tests use entries that compare by key but carry
 * a tag, which reveals which of two equal keys moved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <vector>

#include "game/foundation/priority_queue.h"

namespace {

// Ordered by key only; the tag tells equal keys apart.
struct Entry {
    int key = 0;
    char tag = '-';
    // Ordering and equality differ here: {5, 'a'} and {5, 'b'} tie in the heap, yet Remove can
    // still tell them apart through ==.
    auto operator<=>(const Entry& o) const { return key <=> o.key; }
    bool operator==(const Entry& o) const { return key == o.key && tag == o.tag; }
};

template <class Q>
std::vector<int> Drain(Q& q) {
    // Draining empties the caller's queue, so it can only be the last check on it.
    std::vector<int> out;
    while (q.Count() > 0)
        out.push_back(q.DequeueRoot());
    return out;
}

TEST(PriorityQueueTest, RootIsTheLargestOrSmallest) {
    MaxQueue<int> max(std::vector<int>{3, 1, 2});
    MinQueue<int> min(std::vector<int>{3, 1, 2});
    EXPECT_EQ(max.PeekRoot(), 3);
    EXPECT_EQ(min.PeekRoot(), 1);
    MaxQueue<int> fromList(std::list<int>{3, 1, 2});
    EXPECT_EQ(Drain(fromList), (std::vector<int>{3, 2, 1}));
}

TEST(PriorityQueueTest, DequeuesInOrderWhateverTheInput) {
    // The fixed seed repeats the same inputs on every run. Sizes range from 0 to 39, so empty
    // input is allowed, and values stay below 20 to force ties.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<int> values(static_cast<size_t>(random() % 40));
        for (int& v : values)
            v = static_cast<int>(random() % 20);  // many ties
        MinQueue<int> heapified(values);
        MinQueue<int> enqueued;
        for (int v : values)
            enqueued.Enqueue(v);
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Drain(heapified), sorted);
        EXPECT_EQ(Drain(enqueued), sorted);
        MaxQueue<int> max(values);
        std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(Drain(max), sorted);
    }
}

TEST(PriorityQueueTest, StorageGrowsByDoublingPlusOneAndShrinksToCount) {
    MinQueue<int> q;
    std::vector<int> capacities;
    for (int v : {5, 4, 3, 2, 1}) {
        q.Enqueue(v);
        capacities.push_back(q.Capacity());
    }
    // A full store of n grows to 2n + 1: 0 to 1, 1 to 3, 3 to 7. The third and fifth values still
    // fit and leave the size unchanged.
    EXPECT_EQ(capacities, (std::vector<int>{1, 3, 3, 7, 7}));
    EXPECT_EQ(q.DequeueRoot(), 1);
    EXPECT_EQ(q.Count(), 4);
    // Dequeuing cuts the storage to the 4 elements left, so the very next enqueue has to grow it
    // again.
    EXPECT_EQ(q.Capacity(), 4);
    q.Enqueue(0);  // 4 * 2 + 1
    EXPECT_EQ(q.Capacity(), 9);
    q.Clear();
    EXPECT_EQ(q.Capacity(), 0);
    q.Enqueue(1);
    EXPECT_EQ(q.Capacity(), 1);
}

TEST(PriorityQueueTest, TiesKeepTheFirstEnqueuedAtTheRoot) {
    MinQueue<Entry> min;
    min.Enqueue({5, 'a'});
    min.Enqueue({5, 'b'});
    min.Enqueue({5, 'c'});
    // A new element rises only when it strictly beats its parent, so an equal one stays below.
    EXPECT_EQ(min.PeekRoot().tag, 'a');
    MaxQueue<Entry> max(std::vector<Entry>{});
    max.Enqueue({5, 'a'});
    max.Enqueue({9, 'x'});
    max.Enqueue({9, 'y'});
    EXPECT_EQ(max.PeekRoot().tag, 'x');
}

TEST(PriorityQueueTest, EqualChildrenBeatingTheirParentLetTheLeftOneUp) {
    MinQueue<Entry> q;
    for (Entry e : {Entry{1, 'r'}, Entry{3, 'L'}, Entry{3, 'R'}, Entry{9, 't'}})
        q.Enqueue(e);
    // Removing the root moves 9 to the top, where both 3s beat it.
    EXPECT_EQ(q.DequeueRoot().tag, 'r');
    EXPECT_EQ(q.PeekRoot().tag, 'L');
}

TEST(PriorityQueueTest, EmptyQueueAndMissesGiveTheDefaultValue) {
    MinQueue<int> q;
    EXPECT_EQ(q.PeekRoot(), 0);
    // Peeking at an empty queue gives a default value, but dequeuing from it throws.
    EXPECT_THROW(q.DequeueRoot(), std::out_of_range);
    q.Enqueue(4);
    // A miss returns 0, which cannot be told from a stored 0. A null predicate counts as a miss.
    EXPECT_EQ(q.Find([](int v) { return v > 10; }), 0);
    EXPECT_EQ(q.Find(nullptr), 0);
    EXPECT_EQ(q.Find([](int v) { return v == 4; }), 4);
}

TEST(PriorityQueueTest, TailIsTheLastInLevelOrder) {
    MinQueue<int> q;
    for (int v : {1, 2, 3})
        q.Enqueue(v);
    // The tail is the last slot of the heap array. It is 3 here because 1, 2, 3 is already in heap
    // order; in general it need not be the largest element.
    EXPECT_EQ(q.DequeueTail(), 3);
    EXPECT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Capacity(), 2);
    EXPECT_EQ(q.PeekRoot(), 1);
}

TEST(PriorityQueueTest, RemovalsKeepTheHeapOrder) {
    MaxQueue<int> q(std::vector<int>{7, 3, 9, 1, 8, 2, 6});
    q.RemoveAll([](int v) { return v == 9; });
    EXPECT_EQ(q.PeekRoot(), 8);
    const int before = q.Count();
    q.RemoveAll([](int v) { return v == 42; });
    EXPECT_EQ(q.Count(), before);
    EXPECT_EQ(q.PeekRoot(), 8);
    q.Remove(3);
    q.Remove(42);
    q.RemoveAll([](int v) { return v % 2 == 0; });
    EXPECT_EQ(q.Capacity(), q.Count());
    // Removing 9 and 3 leaves 7, 1, 8, 2 and 6; dropping the even numbers leaves 7 and 1. The
    // unmatched 42 changes nothing.
    EXPECT_EQ(Drain(q), (std::vector<int>{7, 1}));
}

TEST(PriorityQueueTest, RemoveTakesTheFirstEqualElementOnly) {
    MinQueue<Entry> q;
    for (Entry e : {Entry{2, 'a'}, Entry{1, 'b'}, Entry{2, 'a'}, Entry{5, 'c'}})
        q.Enqueue(e);
    q.Remove({2, 'a'});
    // Two equal {2, 'a'} entries went in and only one is taken, so the search below still finds
    // the other.
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(q.Find([](const Entry& e) { return e.tag == 'a'; }).key, 2);
    q.Remove({1, 'z'});  // same key, different value: not equal
    EXPECT_EQ(q.Count(), 3);
    EXPECT_EQ(q.DequeueRoot().tag, 'b');
    EXPECT_EQ(q.DequeueRoot().tag, 'a');
    EXPECT_EQ(q.DequeueRoot().tag, 'c');
}

}  // namespace
