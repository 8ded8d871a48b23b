/*
 * Exercises an event's list of handlers: calling order, removal by object and method or by token,
 * changes made while the event is being raised, use from several threads, and copying. The
 * handlers append to a vector or add to a sum, so who was called, and in what order, can be read
 * afterwards.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Listener {
    std::vector<std::string>* calls;
    std::string name;
    void On(int v) { calls->push_back(name + std::to_string(v)); }
    // The extra letter tells the two methods apart in the log: value 1 on listener a gives ao1,
    // not a1.
    void Other(int v) { calls->push_back(name + "o" + std::to_string(v)); }
};

TEST(Event, RaisesInSubscriptionOrderAndRemovesBindingsByPair) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
    engine::Event<int> e;
    e += engine::Bind(&a, &Listener::On);
    e += engine::Bind(&b, &Listener::On);
    e += engine::Bind(&a, &Listener::Other);
    e(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "ao1"}));

    // A fresh binding of the same pair removes the first one, nothing else.
    e -= engine::Bind(&a, &Listener::On);
    calls.clear();
    e(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"b2", "ao2"}));
    EXPECT_FALSE(e.Contains(engine::Bind(&a, &Listener::On)));
    EXPECT_TRUE(e.Contains(engine::Bind(&a, &Listener::Other)));
}

TEST(Event, HandlersRemovingThemselvesDuringRaise) {
    engine::Event<> e;
    std::vector<int> calls;
    engine::EventToken first, second;
    // Captured by reference, so the handler reads the token at raise time, after this assignment
    // has filled it in.
    first = e += [&] {
        calls.push_back(1);
        e -= first;
    };
    second = e += [&] {
        calls.push_back(2);
        e -= second;
        e += [&] { calls.push_back(3); };  // joins from the next raise
    };
    e();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    calls.clear();
    // Handlers 1 and 2 have removed themselves, so only the one added during the first raise is
    // left.
    e();
    EXPECT_EQ(calls, (std::vector<int>{3}));
    EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, AddAndRemoveFromManyThreads) {
    engine::Event<int> e;
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each raise reaches at least the thread's own handler, which gives 8 * 500 = 4000. It may
        // also reach handlers that other threads have in the list at that moment, so the sum has a
        // lower bound but no exact value.
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                auto token = e += [&](int v) { sum += v; };
                e(1);
                e -= token;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(e.Empty());
    EXPECT_GE(sum.load(), 8 * 500);
}

TEST(Event, CopyStartsEmpty) {
    engine::Event<> e;
    e += [] {};
    // The handlers stay with the original: the copy has none and the original still counts one.
    engine::Event<> copy = e;
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(e.Count(), 1u);
}

}  // namespace
