/*
 * These tests check the transform hierarchy: conversion between Euler angles and quaternions,
 * local and world values across parenting, sibling order, and world values after something higher
 * up has changed. Most expected values are worked out by hand from +Z being forward and a positive
 * yaw turning it towards +X. The last test instead rebuilds the leaf's matrix from the local
 * values of the whole chain after each change and compares the transform's own answers with it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <utility>

#include <glm/gtc/epsilon.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::GameObject;

// Compares each component within 1e-4, since the float rotations do not give exact results. The
// text in what names the case when a check fails.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class TransformTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::LogCapture log;
};

// For pitch p and yaw y, forward is (sin y · cos p, -sin p, cos y · cos p). With 10 and 20 degrees
// that gives (0.337, -0.174, 0.925), and the roll of 30 has no effect because it turns about the
// forward axis itself. The way back must return the same angles, so the pitches here stay well
// short of 90 degrees.
TEST_F(TransformTest, EulerAnglesRoundTripInEngineConvention) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward;  // where +Z points afterwards
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 90, 0}, {1, 0, 0}},  // yaw right
        {{0, 270, 0}, {-1, 0, 0}},
        {{30, 0, 0}, {0, -0.5f, 0.8660254f}},  // positive pitch looks down
        {{10, 20, 30}, {0.3368241f, -0.1736482f, 0.9254166f}},
        {{0, 0, 45}, {0, 0, 1}},  // roll leaves forward
    };
    for (const Case& c : cases) {
        glm::quat q = engine::QuaternionFromEuler(c.euler);
        ExpectNear(q * glm::vec3(0, 0, 1), c.forward, "forward");
        ExpectNear(engine::EulerFromQuaternion(q), c.euler, "euler back");
    }
    // Negative angles come back in 0..360.
    ExpectNear(engine::EulerFromQuaternion(engine::QuaternionFromEuler({-10, -20, -30})),
               {350, 340, 330});
}

TEST_F(TransformTest, ParentingWithAndWithoutKeepingWorldValues) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetEulerAngles({0, 90, 0});
    parent->transform()->SetLocalScale({2, 2, 2});

    GameObject* a = GameObject::Create("a");
    a->transform()->SetPosition({10, 0, 5});
    // The world offset from the parent is (0, 0, 5). Undoing the yaw of 90 turns it into (-5, 0,
    // 0), and dividing by the scale of 2 gives the local (-2.5, 0, 0).
    a->transform()->SetParent(parent->transform());  // keeps the world position
    ExpectNear(a->transform()->position(), {10, 0, 5});
    ExpectNear(a->transform()->localPosition(), {-2.5f, 0, 0});
    ExpectNear(a->transform()->lossyScale(), {1, 1, 1});

    GameObject* b = GameObject::Create("b");
    b->transform()->SetLocalPosition({0, 0, 1});
    // The local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the parent's
    // 10, so b ends up at x = 12.
    b->transform()->SetParent(parent->transform(), false);  // keeps the local values
    ExpectNear(b->transform()->localPosition(), {0, 0, 1});
    ExpectNear(b->transform()->position(), {12, 0, 0});

    // Point conversion both ways.
    ExpectNear(parent->transform()->TransformPoint({0, 0, 1}), {12, 0, 0});
    ExpectNear(parent->transform()->InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    // A direction is only rotated, while the vector on the next line is also scaled by 2; neither
    // takes in the parent's position.
    ExpectNear(parent->transform()->TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent->transform()->TransformVector({0, 0, 1}), {2, 0, 0});

    // Detaching keeps the world position.
    b->transform()->SetParent(nullptr);
    ExpectNear(b->transform()->position(), {12, 0, 0});
    EXPECT_EQ(b->transform()->parent(), nullptr);
}

TEST_F(TransformTest, SiblingIndexPathAndCycles) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", root->transform());
    GameObject* b = GameObject::Create("b", root->transform());
    GameObject* c = GameObject::Create("c", root->transform());
    // The order goes from a, b, c to c, a, b, and moving a past the end then makes it c, b, a.
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(root->transform()->GetChild(0), c->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1u);
    a->transform()->SetSiblingIndex(5);  // past the end: last
    EXPECT_EQ(root->transform()->GetChild(2), a->transform());
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1u);

    GameObject* leaf = GameObject::Create("leaf", b->transform());
    EXPECT_EQ(leaf->transform()->GetPath(), "root/b/leaf");
    EXPECT_TRUE(leaf->transform()->IsChildOf(root->transform()));

    // The leaf sits below root, so the call is refused with an error and root keeps having no
    // parent.
    root->transform()->SetParent(leaf->transform());  // would make a cycle
    EXPECT_EQ(root->transform()->parent(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "under itself"));
}

// The object itself is never switched off; it becomes inactive only through its new parent, and
// its components must hear of that exactly once.
TEST_F(TransformTest, ReparentingUnderInactiveParentDisables) {
    struct Probe : engine::Component {
        int disables = 0;
        void OnDisable() override { ++disables; }
    };
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* o = GameObject::Create("o");
    auto* probe = o->AddComponent<Probe>();
    o->transform()->SetParent(off->transform());
    EXPECT_FALSE(o->activeInHierarchy());
    EXPECT_EQ(probe->disables, 1);
}

TEST_F(TransformTest, LookAtAndRotate) {
    GameObject* o = GameObject::Create("o");
    o->transform()->SetPosition({1, 0, 1});
    // LookAt takes a world point, not a direction: from (1, 0, 1) the target lies 4 units along
    // +X.
    o->transform()->LookAt({5, 0, 1});
    ExpectNear(o->transform()->forward(), {1, 0, 0});
    // Looking along the up axis leaves no sideways direction to build the rotation from, as the
    // cross product of the two is zero and cannot be normalized.
    o->transform()->LookAt({1, 10, 1});  // straight up: must not produce NaN
    ExpectNear(o->transform()->forward(), {0, 1, 0});

    GameObject* cube = GameObject::Create("cube");
    // Rotate adds to the present rotation, so two quarter turns make a half turn and +Z ends up at
    // -Z.
    cube->transform()->Rotate({0, 1, 0}, 90);
    cube->transform()->Rotate({0, 1, 0}, 90);
    ExpectNear(cube->transform()->forward(), {0, 0, -1});
}

}  // namespace

namespace {

// The product of the local matrices up the chain, computed afresh.
glm::mat4 Afresh(const engine::Transform* t) {
    glm::mat4 m(1);
    for (; t; t = t->parent()) {
        const glm::mat4 local = glm::translate(glm::mat4(1), t->localPosition()) *
                                glm::mat4_cast(t->localRotation()) *
                                glm::scale(glm::mat4(1), t->localScale());
        // The walk goes from the leaf to the root, so each parent's matrix is put on the left. A
        // point is then scaled, turned and moved by the leaf first and by the root last.
        m = local * m;
    }
    return m;
}

TEST_F(TransformTest, WorldValuesFollowEveryChangeAboveThem) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    GameObject* other = GameObject::Create("Other");
    b->transform()->SetParent(a->transform(), false);
    c->transform()->SetParent(b->transform(), false);
    c->transform()->SetLocalPosition({1, 2, 3});
    engine::Transform* leaf = c->transform();
    // Each step changes something above the leaf after its world values
    // were read, so kept values that missed the change would show.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"root moves",
         [&] {
             a->transform()->SetPosition({5, 0, 0});
         }},
        {"root turns",
         [&] {
             a->transform()->SetLocalEulerAngles({0, 90, 0});
         }},
        {"middle scales",
         [&] {
             // The leaf's local (1, 2, 3) becomes (2, 2, 9) under this scale, then (9, 2, -2) by
             // the root's yaw, and (14, 2, -2) with its position. Uneven factors show a mixed-up
             // axis that equal ones would hide.
             b->transform()->SetLocalScale({2, 1, 3});
         }},
        {"middle turns in the world", [&] { b->transform()->SetRotation(glm::quat(1, 0, 0, 0)); }},
        {"leaf moves under a new parent",
         [&] { c->transform()->SetParent(other->transform(), false); }},
        {"new parent moves",
         [&] {
             // The leaf kept its local (1, 2, 3) when it moved here, so it now stands at (1, -2,
             // 3).
             other->transform()->SetLocalPosition({0, -4, 0});
         }},
        {"back, keeping the world values",
         [&] { c->transform()->SetParent(b->transform(), true); }},
        {"middle leaves the root", [&] { b->transform()->SetParent(nullptr, false); }},
        {"root rotates",
         [&] {
             // B left A in the step before, so A is no longer above the leaf and this turn must
             // not reach it.
             a->transform()->Rotate({0, 1, 0}, 30);
         }},
    };
    for (const auto& [what, change] : steps) {
        (void)leaf->position();
        (void)leaf->rotation();
        (void)leaf->lossyScale();
        const glm::vec3 worldBefore = leaf->position();
        change();
        // Taken after the change, because a change that keeps world values rewrites the local
        // values this is built from.
        const glm::mat4 expected = Afresh(leaf);
        ExpectNear(leaf->position(), glm::vec3(expected[3]), what);
        ExpectNear(leaf->TransformPoint({1, 0, 0}), glm::vec3(expected * glm::vec4(1, 0, 0, 1)),
                   what);
        // The third column is where local +Z goes, with the scale still in it, so it is
        // normalized. The leaf is never turned against B's uneven scale, so there is no shear to
        // bend this column away from forward.
        ExpectNear(leaf->forward(), glm::normalize(glm::vec3(expected[2])), what);
        // The rebuilt matrix uses the leaf's new local values and would agree even if those were
        // wrong, so only a comparison with the position before the change shows that it was kept.
        if (std::string_view(what) == "back, keeping the world values")
            ExpectNear(leaf->position(), worldBefore, what);
    }
}

}  // namespace
