#include "engine/physics/sphere_sweep.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace engine::sweep {

namespace {

constexpr float kNone = -1.0f;

// The first t >= 0 at which the ray enters the sphere, or kNone; the origin
// is outside it.
float EnterSphere(const glm::vec3& o, const glm::vec3& d, const glm::vec3& centre, float r) {
    const glm::vec3 oc = o - centre;
    const float b = glm::dot(oc, d);
    const float c = glm::dot(oc, oc) - r * r;
    const float h = b * b - c;
    if (h < 0)
        return kNone;
    const float t = -b - std::sqrt(h);
    return t >= 0 ? t : kNone;
}

// The first t >= 0 at which the ray enters the capsule around segment a-b,
// or kNone; the origin is outside it. The capsule is its body and its two
// end spheres, so the first entry is the earliest of theirs.
float EnterCapsule(const glm::vec3& o, const glm::vec3& d, const glm::vec3& a, const glm::vec3& b,
                   float r) {
    float best = kNone;
    auto keep = [&best](float t) {
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    };
    const glm::vec3 ba = b - a;
    const glm::vec3 oa = o - a;
    const float baba = glm::dot(ba, ba);
    const float bard = glm::dot(ba, d);
    const float baoa = glm::dot(ba, oa);
    const float qa = baba - bard * bard;  // zero when the ray runs along the axis
    if (baba > 0 && qa > 1e-9f * baba) {
        const float qb = baba * glm::dot(d, oa) - baoa * bard;
        const float qc = baba * glm::dot(oa, oa) - baoa * baoa - r * r * baba;
        const float h = qb * qb - qa * qc;
        if (h >= 0) {
            const float t = (-qb - std::sqrt(h)) / qa;
            const float y = baoa + t * bard;
            if (t >= 0 && y >= 0 && y <= baba)
                keep(t);
        }
    }
    keep(EnterSphere(o, d, a, r));
    keep(EnterSphere(o, d, b, r));
    return best;
}

glm::vec3 ClosestOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    const float s = l2 > 0 ? std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
    return a + ab * s;
}

// The contact of a sphere centred at `centre` that touches the surface
// nearest to it at `onSurface`; `fallback` is the normal when the two
// coincide numerically.
Result HitAt(float t, const glm::vec3& centre, const glm::vec3& onSurface,
             const glm::vec3& fallback) {
    const glm::vec3 away = centre - onSurface;
    const float l = glm::length(away);
    Result r;
    r.outcome = Outcome::Hit;
    r.contact.distance = t;
    r.contact.point = onSurface;
    r.contact.normal = l > 1e-6f ? away / l : fallback;
    return r;
}

}  // namespace

Result SphereVsSphere(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                      float radius, float shapeRadius) {
    const float reach = radius + shapeRadius;
    if (glm::dot(origin, origin) <= reach * reach)
        return {Outcome::Overlap, {}};
    const float t = EnterSphere(origin, dir, glm::vec3(0), reach);
    if (t < 0 || t > maxDistance)
        return {};
    const glm::vec3 centre = origin + dir * t;
    const float l = glm::length(centre);
    const glm::vec3 n = l > 1e-6f ? centre / l : -dir;
    return HitAt(t, centre, n * shapeRadius, n);
}

Result SphereVsCapsule(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                       float radius, float halfHeight, float shapeRadius) {
    const glm::vec3 a(0, -halfHeight, 0), b(0, halfHeight, 0);
    const float reach = radius + shapeRadius;
    const glm::vec3 near = ClosestOnSegment(origin, a, b);
    if (glm::dot(origin - near, origin - near) <= reach * reach)
        return {Outcome::Overlap, {}};
    const float t = EnterCapsule(origin, dir, a, b, reach);
    if (t < 0 || t > maxDistance)
        return {};
    const glm::vec3 centre = origin + dir * t;
    const glm::vec3 axis = ClosestOnSegment(centre, a, b);
    const float l = glm::length(centre - axis);
    const glm::vec3 n = l > 1e-6f ? (centre - axis) / l : -dir;
    return HitAt(t, centre, axis + n * shapeRadius, n);
}

Result SphereVsBox(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, float radius,
                   const glm::vec3& halfExtents) {
    const glm::vec3& e = halfExtents;
    const glm::vec3 clamped = glm::clamp(origin, -e, e);
    if (glm::dot(origin - clamped, origin - clamped) <= radius * radius)
        return {Outcome::Overlap, {}};

    // The box grown by the radius on every side: where the ray enters it.
    float tmin = -INFINITY, tmax = INFINITY;
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        const float g = e[i] + radius;
        if (std::abs(dir[i]) < 1e-12f) {
            if (origin[i] < -g || origin[i] > g)
                return {};
            continue;
        }
        float t0 = (-g - origin[i]) / dir[i];
        float t1 = (g - origin[i]) / dir[i];
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > tmin) {
            tmin = t0;
            enterAxis = i;
        }
        tmax = std::min(tmax, t1);
        if (tmin > tmax)
            return {};
    }
    if (tmax < 0 || tmin > maxDistance)
        return {};
    const float t = std::max(tmin, 0.0f);
    const glm::vec3 p = origin + dir * t;

    // Outside the box itself on at most one axis: a face, flat, so the grown
    // box's entry is the contact. On two or three: an edge or a corner,
    // rounded, so the contact is on the capsules around its edges.
    int outside = 0;
    glm::vec3 sign(0);
    for (int i = 0; i < 3; ++i) {
        if (p[i] < -e[i]) {
            sign[i] = -1;
            ++outside;
        } else if (p[i] > e[i]) {
            sign[i] = 1;
            ++outside;
        }
    }
    if (outside <= 1) {
        glm::vec3 face(0);
        if (enterAxis >= 0)
            face[enterAxis] = dir[enterAxis] > 0 ? -1.0f : 1.0f;
        return HitAt(t, p, glm::clamp(p, -e, e), face);
    }
    float best = kNone;
    for (int axis = 0; axis < 3; ++axis) {
        // The edges along `axis` that bound this region: both other axes outside.
        bool bounds = true;
        for (int other = 0; other < 3; ++other)
            if (other != axis && sign[other] == 0)
                bounds = false;
        if (!bounds)
            continue;
        glm::vec3 a = sign * e, b = sign * e;
        a[axis] = -e[axis];
        b[axis] = e[axis];
        const float te = EnterCapsule(origin, dir, a, b, radius);
        if (te >= 0 && (best < 0 || te < best))
            best = te;
    }
    if (best < 0 || best > maxDistance)
        return {};
    const glm::vec3 centre = origin + dir * best;
    return HitAt(best, centre, glm::clamp(centre, -e, e), -dir);
}

}  // namespace engine::sweep
