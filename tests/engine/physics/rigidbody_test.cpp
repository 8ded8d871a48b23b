// Rigid bodies on the engine's fixed step: falling, sleeping, forces,
// drag, frozen rotation, and joints holding a ragdoll together.

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;
using engine::Rigidbody;

// Shares a ground slab between the tests: the box is 1 high and centred at y = -0.5, so its top
// lies at y = 0 and a unit crate at rest has its centre at y = 0.5. Many expected heights below
// follow from that.
class BodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 100});
    }
    // The collider goes on before the body, and `size` is the full edge length, not the half
    // extent. The returned pointer belongs to the created object; tests reach that object through
    // gameObject().
    Rigidbody* Crate(glm::vec3 at, glm::vec3 size = {1, 1, 1}) {
        GameObject* o = GameObject::Create("Crate");
        o->transform()->SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
        return o->AddComponent<Rigidbody>();
    }

    // Declaration order matters: members are built top to bottom and destroyed in reverse, so
    // `fresh` outlasts the runtime, and the clock exists for as long as the runtime holds its
    // address.
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
};

TEST_F(BodyTest, FallsOnTheFixedStepAndFallsAsleepOnTheGround) {
    Rigidbody* body = Crate({0, 5, 0});
    body->SetDrag(1);
    body->SetAngularDrag(1);
    runtime.Step();
    EXPECT_FALSE(body->IsSleeping());
    // RunUntil reports whether the condition came true within its limit. Asserting on it stops the
    // test here instead of checking a body that never got this far.
    ASSERT_TRUE(runtime.RunUntil([&] { return body->transform()->position().y < 4; }, 5));
    EXPECT_LT(body->velocity().y, 0);
    ASSERT_TRUE(runtime.RunUntil([&] { return body->IsSleeping(); }, 30));
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::length(body->velocity()), 0, 0.1f);
    // A push wakes it.
    body->AddForce({0, 500, 0}, engine::ForceMode::Impulse);
    // No step runs between the push and this check, so AddForce itself has to wake the body.
    EXPECT_FALSE(body->IsSleeping());
    ASSERT_TRUE(runtime.RunUntil([&] { return body->transform()->position().y > 2; }, 5));
}

TEST_F(BodyTest, ForcesActPerFixedStepAndKinematicBodiesIgnoreGravity) {
    Rigidbody* held = Crate({0, 10, 0});
    held->SetMass(2);
    auto* lift = held->gameObject()->AddComponent<engine::ConstantForce>();
    // The weight is 2 * 9.81 = 19.62 down and this force is 19.62 up, so the crate hovers only if
    // the force acts in every fixed step, as gravity does.
    lift->SetForce(-engine::Physics::gravity() * 2.0f);  // m * g up
    Rigidbody* pinned = Crate({5, 10, 0});
    pinned->SetIsKinematic(true);
    Rigidbody* floating = Crate({10, 10, 0});
    floating->SetUseGravity(false);
    Rigidbody* falling = Crate({15, 10, 0});
    // After one second the falling crate is near 10 - 4.905 = 5.1, still well clear of the ground,
    // so no contact disturbs the figure.
    runtime.RunFor(1.0);
    EXPECT_NEAR(held->transform()->position().y, 10, 0.05f);
    // Compared exactly, because a kinematic body must not be moved at all. The floating one is
    // still simulated and gets a small tolerance.
    EXPECT_EQ(pinned->transform()->position().y, 10);
    EXPECT_NEAR(floating->transform()->position().y, 10, 1e-4f);
    // Free fall for about a second: 10 - g/2 with the step's error.
    EXPECT_NEAR(falling->transform()->position().y, 10 - 9.81f / 2, 0.3f);
}

TEST_F(BodyTest, DragKeepsAboutEToTheMinusDragPerSecond) {
    Rigidbody* body = Crate({0, 20, 0});
    body->SetUseGravity(false);
    body->SetDrag(1);
    body->SetVelocity({10, 0, 0});
    runtime.RunFor(1.0);
    // The expected speed is 10 / e, about 3.68. Drag applied step by step lands slightly off that:
    // a factor of 0.98 taken fifty times gives 3.64, which the tolerance of 0.2 admits.
    EXPECT_NEAR(body->velocity().x, 10 * std::exp(-1.0f), 0.2f);
}

TEST_F(BodyTest, FrozenRotationDoesNotTurn) {
    Rigidbody* free = Crate({0, 20, 0});
    Rigidbody* frozen = Crate({5, 20, 0});
    frozen->SetFreezeRotation(true);
    // Both crates get the same torque. The free one is the control: its spin proves that the
    // impulse was strong enough to turn the frozen one.
    for (Rigidbody* b : {free, frozen}) {
        b->SetUseGravity(false);
        b->AddTorque({0, 50, 0}, engine::ForceMode::Impulse);
    }
    runtime.RunFor(0.5);
    EXPECT_GT(glm::length(free->angularVelocity()), 1);
    EXPECT_EQ(frozen->angularVelocity(), glm::vec3(0));
    // The w of a unit quaternion is the cosine of half the angle, so 1 means unturned. A
    // quaternion and its negative are the same rotation, hence the absolute value.
    EXPECT_NEAR(std::fabs(frozen->transform()->rotation().w), 1, 1e-5f);
}

TEST_F(BodyTest, JointsHoldARagdollChainTogetherAsItFalls) {
    // Pelvis, spine and head stacked, joined, dropped sideways.
    Rigidbody* pelvis = Crate({0, 6, 0}, {1, 1, 1});
    // The centres are 1.2 apart, which leaves gaps of 0.2 and 0.3 between the boxes, so the parts
    // do not start in contact with each other.
    Rigidbody* spine = Crate({0, 7.2f, 0}, {1, 1, 1});
    Rigidbody* head = Crate({0, 8.4f, 0}, {0.8f, 0.8f, 0.8f});
    auto* waist = spine->gameObject()->AddComponent<engine::CharacterJoint>();
    waist->SetConnectedBody(pelvis);
    // Anchors are local to the object carrying the joint. 0.6 below the spine's centre is y = 6.6,
    // halfway to the pelvis; the neck's anchor at y = 7.8 is likewise halfway between head and
    // spine.
    waist->SetAnchor({0, -0.6f, 0});
    waist->SetAxis({0, 1, 0});
    auto* neck = head->gameObject()->AddComponent<engine::HingeJoint>();
    neck->SetConnectedBody(spine);
    neck->SetAnchor({0, -0.6f, 0});
    neck->SetLimits(-30, 30);
    // Only the pelvis is pushed, so the other two follow sideways only through the joints.
    pelvis->SetVelocity({3, 0, 0});
    runtime.Step();
    ASSERT_TRUE(waist->isFormed());
    ASSERT_TRUE(neck->isFormed());
    ASSERT_TRUE(runtime.RunUntil([&] { return pelvis->transform()->position().y < 1; }, 10));
    runtime.RunFor(1.0);
    const auto gap = [](Rigidbody* a, Rigidbody* b) {
        return glm::length(a->transform()->position() - b->transform()->position());
    };
    // Each pivot is 0.6 from both centres, so a straight joint measures 1.2 and a bent one less:
    // 30 degrees gives 1.2 * cos(15°), about 1.16, within the tolerance.
    EXPECT_NEAR(gap(pelvis, spine), 1.2f, 0.15f);
    EXPECT_NEAR(gap(spine, head), 1.2f, 0.15f);
    // Nothing fell through the ground.
    for (Rigidbody* b : {pelvis, spine, head})
        EXPECT_GT(b->transform()->position().y, 0);
}

TEST_F(BodyTest, ACopiedRagdollsJointsHoldTheCopiesBodies) {
    engine::GameObject* pelvis = engine::GameObject::Create("Pelvis");
    pelvis->transform()->SetPosition({0, 6, 0});
    pelvis->AddComponent<engine::BoxCollider>();
    auto* body = pelvis->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    engine::GameObject* spine = engine::GameObject::Create("Spine", pelvis->transform());
    spine->transform()->SetLocalPosition({0, 1.2f, 0});
    spine->AddComponent<engine::BoxCollider>();
    spine->AddComponent<Rigidbody>()->SetIsKinematic(true);
    // The joint on the child points at a body on its parent. Both lie inside the hierarchy being
    // copied, so the copy's joint has to be redirected to the copied pelvis instead of keeping
    // this pointer.
    spine->AddComponent<engine::CharacterJoint>()->SetConnectedBody(body);

    engine::GameObject* copy = engine::Instantiate(pelvis);
    auto* joint =
        copy->transform()->Find("Spine")->gameObject()->GetComponent<engine::CharacterJoint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->connectedBody(), copy->GetComponent<Rigidbody>());
    // The original keeps its own.
    EXPECT_EQ(spine->GetComponent<engine::CharacterJoint>()->connectedBody(), body);
    runtime.Step();
    EXPECT_TRUE(joint->isFormed());
}

TEST_F(BodyTest, ATransformSetByHandTeleportsADynamicBody) {
    Rigidbody* body = Crate({0, 0.5f, 0});
    // Lets the body be simulated at its first place, so that the move below has to override a pose
    // the physics already holds.
    runtime.RunFor(0.2);
    body->transform()->SetPosition({30, 0.5f, 0});
    runtime.Step();
    // Had the simulation written its own pose back over the transform, x would be near 0 again.
    EXPECT_NEAR(body->transform()->position().x, 30, 0.01f);
    engine::RaycastHit hit;
    // The cast proves that the collision shape moved too, not just the transform. From x = 20 to
    // the crate's near face at 30 - 0.5 = 29.5 is 9.5.
    ASSERT_TRUE(engine::Physics::Raycast({20, 0.5f, 0}, {1, 0, 0}, &hit));
    EXPECT_EQ(hit.rigidbody(), body);
    EXPECT_NEAR(hit.distance, 9.5f, 0.02f);
}

TEST_F(BodyTest, BodiesMeetWhatTheirLayersLetThemMeetAsTheLayersAreNow) {
    struct Case {
        const char* name;
        int crate, pad;
        // -1 leaves the layer as it was; 0 cannot serve for that, being a real layer.
        int crateLater = -1, padLater = -1;  // layers set once the crate is in the world
        bool rests = true;                   // on the pad, or through it onto the ground
    };
    const std::pair<int, int> ignored[] = {{8, 12}, {14, 14}, {16, 17}, {18, 19}, {22, 21}};
    for (auto [a, b] : ignored)
        engine::Physics::IgnoreLayerCollision(a, b);
    const Case cases[] = {
        {"both on the default layer", 0, 0},
        {"an ignored pair", 8, 12, -1, -1, false},
        {"one of an ignored pair with another", 8, 13},
        {"a layer ignoring itself", 14, 14, -1, -1, false},
        {"the crate moves into an ignored pair", 15, 17, 16, -1, false},
        {"the crate leaves an ignored pair", 18, 19, 20, -1, true},
        {"the pad moves into an ignored pair", 22, 23, -1, 21, false},
    };
    std::vector<Rigidbody*> crates;
    std::vector<GameObject*> pads;
    float x = -30;  // columns apart, all over the ground
    for (const Case& c : cases) {
        // Stepped before use, so the columns stand at x = -22, -14 and so on up to 26, within the
        // ground's reach of 50. Pads 3 wide leave 5 between neighbours, so no crate can touch
        // another column's pad.
        x += 8;
        GameObject* pad = GameObject::Create("Pad");
        pad->transform()->SetPosition({x, 10, 0});
        // The pad has no Rigidbody, so it stays put while the crate falls. Its top is at 10.5.
        pad->AddComponent<engine::BoxCollider>()->SetSize({3, 1, 3});
        pad->SetLayer(c.pad);
        pads.push_back(pad);
        crates.push_back(Crate({x, 14, 0}));
        crates.back()->gameObject()->SetLayer(c.crate);
    }
    // Falling, so in the world, and still well above the pads.
    ASSERT_TRUE(
        runtime.RunUntil([&] { return crates.back()->transform()->position().y < 13.5f; }, 5));
    // The crates are near y = 13.5, their undersides about 2.5 above the pads, so a changed layer
    // has to count for bodies already being simulated but not yet touching.
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].crateLater >= 0)
            crates[i]->gameObject()->SetLayer(cases[i].crateLater);
        if (cases[i].padLater >= 0)
            pads[i]->SetLayer(cases[i].padLater);
    }
    ASSERT_TRUE(runtime.RunUntil(
        [&] {
            for (Rigidbody* crate : crates)
                if (!crate->IsSleeping())
                    return false;
            return true;
        },
        60));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const float y = crates[i]->transform()->position().y;
        // On the pad the centre rests at 10.5 + 0.5 = 11; a crate let through ends on the ground
        // at 0.5.
        if (cases[i].rests)
            EXPECT_NEAR(y, 11, 0.1f);
        else
            EXPECT_NEAR(y, 0.5f, 0.1f);
    }
}

// Pairs whose sides are both fixed or moved by hand (static colliders,
// kinematic bodies, character capsules) are never formed: nothing responds
// to them. A dynamic body still meets each kind, and casts still see all.
TEST_F(BodyTest, OnlyPairsWithABodyTheSolverMovesAreFormed) {
    // Reaches from y = -0.25 to 0.75 and from x = -2 to 2. The next crate covers x = 1 to 5, so
    // the two share x = 1 to 2, where the walker also stands.
    Rigidbody* pinned = Crate({0, 0.25f, 0}, {4, 1, 4});  // sunk into the ground
    pinned->SetIsKinematic(true);
    Rigidbody* beside = Crate({3, 0.25f, 0}, {4, 1, 4});  // overlapping the first
    beside->SetIsKinematic(true);
    GameObject* walker = GameObject::Create("Walker");
    walker->transform()->SetPosition({1.5f, 1, 0});
    walker->AddComponent<engine::CharacterController>();  // inside both
    Rigidbody* dropped = Crate({-1, 3, 0});               // lands on `pinned`
    // A body on a kinematic one never sleeps: it is woken on each step.
    ASSERT_TRUE(runtime.RunUntil(
        [&] {
            // The height is needed as well as the speed: at the start the crate hangs at y = 3
            // with no velocity and would pass a test of speed alone.
            return dropped->transform()->position().y < 2 &&
                   glm::length(dropped->velocity()) < 0.01f;
        },
        30));
    EXPECT_NEAR(dropped->transform()->position().y, 1.25f, 0.1f);

    int pairs = 0;
    btOverlappingPairCache* cache = engine::PhysicsWorld::Get().world.getPairCache();
    for (int i = 0; i < cache->getNumOverlappingPairs(); ++i) {
        const btBroadphasePair& p = cache->getOverlappingPairArray()[i];
        // Bullet keeps the owning collision object in each broadphase proxy's untyped client
        // pointer, hence the cast.
        const auto* a = static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject);
        EXPECT_FALSE(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
        ++pairs;
    }
    // Without this an empty cache would pass the loop above unnoticed.
    EXPECT_GE(pairs, 1);  // the dropped crate on `pinned`

    engine::RaycastHit hit;
    // At x = 3.5 only `beside` lies above the ground, so a hit on it shows that kinematic bodies
    // remain visible to casts though they form no pairs with the ground.
    ASSERT_TRUE(engine::Physics::Raycast({3.5f, 5, 0}, {0, -1, 0}, &hit));
    EXPECT_EQ(hit.rigidbody(), beside);
    ASSERT_TRUE(engine::Physics::Raycast({1.5f, 5, 0.2f}, {0, -1, 0}, &hit));
    // Compared by object because the walker has no Rigidbody. Both kinematic crates lie under this
    // ray too, but the capsule is met first.
    EXPECT_EQ(hit.gameObject(), walker);
}

}  // namespace
