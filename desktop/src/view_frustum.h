#pragma once

#include <array>

#include "engine/math/bounds.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/vector4.h"

namespace desktop {

// The six planes of a view-projection matrix (OpenGL clip space), each pointing inwards, for telling
// which world boxes a camera can see.
class ViewFrustum {
public:
    explicit ViewFrustum(const engine::Matrix4x4& viewProjection);

    // False only when the box lies wholly outside one plane; boxes at the edges count as seen.
    bool canSee(const engine::Bounds& box) const;

private:
    std::array<engine::Vector4, 6> planes_;
};

}  // namespace desktop
