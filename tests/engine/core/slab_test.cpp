/*
 * Checks where components and task frames are placed in memory: each component type draws blocks
 * from its own pool, blocks lie in creation order, and a freed block is handed out again. The
 * tests compare raw addresses, which means something only while the slabs are enabled, so they are
 * skipped otherwise. Freed objects are used only as addresses and are not read again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/slab.h"
#include "engine/core/task.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::detail::SlabPool;

struct Small : engine::Component {
    int value = 0;
};
struct Other : engine::Component {
    int value = 0;
};
// Used by one test only, so that their pools hold no block freed before it.
struct Lined : engine::Component {
    int value = 0;
};
struct LinedOther : engine::Component {
    int value = 0;
};
// Asks for more alignment than ordinary allocation usually guarantees.
struct alignas(64) Wide : engine::Component {
    float lanes[16] = {};
};
// Three times the largest block, so it cannot be served from a pool block.
struct Big : engine::Component {
    char bytes[3 * SlabPool::kMaxBlock] = {};
};

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

class SlabTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine::detail::kSlabsEnabled)
            GTEST_SKIP() << "slabs are off under the address sanitizer";
    }
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(SlabTest, ComponentsOfOneTypeLieInCreationOrderApartFromOtherTypes) {
    // The distance between neighbours is the pool's block size, which may be larger than the
    // component itself.
    const size_t stride = engine::detail::TypedPool<Lined>().blockSize();
    EXPECT_GE(stride, sizeof(Lined));
    std::vector<Lined*> lined;
    for (int i = 0; i < 8; ++i) {
        GameObject* o = engine::GameObject::Create("o");
        lined.push_back(o->AddComponent<Lined>());
        // Created in between on purpose: if both types drew from one pool, these would sit between
        // the Lined blocks and break the even spacing.
        o->AddComponent<LinedOther>();  // same size, its own pool
    }
    for (size_t i = 1; i < lined.size(); ++i)
        EXPECT_EQ(Address(lined[i]) - Address(lined[i - 1]), stride) << "component " << i;
}

TEST_F(SlabTest, DestroyedComponentsGiveTheirBlockToTheNextOfTheirType) {
    GameObject* first = engine::GameObject::Create("first");
    // Kept for its address only; the component is gone by the time of the comparison.
    const Small* old = first->AddComponent<Small>();
    engine::Destroy(first);
    runtime.Step();  // destroyed at the end of the frame, freed after it
    GameObject* second = engine::GameObject::Create("second");
    EXPECT_EQ(second->AddComponent<Small>(), old);
    // Another type of the same size does not take it.
    EXPECT_NE(static_cast<const void*>(second->AddComponent<Other>()),
              static_cast<const void*>(old));
}

TEST_F(SlabTest, OverAlignedAndLargeComponentsKeepTheirAlignmentAndCopy) {
    GameObject* o = engine::GameObject::Create("o");
    Wide* wide = o->AddComponent<Wide>();
    Big* big = o->AddComponent<Big>();
    // The last lane and the last byte are written, so a copy that stops short would be noticed.
    wide->lanes[15] = 2.5f;
    big->bytes[sizeof(big->bytes) - 1] = 7;
    EXPECT_EQ(Address(wide) % 64, 0u);
    GameObject* copy = engine::Instantiate(o);
    ASSERT_NE(copy, nullptr);
    const Wide* wideCopy = copy->GetComponent<Wide>();
    ASSERT_NE(wideCopy, nullptr);
    EXPECT_EQ(Address(wideCopy) % 64, 0u);
    EXPECT_EQ(wideCopy->lanes[15], 2.5f);
    EXPECT_EQ(copy->GetComponent<Big>()->bytes[sizeof(big->bytes) - 1], 7);
    engine::DestroyImmediate(o);
    engine::DestroyImmediate(copy);
    runtime.Step();
}

TEST(SlabPoolTest, AFreedBlockGoesBackToThePoolItCameFrom) {
    if (!engine::detail::kSlabsEnabled)
        GTEST_SKIP() << "slabs are off under the address sanitizer";
    // The typed pool and the sized pool for the same size are two pools: a
    // block freed by size alone must still find its own.
    SlabPool& typed = engine::detail::TypedPool<Small>();
    SlabPool& sized = engine::detail::SizedPool(sizeof(Small));
    void* a = typed.Allocate();
    void* b = sized.Allocate();
    // Only the size is given here, and it is the same for both blocks. If both went to the sized
    // pool, the typed pool could not hand out its first block again below.
    engine::detail::SlabFree(a, sizeof(Small));
    engine::detail::SlabFree(b, sizeof(Small));
    void* sizedAgain = sized.Allocate();
    void* typedAgain = typed.Allocate();
    EXPECT_EQ(sizedAgain, b);
    EXPECT_EQ(typedAgain, a);
    // The blocks were taken straight from the pools with no component in them, so the test has to
    // return them itself.
    engine::detail::SlabFree(sizedAgain, sizeof(Small));
    engine::detail::SlabFree(typedAgain, sizeof(Small));
}

// Never finishes by itself, so it must be stopped from outside. It counts through a reference, and
// the counter has to outlive the task.
engine::Task Waits(int& steps) {
    for (;;) {
        ++steps;
        co_await engine::NextFrame();
    }
}

TEST_F(SlabTest, TaskFramesAreReusedOnceTheirTaskIsGone) {
    GameObject* o = engine::GameObject::Create("host");
    auto* host = o->AddComponent<Small>();
    int steps = 0;
    const void* frame = nullptr;
    {
        // The handle lives in its own scope because it keeps the frame alive too; stopping the
        // task alone would not free the block.
        engine::Task t = host->StartTask(Waits(steps));
        frame = t.State().get();
        runtime.RunUntil([&] { return steps >= 3; });
        host->StopAllTasks();
    }
    // The scheduler and the handle let go: the frame's block is free again.
    engine::Task again = host->StartTask(Waits(steps));
    // Both tasks come from the same coroutine, so their frames need the same size and the freed
    // block fits.
    EXPECT_EQ(static_cast<const void*>(again.State().get()), frame);
}

}  // namespace
