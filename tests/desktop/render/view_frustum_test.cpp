// What a camera can see decides what is drawn: boxes outside its view are left out, boxes that reach
// into it are kept.
#include <gtest/gtest.h>

#include <cmath>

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

TEST(PixelRadius, MatchesWhatTheProjectionPutsOnTheScreen) {
    // A 60 degree camera over a 720 pixel viewport, at the origin looking along +Z.
    const desktop::ScreenScale scale = desktop::perspectiveScale(60, 720);
    const Matrix4x4 projection = Matrix4x4::perspective(60, 16.0f / 9.0f, 0.3f, 1000);
    const Matrix4x4 view = Matrix4x4::lookAt(Vector3::zero(), Vector3::forward(), Vector3::up());
    for (float distance : {5.0f, 40.0f, 300.0f}) {
        const Bounds box({0, 0, distance}, {0.6f, 0.8f, 0});  // a sphere of radius 0.5 around it
        // The top of the sphere's silhouette, straight above its centre as the eye sees it.
        const float tangent = 0.5f / std::sqrt(distance * distance - 0.25f);
        const engine::Vector3 top = (projection * view).multiplyPoint({0, distance * tangent, distance});
        EXPECT_NEAR(desktop::pixelRadius(box, Vector3::zero(), scale), top.y * 360, 0.01f * top.y * 360) << distance;
    }
    EXPECT_TRUE(std::isinf(desktop::pixelRadius(Bounds({0, 0, 0.2f}, {1, 1, 1}), Vector3::zero(), scale)))
        << "an eye inside the sphere sees it all round";
    // Seen along parallel rays the distance does not count: 0.5 units of a 10 unit high view are 18 pixels.
    const desktop::ScreenScale flat = desktop::orthographicScale(5, 360);
    EXPECT_NEAR(desktop::pixelRadius(Bounds({0, 0, 900}, {0.6f, 0.8f, 0}), Vector3::zero(), flat), 18, 1e-3f);
}

TEST(PixelRadius, ChoosesTheDetailBySizeOnTheScreen) {
    // A dummy's box (1 m across, 1.9 m tall) seen by a 60 degree camera over 720 pixels.
    const desktop::ScreenScale scale = desktop::perspectiveScale(60, 720);
    const Bounds dummy({0, 0.95f, 0}, {1, 1.9f, 1});
    auto detailFrom = [&](float distance) {
        return desktop::detailFor(desktop::pixelRadius(dummy, {0, 0.95f, -distance}, scale));
    };
    struct Case {
        float distance;
        desktop::Detail detail;
    };
    const Case cases[] = {
        {15, desktop::Detail::Full},     // where the game's camera sees the player's neighbours: ~50 pixels
        {200, desktop::Detail::Full},    // ~3.7 pixels
        {300, desktop::Detail::Box},     // ~2.4 pixels
        {1000, desktop::Detail::Box},    // ~0.7 pixels: still a dot
    };
    for (const Case& c : cases) EXPECT_EQ(detailFrom(c.distance), c.detail) << c.distance;
    EXPECT_EQ(detailFrom(2000), desktop::Detail::None) << "~0.37 pixels: under half a pixel";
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
