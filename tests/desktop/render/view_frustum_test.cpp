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

TEST(ViewFrustum, KeepsACasterBesideTheViewWhoseShadowFallsIntoIt) {
    // Looking straight down from 20 m onto the ground around the origin, about 23 m across.
    const Matrix4x4 view = Matrix4x4::lookAt({0, 20, 0}, Vector3::zero(), Vector3::forward());
    const desktop::ViewFrustum frustum(Matrix4x4::perspective(60, 1, 1, 50) * view);
    const Bounds pole({-15, 2, 0}, {0.5f, 2, 0.5f});  // 4 m tall, just left of the view
    ASSERT_FALSE(frustum.canSee(pole));
    struct Case {
        const char* what;
        Vector3 sweep;
        bool seen;
    };
    const Case cases[] = {
        {"its shadow runs right, into the view", {6, -4, 0}, true},
        {"its shadow runs left, away from it", {-6, -4, 0}, false},
        {"its shadow is too short to reach", {1, -2, 0}, false},
        {"no shadow", Vector3::zero(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(frustum.canSee(pole, c.sweep), c.seen) << c.what;
}

TEST(FacePlane, TellsWhichSideOfATriangleAViewerIsOn) {
    // Wound as the renderer's front faces are, these corners face +Z.
    const Vector3 a{0, 0, 0}, b{0, 1, 0}, c{1, 0, 0};
    const engine::Vector4 plane = desktop::facePlane(a, b, c);
    struct Case {
        const char* what;
        engine::Vector4 viewer;
        bool facing;
    };
    const Case cases[] = {
        {"a point in front", {0.2f, 0.2f, 5, 1}, true},
        {"a point behind", {0.2f, 0.2f, -5, 1}, false},
        {"a point in front but far off to the side", {30, -40, 1, 1}, true},
        {"parallel rays from the front", {0, 0, 1, 0}, true},
        {"parallel rays from behind", {0, 0.3f, -1, 0}, false},
        {"a point in its plane", {3, 3, 0, 1}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(desktop::facing(plane, k.viewer), k.facing) << k.what;
    // Wound the other way round, its front is on the other side.
    EXPECT_TRUE(desktop::facing(desktop::facePlane(a, c, b), {0.2f, 0.2f, -5, 1}));
}

TEST(FacePlane, SeesTheViewerFromWhereTheMeshIsPlaced) {
    const engine::Vector4 plane = desktop::facePlane({0, 0, 0}, {0, 1, 0}, {1, 0, 0});  // front towards +Z
    const engine::Vector4 eye{0, 0, 10, 1};
    struct Case {
        const char* what;
        Matrix4x4 model;
        bool facing;
    };
    const Case cases[] = {
        {"in place", Matrix4x4::identity(), true},
        {"moved beyond the eye", Matrix4x4::translate({0, 0, 20}), false},
        {"turned round", Matrix4x4::rotate(engine::Quaternion::euler(0, 180, 0)), false},
        {"stretched", Matrix4x4::scale({3, 0.5f, 2}), true},
        // A mirror turns the corners' order round on the screen, so the window culls the other side.
        {"mirrored in X", Matrix4x4::scale({-1, 1, 1}), false},
        {"mirrored and turned round", Matrix4x4::rotate(engine::Quaternion::euler(0, 180, 0)) * Matrix4x4::scale({-1, 1, 1}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::facing(plane, desktop::viewerInMesh(c.model, eye)), c.facing) << c.what;
}

}  // namespace
