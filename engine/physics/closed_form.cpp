#include <algorithm>
#include <array>

#include "engine/physics/bullet_world.h"

namespace engine {

namespace {

// A sphere or capsule as the narrow phase sees it: a segment (a point for a sphere) rounded by a radius.
struct Round {
    btVector3 a, b;
    btScalar radius;
};

bool roundOf(const ColliderEntry& e, Round& out) {
    const btTransform& pose = e.object.getWorldTransform();
    switch (e.shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            out = {pose.getOrigin(), pose.getOrigin(), static_cast<const btSphereShape&>(*e.shape).getRadius()};
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(*e.shape);
            btVector3 half(0, 0, 0);
            half[capsule.getUpAxis()] = capsule.getHalfHeight();
            out = {pose * -half, pose * half, capsule.getRadius()};
            return true;
        }
        default: return false;
    }
}

// The squared distance from the segment a–b to the box of half extents `half` about the origin. Along the
// segment it is a sum of squares that changes form only where a coordinate crosses a face plane, so it
// is minimised piece by piece in closed form.
btScalar segmentBoxDistance2(const btVector3& a, const btVector3& b, const btVector3& half) {
    const btVector3 d = b - a;
    std::array<btScalar, 8> cuts{0};
    std::size_t n = 1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) continue;
        for (btScalar face : {-half[i], half[i]}) {
            const btScalar t = (face - a[i]) / d[i];
            if (!(t > 0 && t < 1)) continue;
            // Kept in order as they come (there are at most six).
            std::size_t k = n++;
            for (; k > 0 && cuts[k - 1] > t; --k) cuts[k] = cuts[k - 1];
            cuts[k] = t;
        }
    }
    auto distance2 = [&](btScalar t) {
        btScalar s = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar x = a[i] + t * d[i];
            const btScalar out = x < -half[i] ? x + half[i] : x > half[i] ? x - half[i] : 0;
            s += out * out;
        }
        return s;
    };
    cuts[n++] = 1;
    btScalar best = std::min(distance2(0), distance2(1));
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // Within the piece each coordinate stays below, inside or above its slab: a quadratic in t.
        const btScalar mid = (cuts[k] + cuts[k + 1]) / 2;
        btScalar qa = 0, qb = 0;
        for (int i = 0; i < 3; ++i) {
            const btScalar x = a[i] + mid * d[i];
            if (x >= -half[i] && x <= half[i]) continue;
            const btScalar offset = a[i] - (x < -half[i] ? -half[i] : half[i]);
            qa += d[i] * d[i];
            qb += 2 * offset * d[i];
        }
        if (qa > 0) best = std::min(best, distance2(std::clamp(-qb / (2 * qa), cuts[k], cuts[k + 1])));
    }
    return best;
}

btScalar pointSegmentDistance(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 d = b - a;
    const btScalar len2 = d.length2();
    const btScalar t = len2 > 0 ? std::clamp((p - a).dot(d) / len2, btScalar(0), btScalar(1)) : 0;
    return (p - (a + d * t)).length();
}

}  // namespace

Touch touchInClosedForm(const ColliderEntry& first, const ColliderEntry& second) {
    Round r1, r2;
    const bool round1 = roundOf(first, r1), round2 = roundOf(second, r2);
    if (round1 && round2) {
        const bool point1 = r1.a == r1.b, point2 = r2.a == r2.b;
        if (!point1 && !point2) return Touch::Unknown;
        const btScalar gap = point1 ? pointSegmentDistance(r1.a, r2.a, r2.b) : pointSegmentDistance(r2.a, r1.a, r1.b);
        return gap - (r1.radius + r2.radius) <= 0 ? Touch::Yes : Touch::No;
    }
    const ColliderEntry& boxEntry = round1 ? second : first;
    if ((!round1 && !round2) || boxEntry.shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return Touch::Unknown;
    // The narrow phase sees a box as its inner core rounded by its margin.
    const auto& box = static_cast<const btBoxShape&>(*boxEntry.shape);
    const btTransform& pose = boxEntry.object.getWorldTransform();
    const Round& round = round1 ? r1 : r2;
    const btScalar gap2 = segmentBoxDistance2(pose.invXform(round.a), pose.invXform(round.b), box.getHalfExtentsWithoutMargin());
    const btScalar reach = round.radius + box.getMargin();
    return gap2 <= reach * reach ? Touch::Yes : Touch::No;
}

}  // namespace engine
