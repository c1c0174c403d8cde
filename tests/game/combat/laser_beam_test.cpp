/*
 * Checks a laser beam's fade, lifetime, tiling and width through the line renderer it draws with.
 * Activate shows the line, world steps move the beam along its curve, and the line's colours
 * follow until it is hidden.
 */
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace combat_test {
namespace {

class LaserBeamTest : public CombatTest {
protected:
    // The curve falls from 1 to 0, so intensity is 1 minus the curve time. With withLine false,
    // line stays null and must not be read.
    PrWeaponLaserBeam& beam(bool withLine = true) {
        engine::GameObject& g = world.createObject("Beam");
        if (withLine) line = g.addComponent<engine::LineRenderer>();
        auto* b = g.addComponent<PrWeaponLaserBeam>();
        b->actualIntensityCurve = engine::AnimationCurve::linear(0, 1, 1, 0);
        b->startColor = {1, 0.5f, 0, 1};
        return *b;
    }
    engine::LineRenderer* line = nullptr;
};

TEST_F(LaserBeamTest, FadesAlongItsCurveAndHidesAfterItsLifetime) {
    PrWeaponLaserBeam& b = beam();
    world.tick(kDt);
    b.Activate(1.0f);
    ASSERT_TRUE(line->enabled());
    // Steps of 1/8 s add up exactly.
    world.run(4, 0.125f);
    EXPECT_NEAR(b.curveTime, 0.5f, 1e-4f);
    EXPECT_NEAR(b.actualintensity, 0.5f, 1e-4f);
    EXPECT_NEAR(line->startColor.r, 0.5f, 1e-4f);
    EXPECT_NEAR(line->startColor.g, 0.25f, 1e-4f);
    EXPECT_NEAR(line->startColor.a, 0.5f, 1e-4f);
    EXPECT_NEAR(line->endColor.a, 0.5f, 1e-4f);
    // Eight steps bring the curve time to 1 and alpha to 0, yet the beam is still active; the
    // ninth step hides it and restores the full colour for the next shot.
    world.run(4, 0.125f);
    EXPECT_TRUE(b.isActive);
    EXPECT_NEAR(line->startColor.a, 0.0f, 1e-6f);
    world.run(1, 0.125f);
    EXPECT_FALSE(b.isActive);
    EXPECT_FALSE(line->enabled());
    EXPECT_EQ(line->startColor, b.startColor);
}

TEST_F(LaserBeamTest, NewLifetimeTakesEffectFromTheNextShot) {
    PrWeaponLaserBeam& b = beam();
    b.Activate(0.2f);
    EXPECT_FLOAT_EQ(b.actualTimeToLive, 1.0f) << "the first shot keeps the beam's own lifetime";
    EXPECT_FLOAT_EQ(b.timeToLive, 0.2f);
    b.Activate(0.2f);
    EXPECT_FLOAT_EQ(b.actualTimeToLive, 0.2f);
}

TEST_F(LaserBeamTest, PositionsSetTheTileLength) {
    PrWeaponLaserBeam& b = beam();
    b.Activate(1.0f);
    // The tile value is the distance between the two points, here 10, so the texture keeps its
    // scale on beams of different length.
    b.SetPositions({0, 0, 0}, {0, 0, 10});
    EXPECT_EQ(line->getPosition(1), engine::Vector3(0, 0, 10));
    EXPECT_FLOAT_EQ(line->material().getFloat("_Tile"), 10.0f);
}

TEST_F(LaserBeamTest, WidthFactorScalesBothEnds) {
    PrWeaponLaserBeam& b = beam();
    engine::GameObject& muzzle = world.createObject("Muzzle");
    b.InitializeLine(2.0f, &muzzle.transform());
    EXPECT_FLOAT_EQ(line->startWidth, 1.0f);
    EXPECT_FLOAT_EQ(line->endWidth, 1.0f);
    EXPECT_EQ(b.startPointParent.get(), &muzzle.transform());
}

TEST_F(LaserBeamTest, WithoutALineRendererNothingHappens) {
    PrWeaponLaserBeam& b = beam(false);
    engine::GameObject& muzzle = world.createObject("Muzzle");
    b.InitializeLine(2.0f, &muzzle.transform());
    EXPECT_FALSE(b.actualLine);
    // Without a line the beam's clock must not start either, so curveTime stays 0.
    b.Activate(1.0f);
    world.run(3, kDt);
    EXPECT_FLOAT_EQ(b.curveTime, 0.0f);
}

}  // namespace
}  // namespace combat_test
