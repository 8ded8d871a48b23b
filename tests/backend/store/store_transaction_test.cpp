/*
 * Checks that a store transaction is kept whole or not at all when its body throws, when threads
 * compete and when the process dies midway. The first two tests use a store opened with an empty
 * path and look at it directly afterwards. The last one needs a real file: a forked child writes
 * to it and exits at a chosen row, and the parent then opens the same file and judges what is
 * left.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "backend/store/store.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(StoreTransactionTest, AThrowingBodyKeepsNothingAndAnInnerOneUndoesOnlyItself) {
    backend::Store store;
    ASSERT_TRUE(store.Open({}));
    store.CreateAccount(7, {100, 10, 0}, {});
    // The exception passes through Transaction to the caller once the wallet and chest writes are
    // undone.
    EXPECT_THROW(store.Transaction([&] {
        store.SetWallet(7, {0, 0, 0});
        store.PutChest(7, {.slot = 1, .chestId = 3});
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.GetWallet(7).money, 100);
    EXPECT_FALSE(store.ChestInSlot(7, 1).has_value());
    EXPECT_FALSE(store.InTransaction());

    // The value returned by the body becomes the result of Transaction.
    const int answer = store.Transaction([&] {
        EXPECT_TRUE(store.InTransaction());
        store.SetWallet(7, {90, 10, 0});
        try {
            // The outer body catches the inner exception, so slot 2 is undone while the wallet
            // written before it and slot 3 written after it are kept.
            store.Transaction([&] {
                store.PutChest(7, {.slot = 2, .chestId = 4});
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
        store.PutChest(7, {.slot = 3, .chestId = 5});
        return 42;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(store.GetWallet(7).money, 90);
    EXPECT_FALSE(store.ChestInSlot(7, 2).has_value());
    EXPECT_TRUE(store.ChestInSlot(7, 3).has_value());
}

TEST(StoreTransactionTest, ParallelReadThenWriteLosesNoUpdate) {
    backend::Store store;
    ASSERT_TRUE(store.Open({}));
    store.CreateAccount(7, {0, 0, 0}, {});
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                store.Transaction([&] {
                    // The read has to be inside the transaction with the write. Otherwise two
                    // threads could both read 5 and both write 6, and the total would fall short
                    // of 8 * 200 = 1600.
                    backend::Wallet w = store.GetWallet(7);
                    std::this_thread::yield();  // widen the window between read and write
                    ++w.gems;
                    store.SetWallet(7, w);
                });
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(store.GetWallet(7).gems, kThreads * kEach);
}

// A child process dies at each row write in turn, as a kill -9 would stop
// it; what the next open finds is the state before or after, never between.
TEST(StoreTransactionTest, AProcessKilledBetweenWritesLeavesTheStateBeforeOrAfter) {
    test::TempFolder folder;
    const auto file = folder / "state.sqlite";
    {
        backend::Store store;
        ASSERT_TRUE(store.Open(file));
        store.CreateAccount(7, {0, 30, 0}, {{.slot = 1, .chestId = 3}});
    }
    bool finished = false;
    // Each round lets the child get one row further. The loop ends when a child completes without
    // reaching killAt; the limit of 20 stops a test that never gets there.
    for (int killAt = 1; !finished && killAt < 20; ++killAt) {
        // No store is open in the parent here, as an SQLite connection must not be carried across
        // a fork; the child opens its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            backend::Store store;
            if (!store.Open(file))
                _exit(3);
            int rows = 0;
            // Set after Open, so rows written while opening are not counted. _exit runs no
            // destructors, so the open transaction gets no orderly rollback or close. Exit code 9
            // means stopped at a row, 3 a failed open, 0 completed.
            store.SetChangeHook([&] {
                if (++rows == killAt)
                    _exit(9);
            });
            store.Transaction([&] {
                backend::Wallet w = store.GetWallet(7);
                w.gems -= 30;
                store.SetWallet(7, w);
                store.RemoveChest(7, 1);
                store.PutChest(7, {.slot = 2, .chestId = 3, .openTime = 1});
            });
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 3);
        finished = WEXITSTATUS(status) == 0;

        backend::Store store;
        ASSERT_TRUE(store.Open(file));
        // The account began with 30 gems and the transaction takes 30, so 0 means it was kept. The
        // chest must then have moved from slot 1 to slot 2, and otherwise must still be in slot 1.
        const bool paid = store.GetWallet(7).gems == 0;
        EXPECT_EQ(paid, !store.ChestInSlot(7, 1).has_value()) << "killed at row " << killAt;
        EXPECT_EQ(paid, store.ChestInSlot(7, 2).has_value()) << "killed at row " << killAt;
        EXPECT_EQ(paid, finished) << "killed at row " << killAt;
    }
    EXPECT_TRUE(finished);
}

}  // namespace
