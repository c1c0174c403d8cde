/*
 * Builds cameras in a small world and checks the numbers they give back: pixel rects, rays through
 * the screen, conversions between world, viewport and screen points, and the view matrix with an
 * offset applied. Later tests cover which cameras a world reports, in what order, and which lens
 * values content may set. The fixture registers the render types before each test, and the cameras
 * a test makes share that fixture's world. Expected values come from the transform, the rect and
 * plain trigonometry, so a failure points at the projection code and not at another query of the
 * same camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/register.h"

namespace engine {
namespace {

void expectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { registerRenderTypes(); }

    // The object and its camera belong to `world`, so the returned reference is good for as long
    // as the fixture lives. Lens fields keep their defaults unless a test sets them afterwards.
    Camera& makeCamera(const std::string& name, const Vector3& position, const Vector3& euler, const Rect& rect) {
        GameObject& g = world.createObject(name);
        g.transform().setPosition(position);
        g.transform().setEulerAngles(euler);
        auto* c = g.addComponent<Camera>();
        c->rect = rect;
        return *c;
    }

    World world;  // 1280 × 720
};

// Split-screen viewports by player count and slot, each camera looking its own way.
struct SplitCase {
    int players;
    int slot;
    Rect rect;
};

// Rects are fractions of the screen with y counted from the bottom, so the slots with y at 0.5 are
// the upper views. With three players, slot 0 sits centred on top, from 0.25 to 0.75 across.
const SplitCase kSplitScreen[] = {
    {2, 0, {0, 0, 0.5f, 1}},          {2, 1, {0.5f, 0, 0.5f, 1}},
    {3, 0, {0.25f, 0.5f, 0.5f, 0.5f}}, {3, 1, {0, 0, 0.5f, 0.5f}},         {3, 2, {0.5f, 0, 0.5f, 0.5f}},
    {4, 0, {0, 0.5f, 0.5f, 0.5f}},     {4, 1, {0.5f, 0.5f, 0.5f, 0.5f}},   {4, 2, {0, 0, 0.5f, 0.5f}},
    {4, 3, {0.5f, 0, 0.5f, 0.5f}},
};

TEST_F(CameraTest, SplitScreenPixelsMapToTheirOwnCamerasRays) {
    for (const SplitCase& c : kSplitScreen) {
        const std::string what = std::to_string(c.players) + " players, slot " + std::to_string(c.slot);
        // Each slot stands 10 further along X and is yawed 70 degrees more, so slot 3 is at x = 30
        // facing 210. A ray built from a neighbour's transform would miss both the origin and the
        // direction checks.
        Camera& cam = makeCamera(what, {float(c.slot) * 10, 12, -8}, {50, float(c.slot) * 70, 0}, c.rect);
        const Rect px = cam.pixelRect();
        // The fractions are quarters and halves, so the products are exact in float. Three
        // players, slot 0 gives {320, 360, 640, 360}.
        EXPECT_EQ(px, (Rect{c.rect.x * 1280, c.rect.y * 720, c.rect.width * 1280, c.rect.height * 720})) << what;

        const Vector3 forward = cam.transform().forward();
        const Ray centre = cam.screenPointToRay({px.center().x, px.center().y, 0});
        expectNear(centre.direction, forward, 1e-4f, what + ": centre ray");
        // The ray starts on the near plane, not at the eye.
        expectNear(centre.origin, cam.transform().position() + forward * cam.nearClipPlane, 1e-4f, what + ": origin");

        // The left edge of the camera's own rect is half the horizontal view away, with the rect's aspect.
        const float halfWidth = std::atan(std::tan(30 * mathf::Deg2Rad) * px.width / px.height) * mathf::Rad2Deg;
        // The 30 above is half of the default 60 degree vertical field of view, which this test
        // leaves alone. A 640 by 720 view gives atan(0.577 * 0.889), about 27.2 degrees. Using the
        // whole screen's aspect instead would give about 45.7.
        const Ray edge = cam.screenPointToRay({px.xMin(), px.center().y, 0});
        EXPECT_NEAR(Vector3::angle(edge.direction, forward), halfWidth, 0.05f) << what;
        // The angle to forward is the same on either side, so the sign of the dot product is what
        // catches a mirrored image.
        EXPECT_LT(Vector3::dot(edge.direction, cam.transform().right()), 0) << what << ": left is left";

        // The top edge is half the vertical field of view up.
        const Ray top = cam.screenPointToRay({px.center().x, px.yMax(), 0});
        EXPECT_NEAR(Vector3::angle(top.direction, forward), 30, 0.05f) << what;
        EXPECT_GT(Vector3::dot(top.direction, cam.transform().up()), 0) << what << ": up is up";
        // Nine cameras pass through this one world; switching each off leaves a single active one
        // per round.
        cam.gameObject().setActive(false);
    }
}

TEST_F(CameraTest, WorldToScreenAndBackReturnsThePoint) {
    // The rect starts at mid-screen, so px is {640, 0, 640, 720} and a conversion that forgets the
    // rect's offset fails. Viewport (0.1, 0.9) must land on pixel (704, 648).
    Camera& perspective = makeCamera("Perspective", {3, 10, -6}, {45, 30, 0}, {0.5f, 0, 0.5f, 1});
    Camera& ortho = makeCamera("Ortho", {0, 20, 0}, {90, 0, 0}, {0, 0, 0.5f, 1});
    ortho.orthographic = true;
    ortho.orthographicSize = 8;

    for (Camera* cam : {&perspective, &ortho}) {
        const Rect px = cam->pixelRect();
        // The z of a viewport point is its depth in front of the camera. Depths differ between the
        // three so that a mix-up of depth and scale shows.
        for (const Vector3& v : {Vector3{0.5f, 0.5f, 10}, Vector3{0.1f, 0.9f, 4}, Vector3{0.8f, 0.25f, 25}}) {
            const Vector3 p = cam->viewportToWorldPoint(v);
            const std::string what = cam->name() + " " + std::to_string(v.x) + "," + std::to_string(v.y);
            expectNear(cam->worldToViewportPoint(p), v, 1e-3f, what);
            const Vector3 screen = cam->worldToScreenPoint(p);
            EXPECT_NEAR(screen.x, px.x + v.x * px.width, 0.05f) << what;
            EXPECT_NEAR(screen.y, px.y + v.y * px.height, 0.05f) << what;
            // The z returned by worldToScreenPoint carries the depth, without which the way back
            // could not pick one point on the ray.
            expectNear(cam->screenToWorldPoint(screen), p, 1e-3f, what);
            // The ray through that pixel passes through the point.
            const Ray ray = cam->screenPointToRay(screen);
            // This is the distance along the ray to the spot nearest p, so any gap between
            // getPoint(along) and p is how far the ray misses by.
            const float along = Vector3::dot(p - ray.origin, ray.direction);
            expectNear(ray.getPoint(along), p, 1e-3f, what + " ray");
        }
    }
}

TEST_F(CameraTest, TheViewOffsetMovesTheDrawnEyeOnly) {
    Camera& cam = makeCamera("Cam", {3, 10, -6}, {55, 30, 0}, {0, 0, 1, 1});
    const Vector3 point{1, 0, 4};
    const Vector3 screen = cam.worldToScreenPoint(point);
    const Matrix4x4 unshaken = cam.viewMatrix();
    expectNear(unshaken.multiplyPoint3x4(point), cam.worldToCameraMatrix().multiplyPoint3x4(point), 1e-5f, "no offset");

    // The offset is in world axes. For the check below, the point (1, 0, 4) moves back to (0.8,
    // 0.1, 3.7) before going through the unmoved view.
    cam.viewOffset = {0.2f, -0.1f, 0.3f};
    // Drawn from the moved eye, the point sits where the unmoved eye sees the point moved back.
    expectNear(cam.viewMatrix().multiplyPoint3x4(point), unshaken.multiplyPoint3x4(point - cam.viewOffset), 1e-5f,
               "drawn");
    // A view matrix sends its eye to the origin. The camera is pitched and yawed, so an offset
    // applied along its own axes would not come out at zero here.
    expectNear(cam.viewMatrix().multiplyPoint3x4(cam.transform().position() + cam.viewOffset), Vector3::zero(), 1e-5f,
               "eye");
    // Screen queries ignore the offset, so a point keeps its screen position while the picture is
    // shifted.
    expectNear(cam.worldToScreenPoint(point), screen, 1e-4f, "queries");
    EXPECT_EQ(cam.transform().position(), (Vector3{3, 10, -6}));
}

TEST_F(CameraTest, ViewportPointAtDepthLiesOnThePlaneAtThatDepth) {
    Camera& cam = makeCamera("Cam", {0, 15, -10}, {55, 0, 0}, {0, 0, 1, 1});
    const Vector3 forward = cam.transform().forward();
    expectNear(cam.viewportToWorldPoint({0.5f, 0.5f, 10}), cam.transform().position() + forward * 10, 1e-4f, "centre");
    // Depth is measured along forward, not along the ray: points off the centre lie further than
    // 10 from the eye, yet their projection on forward is 10.
    for (const Vector3& v : {Vector3{0.05f, 0.5f, 10}, Vector3{0.95f, 0.5f, 10}, Vector3{0.5f, 0.1f, 10}}) {
        const Vector3 p = cam.viewportToWorldPoint(v);
        EXPECT_NEAR(Vector3::dot(p - cam.transform().position(), forward), 10, 1e-3f);
    }
    // Left margin point is left of the centre, lower margin point below it.
    const Vector3 left = cam.transform().inverseTransformPoint(cam.viewportToWorldPoint({0.05f, 0.5f, 10}));
    const Vector3 low = cam.transform().inverseTransformPoint(cam.viewportToWorldPoint({0.5f, 0.1f, 10}));
    EXPECT_LT(left.x, 0);
    EXPECT_LT(low.y, 0);
}

TEST_F(CameraTest, OrthographicRaysAreParallel) {
    // A pitch of 90 degrees turns forward to straight down.
    Camera& cam = makeCamera("Top", {0, 30, 0}, {90, 0, 0}, {0, 0, 1, 1});
    cam.orthographic = true;
    const Ray a = cam.screenPointToRay({10, 10, 0});
    const Ray b = cam.screenPointToRay({1200, 700, 0});
    expectNear(a.direction, Vector3::down(), 1e-5f, "a");
    expectNear(b.direction, Vector3::down(), 1e-5f, "b");
    // With equal directions, it is the origins that must differ from pixel to pixel.
    EXPECT_GT(Vector3::distance(a.origin, b.origin), 5);
}

TEST_F(CameraTest, MainCameraIsTheFirstTaggedOneThatIsEnabledAndActive) {
    EXPECT_EQ(Camera::mainCamera(world), nullptr);
    Camera& untagged = makeCamera("Untagged", {}, {}, {0, 0, 1, 1});
    EXPECT_EQ(Camera::mainCamera(world), nullptr);
    Camera& first = makeCamera("Player1", {}, {}, {0, 0, 0.5f, 1});
    Camera& second = makeCamera("Player2", {}, {}, {0.5f, 0, 0.5f, 1});
    first.gameObject().setTag("MainCamera");
    second.gameObject().setTag("MainCamera");

    EXPECT_EQ(Camera::mainCamera(world), &first);
    first.setEnabled(false);
    EXPECT_EQ(Camera::mainCamera(world), &second);
    first.setEnabled(true);
    // Once enabled again, the first camera comes back ahead of the second, so being switched off
    // does not cost it its place.
    EXPECT_EQ(Camera::mainCamera(world), &first);
    first.gameObject().setActive(false);
    EXPECT_EQ(Camera::mainCamera(world), &second);
    second.gameObject().setActive(false);
    EXPECT_EQ(Camera::mainCamera(world), nullptr);
    // The untagged camera is never the main one but is still listed; the two inactive ones are
    // left out.
    EXPECT_EQ(Camera::allCameras(world), (std::vector<Camera*>{&untagged}));
}

TEST_F(CameraTest, AllCamerasAreInDepthOrderWithTiesInTheOrderTheyCameUp) {
    Camera& hud = makeCamera("Hud", {}, {}, {0, 0, 1, 1});
    Camera& a = makeCamera("A", {}, {}, {0, 0, 0.5f, 1});
    Camera& b = makeCamera("B", {}, {}, {0.5f, 0, 0.5f, 1});
    Camera& back = makeCamera("Back", {}, {}, {0, 0, 1, 1});
    // Depths are set after all four exist, so the order has to follow the current values. A and B
    // share the default depth and fall back on creation order, while Hud, made first, goes last.
    hud.depth = 5;
    back.depth = -1;
    EXPECT_EQ(Camera::allCameras(world), (std::vector<Camera*>{&back, &a, &b, &hud}));
}

TEST_F(CameraTest, RectOutsideTheScreenIsClipped) {
    // Across, -0.25 to 0.25 is cut to 0 to 0.25, which is 320 pixels; upwards, 0.5 to 1.5 is cut
    // to 0.5 to 1, which is 360. The aspect follows the cut rect, not the one asked for.
    Camera& cam = makeCamera("Cam", {}, {}, {-0.25f, 0.5f, 0.5f, 1});
    EXPECT_EQ(cam.pixelRect(), (Rect{0, 360, 320, 360}));
    EXPECT_NEAR(cam.aspect(), 320.0f / 360.0f, 1e-6f);
    world.setScreenSize(800, 600);
    EXPECT_EQ(cam.pixelRect(), (Rect{0, 300, 200, 300}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(CameraTest, ContentGivesOnlyFiniteInRangeLensValues) {
    Content& content = world.service<Content>();
    // Wraps one set of camera fields in the smallest scene that holds a camera; the fields go in
    // as raw JSON.
    auto scene = [](const std::string& fields) {
        return R"({"objects": [{"name": "Eye", "components": [{"type": "Camera", "fields": )" + fields + "}]}]}";
    };
    struct Case {
        const char* fields;
        const char* mentions;  // empty: loads
    };
    // 1e39 is beyond the largest float, about 3.4e38, and is refused before it can turn into
    // infinity. The field of view limits are inclusive: 179 loads in the last case and 180 does
    // not.
    const Case cases[] = {
        {R"({"fieldOfView": 1e39})", "/fieldOfView: number is too large for a float"},
        {R"({"fieldOfView": 0})", "/fieldOfView: expected a value from 1 to 179"},
        {R"({"fieldOfView": 180})", "/fieldOfView: expected a value from 1 to 179"},
        {R"({"nearClipPlane": 0})", "/nearClipPlane: expected a value from"},
        {R"({"orthographicSize": -1})", "/orthographicSize: expected a value from"},
        {R"({"depth": 1e39})", "/depth: number is too large for a float"},
        {R"({"fieldOfView": 179, "nearClipPlane": 0.001, "farClipPlane": 1e7})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        try {
            world.addScene(content.buildSceneFromText("eye.json", scene(c.fields)));
            EXPECT_STREQ(c.mentions, "") << "loaded";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
            // An empty string is found in every message, so the check above cannot fail for the
            // case that should load; this one does.
            EXPECT_STRNE(c.mentions, "");
        }
    }
}

}  // namespace
}  // namespace engine
