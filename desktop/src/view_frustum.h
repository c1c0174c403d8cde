#pragma once

#include <array>

#include "engine/math/bounds.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace desktop {

// The six planes of a view-projection matrix (OpenGL clip space), each pointing inwards, for telling
// which world boxes a camera can see.
class ViewFrustum {
public:
    explicit ViewFrustum(const engine::Matrix4x4& viewProjection);

    // False only when the box lies wholly outside one plane; boxes at the edges count as seen. With a
    // `sweep`, the box counts at every place on its way from where it is to `sweep` further on (a
    // caster and the shadow it throws along the light).
    bool canSee(const engine::Bounds& box, const engine::Vector3& sweep = engine::Vector3::zero()) const;

private:
    std::array<engine::Vector4, 6> planes_;
};

// How large a thing is on the screen, for drawing what covers a few pixels as its box and leaving out
// what covers less than one.
struct ScreenScale {
    float pixelsPerUnit = 0;  // a unit's length in pixels: at a distance of one unit for a perspective view
    bool perspective = true;
};
// A camera with a vertical field of view of `fovDegrees` (perspective) or a half height of `halfHeight`
// world units (orthographic) over a viewport `pixelsHigh` pixels tall.
ScreenScale perspectiveScale(float fovDegrees, float pixelsHigh);
ScreenScale orthographicScale(float halfHeight, float pixelsHigh);
// The radius in pixels of the sphere around `box`, seen from `eye`; unbounded when the eye is inside it.
float pixelRadius(const engine::Bounds& box, const engine::Vector3& eye, const ScreenScale& scale);

enum class Detail { Full, Box, None };
// Under a radius of 3 pixels a low-poly model's parts are a pixel or two each and flat shading shows no
// more of them than their boxes would; under half a pixel it is less than a pixel across.
constexpr float kBoxBelowPixels = 3;
constexpr float kNoneBelowPixels = 0.5f;
inline Detail detailFor(float pixels) {
    return pixels < kNoneBelowPixels ? Detail::None : pixels < kBoxBelowPixels ? Detail::Box : Detail::Full;
}

// Back faces found on the processor, before the software rasteriser sets each of them up only to drop
// it. A viewer is a point (w = 1) or, for a view along parallel rays, the direction towards it (w = 0).

// The plane of the triangle a, b, c, on the side its front faces: the side from which its corners run
// clockwise, as the renderer's front faces do.
engine::Vector4 facePlane(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c);
// The viewer as a mesh placed by `model` sees it, for facing() with the mesh's own planes; a mirrored
// placement turns its faces round, as it does on the screen.
engine::Vector4 viewerInMesh(const engine::Matrix4x4& model, const engine::Vector4& viewer);
inline bool facing(const engine::Vector4& plane, const engine::Vector4& viewer) {
    return engine::Vector4::dot(plane, viewer) > 0;
}

}  // namespace desktop
