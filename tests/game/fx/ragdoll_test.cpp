/*
 * Follows a character's body from its inert state in life through death: bones become simulated, a
 * push or blast moves them, the carried weapon drops and the whole freezes again after a time.
 * Characters are assembled inactive and then activated, and a tick lets the ragdoll collect its
 * bones, weapon and particle systems before the tests act on it. Gravity is off, so speeds come
 * from the forces under test. Objects are found by name, which is why repeated cases first destroy
 * what the last one left.
 */
#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "fx_fixture.h"
#include "game/data/messages.h"
#include "game/fx/character_ragdoll.h"
#include "game/fx/destroy_timer.h"

namespace fx_test {
namespace {

// What the ragdoll drops: any weapon component.
struct TestWeapon : engine::Component, fx::CarriedWeapon {
    // The type has no fields to describe, but it is registered with the engine below and so
    // provides this hook.
    static void reflect(engine::TypeBuilder<TestWeapon>&) {}
};

class RagdollTest : public FxTest {
protected:
    RagdollTest() {
        // The fixture is constructed anew for each test, while a static is initialised once per
        // process, so the type is registered a single time.
        static const bool once = [] {
            engine::registerType<TestWeapon>("FxTestWeapon");
            return true;
        }();
        (void)once;
        // Without gravity a bone at rest stays at rest, so the velocity checks measure only the
        // push or the blast.
        physics.setGravity(engine::Vector3::zero());
    }

    engine::GameObject& bone(const std::string& name, engine::GameObject& parent, const engine::Vector3& local) {
        engine::GameObject& g = child(name, parent, local);
        g.addComponent<engine::SphereCollider>()->setRadius(0.15f);
        g.addComponent<engine::Rigidbody>();
        return g;
    }

    // A soldier at the origin: hips, spine (jointed to the hips), head, a bone that shares the
    // soldier's own name, a rifle in the hand and a gore emitter.
    PrCharacterRagdoll& soldier(bool deactivateAtStart = true) {
        engine::GameObject& root = world.createObject("Soldier");
        // Kept inactive while it is built, so that the ragdoll starts on the complete hierarchy
        // with its flag already set.
        root.setActive(false);
        root.addComponent<engine::Animator>();
        engine::GameObject& hips = bone("Hips", root, {0, 1, 0});
        engine::GameObject& spine = bone("Spine", hips, {0, 0.4f, 0});
        spine.addComponent<engine::CharacterJoint>()->setConnectedBody(hips.getComponent<engine::Rigidbody>());
        bone("Head", spine, {0, 0.5f, 0});
        bone("Soldier", root, {0, 0.2f, 0});
        engine::GameObject& rifle = child("Rifle", root, {0.4f, 1.2f, 0.3f});
        rifle.addComponent<engine::BoxCollider>();
        rifle.addComponent<TestWeapon>();
        child("Gore", root, {0, 1, 0}).addComponent<engine::ParticleSystem>()->playOnAwake = false;
        auto* ragdoll = root.addComponent<PrCharacterRagdoll>();
        ragdoll->DeactivateAtStart = deactivateAtStart;
        root.setActive(true);
        world.tick(kDt);
        return *ragdoll;
    }

    // The object and its body must exist, as neither pointer is checked. The name Soldier is
    // shared by the root and a bone, so it is not a usable argument here.
    engine::Rigidbody& body(const std::string& name) { return *world.find(name)->getComponent<engine::Rigidbody>(); }
};

TEST_F(RagdollTest, StartKeepsTheBonesInertOnTheDeadLayerAndTheWeaponOnItsOwn) {
    PrCharacterRagdoll& r = soldier();
    // The four bodies belong to Hips, Spine, Head and the bone called Soldier. The last keeps its
    // slot but the slot is empty, so code walking the list has to expect null.
    ASSERT_EQ(r.ragdollBones.size(), 4u) << "one slot per rigid body";
    EXPECT_EQ(r.ragdollBones[0].get(), world.find("Hips"));
    EXPECT_EQ(r.ragdollBones[1].get(), world.find("Spine"));
    EXPECT_EQ(r.ragdollBones[2].get(), world.find("Head"));
    EXPECT_EQ(r.ragdollBones[3].get(), nullptr) << "the bone named like the soldier stays out";
    // The path is needed because the plain name also fits the root. This bone is left out, so it
    // keeps layer 0 and stays simulated.
    EXPECT_EQ(world.find("Soldier/Soldier")->layer(), 0);
    EXPECT_FALSE(world.find("Soldier/Soldier")->getComponent<engine::Rigidbody>()->isKinematic());
    for (const char* name : {"Hips", "Spine", "Head"}) {
        SCOPED_TRACE(name);
        engine::GameObject* b = world.find(name);
        EXPECT_EQ(b->layer(), 10);
        EXPECT_FALSE(b->getComponent<engine::Collider>()->enabled());
        EXPECT_TRUE(b->getComponent<engine::Rigidbody>()->isKinematic());
    }
    EXPECT_TRUE(world.find("Spine")->getComponent<engine::CharacterJoint>()->enableProjection());
    ASSERT_EQ(r.weaponObject.get(), &world.find("Rifle")->transform());
    // The numbers are those declared in the fixture: 11 for weapons and 10 for the dead bones
    // above.
    EXPECT_EQ(world.find("Rifle")->layer(), 11);
    EXPECT_FALSE(world.find("Rifle")->getComponent<engine::Collider>()->enabled());
    ASSERT_EQ(r.VFXParticles.size(), 1u);
    EXPECT_EQ(&r.VFXParticles[0]->gameObject(), world.find("Gore"));
}

TEST_F(RagdollTest, WithoutDeactivationAtStartTheBonesStaySimulated) {
    soldier(false);
    EXPECT_FALSE(body("Head").isKinematic());
    EXPECT_TRUE(world.find("Head")->getComponent<engine::Collider>()->enabled());
    EXPECT_EQ(world.find("Rifle")->layer(), 14) << "the weapon stays with the live character";
}

TEST_F(RagdollTest, APushGoesToTheTargetOrTheNearestBoneAndTheWeaponDrops) {
    struct Case {
        const char* name;
        engine::Vector3 position;
        const char* target;  // null: the nearest bone within 200
        const char* pushed;
    };
    // With the offsets added up, Hips are at height 1, Spine at 1.4 and Head at 1.9. A hit at 1.95
    // is therefore nearest to Head, while one at 250 is 248.1 away even from Head and falls back
    // to the first bone. Gore carries only a particle system, so as a target it has no body to
    // push.
    const Case cases[] = {
        {"nearest bone", {0, 1.95f, 0.2f}, nullptr, "Head"},
        {"nothing within 200 goes to bone 0", {0, 250, 0}, nullptr, "Hips"},
        {"a given target", {0, 1.95f, 0}, "Spine", "Spine"},
        {"a target without a body leaves it to the nearest bone", {0, 1.95f, 0.2f}, "Gore", "Head"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rifle was detached when the previous soldier died, so destroying the soldier does
        // not remove it; both go by name.
        for (const char* name : {"Soldier", "Rifle"}) {
            if (engine::GameObject* g = world.find(name)) world.destroyImmediate(*g);
        }
        PrCharacterRagdoll& r = soldier();
        engine::Transform* target = c.target ? &world.find(c.target)->transform() : nullptr;
        r.SetForceToRagdoll(c.position, {30, 0, 0}, target);
        EXPECT_TRUE(r.active);
        EXPECT_FALSE(world.find("Soldier")->getComponent<engine::Animator>()->enabled());
        for (const char* name : {"Hips", "Spine", "Head"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(body(name).isKinematic());
            EXPECT_TRUE(world.find(name)->getComponent<engine::Collider>()->enabled());
            const bool pushed = std::string(name) == c.pushed;
            // No tick lies between the push and this check, so the force has to act within the
            // call. The other bones must stay below 1 even where a joint links them to the pushed
            // one.
            if (pushed) EXPECT_GT(body(name).velocity().x, 1.0f);
            else EXPECT_LT(body(name).velocity().x, 1.0f);
        }
        engine::GameObject& rifle = *world.find("Rifle");
        EXPECT_EQ(rifle.transform().parent(), nullptr);
        ASSERT_NE(rifle.getComponent<engine::Rigidbody>(), nullptr);
        EXPECT_TRUE(rifle.getComponent<engine::Collider>()->enabled());
        EXPECT_GT(rifle.getComponent<engine::Rigidbody>()->velocity().x, 0.0f) << "a tenth of the push";
        ASSERT_NE(rifle.getComponent<PrDestroyTimer>(), nullptr);
    }
    // 55 ticks of 0.02 make 1.1 seconds, just past the dropped weapon's one second.
    world.run(55, kDt);
    EXPECT_EQ(world.find("Rifle"), nullptr) << "the dropped weapon goes after a second";
}

TEST_F(RagdollTest, APushToleratesBonesThatAreGone) {
    PrCharacterRagdoll& r = soldier();
    // With Head gone, the nearest bone to the hit at 1.95 is Spine, 0.55 below it. The slot and
    // the weapon reference still exist but lead to nothing.
    world.destroyImmediate(*world.find("Head"));
    world.destroyImmediate(*world.find("Rifle"));
    r.SetForceToRagdoll({0, 1.95f, 0}, {30, 0, 0}, nullptr);
    world.tick(kDt);
    EXPECT_GT(body("Spine").velocity().x, 1.0f) << "the nearest bone still there";
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);

    for (const auto& slot : r.ragdollBones) {
        // Tested in each round, since some slots are already empty and Hips, destroyed first, is
        // the parent of Spine.
        if (slot) world.destroyImmediate(*slot);
    }
    // Out of range of everything, the push falls back to the first slot, which is now empty too;
    // it has to end without an error.
    r.SetForceToRagdoll({0, 250, 0}, {30, 0, 0}, nullptr);
    world.tick(kDt);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

TEST_F(RagdollTest, TheWeaponDroppedIsTheOneInTheHandAtDeath) {
    PrCharacterRagdoll& r = soldier();
    engine::GameObject& rifle = *world.find("Rifle");
    rifle.setActive(false);  // holstered
    // Added after the start, when the rifle had already been picked, so the weapon must be looked
    // up again when the ragdoll is activated.
    engine::GameObject& pistol = child("Pistol", *world.find("Soldier"), {0.4f, 1.2f, 0.3f});
    pistol.addComponent<TestWeapon>();
    r.ActivateRagdoll();
    EXPECT_EQ(r.weaponObject.get(), &pistol.transform());
    EXPECT_EQ(pistol.transform().parent(), nullptr);
    EXPECT_NE(pistol.getComponent<engine::Rigidbody>(), nullptr);
    EXPECT_EQ(rifle.transform().parent(), &world.find("Soldier")->transform()) << "the holstered one stays";
}

TEST_F(RagdollTest, TheRagdollFreezesAfterItsTime) {
    PrCharacterRagdoll& r = soldier();
    r.ragdollTimer = 1;
    r.ActivateRagdoll();
    // 45 ticks are 0.9 seconds, still inside the one-second limit; the 10 further ticks bring it
    // to 1.1, and the bones are inert again.
    world.run(45, kDt);
    EXPECT_TRUE(r.active);
    EXPECT_FALSE(body("Hips").isKinematic());
    world.run(10, kDt);
    EXPECT_FALSE(r.active);
    EXPECT_FLOAT_EQ(r.activeRagdollTimer, 0);
    EXPECT_TRUE(body("Hips").isKinematic());
    EXPECT_FALSE(world.find("Hips")->getComponent<engine::Collider>()->enabled());
}

TEST_F(RagdollTest, AnExplosiveDeathBlowsTheBonesApartAndPlaysTheGore) {
    engine::GameObject& gibs = world.createObject("Gibs");
    gibs.setActive(false);
    engine::GameObject& left = bone("Left", gibs, {-0.5f, 0, 0});
    engine::GameObject& right = bone("Right", gibs, {0.5f, 0, 0});
    child("Gore", gibs, {0, 0, 0}).addComponent<engine::ParticleSystem>()->playOnAwake = false;
    gibs.addComponent<PrCharacterRagdoll>()->DeactivateAtStart = false;
    // As a dying character does: activate the body and send the blast at once, before its start.
    gibs.setActive(true);
    // The blast centre lies between the pieces and 0.25 below them, so Left is thrown towards -x,
    // Right towards +x and both upwards. No tick has run since activation, so the handler cannot
    // count on the start having gathered the bones.
    gibs.sendMessage(kSetExplosiveForce, engine::Vector3{0, -0.25f, 0});
    EXPECT_TRUE(world.find("Gore")->getComponent<engine::ParticleSystem>()->isPlaying());
    world.tick(kDt);
    EXPECT_LT(left.getComponent<engine::Rigidbody>()->velocity().x, -1.0f);
    EXPECT_GT(right.getComponent<engine::Rigidbody>()->velocity().x, 1.0f);
    EXPECT_GT(right.getComponent<engine::Rigidbody>()->velocity().y, 0.0f) << "lifted";
    // The bones move to the dead layer even though deactivation at start is off.
    EXPECT_EQ(left.layer(), 10);
}

}  // namespace
}  // namespace fx_test
