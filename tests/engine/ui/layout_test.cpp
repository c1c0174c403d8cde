/*
 * Checks where UI rectangles land, how large the canvas scale is and how fill amounts are limited.
 * The fixture builds a world with one canvas, and `element()` hangs rectangles under it, so a test
 * states anchors, pivot, size and position and compares the result in screen pixels, canvas units
 * or local units. Expected numbers were worked out for a given screen and reference size, so
 * changing either in the fixture shifts the expected rectangles. The fill test stands apart from
 * the fixture and covers both a direct setter call and a scene built from JSON text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/content.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "engine/ui/register.h"

namespace engine {
namespace {

// Compares with a tolerance of 0.001, since anchors and scales go through float arithmetic and
// need not come out exact.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        registerUITypes();
        world.setScreenSize(1600, 1200);
        canvas = world.createObject("Canvas").addComponent<Canvas>();
        // Both ratios agree, 1600 / 800 = 1200 / 600 = 2, so the width/height match setting cannot
        // influence the rectangle tests.
        canvas->referenceResolution = {800, 600};  // scale 2: the canvas is 800 x 600 units
    }
    RectTransform& element(GameObject& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta,
                           Vector2 position, Vector2 scale = {1, 1}) {
        GameObject& g = world.createObject("element");
        g.transform().setParent(&parent.transform(), false);
        auto* rt = g.addComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->sizeDelta = sizeDelta;
        rt->setAnchoredPosition(position);
        g.transform().setLocalScale({scale.x, scale.y, 1});
        return *rt;
    }

    World world;
    Canvas* canvas = nullptr;
};

// A rectangle's size is the anchor span plus `sizeDelta`, and its pivot sits at the anchor point
// plus the position. Upper-right corner: anchor (800, 600) plus (-5, -5) gives (795, 595); taking
// off the full 60 x 30 size for pivot (1, 1) gives (735, 565), which is (1470, 1130) in pixels.
// Scale shrinks about the pivot, so the bar of 200 units at 0.25 keeps its left edge at 100 units
// and becomes 50 wide.
TEST_F(Layout, RectsFollowAnchorsPivotSizePositionAndScaleUnderTheCanvasScale) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, position, scale;
        Rect screen;
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {1, 1}, {700, 550, 200, 100}},
        {"lower-left corner", {0, 0}, {0, 0}, {0, 0}, {40, 20}, {10, 5}, {1, 1}, {20, 10, 80, 40}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {1, 1}, {20, 10, 1560, 1180}},
        {"stretched, pivot in the corner", {0, 0}, {1, 1}, {0, 0}, {-20, -10}, {0, 0}, {1, 1}, {0, 0, 1560, 1180}},
        {"upper-right corner", {1, 1}, {1, 1}, {1, 1}, {60, 30}, {-5, -5}, {1, 1}, {1470, 1130, 120, 60}},
        {"half width about the pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {0.5f, 1},
         {750, 550, 100, 100}},
        {"bar scaled from its left pivot", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {200, 20}, {100, 0}, {0.25f, 1},
         {200, 580, 100, 40}},
        {"horizontal stretch, fixed height", {0, 1}, {1, 1}, {0.5f, 1}, {0, 40}, {0, 0}, {1, 1}, {0, 1120, 1600, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform& rt = element(canvas->gameObject(), c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.position, c.scale);
        expectRect(rt.screenRect(), c.screen);
        const Rect& s = c.screen;
        // Canvas units are the screen pixels divided by the scale factor of 2.
        expectRect(rt.canvasRect(), {s.x / 2, s.y / 2, s.width / 2, s.height / 2});
    }
}

// The child stretches over the parent's unscaled 200 x 100, so its own rect stays in those units,
// measured from its centred pivot. The parent's scale of 2 applies on the way to the canvas: the
// size becomes 400 x 200 and the offset of 10 becomes 20, hence x = 100 + 20 = 120.
TEST_F(Layout, ChildrenAreLaidOutInTheirParentsScaledRect) {
    RectTransform& parent = element(canvas->gameObject(), {0, 0}, {0, 0}, {0, 0}, {200, 100}, {100, 100}, {2, 2});
    RectTransform& child = element(parent.gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 0});
    expectRect(parent.canvasRect(), {100, 100, 400, 200});
    expectRect(child.rect(), {-100, -50, 200, 100});
    expectRect(child.canvasRect(), {120, 100, 400, 200});
    expectRect(child.screenRect(), {240, 200, 800, 400});
    EXPECT_EQ(child.canvas(), canvas);
}

// On 1280 x 720 the ratios are 1280 / 800 = 1.6 and 720 / 600 = 1.2. A match of 0.5 averages their
// logarithms, which is the geometric mean, about 1.386, and not the arithmetic 1.4.
TEST_F(Layout, CanvasScaleFactorFollowsTheScreen) {
    struct Case {
        const char* what;
        CanvasScaleMode mode;
        float match;
        float constant;
        float expected;
    };
    const Case cases[] = {
        {"match width", CanvasScaleMode::ScaleWithScreenSize, 0, 1, 1.6f},
        {"match height", CanvasScaleMode::ScaleWithScreenSize, 1, 1, 1.2f},
        {"halfway, logarithmic", CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1, std::sqrt(1.6f * 1.2f)},
        {"constant pixel size", CanvasScaleMode::ConstantPixelSize, 0.5f, 2, 2},
    };
    // Replaces the fixture's screen size so that the two ratios differ and the match value
    // matters.
    world.setScreenSize(1280, 720);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->scaleMode = c.mode;
        canvas->matchWidthOrHeight = c.match;
        canvas->scaleFactor = c.constant;
        EXPECT_NEAR(canvas->appliedScaleFactor(), c.expected, 1e-4f);
        expectRect(canvas->canvasRect(), {0, 0, 1280 / c.expected, 720 / c.expected});
    }
    // The last case left a constant factor of 2 behind; world space must ignore it and report 1.
    canvas->renderMode = CanvasRenderMode::WorldSpace;
    EXPECT_EQ(canvas->appliedScaleFactor(), 1);
}

// The offsets follow from position, size and pivot: with `sizeDelta` (-40, -20) and a centred
// pivot, the lower corner is 0 + 40 * 0.5 = 20 in from the left, and the upper one 20 in from the
// right.
TEST_F(Layout, AnchoredPositionIsTheLocalPositionAndOffsetsMoveOneCorner) {
    RectTransform& rt = element(canvas->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -20}, {0, 0});
    EXPECT_EQ(rt.offsetMin(), (Vector2{20, 10}));
    EXPECT_EQ(rt.offsetMax(), (Vector2{-20, -10}));

    // Moving one corner must leave the other alone, so size and position both change: the width
    // becomes 800 - 5 - 20 = 775 and the height 600 - 5 - 10 = 585.
    rt.setOffsetMin({5, 5});
    EXPECT_EQ(rt.offsetMin(), (Vector2{5, 5}));
    EXPECT_EQ(rt.offsetMax(), (Vector2{-20, -10}));
    expectRect(rt.canvasRect(), {5, 5, 775, 585});
    rt.setOffsetMax({-1, -2});
    EXPECT_EQ(rt.offsetMin(), (Vector2{5, 5}));
    expectRect(rt.canvasRect(), {5, 5, 794, 593});

    rt.transform().setLocalPosition({3, 4, 7});
    EXPECT_EQ(rt.anchoredPosition(), (Vector2{3, 4}));
    // Setting the anchored position writes x and y and keeps the depth of 7.
    rt.setAnchoredPosition({0, 0});
    EXPECT_EQ(rt.transform().localPosition(), (Vector3{0, 0, 7}));
}

TEST(ImageFill, FillAmountIsClampedWhenSetAndWhenReadFromContent) {
    registerUITypes();
    struct Case {
        float set;
        float reads;
    };
    // NaN needs its own case: it compares false with both limits, so a plain min/max comparison
    // could let it through. It must read as 0.
    const Case cases[] = {{0.25f, 0.25f}, {-0.5f, 0}, {1.5f, 1}, {std::nanf(""), 0}, {INFINITY, 1}, {-INFINITY, 0}};
    Image image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        image.setFillAmount(c.set);
        EXPECT_EQ(image.fillAmount(), c.reads);
    }

    World world;
    Content& content = world.service<Content>();
    // The text holds an out-of-range 2, which shows that loaded values are limited as well as
    // those passed to the setter.
    world.addScene(content.buildSceneFromText("bar.json", R"({"objects": [ {"name": "bar", "components": [
        {"type": "Image", "fields": {"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 2}} ]} ]})"));
    const Image* bar = world.find("bar")->getComponent<Image>();
    // Stops the test here on null, because the next lines dereference the pointer.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->type, ImageType::Filled);
    EXPECT_EQ(bar->fillAmount(), 1);
}

}  // namespace
}  // namespace engine
