// Handlers bound to engine objects never outlive them, however the object
// goes; Subscription members remove themselves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;

// Global, so it outlives the fixtures; handlers and the count would carry over from test to test
// if the fixture did not clear them.
engine::Event<int> g_notice;
int g_heard = 0;

// Bound with a plain `+=` and never removed: the binding itself must skip it.
class Forgetful : public engine::Component {
public:
    // The binding knows the component it belongs to, which lets the event pass over it once the
    // component is destroyed.
    void Awake() override { g_notice += engine::Bind(this, &Forgetful::On); }
    // Writes to the member as well as the global count, so a call on a destroyed component would
    // touch its memory and not just change a number.
    void On(int v) { heard += v, g_heard += v; }
    int heard = 0;
    // 64 characters are more than common libraries store inside the string, so the text gets a
    // heap block of its own.
    std::string padding = std::string(64, 'x');  // freed memory that ASan watches
};

// Holds its subscription as a member.
class Tidy : public engine::Component {
public:
    // Subscribe returns an owner for the handler; keeping it as a member ties the handler to the
    // component's lifetime.
    void Awake() override { sub_ = g_notice.Subscribe(engine::Bind(this, &Tidy::On)); }
    void On(int v) { g_heard += v; }

private:
    // Its destructor takes the handler out of the event, so the class needs no OnDestroy.
    engine::Subscription sub_;
};

class SubscriptionTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};

    SubscriptionTest() {
        g_notice.Clear();
        g_heard = 0;
    }
};

using Kill = std::function<void(engine::Runtime&, GameObject*, engine::Component*)>;

TEST_F(SubscriptionTest, DestroyedSubscriberIsNeverCalled) {
    // Five ways to lose a listener, each tried with both kinds of subscriber. The deferred ways
    // step the runtime themselves, so the listener is destroyed when the function returns.
    const std::vector<std::pair<const char*, Kill>> ways = {
        {"deferred component",
         [](engine::Runtime& r, GameObject*, engine::Component* c) {
             engine::Destroy(c);
             r.Step();
         }},
        {"immediate component",
         [](engine::Runtime&, GameObject*, engine::Component* c) { engine::DestroyImmediate(c); }},
        {"deferred object",
         [](engine::Runtime& r, GameObject* o, engine::Component*) {
             engine::Destroy(o);
             r.Step();
         }},
        {"immediate object",
         [](engine::Runtime&, GameObject* o, engine::Component*) { engine::DestroyImmediate(o); }},
        {"scene load",
         [](engine::Runtime& r, GameObject*, engine::Component*) {
             // The listener belongs to the active scene and goes when the empty one replaces it.
             engine::Scenes::Load("Empty");
             r.Step();
         }},
    };
    engine::Scenes::Register("Empty", [] {});
    for (const auto& [way, kill] : ways) {
        for (bool tidy : {false, true}) {
            SCOPED_TRACE(std::string(way) + (tidy ? " (subscription member)" : " (plain +=)"));
            // A plain binding may leave its dead entry in the event, so each round starts from a
            // cleared one.
            g_notice.Clear();
            g_heard = 0;
            GameObject* object = GameObject::Create("listener");
            // The two component types share only a base class, so one branch is cast to give the
            // conditional expression a common type.
            engine::Component* c =
                tidy ? static_cast<engine::Component*>(object->AddComponent<Tidy>())
                     : object->AddComponent<Forgetful>();
            // Proves the listener was connected; otherwise the unchanged count after its
            // destruction would prove nothing.
            g_notice(1);
            EXPECT_EQ(g_heard, 1);
            kill(runtime, object, c);
            g_notice(1);
            EXPECT_EQ(g_heard, 1) << "a destroyed listener was called";
            // Only the member subscription promises to leave the event empty. That happens when
            // the component's memory is released, which can be later than its destruction.
            if (tidy) {
                runtime.Step();  // the memory of destroyed objects goes at the end of a frame
                EXPECT_TRUE(g_notice.Empty());
            }
        }
    }
}

TEST_F(SubscriptionTest, SubscriptionResetsMovesAndOutlivesItsEvent) {
    int calls = 0;
    engine::Subscription kept;
    {
        engine::Event<> local;
        engine::Subscription a = local.Subscribe([&] { ++calls; });
        // Moving hands over the duty to remove the handler: the source turns empty and the handler
        // stays connected.
        kept = std::move(a);
        EXPECT_FALSE(a);
        local();
        EXPECT_EQ(calls, 1);
        engine::Subscriptions bag;
        bag += local.Subscribe([&] { calls += 10; });
        local();
        // The count stood at 1, and this call runs both handlers: 1 + 1 + 10 = 12.
        EXPECT_EQ(calls, 12);
        bag.Clear();
        kept.Reset();
        local();
        EXPECT_EQ(calls, 12);
        // Connected again so that the subscription is still active when the event is destroyed at
        // the end of the block.
        kept = local.Subscribe([&] { ++calls; });
    }
    kept.Reset();  // the event is gone: nothing to remove, nothing to crash
    EXPECT_FALSE(kept);
}

TEST_F(SubscriptionTest, BindingsOfOneObjectStillRemoveByPair) {
    GameObject* object = GameObject::Create("listener");
    auto* c = object->AddComponent<Forgetful>();
    // A newly made binding equals the one added in Awake because object and method match, so no
    // copy of the first has to be kept.
    g_notice -= engine::Bind(c, &Forgetful::On);
    EXPECT_TRUE(g_notice.Empty());
    g_notice(5);
    EXPECT_EQ(c->heard, 0);
}

}  // namespace
