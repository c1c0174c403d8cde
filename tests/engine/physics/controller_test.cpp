/*
 * Moves character capsules through small scenes of floors, walls, ramps, steps and ceilings, and
 * checks where they end up and which contacts they report. Most tests go through walk(), which
 * pairs one move with one physics step per frame; a few call move() directly to read the flags of
 * a single move. A short walk with no sideways speed usually comes first, so the capsule has
 * settled on the ground before the part being tested.
 */
#include <cmath>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

class Controller : public PhysicsTest {
protected:
    // A 2 m character standing with its feet at `feet`.
    CharacterController& character(const Vector3& feet) {
        GameObject& g = object("Character", feet);
        auto* cc = g.addComponent<CharacterController>();
        // Raising the centre by half the 2 m height puts the object's position at the feet, so
        // tests can compare position().y with the ground height directly.
        cc->setCenter({0, 1, 0});
        return *cc;
    }
    // A ramp rising towards +Z at `degrees`, its surface passing through the origin.
    BoxCollider& ramp(float degrees) {
        BoxCollider& r = box("Ramp", {0, -0.5f, 0}, {10, 1, 40});
        r.transform().setEulerAngles({-degrees, 0, 0});
        // The box turns about its own centre, which would carry the top face away from the origin.
        // Turning the offset of -0.5 as well brings the middle of that face back to (0, 0, 0).
        r.transform().setPosition(r.transform().rotation() * Vector3{0, -0.5f, 0});
        return r;
    }
    // Walks with gravity for `frames` frames of the fixed step.
    void walk(CharacterController& cc, const Vector3& perSecond, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The downward 5 m/s is constant and gives 0.1 m per frame. It presses the capsule
            // onto the ground without building up speed as real falling would.
            cc.move((perSecond + Vector3{0, -5, 0}) * kStep);
            steps(1);
        }
    }
};

TEST_F(Controller, StandsOnTheGroundAndReportsItsVelocity) {
    floor();
    CharacterController& cc = character({0, 0.5f, 0});
    EXPECT_FALSE(cc.isGrounded());
    // 20 frames offer 2 m of descent for a drop of 0.5 m.
    walk(cc, {0, 0, 0}, 20);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_EQ(cc.collisionFlags(), CollidedBelow);
    EXPECT_NEAR(cc.transform().position().y, 0, 0.01f);
    world.tick(kStep);
    // Moving 0.02 m in a 0.02 s frame reads back as 1 m/s. The 0.1 m downwards would be 5 m/s, but
    // the floor blocks it, so velocity() shows the distance covered and not the one asked for.
    const int flags = cc.move({1 * kStep, -0.1f, 0});
    EXPECT_EQ(flags, CollidedBelow);
    EXPECT_NEAR(cc.velocity().x, 1, 1e-3f);
    EXPECT_NEAR(cc.velocity().y, 0, 0.5f);
    // Rays from just above its feet hit the ground, not its own capsule.
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast(cc.transform().position() + Vector3{0, 0.1f, 0}, Vector3::down(), hit, 0.25f));
    EXPECT_EQ(hit.gameObject->name(), "Floor");
}

TEST_F(Controller, SlidesAlongAWallItWalksInto) {
    floor();
    box("Wall", {2.5f, 1, 0}, {1, 2, 40});  // its face at x = 2
    CharacterController& cc = character({0, 0, 0});
    walk(cc, {0, 0, 0}, 2);
    walk(cc, {4, 0, 2}, 50);  // diagonally into the wall for one second
    const Vector3 p = cc.transform().position();
    // Unhindered, x would reach 4 after one second. The wall face at 2 less the radius of 0.5
    // stops it at 1.5, while z still gets its full 2 m.
    EXPECT_LE(p.x, 2 - 0.5f + 1e-3f);
    EXPECT_GT(p.x, 2 - 0.5f - 0.02f);
    EXPECT_NEAR(p.z, 2.0f, 0.05f);
    EXPECT_NEAR(p.y, 0, 0.01f);
    EXPECT_EQ(cc.collisionFlags(), CollidedSides | CollidedBelow);
}

TEST_F(Controller, WalksUpGentleSlopesAndSlidesOffSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    // The two angles lie on either side of the slope limit of 45 degrees set below.
    for (const Case c : {Case{30, true}, Case{60, false}}) {
        BoxCollider& r = ramp(c.degrees);
        CharacterController& cc = character({0, 0.3f, -1});
        cc.setSlopeLimit(45);
        walk(cc, {0, 0, 0}, 10);
        walk(cc, {0, 0, 2}, 50);
        const Vector3 p = cc.transform().position();
        if (c.climbs) {
            EXPECT_TRUE(cc.isGrounded()) << c.degrees;
            EXPECT_GT(p.z, 0.5f) << c.degrees;
            // The bottom sphere rests on the slope: the feet are r·(1/cos − 1) above it.
            const float rad = c.degrees * mathf::Deg2Rad;
            // At 30 degrees the gap is 0.5 × (1.155 − 1), about 0.077 m, so leaving it out would
            // break the 0.01 tolerance.
            EXPECT_NEAR(p.y, std::tan(rad) * p.z + 0.5f * (1 / std::cos(rad) - 1), 0.01f) << c.degrees;
        } else {
            EXPECT_FALSE(cc.isGrounded()) << c.degrees;
            EXPECT_LT(p.y, 0.3f) << c.degrees;
        }
        // Both passes use the same place, so the first ramp and character must be gone before the
        // next ones are made.
        world.destroyImmediate(cc.gameObject());
        world.destroyImmediate(r.gameObject());
    }

    // Put on a steep slope with nothing to hold it, it slides down.
    ramp(60);
    CharacterController& cc = character({0, 2.0f, 2.0f / std::tan(60 * mathf::Deg2Rad) + 0.3f});
    const float start = cc.transform().position().y;
    // No sideways speed is given, so any travel down the ramp comes from the downward push alone.
    walk(cc, {0, 0, 0}, 50);
    EXPECT_FALSE(cc.isGrounded());
    EXPECT_LT(cc.transform().position().y, start - 0.5f);
}

TEST_F(Controller, ClimbsStepsUpToItsStepOffset) {
    floor();
    box("Low", {0, 0.1f, 3.5f}, {4, 0.2f, 3});    // 0.2 m step, its edge at z = 2
    box("High", {6, 0.25f, 3.5f}, {4, 0.5f, 3});  // 0.5 m, too high
    CharacterController& low = character({0, 0, 0});
    CharacterController& high = character({6, 0, 0});
    walk(low, {0, 0, 0}, 2);
    walk(high, {0, 0, 0}, 2);
    // The two lanes are 6 m apart and the boxes 4 m wide, so the characters can be walked one
    // after the other without meeting. Each is asked to go 3 m, past the edge at z = 2.
    walk(low, {0, 0, 3}, 50);
    walk(high, {0, 0, 3}, 50);
    EXPECT_NEAR(low.transform().position().y, 0.2f, 0.01f);
    EXPECT_GT(low.transform().position().z, 2.5f);
    EXPECT_NEAR(high.transform().position().y, 0, 0.01f);
    EXPECT_LT(high.transform().position().z, 2 - 0.5f + 1e-3f);
}

TEST_F(Controller, JumpingIntoACeilingStopsUnderIt) {
    floor();
    box("Ceiling", {0, 3, 0}, {4, 1, 4});  // underside at 2.5
    CharacterController& cc = character({0, 0, 0});
    const int flags = cc.move({0, 2, 0});
    // The head is at 2 and the underside at 2.5, so 0.5 m of the 2 m is used. The move has no
    // downward part, so the floor it started on is not among the flags.
    EXPECT_EQ(flags, CollidedAbove);
    EXPECT_NEAR(cc.transform().position().y, 0.5f, 0.01f);
}

TEST_F(Controller, BodiesLandOnItAndItsShapeCanChange) {
    floor();
    CharacterController& cc = character({0, 0, 0});
    GameObject& crate = object("Crate", {0, 3, 0});
    crate.addComponent<BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
    crate.addComponent<Rigidbody>();
    steps(100);
    // The capsule's top at 2 plus half the crate's 0.5 m gives 2.25.
    EXPECT_NEAR(crate.transform().position().y, 2.25f, 0.03f);

    cc.setHeight(1.0f);
    cc.setCenter({0, 0.5f, 0});
    RaycastHit hit;
    // At x = 0.3 the ray passes beside the crate, whose side is at 0.25, and reaches the character
    // below it.
    ASSERT_TRUE(physics.raycast({0.3f, 5, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.gameObject->name(), "Character");
    // With height 1 and radius 0.5 the capsule is a sphere centred at y = 0.5. At 0.3 off its axis
    // the surface is sqrt(0.25 − 0.09) = 0.4 higher, at 0.9.
    EXPECT_NEAR(hit.point.y, 0.5f + std::sqrt(0.25f - 0.09f), 2e-3f);
    cc.setEnabled(false);
    // A disabled controller refuses the move altogether: no flags, and the position stays as it
    // was.
    EXPECT_EQ(cc.move({1, 0, 0}), CollidedNone);
    EXPECT_NEAR(cc.transform().position().x, 0, 1e-6f);
}

}  // namespace
}  // namespace engine::testing
