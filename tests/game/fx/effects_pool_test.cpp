/*
 * Drives the weapon effects pool through the fixture's real effect manager, with time moved by
 * hand through the runtime. Objects are taken by template name, come back either by an explicit
 * return or by their own component, and are then counted under the key made from their name. Each
 * test starts with an empty pool, so the counts are exact. Frames matter: components start, timed
 * returns fall due and deferred destruction takes place only when the runtime steps. The last
 * tests cover lifetimes that deactivate or destroy an object without any pool.
 */
#include "game/fx/effects_pool.h"

#include <stdexcept>

#include "engine/core/runtime.h"
#include "game/foundation/configuration.h"
#include "game/fx/fx_hooks.h"
#include "tests/game/fx/fx_fixture.h"

namespace {

using WeaponsEffectsPool::BasePoolObject;
using WeaponsEffectsPool::PooledParticlesEffect;
using WeaponsEffectsPool::PooledParticlesEffectOld;
using WeaponsEffectsPool::ReturnToPoolAfterSeconds;

class EffectsPoolTest : public test::FxFixture {
protected:
    WeaponsEffectsPool::Pool& pool() { return manager->Pool(); }
};

TEST_F(EffectsPoolTest, ReturnedObjectsComeBackNewestFirstAndDeadEntriesAreSkipped) {
    BasePoolObject* a = pool().GetFromPool("MachineGun", true);
    // Nothing has been returned yet, so each of the three takes has to build a separate copy.
    BasePoolObject* b = pool().GetFromPool("MachineGun", true);
    BasePoolObject* c = pool().GetFromPool("MachineGun", true);
    ASSERT_NE(a, b);
    a->ResetAndReturnToPool();
    b->ResetAndReturnToPool();
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_EQ(pool().CountReturned("MachineGun"), 2u);
    // The stack holds a, then b on top, so b comes out first. Passing false leaves it switched
    // off, exactly as the return left it.
    BasePoolObject* taken = pool().GetFromPool("MachineGun", false);
    EXPECT_EQ(taken, b) << "the one returned last";
    EXPECT_FALSE(taken->gameObject()->activeSelf()) << "without autoRestore it stays off";

    // A returned flash destroyed with the weapon it hung on is passed over.
    taken->ResetAndReturnToPool();
    // The returned entries are now a, b and c, with c on top. Destroying c leaves a dead entry
    // there, so the next takes must step over it and give b, then a.
    c->ResetAndReturnToPool();
    engine::DestroyImmediate(c->gameObject());
    EXPECT_EQ(pool().GetFromPool("MachineGun", true), b);
    EXPECT_EQ(pool().GetFromPool("MachineGun", true), a);
    // Both live entries have been used up and the dead one is gone, so this take must build a new
    // copy instead of failing.
    BasePoolObject* fresh = pool().GetFromPool("MachineGun", true);
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_TRUE(fresh->gameObject()->activeSelf());
}

TEST_F(EffectsPoolTest, KeysDropEveryCloneMarkSoCopiesFileUnderTheirTemplate) {
    // The mark is cut wherever it stands, not just at the end: "Big(Clone)Spark(Clone)" closes up
    // to "BigSpark". A name made of nothing but the mark gives an empty key.
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {{"MachineGun(Clone)", "MachineGun"},
                 {"Explo(Clone)(Clone)", "Explo"},
                 {"Big(Clone)Spark(Clone)", "BigSpark"},
                 {"Plain", "Plain"},
                 {"(Clone)", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(WeaponsEffectsPool::PoolKeyOf(c.name), c.key) << c.name;

    // A template whose own name carries the mark: its copies file shorter.
    test::FxFixture::Effect(
        "Odd(Clone)", [](engine::GameObject* o) { o->AddComponent<ReturnToPoolAfterSeconds>(); });
    // A take looks the template up by its name as given, and the copy gains one more mark on top
    // of the one it had.
    BasePoolObject* odd = pool().GetFromPool("Odd(Clone)", true);
    EXPECT_EQ(odd->gameObject()->name(), "Odd(Clone)(Clone)");
    // The return strips both marks and looks for "Odd", a key under which nothing was ever taken.
    // It logs an error, and the list under the template's full name stays empty.
    odd->ResetAndReturnToPool();
    EXPECT_EQ(pool().CountReturned("Odd(Clone)"), 0u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "KeyNotFoundException. name=Odd,"));
}

TEST_F(EffectsPoolTest, MissingTemplatesFailAndStrayReturnsAreDestroyed) {
    // The unary plus turns each lambda into a plain function pointer. Without it the two lambdas
    // would have different types and the braced list could not be deduced.
    for (auto take : {+[](WeaponsEffectsPool::Pool& p) { p.GetFromPool("Nope", true); },
                      +[](WeaponsEffectsPool::Pool& p) { p.GetObjectInstance("Nope"); }}) {
        // The message is checked as well as the exception type, hence a try block. The failure
        // line is reached only when the call returns normally.
        try {
            take(pool());
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Object with name Nope, have not loaded yet"),
                      std::string::npos);
        }
    }
    // A template without a pool component gets a plain one.
    test::FxFixture::Effect("Bare", [](engine::GameObject*) {});
    // This copy comes from GetObjectInstance, and no GetFromPool call has been made for "Bare".
    // Its return therefore finds no such key and logs the error expected below.
    BasePoolObject* bare = pool().GetObjectInstance("Bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(dynamic_cast<WeaponsEffectsPool::MockPoolObject*>(bare), nullptr);

    // The Ref turns false once its object is destroyed, so it can still be tested after the step,
    // when a raw pointer would dangle.
    engine::Ref<engine::GameObject> stray = bare->gameObject();
    bare->ResetAndReturnToPool();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "KeyNotFoundException. name=Bare"));
    // Destruction waits for the frame to run, so the reference may be checked only after a step.
    runtime.Step();
    EXPECT_FALSE(stray) << "never kept inactive in the scene";
}

TEST_F(EffectsPoolTest, ATimedReturnWaitsForItsSecondFrameUnlessReused) {
    test::FxFixture::Effect(
        "Timed", [](engine::GameObject* o) { o->AddComponent<ReturnToPoolAfterSeconds>(); });
    // Raises the cap on a single frame's time, so that the steps of 3 s and 2.5 s below reach the
    // components in full.
    engine::Time::SetMaximumDeltaTime(10);
    auto* timed = static_cast<ReturnToPoolAfterSeconds*>(pool().GetFromPool("Timed", true));
    runtime.Step(3.0);  // Start, then a first Update of 3 s.
    EXPECT_TRUE(timed->gameObject()->activeSelf()) << "never on its first frame";
    // The delay already passed during the first frame, so even 0.01 s is enough here: what was
    // missing was a second Update, not more time.
    runtime.Step(0.01);
    EXPECT_FALSE(timed->gameObject()->activeSelf());
    EXPECT_EQ(pool().CountReturned("Timed"), 1u);
    // The counter keeps its value through the return and the next take, which is why the reused
    // object behaves differently below.
    EXPECT_EQ(timed->counter, 1);

    // Reused: its counter is 1, so a first frame reaching the delay returns it.
    ASSERT_EQ(pool().GetFromPool("Timed", true), timed);
    runtime.Step(2.5);
    EXPECT_FALSE(timed->gameObject()->activeSelf());
    // Still one entry: the reuse took the object out of the list, and the second return put it
    // back once.
    EXPECT_EQ(pool().CountReturned("Timed"), 1u);
}

TEST_F(EffectsPoolTest, ParticleEffectsReturnWhenTheirParticlesDieOrTheirTimeRunsOut) {
    test::FxFixture::Effect("Burst", [](engine::GameObject* o) {
        auto* ps = o->AddComponent<engine::ParticleSystem>();
        ps->SetLoop(false);
        ps->SetDuration(0.2f);
        ps->SetStartLifetime(0.5f);
        // With play on awake off, only the pool component can start the system, so the isPlaying
        // check below proves that it did.
        ps->SetPlayOnAwake(false);
        // The list points at the template's own system. In a copy it has to point at the copy's
        // system, or the wrong one would play.
        o->AddComponent<PooledParticlesEffect>()->_particleSystems.emplace_back(ps);
    });
    test::FxFixture::Effect("OldBurst", [](engine::GameObject* o) {
        auto* ps = o->AddComponent<engine::ParticleSystem>();
        ps->SetPlayOnAwake(false);
        auto* effect = o->AddComponent<PooledParticlesEffectOld>();
        // The empty first entry checks that a missing emitter is skipped and the one after it is
        // still driven.
        effect->_emitters = {nullptr, ps};
        effect->returnToPoolDelay = 1.5f;
    });
    const double start = engine::Time::time();
    BasePoolObject* burst = pool().GetFromPool("Burst", true);
    BasePoolObject* old = pool().GetFromPool("OldBurst", true);
    auto* ps = burst->GetComponent<engine::ParticleSystem>();
    EXPECT_TRUE(ps->isPlaying()) << "the copy drives its own system";
    ASSERT_TRUE(runtime.RunUntil([&] { return pool().CountReturned("Burst") == 1; }, 5));
    // No particle dies before its 0.5 s are over, so an earlier return would have cut the burst
    // short.
    EXPECT_GE(engine::Time::time() - start, 0.5);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(burst->gameObject()->activeSelf());

    // This kind goes by its delay of 1.5 s, not by its particles, and must stop its system when it
    // returns.
    ASSERT_TRUE(runtime.RunUntil([&] { return pool().CountReturned("OldBurst") == 1; }, 5));
    EXPECT_GE(engine::Time::time() - start, 1.5);
    EXPECT_FALSE(old->GetComponent<engine::ParticleSystem>()->isPlaying());
}

TEST_F(EffectsPoolTest, AParticleEffectDrivesTheSystemsBelowItsOwnAndWaitsForTheLongestLived) {
    // Only the root's system is listed; the smoke under it lives longer.
    test::FxFixture::Effect("Blast", [](engine::GameObject* o) {
        // A rate of zero and a single burst of five at time 0 make the particle count exact: five
        // until the lifetime ends, then none.
        auto burst = [](engine::GameObject* at, float lifetime) {
            auto* ps = at->AddComponent<engine::ParticleSystem>();
            ps->SetLoop(false);
            ps->SetPlayOnAwake(false);
            ps->SetDuration(0.1f);
            ps->SetRateOverTime(0);
            ps->SetBursts({{0, 5}});
            ps->SetStartLifetime(lifetime);
            return ps;
        };
        engine::ParticleSystem* fire = burst(o, 0.3f);
        burst(engine::GameObject::Create("Smoke", o->transform()), 1.2f);
        o->AddComponent<PooledParticlesEffect>()->_particleSystems.emplace_back(fire);
    });
    // The first pass builds the copy and the second gets the same one from the pool, so a restart
    // that missed the child system would show up as use 1.
    for (int use = 0; use < 2; ++use) {
        const double start = engine::Time::time();
        BasePoolObject* blast = pool().GetFromPool("Blast", true);
        auto* smoke = blast->transform()->Find("Smoke")->GetComponent<engine::ParticleSystem>();
        runtime.Step();
        EXPECT_EQ(smoke->particleCount(), 5) << "use " << use;
        ASSERT_TRUE(runtime.RunUntil([&] { return pool().CountReturned("Blast") == 1; }, 5));
        // The fire is dead after 0.3 s. Only an effect that also watches the smoke waits the full
        // 1.2 s.
        EXPECT_GE(engine::Time::time() - start, 1.2) << "use " << use;
        EXPECT_EQ(smoke->particleCount(), 0);
        // Taking without restart leaves the copy switched off, and the ReturnToPool below files it
        // again for the next pass.
        EXPECT_EQ(pool().GetFromPool("Blast", false), blast) << "the same copy again";
        blast->ReturnToPool();
    }
}

TEST_F(EffectsPoolTest, ADelayedReturnFilesTheObjectLaterUnlessItIsDestroyedFirst) {
    auto* rocket =
        static_cast<WeaponsEffectsPool::PooledRocketEffect*>(pool().GetFromPool("rocket", true));
    auto* other = pool().GetFromPool("rocket", true);
    const double hit = engine::Time::time();
    // The hit hides the rocket at once but files it later, so for a while it is neither visible
    // nor available to a take.
    rocket->OnHit();
    other->ResetAndReturnToPool(0.3f);
    EXPECT_FALSE(rocket->gameObject()->activeSelf());
    EXPECT_EQ(pool().CountReturned("rocket"), 0u);
    // The second rocket dies with its delayed return still pending. That return must not file a
    // dead object.
    engine::DestroyImmediate(other->gameObject());
    ASSERT_TRUE(runtime.RunUntil([&] { return pool().CountReturned("rocket") == 1; }, 5));
    EXPECT_GE(engine::Time::time() - hit, 0.3 - 1e-6);
    // Runs well past the second rocket's 0.3 s, so a late filing would raise the count to 2.
    runtime.RunFor(0.5);
    EXPECT_EQ(pool().CountReturned("rocket"), 1u);
    EXPECT_EQ(pool().GetFromPool("rocket", false), rocket);
}

TEST_F(EffectsPoolTest, AShieldGoesOffOnceTheRespawnDelayHasPassedInNetworkTime) {
    // The hook gives milliseconds while startTime is in seconds: 100'000 becomes 100.0. The lambda
    // reads the variable by reference, so assigning to it moves network time.
    int64_t now = 100'000;
    FxHooks::networkTimeMs = [&] { return now; };
    Configuration::SetRespawnDelay(5);
    engine::GameObject* shield = engine::GameObject::Create("Shield");
    auto* timer = shield->AddComponent<DeactivateAfterSeconds>();
    runtime.Step();
    EXPECT_DOUBLE_EQ(timer->startTime, 100.0);
    // Exactly 5 s after the start the shield is still on; the delay has to be exceeded, not just
    // reached.
    now = 105'000;
    runtime.Step();
    EXPECT_TRUE(shield->activeSelf());
    // Reset moves the start to 104 s. At 108 s only 4 s have passed, although it is 8 s since the
    // first start; at 109.001 s the 5 s are over.
    now = 104'000;
    timer->Reset();  // pushes the moment back
    now = 108'000;
    runtime.Step();
    EXPECT_TRUE(shield->activeSelf());
    now = 109'001;
    runtime.Step();
    EXPECT_FALSE(shield->activeSelf());
}

TEST_F(EffectsPoolTest, PlainLifetimesDestroyTheirObjects) {
    engine::Ref<engine::GameObject> a = engine::GameObject::Create("A");
    a->AddComponent<DeleteAfterSeconds>();
    engine::Ref<engine::GameObject> b = engine::GameObject::Create("B");
    auto* trigger = b->AddComponent<TriggerDeleteAfterSeconds>();
    const double start = engine::Time::time();
    runtime.Step();
    // The countdown of b begins with this call, not with its creation, while a counts down by
    // itself. So b goes after 1 s with a still alive, and a follows after 2 s.
    trigger->Trigger();
    ASSERT_TRUE(runtime.RunUntil([&] { return !b; }, 5));
    EXPECT_GE(engine::Time::time() - start, 1.0);
    EXPECT_TRUE(a);
    ASSERT_TRUE(runtime.RunUntil([&] { return !a; }, 5));
    EXPECT_GE(engine::Time::time() - start, 2.0);
}

}  // namespace
