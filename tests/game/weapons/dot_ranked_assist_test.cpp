/*
 * Checks that aim assist picks the target point closest to straight ahead by dot product, skips
 * points that are off to the side, filtered out or hidden, and turns the aim axis toward the
 * winner. Each test places points with box colliders in front of an eye looking along +z, groups
 * them into Posts and hands these to GetTarget or FindAutoCorrectionPart.
 */
#include "game/weapons/aim_assist/dot_ranked_assist.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "tests/support/fresh_engine.h"

namespace {

// A container of marker points: each point a small box of its own.
struct Post {
    std::vector<engine::Transform*> points;
    bool admitted = true;
};
// The dot_ranked templates receive no point getter; they find this overload by argument-dependent
// lookup, so it must stay in the same namespace as Post.
std::vector<engine::Transform*> GetTargetPoints(const Post& post) {
    return post.points;
}

class DotRankedAssistTest : public ::testing::Test {
protected:
    engine::Transform* Point(glm::vec3 at) {
        engine::GameObject* o = engine::GameObject::Create("Point");
        o->transform()->SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize({1, 1, 1});
        return o->transform();
    }

    // Must stay above eye: members are initialised in declaration order, and eye creates a game
    // object in the fresh engine.
    test::FreshEngine fresh;
    engine::GameObject* eye = engine::GameObject::Create("Eye");
    // The last member is the filter, which lets a test bar a Post through its admitted flag.
    AutoAimConfiguration<Post> config{10, 45, 0.5f, 1,
                                      14, 25, 0,    [](const Post& p) { return p.admitted; }};
};

TEST_F(DotRankedAssistTest, TheMostStraightAheadWinsAndEqualDotsKeepTheFirst) {
    Post left{{Point({-4, 0, 30}), Point({-1, 0, 30})}};
    Post right{{Point({2, 0, 30})}};
    // The dots are about 0.9912 and 0.9994 for left's points and 0.9978 for right's. Left's second
    // point wins although right is listed first, so every point is ranked, not just the first of
    // each Post.
    auto w = dot_ranked::GetTarget<Post>(std::vector<const Post*>{&right, &left}, *eye->transform(),
                                         config);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->r_target, left.points[1]);
    // Mirror images have the same dot: the one taken first wins.
    Post a{{Point({3, 10, 40})}};
    Post b{{Point({-3, 10, 40})}};
    // Both orders are tried: a later point has to be strictly better to replace the current
    // winner.
    EXPECT_EQ(
        dot_ranked::GetTarget<Post>(std::vector<const Post*>{&a, &b}, *eye->transform(), config)
            ->r_target,
        a.points[0]);
    EXPECT_EQ(
        dot_ranked::GetTarget<Post>(std::vector<const Post*>{&b, &a}, *eye->transform(), config)
            ->r_target,
        b.points[0]);
}

TEST_F(DotRankedAssistTest, OutsideTheConeFilteredOrHiddenIsNoCandidate) {
    // This point lies about 83 degrees off the forward axis, while the barred one is straight
    // ahead and can only fall to the filter.
    Post aside{{Point({40, 0, 5})}};
    Post barred{{Point({0, 0, 30})}, false};
    EXPECT_FALSE(dot_ranked::GetTarget<Post>(std::vector<const Post*>{&aside, &barred},
                                             *eye->transform(), config)
                     .has_value());
    Post hidden{{Point({0, 0, 30})}};
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    // The wall fills z from 14.5 to 15.5, across the line from the eye to the point at z 30.
    wall->transform()->SetPosition({0, 0, 15});
    wall->AddComponent<engine::BoxCollider>()->SetSize({10, 10, 1});
    EXPECT_FALSE(
        dot_ranked::GetTarget<Post>(std::vector<const Post*>{&hidden}, *eye->transform(), config)
            .has_value());
    glm::vec2 axis(0);
    AssistCamera camera;
    EXPECT_FALSE(dot_ranked::FindAutoCorrectionPart<Post>(
        axis, &config, std::vector<const Post*>{&hidden}, *eye->transform(), camera,
        WeaponType::MACHINE_GUN, 0.02f));
    // A failed search must leave the caller's axis untouched.
    EXPECT_EQ(axis, glm::vec2(0));
}

TEST_F(DotRankedAssistTest, TheCorrectionTurnsTowardTheWinner) {
    Post right{{Point({5, 0, 30})}};
    glm::vec2 axis(0);
    AssistCamera camera;
    ASSERT_TRUE(dot_ranked::FindAutoCorrectionPart<Post>(
        axis, &config, std::vector<const Post*>{&right}, *eye->transform(), camera,
        WeaponType::MACHINE_GUN, 0.02f));
    EXPECT_GT(axis.x, 0);
    // The same target gives no correction for NONE, so the weapon type alone can switch the assist
    // off.
    EXPECT_FALSE(dot_ranked::FindAutoCorrectionPart<Post>(
        axis, &config, std::vector<const Post*>{&right}, *eye->transform(), camera,
        WeaponType::NONE, 0.02f));
}

}  // namespace
