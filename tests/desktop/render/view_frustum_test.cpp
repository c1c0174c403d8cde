// What a camera can see decides what is drawn: boxes outside its view are left out, boxes that reach
// into it are kept.
#include <gtest/gtest.h>

#include "desktop/src/view_frustum.h"
#include "engine/math/quaternion.h"

namespace {

using engine::Bounds;
using engine::Matrix4x4;
using engine::Vector3;

TEST(ViewFrustum, KeepsWhatReachesIntoTheViewAndDropsTheRest) {
    // At the origin looking along +Z, 90 degrees wide and high, seeing from 1 to 50.
    const Matrix4x4 view = Matrix4x4::lookAt(Vector3::zero(), Vector3::forward(), Vector3::up());
    const desktop::ViewFrustum frustum(Matrix4x4::perspective(90, 1, 1, 50) * view);
    struct Case {
        const char* what;
        Bounds box;
        bool seen;
    };
    const Case cases[] = {
        {"ahead", Bounds({0, 0, 10}, {1, 1, 1}), true},
        {"behind", Bounds({0, 0, -10}, {1, 1, 1}), false},
        {"beyond the far plane", Bounds({0, 0, 60}, {1, 1, 1}), false},
        {"far to the right", Bounds({30, 0, 10}, {1, 1, 1}), false},
        {"far to the left", Bounds({-30, 0, 10}, {1, 1, 1}), false},
        {"above", Bounds({0, 30, 10}, {1, 1, 1}), false},
        {"straddling the right edge", Bounds({10.5f, 0, 10}, {2, 1, 1}), true},
        {"a floor under everything", Bounds({0, -2, 20}, {100, 1, 100}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(frustum.canSee(c.box), c.seen) << c.what;
}

TEST(ViewFrustum, FollowsTheCameraTurn) {
    // Turned to look along +X: what lies ahead of it now is on +X, and +Z is to its left, out of view.
    const Matrix4x4 view = Matrix4x4::lookAt(Vector3::zero(), Vector3::right(), Vector3::up());
    const desktop::ViewFrustum frustum(Matrix4x4::perspective(60, 16.0f / 9.0f, 0.3f, 100) * view);
    EXPECT_TRUE(frustum.canSee(Bounds({20, 0, 0}, {1, 1, 1})));
    EXPECT_FALSE(frustum.canSee(Bounds({0, 0, 20}, {1, 1, 1})));
}

}  // namespace
