/*
 * Pins down which objects hear trigger and collision callbacks, how often and in what order. Small
 * components on zones, bodies and colliders note each call, and a test moves, creates or destroys
 * objects between steps and compares the whole list, so an extra call fails as well as a missing
 * one. An overlap gives enter in its first step and stay in later ones; exit comes when the two
 * part, but not when one side is destroyed or switched off. The lists keep growing, so a test
 * clears them before it measures another phase.
 */
#include "physics_fixture.h"

namespace engine::testing {
namespace {

// Writes what it receives as "kind:OtherObject" lines.
struct Recorder : Component {
    std::vector<std::string> events;
    // Each collision is copied so that its contacts can be examined after the step is over.
    std::vector<Collision> collisions;
    bool destroyOtherOnEnter = false;

    void onTriggerEnter(Collider& c) override {
        events.push_back("enter:" + c.gameObject().name());
        // This has to come last: the name is read before it, since the collider is gone
        // afterwards.
        if (destroyOtherOnEnter) world().destroyImmediate(c.gameObject());
    }
    void onTriggerStay(Collider& c) override { events.push_back("stay:" + c.gameObject().name()); }
    void onTriggerExit(Collider& c) override { events.push_back("exit:" + c.gameObject().name()); }
    void onCollisionEnter(const Collision& c) override {
        events.push_back("collide:" + c.gameObject->name());
        collisions.push_back(c);
    }
};

using Strings = std::vector<std::string>;

// Counts its start and its frames.
struct FrameCount : Component {
    int starts = 0;
    int updates = 0;
    void start() override { ++starts; }
    void update() override { ++updates; }
};

// Makes a counting object when something enters it, as a pickup spawns its effect.
struct SpawnsOnEnter : Component {
    Ref<GameObject> made;
    void onTriggerEnter(Collider&) override { made = &world().createObject("Made"); made->addComponent<FrameCount>(); }
};

class Callbacks : public PhysicsTest {
protected:
    // A static trigger box at the origin, 2 m wide.
    Recorder& zone() {
        BoxCollider& z = box("Zone", {0, 0, 0}, {2, 2, 2});
        z.setIsTrigger(true);
        return *z.gameObject().addComponent<Recorder>();
    }
    // A kinematic body whose collider sits on a child object.
    GameObject& player(const Vector3& at) {
        GameObject& p = object("Player", at);
        p.addComponent<Rigidbody>()->setIsKinematic(true);
        GameObject& feet = world.createObject("Feet");
        // Passing false keeps the local position, so the feet sit where the player is; otherwise
        // they would stay at the world origin, inside the zone.
        feet.transform().setParent(&p.transform(), false);
        feet.addComponent<SphereCollider>()->setRadius(0.4f);
        return p;
    }
};

TEST_F(Callbacks, TriggersReportEnterStayAndExitToTheTriggerAndTheOtherBody) {
    Recorder& z = zone();
    GameObject& p = player({-5, 0, 0});
    Recorder& onBody = *p.addComponent<Recorder>();
    Recorder& onFeet = *p.transform().child(0)->gameObject().addComponent<Recorder>();
    onBody.setEnabled(false);  // disabled components still hear trigger callbacks

    steps(1);
    EXPECT_TRUE(z.events.empty());
    p.transform().setPosition({0.5f, 0, 0});
    // The first of these steps gives enter and the other two give stay, so the step of entry has
    // no stay of its own. After the jump out, one step gives exit and the next gives nothing.
    steps(3);
    p.transform().setPosition({5, 0, 0});
    steps(2);
    EXPECT_EQ(z.events, (Strings{"enter:Feet", "stay:Feet", "stay:Feet", "exit:Feet"}));
    EXPECT_EQ(onBody.events, (Strings{"enter:Zone", "stay:Zone", "stay:Zone", "exit:Zone"}));
    // The solid side is reported to the object that has the body, not to the child holding the
    // collider, although the zone is told that child's name.
    EXPECT_TRUE(onFeet.events.empty());
}

TEST_F(Callbacks, ATriggerOnABodyChangesSizeInPlaceAndLeavesTheBodyAlone) {
    GameObject& walker = object("Walker", {0, 0.5f, 0});
    walker.addComponent<SphereCollider>()->setRadius(0.5f);
    auto* body = walker.addComponent<Rigidbody>();
    body->setUseGravity(false);
    GameObject& noise = world.createObject("Noise");
    noise.transform().setParent(&walker.transform(), false);
    auto* sphere = noise.addComponent<SphereCollider>();
    sphere->setIsTrigger(true);
    sphere->setRadius(0.5f);
    Recorder& heard = *noise.addComponent<Recorder>();
    box("Listener", {6, 0.5f, 0});
    steps(1);
    // A sleeping body wakes whenever it is rebuilt: it stays asleep while its trigger grows.
    body->sleep();
    for (int i = 1; i <= 10; ++i) {
        // The listener's near face is 5.5 m away. The radius is 5.3 at i = 8, 5.9 at i = 9 and 6.5
        // at i = 10, so the last two rounds give one enter and one stay.
        sphere->setRadius(0.5f + 0.6f * static_cast<float>(i));
        steps(1);
        EXPECT_TRUE(body->isSleeping()) << "at radius " << sphere->radius();
    }
    EXPECT_EQ(heard.events, (Strings{"enter:Listener", "stay:Listener"}));
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 50, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider, sphere);
    EXPECT_NEAR(hit.point.y, 7.0f, 1e-3f);
    // Made solid, it is part of the body again: the wall it overlaps pushes the body away.
    sphere->setIsTrigger(false);
    // The solid sphere reaches 1 m into the box, which has no body and cannot give way, so the
    // walker has to move towards −x.
    steps(5);
    EXPECT_LT(walker.transform().position().x, -0.01f);
}

TEST_F(Callbacks, WhatATriggerCallbackCreatesStartsInTheNextFrame) {
    BoxCollider& z = box("Zone", {0, 0, 0}, {2, 2, 2});
    z.setIsTrigger(true);
    auto* spawner = z.gameObject().addComponent<SpawnsOnEnter>();
    GameObject& p = player({-5, 0, 0});
    steps(1);
    p.transform().setPosition({0.5f, 0, 0});
    steps(1);
    ASSERT_TRUE(spawner->made);
    auto* made = spawner->made->getComponent<FrameCount>();
    // The object must neither start nor update in the frame whose callback made it; one more frame
    // then gives exactly one of each.
    EXPECT_EQ(made->starts, 0);
    EXPECT_EQ(made->updates, 0);
    steps(1);
    EXPECT_EQ(made->starts, 1);
    EXPECT_EQ(made->updates, 1);
}

TEST_F(Callbacks, StayComesOncePerPhysicsStepAndNotWhilePaused) {
    Recorder& z = zone();
    player({0, 0, 0});
    steps(1);
    z.events.clear();
    // One frame of 0.04 s holds two fixed steps, so stay comes twice. At time scale 0 below,
    // frames still run but no fixed step does.
    world.tick(2 * kStep);
    EXPECT_EQ(z.events, (Strings{"stay:Feet", "stay:Feet"}));
    z.events.clear();
    world.setTimeScale(0);
    world.run(5, kStep);
    EXPECT_TRUE(z.events.empty());
}

TEST_F(Callbacks, OnlyATriggerAndASolidColliderWithABodyOrControllerPair) {
    constexpr int kGhost = 12;
    physics.ignoreLayerCollision(kGhost, 0);
    struct Case {
        const char* what;
        bool pairs;
        void (*place)(Callbacks&);
    };
    const Case cases[] = {
        {"static solid", false, [](Callbacks& t) { t.box("Other", {0, 0, 0}); }},
        {"kinematic solid", true,
         [](Callbacks& t) { t.box("Other", {0, 0, 0}).gameObject().addComponent<Rigidbody>()->setIsKinematic(true); }},
        {"dynamic solid", true,
         [](Callbacks& t) { t.box("Other", {0, 0, 0}).gameObject().addComponent<Rigidbody>()->setUseGravity(false); }},
        {"character controller", true, [](Callbacks& t) { t.object("Other", {0, 0, 0}).addComponent<CharacterController>(); }},
        {"trigger with a body", false,
         [](Callbacks& t) {
             BoxCollider& b = t.box("Other", {0, 0, 0});
             b.setIsTrigger(true);
             b.gameObject().addComponent<Rigidbody>()->setIsKinematic(true);
         }},
        {"body on a layer that ignores the trigger's", false,
         [](Callbacks& t) {
             BoxCollider& b = t.box("Other", {0, 0, 0}, Vector3::one(), kGhost);
             b.gameObject().addComponent<Rigidbody>()->setIsKinematic(true);
         }},
    };
    for (const Case& c : cases) {
        Recorder& z = zone();
        c.place(*this);
        steps(2);
        // Two steps give a pair its enter and one stay, hence 2 events.
        EXPECT_EQ(z.events.size(), c.pairs ? 2u : 0u) << c.what;
        world.destroyImmediate(z.gameObject());
        // Each case has to name its object Other, or this lookup has nothing to find. A leftover
        // would also overlap the next case's zone.
        world.destroyImmediate(*world.find("Other"));
    }

    // A trigger moving with a body meets static geometry, but not its own body's colliders.
    box("Wall", {0, 0, 0});
    GameObject& p = player({0, 0, 0});
    GameObject& noise = world.createObject("Noise");
    noise.transform().setParent(&p.transform(), false);
    noise.addComponent<SphereCollider>()->setIsTrigger(true);
    Recorder& heard = *noise.addComponent<Recorder>();
    // The trigger overlaps both the wall and the player's own feet, and only the wall may be
    // reported.
    steps(1);
    EXPECT_EQ(heard.events, (Strings{"enter:Wall"}));
}

TEST_F(Callbacks, NoExitWhenTheOtherSideIsDestroyedOrDeactivated) {
    Recorder& z = zone();
    GameObject& a = player({0.5f, 0, 0});
    a.setName("A");
    GameObject& b = player({-0.5f, 0, 0});
    b.setName("B");
    a.transform().child(0)->gameObject().setName("FeetA");
    b.transform().child(0)->gameObject().setName("FeetB");
    steps(1);
    EXPECT_EQ(z.events, (Strings{"enter:FeetA", "enter:FeetB"}));
    z.events.clear();
    world.destroy(a);
    b.setActive(false);
    steps(3);
    // A stays until its destruction at the end of the frame; nothing says it left.
    EXPECT_EQ(z.events, (Strings{"stay:FeetA"}));
    z.events.clear();
    // The earlier overlap was forgotten when B was switched off, so coming back counts as a new
    // entry and not as a stay.
    b.setActive(true);
    steps(1);
    EXPECT_EQ(z.events, (Strings{"enter:FeetB"}));
}

TEST_F(Callbacks, AHandlerMayDestroyTheOtherSide) {
    Recorder& z = zone();
    z.destroyOtherOnEnter = true;
    GameObject& p = player({0, 0, 0});
    Recorder& onBody = *p.addComponent<Recorder>();
    steps(3);
    EXPECT_EQ(z.events, (Strings{"enter:Feet"}));
    // The zone is told first and destroys the feet, so the body's half of the same pair must be
    // dropped instead of being handed a dead collider.
    EXPECT_TRUE(onBody.events.empty());
    EXPECT_EQ(p.transform().childCount(), 0);
    EXPECT_EQ(world.log().count(LogLevel::Error), 0);
}

TEST_F(Callbacks, CollisionEnterComesOnceWithNormalsOutOfTheOtherSide) {
    BoxCollider& ground = floor();
    Recorder& onGround = *ground.gameObject().addComponent<Recorder>();
    GameObject& crate = object("Crate", {0, 1, 0});
    crate.addComponent<BoxCollider>();
    auto* body = crate.addComponent<Rigidbody>();
    Recorder& onCrate = *crate.addComponent<Recorder>();
    steps(100);
    ASSERT_EQ(onCrate.events, (Strings{"collide:Floor"}));
    ASSERT_EQ(onGround.events, (Strings{"collide:Crate"}));

    // This refers into the recorder's vector, which may move its contents when the crate lands
    // again, so use it only before the second drop.
    const Collision& hitFloor = onCrate.collisions[0];
    EXPECT_EQ(hitFloor.collider, &ground);
    // The floor has no body, so transform falls back to that of its collider.
    EXPECT_EQ(hitFloor.rigidbody, nullptr);
    EXPECT_EQ(hitFloor.transform, &ground.transform());
    ASSERT_FALSE(hitFloor.contacts.empty());
    for (const ContactPoint& cp : hitFloor.contacts) {
        EXPECT_TRUE(near(cp.normal, Vector3::up(), 1e-3f));
        EXPECT_NEAR(cp.point.y, 0, 0.02f);
        EXPECT_EQ(cp.thisCollider, crate.getComponent<BoxCollider>());
    }
    // The same sign as a ray's hit normal on the floor.
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({5, 1, 5}, Vector3::down(), hit));
    EXPECT_GT(Vector3::dot(hit.normal, hitFloor.contacts[0].normal), 0.99f);

    const Collision& hitCrate = onGround.collisions[0];
    EXPECT_EQ(hitCrate.rigidbody, body);
    EXPECT_EQ(hitCrate.transform, &crate.transform());
    ASSERT_FALSE(hitCrate.contacts.empty());
    EXPECT_TRUE(near(hitCrate.contacts[0].normal, Vector3::down(), 1e-3f));

    // Lifted off and dropped again: a new contact.
    crate.transform().setPosition({0, 1, 0});
    // The teleport lifts the crate's underside half a metre off the floor, which ends the contact.
    // In 1.2 s it lands again, and that adds exactly one event.
    steps(60);
    EXPECT_EQ(onCrate.events.size(), 2u);
}

}  // namespace
}  // namespace engine::testing
