/*
 * Decides what is worth drawing, by three separate tests: whether a box is in view, how many
 * pixels it covers, and which side of a triangle faces the viewer. Planes are four numbers whose
 * dot product with a homogeneous point is positive on the inner or front side. They are not
 * normalised, so the sign counts but the value is no distance.
 */
#include "desktop/src/view_frustum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/mathf.h"

namespace desktop {

ViewFrustum::ViewFrustum(const engine::Matrix4x4& m) {
    auto row = [&](int r) { return engine::Vector4{m(r, 0), m(r, 1), m(r, 2), m(r, 3)}; };
    const engine::Vector4 x = row(0), y = row(1), z = row(2), w = row(3);
    auto plus = [](const engine::Vector4& a, const engine::Vector4& b) {
        return engine::Vector4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    };
    auto minus = [](const engine::Vector4& a, const engine::Vector4& b) {
        return engine::Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    };
    // A point is inside when -w <= x <= w, which gives w + x >= 0 and w - x >= 0; y and z work the
    // same way.
    planes_ = {plus(w, x), minus(w, x), plus(w, y), minus(w, y), plus(w, z), minus(w, z)};
}

bool ViewFrustum::canSee(const engine::Bounds& box, const engine::Vector3& sweep) const {
    for (const engine::Vector4& p : planes_) {
        // The box's corner furthest along the plane's normal decides, at whichever end of the sweep
        // lies further in.
        const float reach = box.extents.x * std::abs(p.x) + box.extents.y * std::abs(p.y) + box.extents.z * std::abs(p.z);
        // A sweep leading further out of this plane counts as zero, as the box's starting place is
        // then the better one.
        const float along = std::max(0.0f, p.x * sweep.x + p.y * sweep.y + p.z * sweep.z);
        if (p.x * box.center.x + p.y * box.center.y + p.z * box.center.z + p.w + reach + along < 0) return false;
    }
    return true;
}

ScreenScale perspectiveScale(float fovDegrees, float pixelsHigh) {
    // 90 degrees over 1000 pixels gives 500 pixels per unit at distance 1.
    return {pixelsHigh * 0.5f / std::tan(fovDegrees * engine::mathf::Deg2Rad * 0.5f), true};
}

ScreenScale orthographicScale(float halfHeight, float pixelsHigh) { return {pixelsHigh * 0.5f / halfHeight, false}; }

float pixelRadius(const engine::Bounds& box, const engine::Vector3& eye, const ScreenScale& scale) {
    const float radius = box.extents.magnitude();
    if (!scale.perspective) return radius * scale.pixelsPerUnit;
    const float distance = (box.center - eye).magnitude();
    // Also keeps the root below from reaching zero or a negative number. With radius 3 and
    // distance 5 the result is 3 / 4 of pixelsPerUnit.
    if (distance <= radius) return std::numeric_limits<float>::infinity();
    // The sphere's silhouette seen from outside it: its angular radius is asin(r / d).
    return radius / std::sqrt(distance * distance - radius * radius) * scale.pixelsPerUnit;
}

engine::Vector4 facePlane(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c) {
    // The order of the factors sets the side: a (0,0,0), b (0,1,0), c (1,0,0) give a normal along
    // +z.
    const engine::Vector3 n = engine::Vector3::cross(c - a, b - a);
    return {n.x, n.y, n.z, -engine::Vector3::dot(n, a)};
}

engine::Vector4 viewerInMesh(const engine::Matrix4x4& model, const engine::Vector4& viewer) {
    const engine::Vector4 seen = model.inverse() * viewer;
    // Negating the viewer flips the sign of every facing() result, so the mesh's planes need no
    // change.
    return model.determinant() < 0 ? -seen : seen;
}

}  // namespace desktop
