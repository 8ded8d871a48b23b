// The closed-form sphere sweeps against an independent answer: marching the
// sphere's centre along the ray by the exact distance to the shape (which
// never steps past the surface of a convex shape) until it touches.

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/physics/sphere_sweep.h"

namespace {

using engine::sweep::Outcome;
using engine::sweep::Result;

using Distance = std::function<float(const glm::vec3&)>;

float BoxDistance(const glm::vec3& p, const glm::vec3& e) {
    return glm::length(glm::max(glm::abs(p) - e, glm::vec3(0)));
}
float CapsuleDistance(const glm::vec3& p, float halfHeight, float r) {
    const float y = std::clamp(p.y, -halfHeight, halfHeight);
    return glm::length(p - glm::vec3(0, y, 0)) - r;
}

// The distance along the ray at which the sphere first touches, or -1; also
// the ray's closest approach, to leave out grazing rays either answer may
// call.
struct March {
    float hit = -1;
    float closest = 1e9f;
};
March Reference(const Distance& d, const glm::vec3& o, const glm::vec3& dir, float max,
                float radius) {
    March m;
    float t = 0;
    for (int i = 0; i < 200000 && t <= max; ++i) {
        const float gap = d(o + dir * t) - radius;
        m.closest = std::min(m.closest, gap);
        if (gap < 1e-5f) {
            m.hit = t;
            return m;
        }
        t += std::max(gap, 1e-4f);
    }
    return m;
}

void Compare(const std::string& what, const Distance& d, const Result& r, const glm::vec3& o,
             const glm::vec3& dir, float max, float radius) {
    const March m = Reference(d, o, dir, max, radius);
    if (m.hit < 0 && m.closest < 1e-3f)
        return;  // a graze: either answer is right
    if (m.hit < 0) {
        EXPECT_EQ(r.outcome, Outcome::Miss) << what << " at " << r.contact.distance;
        return;
    }
    ASSERT_EQ(r.outcome, Outcome::Hit) << what << " reference " << m.hit;
    EXPECT_NEAR(r.contact.distance, m.hit, 2e-3f) << what;
    // The contact lies on the surface, the normal leads from it to the
    // sphere's centre, which is one radius away.
    const glm::vec3 centre = o + dir * r.contact.distance;
    EXPECT_NEAR(d(r.contact.point), 0, 2e-3f) << what;
    EXPECT_NEAR(glm::length(r.contact.normal), 1, 1e-4f) << what;
    EXPECT_NEAR(glm::distance(r.contact.point + r.contact.normal * radius, centre), 0, 3e-3f)
        << what;
}

TEST(SphereSweepTest, FacesEdgesCornersAndMissesOfABox) {
    const glm::vec3 e(1, 2, 0.5f);
    struct Case {
        const char* what;
        glm::vec3 origin, dir;
        Outcome outcome;
        float distance;
        glm::vec3 normal;
    };
    const Case cases[] = {
        {"face", {-5, 0, 0}, {1, 0, 0}, Outcome::Hit, 3.75f, {-1, 0, 0}},
        {"edge: the rounded side, not the grown box's corner",
         {-5, 2.2f, 0},
         {1, 0, 0},
         Outcome::Hit,
         4.0f - std::sqrt(0.0625f - 0.04f),
         glm::normalize(glm::vec3(-std::sqrt(0.0625f - 0.04f), 0.2f, 0))},
        {"past the corner's rounding", {-5, 2.24f, 0.74f}, {1, 0, 0}, Outcome::Miss, 0, {}},
        {"beyond its reach", {-5, 0, 0}, {1, 0, 0}, Outcome::Miss, 0, {}},
        {"away from it", {-5, 0, 0}, {-1, 0, 0}, Outcome::Miss, 0, {}},
        {"touching at the start", {-1.2f, 0, 0}, {1, 0, 0}, Outcome::Overlap, 0, {}},
        {"inside", {0, 0, 0}, {0, 1, 0}, Outcome::Overlap, 0, {}},
    };
    for (const Case& c : cases) {
        const float max = std::string(c.what) == "beyond its reach" ? 3.0f : 100.0f;
        const Result r = engine::sweep::SphereVsBox(c.origin, c.dir, max, 0.25f, e);
        ASSERT_EQ(r.outcome, c.outcome) << c.what;
        if (c.outcome != Outcome::Hit)
            continue;
        EXPECT_NEAR(r.contact.distance, c.distance, 1e-4f) << c.what;
        EXPECT_NEAR(glm::distance(r.contact.normal, c.normal), 0, 1e-3f) << c.what;
    }
}

TEST(SphereSweepTest, AgreesWithMarchingForRandomRays) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-6, 6), unit(-1, 1), size(0.1f, 2.5f), rad(0.05f, 1);
    int hits = 0, misses = 0;
    for (int i = 0; i < 1500; ++i) {
        const glm::vec3 o(pos(rng), pos(rng), pos(rng));
        // Toward a point near the shape, so that hits, grazes and misses all come.
        glm::vec3 dir = glm::vec3(unit(rng), unit(rng), unit(rng)) * 3.0f - o;
        if (glm::length(dir) < 0.1f)
            continue;
        dir = glm::normalize(dir);
        const float radius = rad(rng);
        const float max = 4 + pos(rng) + 6;
        const glm::vec3 e(size(rng), size(rng), size(rng));
        const float hh = size(rng), cr = size(rng) * 0.5f, sr = size(rng);
        const std::string at = " ray " + std::to_string(i);

        const Distance box = [&](const glm::vec3& p) { return BoxDistance(p, e); };
        const Result rb = engine::sweep::SphereVsBox(o, dir, max, radius, e);
        if (box(o) > radius + 1e-4f) {
            Compare("box" + at, box, rb, o, dir, max, radius);
            hits += rb.outcome == Outcome::Hit;
            misses += rb.outcome == Outcome::Miss;
        }
        const Distance capsule = [&](const glm::vec3& p) { return CapsuleDistance(p, hh, cr); };
        const Result rc = engine::sweep::SphereVsCapsule(o, dir, max, radius, hh, cr);
        if (capsule(o) > radius + 1e-4f)
            Compare("capsule" + at, capsule, rc, o, dir, max, radius);
        const Distance sphere = [&](const glm::vec3& p) { return glm::length(p) - sr; };
        const Result rs = engine::sweep::SphereVsSphere(o, dir, max, radius, sr);
        if (sphere(o) > radius + 1e-4f)
            Compare("sphere" + at, sphere, rs, o, dir, max, radius);
        if (::testing::Test::HasFailure())
            return;
    }
    // The random rays met boxes often enough to mean something.
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 100);
}

}  // namespace
