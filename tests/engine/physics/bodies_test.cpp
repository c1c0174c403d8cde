/*
 * Checks rigid bodies against numbers worked out by hand for a fixed step of 0.02 s. A test builds
 * a scene, sets forces, velocities or transforms, and advances the shared world with steps() or
 * world.tick(). It then reads the outcome back through the body, its transform or a ray query,
 * which have to agree. Forces need a step before they show, while a transform write must be seen
 * by the very next query. The ball() helper leaves out gravity, unless asked for, and angular
 * drag, so that one effect can be measured at a time.
 */
#include <cmath>
#include <limits>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

class Bodies : public PhysicsTest {
protected:
    // A body of one sphere collider, floating unless told to fall.
    Rigidbody& ball(const std::string& name, const Vector3& position, float mass = 1.0f, bool gravity = false) {
        // The tests rely on the radius of 0.5 that this sphere has by default: rays from above hit
        // half a metre over the centre, and 1 kg has an inertia of 0.1.
        SphereCollider& s = sphere(name, position);
        auto* body = s.gameObject().addComponent<Rigidbody>();
        body->setMass(mass);
        body->setUseGravity(gravity);
        // Drag would take a little off the spin in each step, and the angular velocities expected
        // later are plain quotients of torque and inertia.
        body->setAngularDrag(0);
        return *body;
    }
};

TEST_F(Bodies, GravityPullsDynamicBodiesAndPosesAreWrittenBack) {
    Rigidbody& body = ball("Ball", {0, 10, 0}, 1.0f, true);
    EXPECT_TRUE(near(physics.gravity(), {0, -9.81f, 0}, 1e-6f));
    // Fifty steps are one second: the fall is 9.81 · 0.0004 · 1275 ≈ 5.003 m. The continuous
    // formula g·t²/2 would give 4.905 m, far outside the tolerance.
    steps(50);
    // Semi-implicit Euler: after n steps the body fell g·dt²·n(n+1)/2.
    const float fallen = 9.81f * kStep * kStep * 50 * 51 / 2;
    EXPECT_NEAR(body.transform().position().y, 10 - fallen, 1e-3f);
    EXPECT_NEAR(body.velocity().y, -9.81f, 1e-3f);
    EXPECT_TRUE(near(body.position(), body.transform().position(), 1e-5f));
    // Queries see the body where it now is.
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 20, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 10 - fallen + 0.5f, 1e-3f);
}

TEST_F(Bodies, ForceModesChangeVelocityAsTheirUnitsSay) {
    struct Case {
        ForceMode mode;
        float expected;  // Δv along x for 10 units on a 2 kg body over one 0.02 s step
    };
    // Force and Impulse divide by the mass, Force and Acceleration are scaled by the step: the
    // rows come to 0.1, 0.2, 5 and 10 m/s.
    const Case cases[] = {
        {ForceMode::Force, 10 * kStep / 2},
        {ForceMode::Acceleration, 10 * kStep},
        {ForceMode::Impulse, 10.0f / 2},
        {ForceMode::VelocityChange, 10.0f},
    };
    for (const Case& c : cases) {
        Rigidbody& body = ball("Ball", {0, 0, 0}, 2.0f);
        body.addForce({10, 0, 0}, c.mode);
        steps(1);
        EXPECT_NEAR(body.velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        steps(1);  // nothing carries over into the next step
        EXPECT_NEAR(body.velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
        // The next case puts its ball at the origin too, and a leftover would overlap and push it.
        world.destroyImmediate(body.gameObject());
    }
}

TEST_F(Bodies, PlainForcesAddedBetweenStepsAccumulateAndActForOneStep) {
    Rigidbody& body = ball("Ball", {0, 0, 0}, 1.0f);
    // Frames shorter than the fixed step: two frames' forces land in one step.
    body.addForce({0, 0, 50});
    // Half a step's time is only saved up here, so the first force has to wait. The second tick
    // completes 0.02 s and both forces act together: 100 N on 1 kg gives 2 m/s.
    world.tick(0.01f);
    body.addForce({0, 0, 50});
    world.tick(0.01f);
    EXPECT_NEAR(body.velocity().z, 100 * kStep, 1e-4f);
    body.addRelativeForce({0, 0, 50});
    body.transform().setEulerAngles({0, 90, 0});  // relative forces use the rotation when added
    steps(1);
    EXPECT_NEAR(body.velocity().z, 150 * kStep, 1e-4f);
    EXPECT_NEAR(body.velocity().x, 0, 1e-4f);
    // Added after the turn, the same local force points along world +X: one step of 50 N adds 1
    // m/s there and leaves z alone.
    body.addRelativeForce({0, 0, 50});
    steps(1);
    EXPECT_NEAR(body.velocity().x, 50 * kStep, 1e-4f);
}

TEST_F(Bodies, ForceAtAPositionAlsoTurnsAndTorquesFollowInertia) {
    Rigidbody& body = ball("Ball", {0, 0, 0}, 1.0f);
    body.addForceAtPosition({0, 0, 1}, {0, 0.5f, 0}, ForceMode::Impulse);
    steps(1);
    EXPECT_NEAR(body.velocity().z, 1.0f, 1e-4f);
    // A solid sphere: I = 0.4·m·r² = 0.1, torque r × J = (0, 0.5, 0) × (0, 0, 1) = (0.5, 0, 0).
    EXPECT_TRUE(near(body.angularVelocity(), {5, 0, 0}, 1e-3f));

    Rigidbody& spinner = ball("Spinner", {5, 0, 0}, 1.0f);
    spinner.transform().setEulerAngles({0, 90, 0});
    spinner.addRelativeTorque({0, 0, 0.1f}, ForceMode::Impulse);  // local +Z is world +X
    spinner.addTorque({0, 2, 0}, ForceMode::VelocityChange);
    spinner.addTorque({0, 0, 50}, ForceMode::Acceleration);
    // Three torques in different units add up in this step: 0.1 / 0.1 = 1 rad/s about X, 2 rad/s
    // about Y taken as given, and 50 · 0.02 = 1 rad/s about Z, where inertia plays no part.
    steps(1);
    EXPECT_TRUE(near(spinner.angularVelocity(), {1, 2, 50 * kStep}, 1e-3f));
}

TEST_F(Bodies, ExplosionForcePushesAwayWithLinearFalloff) {
    struct Case {
        Vector3 position;
        float upwards;
        Vector3 expected;  // velocity change of a 1 kg body from an impulse of 10 at the origin, radius 4
    };
    // The share left at distance d is 1 − d/4: 0.75 at 1 m, 0.5 at 2 m, nothing at 5 m. In the
    // last row the upwards value lowers the point the push comes from by 2 m, so the direction is
    // (2, 2, 0) normalized, while the falloff still uses the real distance of 2 m.
    const Case cases[] = {
        {{1, 0, 0}, 0, Vector3{1, 0, 0} * (10 * 0.75f)},
        {{0, 0, -2}, 0, Vector3{0, 0, -1} * (10 * 0.5f)},
        {{0, 3, 0}, 0, Vector3{0, 1, 0} * (10 * 0.25f)},
        {{5, 0, 0}, 0, {0, 0, 0}},
        {{2, 0, 0}, 2, Vector3{1, 1, 0}.normalized() * (10 * 0.5f)},
    };
    for (const Case& c : cases) {
        Rigidbody& body = ball("Ball", c.position);
        body.addExplosionForce(10, {0, 0, 0}, 4, c.upwards, ForceMode::Impulse);
        steps(1);
        EXPECT_TRUE(near(body.velocity(), c.expected, 1e-3f)) << c.position.x << "," << c.position.y << "," << c.position.z;
        world.destroyImmediate(body.gameObject());
    }
    // A plain explosion force is a force: F·dt/m; radius 0 reaches any distance.
    Rigidbody& far = ball("Far", {0, 0, 100});
    far.addExplosionForce(100, {0, 0, 0}, 0);
    steps(1);
    EXPECT_NEAR(far.velocity().z, 100 * kStep, 1e-4f);
}

TEST_F(Bodies, KinematicBodiesIgnoreForcesFollowTheirTransformAndPush) {
    floor();
    Rigidbody& body = ball("Ball", {0, 3, 0}, 1.0f, true);
    body.setIsKinematic(true);
    body.addForce({0, 100, 0}, ForceMode::Impulse);
    steps(20);
    EXPECT_NEAR(body.transform().position().y, 3.0f, 1e-6f);
    EXPECT_FALSE(body.isSleeping());

    // Moved by its transform: the very next query finds it there.
    body.transform().setPosition({0, 6, 0});
    RaycastHit hit;
    // No step runs between the transform write and this ray, so the query itself has to bring the
    // physics world up to date.
    ASSERT_TRUE(physics.raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 6.5f, 1e-3f);

    body.setIsKinematic(false);
    // Ten steps of free fall cover about 0.22 m and reach 1.96 m/s. Had the impulse from the
    // kinematic phase been stored, the ball would shoot upwards instead.
    steps(10);
    EXPECT_LT(body.transform().position().y, 5.9f);
    EXPECT_LT(body.velocity().y, -1.0f);
    body.setIsKinematic(true);
    EXPECT_TRUE(near(body.velocity(), Vector3::zero(), 1e-6f));
    const float held = body.transform().position().y;
    steps(10);
    EXPECT_NEAR(body.transform().position().y, held, 1e-6f);

    // A kinematic body moved with movePosition shoves a resting box out of the way.
    GameObject& crate = object("Crate", {3, 0.5f, 0});
    crate.addComponent<BoxCollider>();
    auto* crateBody = crate.addComponent<Rigidbody>();
    steps(10);
    body.transform().setPosition({1, 0.5f, 0});
    for (int i = 0; i < 30; ++i) {
        // Thirty moves of 0.05 m, one per step, take the ball from x = 1 to 2.5. Its front then
        // reaches x = 3, so the crate, one metre wide, has to be pushed from 3 to about 3.5.
        body.movePosition(body.position() + Vector3{0.05f, 0, 0});
        steps(1);
    }
    EXPECT_NEAR(body.transform().position().x, 2.5f, 1e-4f);
    EXPECT_GT(crateBody->transform().position().x, 3.3f);
}

TEST_F(Bodies, ConstraintsFreezeAxes) {
    Rigidbody& body = ball("Ball", {0, 0, 0});
    body.setFreezeRotation(true);
    // Or-ing keeps the rotation bits that setFreezeRotation put into the same mask; assigning
    // FreezePositionX alone would let the body turn again.
    body.setConstraints(body.constraints() | RigidbodyConstraints::FreezePositionX);
    EXPECT_TRUE(body.freezeRotation());
    body.addTorque({1, 1, 1}, ForceMode::Impulse);
    body.addForce({5, 0, 5}, ForceMode::VelocityChange);
    steps(5);
    EXPECT_TRUE(near(body.angularVelocity(), Vector3::zero(), 1e-6f));
    EXPECT_NEAR(Quaternion::angle(body.transform().rotation(), Quaternion::identity()), 0, 1e-3f);
    EXPECT_NEAR(body.transform().position().x, 0, 1e-6f);
    EXPECT_NEAR(body.velocity().z, 5, 1e-4f);
    body.setFreezeRotation(false);
    body.addTorque({0, 1, 0}, ForceMode::VelocityChange);
    steps(1);
    EXPECT_NEAR(body.angularVelocity().y, 1, 1e-3f);
}

TEST_F(Bodies, ABodyTakesTheCollidersOfItsChildrenWithoutABodyOfTheirOwn) {
    GameObject& root = object("Root", {0, 0, 0});
    root.addComponent<BoxCollider>();
    GameObject& arm = world.createObject("Arm");
    arm.transform().setParent(&root.transform());
    arm.transform().setLocalPosition({2, 0, 0});
    arm.addComponent<BoxCollider>();
    GameObject& loose = world.createObject("Loose");
    loose.transform().setParent(&root.transform());
    loose.transform().setLocalPosition({-3, 0, 0});
    loose.addComponent<BoxCollider>();
    auto* looseBody = loose.addComponent<Rigidbody>();
    looseBody->setUseGravity(false);
    // The root body comes last, when both children already have their colliders. It has to collect
    // the arm and pass over the child with its own body: counting the loose box too would move the
    // centre of mass to x = (0 + 2 − 3) / 3 ≈ −0.33.
    auto* body = root.addComponent<Rigidbody>();
    body->setUseGravity(false);

    // Two equal boxes: the centre of mass lies halfway.
    EXPECT_TRUE(near(body->worldCenterOfMass(), {1, 0, 0}, 1e-4f));
    EXPECT_EQ(arm.getComponent<BoxCollider>()->attachedRigidbody(), body);
    EXPECT_EQ(loose.getComponent<BoxCollider>()->attachedRigidbody(), looseBody);

    body->addForce({0, 0, 1}, ForceMode::VelocityChange);
    steps(10);
    EXPECT_NEAR(arm.transform().position().z, 10 * kStep, 1e-4f);
    EXPECT_NEAR(root.transform().position().z, 10 * kStep, 1e-4f);
    // The child body is simulated on its own (it stays where it was in the world).
    EXPECT_NEAR(loose.transform().position().z, 0, 1e-4f);

    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({2, 5, 10 * kStep}, Vector3::down(), hit));
    // A hit names the object that owns the collider, but its transform is that of the body the
    // collider belongs to.
    EXPECT_EQ(hit.gameObject, &arm);
    EXPECT_EQ(hit.transform, &root.transform());
}

TEST_F(Bodies, BodiesLandRestAndFallAsleepAndWakeWhenTouched) {
    floor();
    Rigidbody& body = ball("Ball", {0, 2, 0}, 1.0f, true);
    steps(200);
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.02f);
    EXPECT_TRUE(body.isSleeping());
    body.wakeUp();
    EXPECT_FALSE(body.isSleeping());
    body.addForce({0, 5, 0}, ForceMode::VelocityChange);
    steps(5);
    EXPECT_GT(body.transform().position().y, 0.8f);
    // The ball is put to sleep in mid-air while still rising at about 4 m/s. Neither that speed
    // nor gravity may move it while it sleeps.
    body.sleep();
    EXPECT_TRUE(body.isSleeping());
    steps(5);
    const float y = body.transform().position().y;
    steps(5);
    EXPECT_NEAR(body.transform().position().y, y, 1e-6f);
    body.addForce({0, 1, 0}, ForceMode::Impulse);  // forces wake a sleeping body
    EXPECT_FALSE(body.isSleeping());
}

TEST_F(Bodies, TransformWritesTeleportAndScaleGrowsTheShape) {
    Rigidbody& body = ball("Ball", {0, 0, 0});
    body.setVelocity({1, 0, 0});
    steps(5);
    // Five steps have carried the ball to x = 0.1. The write replaces the whole position but not
    // the velocity, so one step later x is 0.02.
    body.transform().setPosition({0, 50, 0});
    steps(1);
    EXPECT_NEAR(body.transform().position().y, 50, 1e-4f);
    EXPECT_NEAR(body.transform().position().x, kStep, 1e-4f);
    EXPECT_NEAR(body.velocity().x, 1, 1e-4f);

    body.transform().setLocalScale({4, 4, 4});
    RaycastHit hit;
    // Scaling by 4 takes the radius from 0.5 to 2, so the top is at 50 + 2, and the query must see
    // it without a step.
    ASSERT_TRUE(physics.raycast({kStep, 60, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 52, 1e-2f);
}

TEST_F(Bodies, LayerPairsCanBeMadeNeverToCollide) {
    constexpr int kDebris = 8;
    constexpr int kGround = 9;
    BoxCollider& ground = floor();
    ground.gameObject().setLayer(kGround);
    world.setLayerName(kDebris, "Debris");
    world.setLayerName(kGround, "Ground");
    // The unknown name costs only its own pair: it is logged, and the valid pair beside it still
    // takes effect.
    physics.setSettings(physicsSettingsIgnoring(world, {{"Debris", "Ground"}, {"Debris", "Nowhere"}}));
    EXPECT_TRUE(world.log().contains("unknown layer \"Nowhere\""));
    EXPECT_TRUE(physics.settings().getIgnoreLayerCollision(kGround, kDebris));
    EXPECT_FALSE(physics.settings().getIgnoreLayerCollision(kGround, 0));

    Rigidbody& debris = ball("Debris", {0, 1, 0}, 1.0f, true);
    debris.gameObject().setLayer(kDebris);
    Rigidbody& rock = ball("Rock", {3, 1, 0}, 1.0f, true);
    // In 1.2 s of free fall the debris drops about 7 m, right through the floor, while the rock
    // lands and rests one radius above it.
    steps(60);
    EXPECT_LT(debris.transform().position().y, -1.0f);
    EXPECT_NEAR(rock.transform().position().y, 0.5f, 0.02f);

    // Queries are not filtered by the matrix, only by their mask.
    RaycastHit hit;
    EXPECT_TRUE(physics.raycast({0, 5, 0}, Vector3::down(), hit, 6.0f, 1u << kGround));
    physics.ignoreLayerCollision(kDebris, kGround, false);
    EXPECT_FALSE(physics.settings().getIgnoreLayerCollision(kDebris, kGround));
}

TEST_F(Bodies, BadMassesAndForcesAreLoggedAndLeftOut) {
    Rigidbody& body = ball("Ball", {0, 5, 0}, -1.0f, true);
    RaycastHit hit;
    // A body with a bad mass is kept out of the physics world altogether, so a ray straight
    // through it finds nothing.
    EXPECT_FALSE(physics.raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_TRUE(world.log().contains("Rigidbody on 'Ball': mass must be positive"));
    steps(10);
    EXPECT_NEAR(body.transform().position().y, 5, 1e-6f);
    body.setMass(2);
    steps(10);
    EXPECT_LT(body.transform().position().y, 5);
    EXPECT_TRUE(physics.raycast({0, 10, 0}, Vector3::down(), hit));

    // Each of the six calls below has one bad argument, such as a finite force at an infinite
    // position, and adds one warning.
    const int before = warnings();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    body.addForce({nan, 0, 0});
    body.addForceAtPosition({1, 0, 0}, {0, mathf::Infinity, 0});
    body.addTorque({0, nan, 0});
    body.setVelocity({nan, 0, 0});
    body.addExplosionForce(10, {0, 0, 0}, -1);
    body.movePosition({nan, 0, 0});
    EXPECT_EQ(warnings(), before + 6);
    steps(1);
    EXPECT_TRUE(mathf::isFinite(body.transform().position()));
    EXPECT_TRUE(mathf::isFinite(body.velocity()));
}

TEST_F(Bodies, AJointedRagdollFallsAndSettlesInOnePiece) {
    floor();
    // Pelvis, two thighs on character joints, a forearm hinged to one of them.
    auto bone = [&](const std::string& name, const Vector3& at, Transform* parent) -> Rigidbody& {
        // Positions are given in world space and parenting keeps them. Each bone has its own body,
        // so it is the joints that hold the bones together, not the hierarchy.
        GameObject& g = object(name, at);
        if (parent) g.transform().setParent(parent);
        auto* c = g.addComponent<CapsuleCollider>();
        c->setRadius(0.12f);
        c->setHeight(0.6f);
        return *g.addComponent<Rigidbody>();
    };
    Rigidbody& pelvis = bone("Pelvis", {0, 2.0f, 0}, nullptr);
    Rigidbody& left = bone("Left", {-0.25f, 1.6f, 0}, &pelvis.transform());
    Rigidbody& right = bone("Right", {0.25f, 1.6f, 0}, &pelvis.transform());
    Rigidbody& shin = bone("Shin", {0.25f, 1.0f, 0}, &right.transform());
    for (Rigidbody* limb : {&left, &right}) {
        auto* j = limb->gameObject().addComponent<CharacterJoint>();
        j->setConnectedBody(&pelvis);
        // The anchor is the upper end of the capsule, half its height of 0.6 above the centre. For
        // the left thigh that is (−0.25, 1.9, 0) in the world, or (−0.25, −0.1, 0) seen from the
        // pelvis.
        j->setAnchor({0, 0.3f, 0});
        j->setAxis(Vector3::up());
        j->setEnableProjection(true);
    }
    auto* knee = shin.gameObject().addComponent<HingeJoint>();
    knee->setConnectedBody(&right);
    knee->setAnchor({0, 0.3f, 0});
    knee->setLimits(true, 0, 120);
    pelvis.addForce({20, 0, 10}, ForceMode::Impulse);
    left.addTorque({0, 0, 3}, ForceMode::Impulse);

    steps(200);
    const std::vector<Rigidbody*> bones = {&pelvis, &left, &right, &shin};
    for (Rigidbody* b : bones) {
        // A lying bone rests about one radius, 0.12, above the floor. The lower bound catches a
        // bone that sinks in, the upper one a bone left standing, the speed limit a ragdoll that
        // keeps jittering.
        EXPECT_GT(b->transform().position().y, 0.05f) << b->gameObject().name();
        EXPECT_LT(b->transform().position().y, 0.5f) << b->gameObject().name();
        EXPECT_LT(b->velocity().magnitude(), 0.1f) << b->gameObject().name();
    }
    // Each joint still holds its two ends together.
    auto anchorGap = [](Rigidbody& child, Rigidbody& parent, const Vector3& anchor, const Vector3& parentPoint) {
        return Vector3::distance(child.transform().transformPoint(anchor), parent.transform().transformPoint(parentPoint));
    };
    EXPECT_LT(anchorGap(left, pelvis, {0, 0.3f, 0}, {-0.25f, -0.1f, 0}), 0.05f);
    EXPECT_LT(anchorGap(right, pelvis, {0, 0.3f, 0}, {0.25f, -0.1f, 0}), 0.05f);
    EXPECT_LT(anchorGap(shin, right, {0, 0.3f, 0}, {0, -0.3f, 0}), 0.05f);
}

TEST_F(Bodies, FixedAndHingeJointsHoldTheirBodies) {
    Rigidbody& a = ball("A", {0, 0, 0});
    Rigidbody& b = ball("B", {2, 0, 0});
    b.gameObject().addComponent<FixedJoint>()->setConnectedBody(&a);
    a.addForce({0, 0, 3}, ForceMode::VelocityChange);
    steps(50);
    // The pair turns about its middle, which carries half the push.
    EXPECT_NEAR(Vector3::distance(a.transform().position(), b.transform().position()), 2, 1e-2f);
    const Vector3 middle = (a.transform().position() + b.transform().position()) * 0.5f;
    EXPECT_TRUE(near(middle, {1, 0, 1.5f}, 2e-2f));
    // The push acts one metre off the middle, so the pair spins at about 3 / 2.2 ≈ 1.36 rad/s, or
    // some 78 degrees in one second.
    EXPECT_GT(Quaternion::angle(a.transform().rotation(), Quaternion::identity()), 10.0f);
    EXPECT_NEAR(Quaternion::angle(a.transform().rotation(), b.transform().rotation()), 0, 1.0f);

    // A pendulum hinged to the world keeps its length while it swings.
    Rigidbody& bob = ball("Bob", {10, 0, 0}, 1.0f, true);
    auto* hinge = bob.gameObject().addComponent<HingeJoint>();
    // The anchor is in the bob's own space, which puts the pivot at (10, 2, 0) in the world; the Z
    // axis keeps the swing in the XY plane.
    hinge->setAnchor({0, 2, 0});
    hinge->setAxis({0, 0, 1});
    bob.addForce({3, 0, 0}, ForceMode::VelocityChange);
    float lowest = 0, highest = -10;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        const Vector3 p = bob.transform().position();
        EXPECT_NEAR(Vector3::distance(p, {10, 2, 0}), 2, 2e-2f);
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
    }
    EXPECT_GT(highest, 0.3f);
    // Without a connected body the hinge is fixed to the world; removing it lets the bob fall.
    world.destroyImmediate(*hinge);
    const float y = bob.transform().position().y;
    // The swing spans less than half a metre in height, so a drop of more than 1 m can only happen
    // with the hinge gone.
    steps(30);
    EXPECT_LT(bob.transform().position().y, y - 1.0f);
}

TEST_F(Bodies, TheCensusCountsBodiesCollidersAndBulletsObjectsAsTheyComeAndGo) {
    PhysicsWorld& physics = world.service<PhysicsWorld>();
    box("floor", {0, -1, 0}, {10, 1, 10});
    Rigidbody& a = ball("a", {0, 2, 0});
    ball("b", {3, 2, 0});
    world.tick(kStep);
    const PhysicsWorld::Census busy = physics.census();
    EXPECT_EQ(busy.bodies, 2);
    EXPECT_EQ(busy.colliders, 3);
    EXPECT_GE(busy.bulletObjects, 3);
    world.destroy(a.gameObject());
    // destroy() waits for the end of the frame, so the first tick still runs with the ball; the
    // second gives physics a frame without it.
    world.tick(kStep);
    world.tick(kStep);
    const PhysicsWorld::Census after = physics.census();
    EXPECT_EQ(after.bodies, 1);
    EXPECT_EQ(after.colliders, 2);
    EXPECT_LT(after.bulletObjects, busy.bulletObjects);
}

}  // namespace
}  // namespace engine::testing
