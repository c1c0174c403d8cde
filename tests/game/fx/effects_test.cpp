/*
 * Builds small scenes in a live world and checks what the character and impact effects leave
 * behind: animator IK goals, blood decals, dropped decal meshes and object layers. The tests
 * mostly follow one path: create objects, assign the component's fields, tick the world so that
 * the component starts, then read the result from the animator, the particles or the hierarchy.
 * Fields are set before the first tick, because components pick up their references and some do
 * their whole work there. World, physics and the declared layer names come from the shared
 * fixture.
 */
#include <cmath>
#include <memory>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "fx_fixture.h"
#include "game/fx/blood_splatter.h"
#include "game/fx/character_ik.h"
#include "game/fx/decal_creator.h"
#include "game/fx/layers.h"

namespace fx_test {
namespace {

using engine::IKGoal;

TEST_F(FxTest, IKHoldsTheLeftHandOnItsTargetAndTheHeadTowardsItsPoint) {
    engine::AnimatorController controller;
    engine::AnimatorLayer base;
    base.name = "Base";
    // The test never calls the IK callback itself, so the goals below are filled only if the
    // world's tick reaches the component through a layer that has its IK pass on.
    base.ikPass = true;
    base.states.push_back({});
    base.states.back().name = "Idle";
    controller.layers.push_back(base);

    engine::GameObject& character = world.createObject("Character");
    auto* animator = character.addComponent<engine::Animator>();
    animator->controller = &controller;
    auto* ik = character.addComponent<PrCharacterIK>();
    engine::GameObject& grip = child("Grip", character, {0.2f, 1.3f, 0.6f});
    grip.transform().setEulerAngles({0, 30, 0});
    engine::GameObject& look = world.createObject("LookAt");
    look.transform().setPosition({4, 1.6f, 8});
    ik->leftHandTarget = &grip.transform();
    ik->lookObj = &look.transform();
    world.tick(kDt);
    // Nobody assigned this field; the component found the animator on its own object during the
    // tick.
    ASSERT_EQ(ik->animator.get(), animator);
    const engine::IKTarget& hand = animator->ikTarget(IKGoal::LeftHand);
    EXPECT_FLOAT_EQ(hand.positionWeight, 1);
    EXPECT_FLOAT_EQ(hand.rotationWeight, 1);
    EXPECT_EQ(hand.position, grip.transform().position());
    EXPECT_EQ(hand.rotation, grip.transform().rotation());
    EXPECT_FLOAT_EQ(animator->lookAtWeight(), 1);
    EXPECT_EQ(animator->lookAtPosition(), look.transform().position());
    // No right-hand target was given, so that goal must keep a weight of 0 while the left hand is
    // at 1.
    EXPECT_FLOAT_EQ(animator->ikTarget(IKGoal::RightHand).positionWeight, 0);

    // Moving the grip after a pass shows that the target is read again in the next one and not
    // remembered from the start.
    grip.transform().setPosition({-1, 1, 1});
    world.tick(kDt);
    EXPECT_EQ(animator->ikTarget(IKGoal::LeftHand).position, engine::Vector3(-1, 1, 1)) << "followed every pass";

    // Both targets stay assigned, so the flag alone has to bring the weights down from the 1 that
    // earlier passes wrote.
    ik->ikActive = false;
    world.tick(kDt);
    EXPECT_FLOAT_EQ(animator->ikTarget(IKGoal::LeftHand).positionWeight, 0);
    EXPECT_FLOAT_EQ(animator->ikTarget(IKGoal::LeftHand).rotationWeight, 0);
    EXPECT_FLOAT_EQ(animator->lookAtWeight(), 0);
}

TEST_F(FxTest, IKWithoutTargetsOrAnimatorLeavesTheGoalsAlone) {
    engine::GameObject& lone = world.createObject("Lone");
    // Called directly and before any tick, on an object with no animator: the callback has to cope
    // with the missing reference without logging an error.
    lone.addComponent<PrCharacterIK>()->onAnimatorIK(0);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);

    engine::AnimatorController controller;
    engine::AnimatorLayer base;
    base.ikPass = true;
    base.states.push_back({});
    controller.layers.push_back(base);
    engine::GameObject& character = world.createObject("Character");
    auto* animator = character.addComponent<engine::Animator>();
    animator->controller = &controller;
    // Here the animator and the IK pass exist but neither target is set, so the pass runs with
    // nothing to aim at and the weights must stay 0.
    character.addComponent<PrCharacterIK>();
    world.run(2, kDt);
    EXPECT_FLOAT_EQ(animator->ikTarget(IKGoal::LeftHand).positionWeight, 0);
    EXPECT_FLOAT_EQ(animator->lookAtWeight(), 0);
}

// Shared by the blood tests. Ground is made before the splatter, whose helper ticks once, so a
// test can call Splat as soon as it has the reference.
class BloodTest : public FxTest {
protected:
    // A splatter at the origin facing +Z with its world-space decal emitter.
    PrBloodSplatter& splatter() {
        engine::GameObject& g = world.createObject("Splatter");
        auto* emitter = child("Decals", g, {}).addComponent<engine::ParticleSystem>();
        // World simulation space lets the tests compare particle positions directly with the
        // floor's world height.
        emitter->simulationSpace = engine::SimulationSpace::World;
        emitter->playOnAwake = false;
        // Decals have to outlive the ticks between splats, or the particle counts would mix expiry
        // with emission.
        emitter->startLifetime = 1000;
        auto* s = g.addComponent<PrBloodSplatter>();
        // The emitter reference and the ray points are filled in during this tick; before it they
        // are not ready to use.
        world.tick(kDt);
        return *s;
    }

    engine::BoxCollider& ground(const std::string& tag, int layer, bool trigger = false) {
        engine::GameObject& g = world.createObject("Ground");
        // A box one unit high centred at -0.5 has its top face at y = 0, so a decal's y is its
        // height above the floor.
        g.transform().setPosition({0, -0.5f, 0});
        g.setTag(tag);
        g.setLayer(layer);
        auto* box = g.addComponent<engine::BoxCollider>();
        box->setSize({60, 1, 60});
        box->setIsTrigger(trigger);
        return *box;
    }
};

TEST_F(BloodTest, StartMakesTheRayPointsAndLeavesTheEmitterEmpty) {
    PrBloodSplatter& s = splatter();
    ASSERT_NE(s.particles.get(), nullptr);
    EXPECT_EQ(s.particles->particleCount(), 0);
    ASSERT_NE(s.rayDir.get(), nullptr);
    ASSERT_NE(s.rayTarget.get(), nullptr);
    EXPECT_EQ(s.rayDir->gameObject().name(), "rayDir");
    EXPECT_EQ(s.rayDir->parent(), &s.transform());
    EXPECT_EQ(s.rayTarget->parent(), s.rayDir.get());
    // The two points give the ray its slope: from (0, 1.5, -0.5) to (0, 1, -2.5) it drops 0.5 for
    // 2 units back. Without any spread it meets the floor at z = -6.5, well inside the ground's 30
    // units on that side.
    EXPECT_NEAR((s.rayDir->position() - engine::Vector3(0, 1.5f, -0.5f)).magnitude(), 0, 1e-5f);
    EXPECT_NEAR((s.rayTarget->position() - engine::Vector3(0, 1.0f, -2.5f)).magnitude(), 0, 1e-5f);
}

TEST_F(BloodTest, EachSplatLeavesItsDecalsOnTheLevelGeometry) {
    ground("Untagged", 8);
    PrBloodSplatter& s = splatter();
    s.Splat();
    ASSERT_EQ(s.particles->particleCount(), 5);
    for (const engine::Particle& p : s.particles->particles()) {
        // The accepted heights are 0.025 plus an offset between 0.01 and 0.03, so 0.035 to 0.055
        // above the floor, with a small tolerance.
        EXPECT_GE(p.position.y, 0.025f + 0.01f - 1e-4f);
        EXPECT_LE(p.position.y, 0.025f + 0.03f + 1e-4f);
        EXPECT_LT(p.position.z, 0.0f) << "away from the shot";
        EXPECT_NEAR(p.rotation3D.x, 270.0f, 1e-2f) << "lying on the floor, facing up";
    }
    EXPECT_NEAR(s.finalOrientation.magnitude(), 10.0f, 1e-3f);
    // The count is read for every splat and decals add up: the 5 from the first call plus 3 from
    // this one make 8.
    s.splatNumber = 3;
    s.Splat();
    EXPECT_EQ(s.particles->particleCount(), 8);
}

TEST_F(BloodTest, ASplatThatFindsNoLevelGeometryLeavesNoDecal) {
    struct Case {
        const char* name;
        const char* tag;
        int layer;
        bool trigger;
    };
    // The ground accepted in the test above is untagged, on layer 8 and solid. The enemy row
    // differs from it only in its tag and the layer 9 row only in its layer, so each shows that
    // one condition alone is enough to reject a hit.
    for (const Case& c : {Case{"characters", "Player", 0, false}, Case{"enemies", "Enemy", 8, false},
                          Case{"other layers", "Untagged", 9, false}, Case{"triggers", "Untagged", 0, true}}) {
        SCOPED_TRACE(c.name);
        // Leftovers of the previous case go at once, so its ground cannot be hit and the names are
        // free again. In the first round there is nothing to find.
        if (engine::GameObject* old = world.find("Ground")) world.destroyImmediate(*old);
        if (engine::GameObject* old = world.find("Splatter")) world.destroyImmediate(*old);
        ground(c.tag, c.layer, c.trigger);
        PrBloodSplatter& s = splatter();
        s.Splat();
        EXPECT_EQ(s.particles->particleCount(), 0);
    }
    // Only the ground is removed; the last case's splatter stays, and the check below reads the
    // new one.
    world.destroyImmediate(*world.find("Ground"));
    PrBloodSplatter& s = splatter();
    s.Splat();
    EXPECT_EQ(s.particles->particleCount(), 0) << "nothing to hit";
}

TEST_F(FxTest, ADecalCreatorDropsItsDecalOntoWhatLiesBelow) {
    engine::GameObject& ground = world.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    // The top face is at y = 0 and reaches 10 units to each side, so the makers at x = 0 to 3
    // stand above it and the one at x = 50 does not.
    ground.addComponent<engine::BoxCollider>()->setSize({20, 1, 20});
    engine::GameObject& mesh = world.createObject("Splash");
    mesh.setActive(false);
    for (int i = 0; i < 4; ++i) {
        engine::GameObject& maker = world.createObject("Maker");
        maker.transform().setPosition({static_cast<float>(i), 2, 0});
        maker.transform().setEulerAngles({0, 90, 0});
        maker.addComponent<PrDecalCreator>()->DecalMesh = &mesh;
    }
    engine::GameObject& bare = world.createObject("Bare");
    // Without a mesh there is nothing to clone, so this maker must not add to the count.
    bare.addComponent<PrDecalCreator>();
    engine::GameObject& overVoid = world.createObject("OverVoid");
    overVoid.transform().setPosition({50, 2, 0});
    overVoid.addComponent<PrDecalCreator>()->DecalMesh = &mesh;
    world.tick(kDt);

    std::vector<engine::GameObject*> decals;
    // The final true includes inactive objects, so a clone is counted even if it took over the
    // inactive state of its prototype.
    world.forEachObject([&](engine::GameObject& g) {
        if (g.name() == "Splash(Clone)") decals.push_back(&g);
    }, true);
    ASSERT_EQ(decals.size(), 4u) << "one per maker over the ground";
    for (engine::GameObject* d : decals) {
        engine::Transform& t = d->transform();
        EXPECT_EQ(t.parent(), &ground.transform());
        EXPECT_NEAR(t.position().y, 0.05f, 1e-4f);
        const float turn = std::fabs(std::remainder(t.eulerAngles().y - 90.0f, 360.0f));
        EXPECT_LE(turn, 180.0f + 1e-3f);
        // World scale is what counts here. The ground's size belongs to its collider and not to
        // its transform, so hanging the decal under it does not stretch the 1 to 2 range.
        for (float axis : {t.lossyScale().x, t.lossyScale().y, t.lossyScale().z}) {
            EXPECT_GE(axis, 1.0f - 1e-4f);
            EXPECT_LE(axis, 2.0f + 1e-4f);
        }
    }
}

TEST_F(FxTest, AnUndeclaredLayerIsAnErrorNamingTheObjectAndChangesNothing) {
    engine::GameObject& g = world.createObject("Corpse");
    // Starting on layer 3 proves that the first call really moves the object to 10, the number the
    // fixture gives the dead character layer. The unknown name must then leave that 10 in place.
    g.setLayer(3);
    fx::setLayer(g, fx::kDeadCharacterLayer);
    EXPECT_EQ(g.layer(), 10);
    fx::setLayer(g, "Ghosts");
    EXPECT_EQ(g.layer(), 10);
    EXPECT_TRUE(world.log().contains("unknown layer \"Ghosts\" for Corpse"));
}

}  // namespace
}  // namespace fx_test
