/*
 * Checks three kinds of shared instance: plain objects made on first use, persistent components
 * made on first use, and components that announce themselves to a per-type slot while they live.
 * The lazy kinds are made again after a reset or a destruction, and the "IfExists" lookups report
 * null in between without creating anything. A last test covers keys written by hand.
 */
#include "engine/core/singleton.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/core/scenes.h"
#include "tests/support/fresh_engine.h"

namespace {

// The two plain types have the same layout, so only their type can keep their instances apart.
struct Plain {
    int value = 0;
};
struct OtherPlain {
    int value = 0;
};

class Keeper : public engine::Component {};

class Owned : public engine::Component {
public:
    // Awake puts the component in the slot, replacing any earlier one. OnDestroy passes the
    // component itself, so that an older one which is no longer in the slot does not empty it.
    void Awake() override { engine::SceneInstance<Owned>::Set(this); }
    void OnDestroy() override { engine::SceneInstance<Owned>::Clear(this); }
};

class SingletonTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(SingletonTest, PlainInstancesAreMadeOncePerFreshStartUnderTypeKeys) {
    EXPECT_EQ(engine::LazyInstanceIfExists<Plain>(), nullptr);
    Plain* p = engine::LazyInstance<Plain>();
    p->value = 7;
    EXPECT_EQ(engine::LazyInstance<Plain>(), p);
    engine::LazyInstance<OtherPlain>()->value = 3;
    EXPECT_NE(engine::TypeKey<Plain>(), engine::TypeKey<OtherPlain>());

    // The pointer taken above is not used past this reset; the instances are looked up anew and
    // start from value 0.
    engine::Statics::ResetAll();
    EXPECT_EQ(engine::LazyInstanceIfExists<Plain>(), nullptr);
    EXPECT_EQ(engine::LazyInstance<Plain>()->value, 0);
    EXPECT_EQ(engine::LazyInstance<OtherPlain>()->value, 0);
}

TEST_F(SingletonTest, PersistentComponentSurvivesScenesAndIsRemadeWhenDestroyed) {
    // Builds nothing, so whatever is found after the load must have survived it.
    engine::Scenes::Register("Next", [] {});
    Keeper* k = engine::LazyPersistentComponent<Keeper>("Keeper");
    EXPECT_EQ(k->gameObject()->name(), "Keeper");
    engine::Scenes::Load("Next");
    runtime.Step();
    EXPECT_EQ(engine::PersistentComponentIfExists<Keeper>(), k);

    engine::DestroyImmediate(k->gameObject());
    EXPECT_EQ(engine::PersistentComponentIfExists<Keeper>(), nullptr);
    Keeper* again = engine::LazyPersistentComponent<Keeper>("Keeper");
    ASSERT_NE(again, nullptr);
    // Not compared with the old pointer, since a new component may be given the same memory.
    EXPECT_TRUE(again->IsAlive());
}

TEST_F(SingletonTest, SceneInstanceFollowsTheLiveComponent) {
    EXPECT_EQ(engine::SceneInstance<Owned>::Get(), nullptr);
    auto* first = engine::GameObject::Create("a")->AddComponent<Owned>();
    EXPECT_EQ(engine::SceneInstance<Owned>::Get(), first);
    auto* second = engine::GameObject::Create("b")->AddComponent<Owned>();
    EXPECT_EQ(engine::SceneInstance<Owned>::Get(), second);
    engine::DestroyImmediate(first->gameObject());  // an older one leaving keeps the newer
    EXPECT_EQ(engine::SceneInstance<Owned>::Get(), second);
    // This one still holds the slot, so its going empties it.
    engine::DestroyImmediate(second->gameObject());
    EXPECT_EQ(engine::SceneInstance<Owned>::Get(), nullptr);
}

TEST(Statics, HandWrittenKeysCannotClash) {
    engine::Statics::RegisterUnique("test.unique", [] {});
    EXPECT_THROW(engine::Statics::RegisterUnique("test.unique", [] {}), std::logic_error);
    // Without this the key would stay taken, and running the test again in the same process would
    // throw at the first registration.
    engine::Statics::Unregister("test.unique");
}

}  // namespace
