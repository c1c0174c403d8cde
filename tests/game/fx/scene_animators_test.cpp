/*
 * Runs the small per-frame components of scenes and HUD, such as colour and light curves,
 * followers, copies and spinners, and compares the driven values with hand-worked ones. A test
 * attaches a component beside what it drives, sets its fields and ticks in fixed steps of 0.1
 * seconds, so the results can be computed from the number of frames. Objects of earlier loop cases
 * stay in the world; the tests therefore keep references instead of searching by name.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "engine/ui/controls.h"
#include "game/fx/register.h"
#include "game/fx/scene_animators.h"

namespace {

constexpr float kDt = 0.1f;

class SceneAnimators : public ::testing::Test {
protected:
    void SetUp() override { registerFxTypes(); }
    engine::GameObject& object(const char* name = "Thing") { return world.createObject(name); }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(kDt);
    }
    engine::World world;
};

// Compares channel by channel with a small tolerance, as blended colours are rarely exact in
// floating point.
void expectColor(engine::Color got, engine::Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-4f);
    EXPECT_NEAR(got.g, want.g, 1e-4f);
    EXPECT_NEAR(got.b, want.b, 1e-4f);
    EXPECT_NEAR(got.a, want.a, 1e-4f);
}

TEST_F(SceneAnimators, HudColoursFollowTheCurveWithTheFactorClamped) {
    const engine::Color white = engine::Color::white();
    const engine::Color target{0, 0, 0, 1};
    const struct {
        float curveValue;
        // The curve value is the blend factor from white to black: 0.5 gives mid grey, while 2.5
        // is held at 1 and -1 at 0.
        engine::Color expected;
    } cases[] = {{0.0f, white}, {0.5f, {0.5f, 0.5f, 0.5f, 1}}, {1.0f, target}, {2.5f, target}, {-1.0f, white}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curveValue);
        engine::GameObject& image = object("Image");
        image.addComponent<engine::Image>()->color = white;
        auto* imageAnim = image.addComponent<PrHUDAnimateImageColor>();
        // A constant curve gives the same value whatever time it is read at, which keeps timing
        // out of this test.
        imageAnim->colorCurve = engine::AnimationCurve::constant(0, 10, c.curveValue);
        engine::GameObject& text = object("Text");
        text.addComponent<engine::Text>()->color = white;
        auto* textAnim = text.addComponent<PrHUDAnimateTextColor>();
        textAnim->colorCurve = engine::AnimationCurve::constant(0, 10, c.curveValue);
        run(2);
        expectColor(imageAnim->tempColor, c.expected);
        expectColor(image.getComponent<engine::Image>()->color, c.expected);
        expectColor(text.getComponent<engine::Text>()->color, c.expected);
        // The starting colour is remembered separately. Blending from the current colour instead
        // would drift further towards the target each frame.
        expectColor(textAnim->originalColor, white);
    }
}

TEST_F(SceneAnimators, ColourCurveIsReadAtGameTimeTimesSpeed) {
    engine::GameObject& image = object();
    image.addComponent<engine::Image>()->color = engine::Color::white();
    auto* anim = image.addComponent<PrHUDAnimateImageColor>();
    anim->Speed = 0.5f;
    anim->colorCurve = engine::AnimationCurve::linear(0, 0, 1, 1);
    // The linear curve then gives a factor of 0.5. No target colour is set here, so the expected
    // grey also relies on the component's default being black.
    run(10);  // time 1.0, curve read at 0.5
    expectColor(anim->tempColor, {0.5f, 0.5f, 0.5f, 1});
}

TEST_F(SceneAnimators, LerpBarEasesTowardsItsReference) {
    engine::GameObject& reference = object("Health");
    engine::GameObject& bar = object("Lagging");
    auto* lerp = bar.addComponent<PrHUDLerpBar>();
    lerp->ReferenceGO = &reference;
    lerp->Speed = 5;  // k = 0.5 per 0.1 s frame
    // Both bars are still at full scale in this frame, so the component starts before the
    // reference drops.
    run(1);
    reference.transform().setLocalScale({0, 1, 1});
    run(1);
    // Half of the remaining gap closes per frame: 1 to 0.5, then 0.25. Only x follows; the height
    // keeps its own scale.
    EXPECT_NEAR(bar.transform().localScale().x, 0.5f, 1e-5f);
    run(1);
    EXPECT_NEAR(bar.transform().localScale().x, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(bar.transform().localScale().y, 1);
}

TEST_F(SceneAnimators, LightFlashFallsToItsEndAndStops) {
    const struct {
        float endFactor;
        // The factor starts at 2 and falls by 0.1 per frame, so reaching 0 takes 20 frames and
        // reaching 1 takes 10. An end at or above 2 is already met and stops in the first frame.
        int framesAnimating;
    } cases[] = {{0.0f, 20}, {1.0f, 10}, {2.0f, 1}, {5.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endFactor);
        engine::GameObject& g = object("Muzzle");
        auto* light = g.addComponent<engine::Light>();
        auto* anim = g.addComponent<PrLightAnimator>();
        anim->EndFactor = c.endFactor;
        g.sendMessage(engine::Name("AnimateLight"), engine::Value(1));
        EXPECT_FLOAT_EQ(anim->Factor, 2);
        int frames = 0;
        // The limit of 100 turns a flash that does not stop into a failed count instead of an
        // endless loop.
        while (anim->Animate && frames < 100) {
            run(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesAnimating);
        EXPECT_FLOAT_EQ(light->intensity, anim->Factor);
        const float settled = light->intensity;
        run(3);
        EXPECT_FLOAT_EQ(light->intensity, settled);
    }
}

TEST_F(SceneAnimators, LightCurveWithoutALightWarnsAndRemovesItself) {
    engine::GameObject& g = object("Lamp");
    // The object has no light. The component must remove only itself, as the object is still
    // queried afterwards.
    g.addComponent<PrLightCurveAnimator>();
    run(2);
    EXPECT_TRUE(world.log().contains(
        "Light curve animator script can´t find light component on gameobject : LampDestroying Component..."));
    EXPECT_EQ(g.getComponent<PrLightCurveAnimator>(), nullptr);
}

TEST_F(SceneAnimators, LightCurveScalesIntensityRangeAndEmission) {
    engine::GameObject& g = object("Lamp");
    auto* light = g.addComponent<engine::Light>();
    light->intensity = 4;
    light->range = 10;
    auto* glow = g.addComponent<engine::MeshRenderer>();
    glow->material().setFloat("_EmissionFactor", 3);
    auto* anim = g.addComponent<PrLightCurveAnimator>();
    // A flat curve makes the random start offset irrelevant to the result.
    anim->LightFactor = engine::AnimationCurve::constant(0, 100, 0.5f);
    anim->LightMaterial = glow;
    anim->affectRange = true;
    run(2);
    EXPECT_GE(anim->randomStart, 0);
    EXPECT_LE(anim->randomStart, 0.9f);
    // Two frames have run and the value is 2, half of 4, not 1. The factor is applied to the
    // values found at the start and not to the last frame's; range and emission work the same way.
    EXPECT_FLOAT_EQ(light->intensity, 2);
    EXPECT_FLOAT_EQ(light->range, 5);
    EXPECT_FLOAT_EQ(glow->material().getFloat("_EmissionFactor"), 1.5f);
    anim->active = false;
    // If the switched-off component still wrote, it would put the intensity back to 2.
    light->intensity = 7;
    run(1);
    EXPECT_FLOAT_EQ(light->intensity, 7);
}

TEST_F(SceneAnimators, BillboardTurnsAsTheMainCameraAndRotatorSpins) {
    engine::GameObject& camera = object("Camera");
    camera.setTag("MainCamera");
    camera.addComponent<engine::Camera>();
    camera.transform().setEulerAngles({60, 45, 0});
    engine::GameObject& label = object("Lv");
    label.addComponent<PrLookToCamera>();
    engine::GameObject& spinner = object("Spinner");
    auto* spin = spinner.addComponent<PrAutoRotate>();
    spin->Speed = 90;
    run(1);  // starts; frame time 0.1 → 9 degrees per frame
    run(4);
    // Both objects stand at the origin, so the label cannot be facing the camera's position; it
    // takes over the camera's rotation.
    EXPECT_LT(engine::Quaternion::angle(label.transform().rotation(), camera.transform().rotation()), 0.01f);
    // Five frames at 9 degrees each give 45, so the starting frame turns as well.
    EXPECT_NEAR(spinner.transform().localEulerAngles().y, 45, 0.01f);
}

TEST_F(SceneAnimators, ShadowTextCopiesItsSourceWhileTheSourceIsActive) {
    engine::GameObject& source = object("Score");
    source.addComponent<engine::Text>()->text = "Wave 3";
    engine::GameObject& shadow = object("ScoreShadow");
    auto* shadowText = shadow.addComponent<engine::Text>();
    shadow.addComponent<PrShadowText>()->text = &source;
    run(1);
    EXPECT_EQ(shadowText->text, "Wave 3");
    EXPECT_TRUE(shadowText->enabled());
    // Hiding the source switches off only the shadow's text component; the shadow object stays
    // active.
    source.setActive(false);
    run(1);
    EXPECT_FALSE(shadowText->enabled());
}

TEST_F(SceneAnimators, CopyPositionFollowsItsTargetAndPinsItsHeight) {
    engine::GameObject& target = object("Player");
    target.transform().setPosition({3, 5, -2});
    const struct {
        bool withTarget;
        bool moveToFloor;
        // The target supplies the position and the floor option then replaces the height with
        // 0.25. The two are independent: without a target the follower keeps its own x and z but
        // is still put at floor height.
        engine::Vector3 expected;
    } cases[] = {
        {true, true, {3, 0.25f, -2}},
        {true, false, {3, 5, -2}},
        {false, true, {7, 0.25f, 1}},
        {false, false, {7, 9, 1}},
    };
    for (const auto& c : cases) {
        engine::GameObject& follower = object("Shadow");
        follower.transform().setPosition({7, 9, 1});
        auto* copy = follower.addComponent<PrCopyPosition>();
        if (c.withTarget) copy->targetObject = &target.transform();
        copy->moveToFloor = c.moveToFloor;
        copy->floorOffset = 0.25f;
        run(2);
        EXPECT_EQ(follower.transform().position(), c.expected) << c.withTarget << c.moveToFloor;
    }
}

TEST_F(SceneAnimators, DebugTimeSetsTheTimeScaleAndDemoControlQuitsOnEscape) {
    object().addComponent<PrDebugTime>()->TimeSpeed = 0.25f;
    object().addComponent<PrDemoControl>();
    // The scale is already slowed to 0.25 and no quit has been requested, so the request after the
    // tap can only come from the key.
    run(2);
    EXPECT_FLOAT_EQ(world.time().timeScale, 0.25f);
    EXPECT_FALSE(world.quitRequested());
    world.service<engine::InputSystem>().tapKey(engine::Key::Escape);
    run(1);
    EXPECT_TRUE(world.quitRequested());
}

}  // namespace
