// The allocation counter's figures: the process's, the calling thread's
// apart from the others', and the watcher that finds where a thread allocates.

#include "tests/support/allocation_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace {

void AllocateAndFree(std::size_t size, int times) {
    for (int i = 0; i < times; ++i)
        ::operator delete(::operator new(size));
}

TEST(AllocationCounterTest, AThreadsCountLeavesOutWhatOtherThreadsAllocate) {
    std::atomic<int> stage{0};
    int64_t countedThere = -1;
    std::thread other([&] {
        while (stage.load() != 1)
            std::this_thread::yield();
        const int64_t before = test::ThreadAllocationCount();
        AllocateAndFree(32, 100);
        countedThere = test::ThreadAllocationCount() - before;
        stage.store(2);
    });
    const int64_t here = test::ThreadAllocationCount();
    const int64_t all = test::AllocationCount();
    stage.store(1);
    while (stage.load() != 2)
        std::this_thread::yield();
    EXPECT_EQ(test::ThreadAllocationCount() - here, 0);
    EXPECT_GE(test::AllocationCount() - all, 100);
    other.join();
    EXPECT_EQ(countedThere, 100);

    const int64_t mine = test::ThreadAllocationCount();
    AllocateAndFree(8, 3);
    EXPECT_EQ(test::ThreadAllocationCount() - mine, 3);
}

struct Seen {
    std::array<std::size_t, 8> sizes{};
    int count = 0;
    std::vector<int> grown;  // allocates inside the watcher
};

void Record(std::size_t size, void* context) {
    auto* seen = static_cast<Seen*>(context);
    if (seen->count < static_cast<int>(seen->sizes.size()))
        seen->sizes[seen->count] = size;
    ++seen->count;
    seen->grown.push_back(seen->count);
}

TEST(AllocationCounterTest, TheWatcherSeesEachAllocationOfItsThreadButNotItsOwn) {
    Seen seen;
    seen.grown.reserve(1);
    const int64_t before = test::ThreadAllocationCount();
    test::WatchThreadAllocations(&Record, &seen);
    for (std::size_t size : {24, 100, 7})
        ::operator delete(::operator new(size));
    std::thread([] { AllocateAndFree(1234, 5); }).join();  // another thread's
    test::WatchThreadAllocations(nullptr);
    AllocateAndFree(40, 2);

    // Ours, and std::thread's own state made on this thread.
    ASSERT_GE(seen.count, 3);
    EXPECT_EQ(seen.sizes[0], 24u);
    EXPECT_EQ(seen.sizes[1], 100u);
    EXPECT_EQ(seen.sizes[2], 7u);
    for (int i = 3; i < seen.count && i < 8; ++i)
        EXPECT_NE(seen.sizes[i], 1234u);
    // The watcher's own growth is counted but was not reported to it.
    EXPECT_GT(test::ThreadAllocationCount() - before, seen.count + 2);
}

}  // namespace
