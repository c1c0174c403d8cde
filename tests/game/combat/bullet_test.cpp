/*
 * Fires PrBullet shots and grenades into small worlds and checks who is hit, what they are sent
 * and what the shot leaves behind. A typical test places targets or walls, steps frames of kDt and
 * then reads the messages that the fighters wrote to the shared journal under their object's name.
 * Names therefore have to differ within a test, or the journal has to be cleared between cases.
 * The fixture's bullets fly one metre a frame along +Z, so distances translate directly into frame
 * counts. Spawned effects are recognised by the "(Clone)" suffix.
 */
#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "engine/render/line_renderer.h"
#include "game/fx/mark_budget.h"

namespace combat_test {
namespace {

using Messages = std::vector<std::string>;

class BulletTest : public CombatTest {};

TEST_F(BulletTest, DirectHitSendsTheSequenceInOrder) {
    struct Case {
        std::string tag;
        bool blood;
        Messages expected;
    };
    // Characters are told the shooter's team first, destroyables are not. The blood flag only
    // selects the last message, ApplyDamage or ApplyDamageNoVFX.
    const std::vector<Case> cases = {
        {"Enemy", true, {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamage"}},
        {"Enemy", false, {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamageNoVFX"}},
        {"AIPlayer", true, {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamage"}},
        {"Player", false, {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamageNoVFX"}},
        {"Destroyable", true, {"BulletPos", "ApplyTempMod", "ApplyDamage"}},
        {"Destroyable", false, {"BulletPos", "ApplyTempMod", "ApplyDamageNoVFX"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + (c.blood ? " with blood" : " without blood"));
        journal().clear();
        // Targets of earlier cases stay in the world, so each case gets its own lane 10 m further
        // along x. The increment comes after the use: the first target is T1 at x = 0.
        const float x = 10.0f * n++;
        engine::GameObject& fx = world.createObject("BloodFX");
        fx.setActive(false);
        // The teams are always opposed: a Player target is on team 0 and shot by team 1, the
        // others are on team 1 and shot by team 0.
        engine::GameObject& t = target(std::string("T").append(std::to_string(n)), c.tag, {x, 0, 3}, c.tag == "Player" ? 0 : 1);
        if (auto* f = t.getComponent<TestFighter>()) f->damageEffect = &fx;
        PrBullet& b = bullet({x, 0, 0}, c.tag == "Player" ? 1 : 0);
        b.generatesBloodDamage = c.blood;
        // Three frames cover 3 m, enough to pass the front of the target's 1 m box at z = 2.5.
        world.run(3, kDt);
        EXPECT_EQ(received(t.name()), c.expected);
        EXPECT_TRUE(b.alreadyDestroyed);
        const bool effectShown = count("BloodFX(Clone)") == 1;
        EXPECT_EQ(effectShown, c.blood && c.tag != "Destroyable");
        // The target's own effect replaces the bullet's default impact effect, so exactly one of
        // the two applies.
        EXPECT_EQ(b.UseDefaultImpactFX, !effectShown);
        // Removes the copies, inactive ones included, so that the next case counts from zero. The
        // tick afterwards gives the destruction a frame to take effect.
        world.forEachObject([&](engine::GameObject& g) {
            if (g.name() == "BloodFX(Clone)") world.destroy(g);
        }, true);
        world.tick(kDt);
    }
}

TEST_F(BulletTest, AShotHoldsStillWhileTimeIsStoppedAndGoesOnAfter) {
    engine::GameObject& t = target("Far", "Enemy", {0, 0, 6}, 1);
    PrBullet& b = bullet({0, 0, 0}, 0);
    world.tick(kDt);
    const engine::Vector3 before = b.transform().position();
    world.setTimeScale(0);
    world.run(20, kDt);
    // An exact comparison: with the time scale at 0, twenty frames must not move the shot at all.
    EXPECT_EQ(b.transform().position(), before);
    EXPECT_TRUE(received(t.name()).empty());
    world.setTimeScale(1);
    world.run(20, kDt);
    EXPECT_FALSE(received(t.name()).empty());
}

TEST_F(BulletTest, SameTeamTargetGetsNothingButTheShotStillEnds) {
    engine::GameObject& impact = world.createObject("Impact");
    impact.setActive(false);
    engine::GameObject& t = target("Ally", "Enemy", {0, 0, 3}, 1);
    PrBullet& b = bullet({0, 0, 0}, 1);
    b.DefaultImpactFX = &impact;
    world.run(3, kDt);
    // A hit on the shot's own team sends nothing, yet the shot is used up and shows its default
    // impact effect as on any other surface.
    EXPECT_TRUE(received(t.name()).empty());
    EXPECT_FALSE(b.gameObject().activeSelf());
    EXPECT_EQ(count("Impact(Clone)"), 1);
}

TEST_F(BulletTest, RayIgnoresBulletsAndCameraButStopsAtWalls) {
    engine::GameObject& other = target("OtherShot", "Bullets", {0, 0, 1.5f}, 0);
    (void)other;
    engine::GameObject& cam = target("Cam", "MainCamera", {5, 0, 1.5f}, 0);
    (void)cam;
    PrBullet& throughShot = bullet({0, 0, 0}, 0);
    PrBullet& throughCam = bullet({5, 0, 0}, 0);
    // The wall spans x = 8 to 12 and its near face is at z = 1.9. The two boxes in the other lanes
    // reach from z = 1 to 2, the same stretch, so only the tags explain why those shots fly on.
    wall("Wall", {10, 0, 2});
    PrBullet& atWall = bullet({10, 0, 0}, 0);
    world.tick(kDt);
    EXPECT_FALSE(throughShot.alreadyDestroyed);
    EXPECT_FALSE(throughCam.alreadyDestroyed);
    EXPECT_TRUE(atWall.alreadyDestroyed);
}

TEST_F(BulletTest, ExplosionHitsEveryOpposingColliderInRangeOncePerCollider) {
    engine::GameObject& enemy = target("Enemy", "Enemy", {0, 0, 4}, 1);
    // A child with its own collider and fighter. It spans x = 0.6 to 1.0, beside the parent's box
    // and off the rocket's path, so only the blast can reach it. Parent and child each get one
    // full sequence, and neither gets the other's.
    engine::GameObject& arm = world.createObject("EnemyArm");
    arm.transform().setParent(&enemy.transform());
    arm.transform().setLocalPosition({0.8f, 0, 0});
    arm.setTag("Enemy");
    arm.addComponent<engine::SphereCollider>()->setRadius(0.2f);
    arm.addComponent<TestFighter>()->team = 1;
    // Team 2 against the rocket's team 0: any different team counts as opposing, not just team 1.
    engine::GameObject& foe = target("Foe", "Player", {2, 0, 4}, 2);
    engine::GameObject& friendPlayer = target("Friend", "Player", {-2, 0, 4}, 0);
    engine::GameObject& far = target("Far", "Enemy", {0, 0, 12}, 1);
    wall("Wall", {0, 0, 5});
    PrBullet& rocket = bullet({0, 0, 2}, 0);
    rocket.RadialDamage = true;
    rocket.gameObject().addComponent<engine::SphereCollider>()->setRadius(0.1f);
    world.tick(kDt);
    ASSERT_TRUE(rocket.alreadyDestroyed);
    const Messages full = {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamage"};
    EXPECT_EQ(received("Enemy"), full);
    EXPECT_EQ(received("EnemyArm"), full);
    EXPECT_EQ(received(foe.name()), full);
    EXPECT_TRUE(received(friendPlayer.name()).empty());
    EXPECT_TRUE(received(far.name()).empty());
    // The rocket's own collider is switched off once it has exploded.
    EXPECT_FALSE(rocket.getComponent<engine::SphereCollider>()->enabled());
}

TEST_F(BulletTest, GrenadeFriendlyFireAndPushes) {
    for (bool friendly : {true, false}) {
        SCOPED_TRACE(friendly ? "friendly fire" : "no friendly fire");
        // A separate world for each pass keeps the reused names and the velocities of one pass out
        // of the other.
        engine::World w;
        journal().clear();
        auto& phys = w.service<engine::PhysicsWorld>();
        // Without gravity, any velocity measured below comes from the blast.
        phys.setGravity(engine::Vector3::zero());
        auto place = [&](const std::string& name, const std::string& tag, float x, int team) -> engine::GameObject& {
            engine::GameObject& g = w.createObject(name);
            g.transform().setPosition({x, 0, 0});
            g.setTag(tag);
            g.addComponent<engine::SphereCollider>()->setRadius(0.3f);
            g.addComponent<engine::Rigidbody>();
            g.addComponent<TestFighter>()->team = team;
            return g;
        };
        engine::GameObject& thrower = place("Thrower", "Player", 1, 0);
        engine::GameObject& ally = place("Ally", "AIPlayer", -1, 1);
        engine::GameObject& crate = place("Crate", "Destroyable", 0.001f, 1);
        // The four bodies end up 1 m from the grenade's axis, which hangs 0.5 m higher, so all are
        // about 1.12 m away. Differences in the results come from tag and friendly fire, not from
        // distance.
        crate.transform().setPosition({0, 0, 1});
        engine::GameObject& enemy = place("Foe", "Enemy", 0, 1);
        enemy.transform().setPosition({0, 0, -1});
        engine::GameObject& g = w.createObject("Grenade");
        g.transform().setPosition({0, 0.5f, 0});
        auto* grenade = g.addComponent<PrBullet>();
        g.addComponent<engine::SphereCollider>()->setRadius(0.1f);
        g.addComponent<engine::Rigidbody>()->setIsKinematic(true);
        grenade->isGrenade = true;
        grenade->usePooling = false;
        grenade->UsePhysicsToTranslate = true;
        // A timer of 0 makes the grenade go off on the first tick.
        grenade->explodeTimer = 0;
        grenade->friendlyFire = friendly;
        grenade->Damage = 50;
        w.tick(kDt);
        const Messages character = {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamage"};
        EXPECT_EQ(received("Thrower"), friendly ? character : Messages{});
        EXPECT_EQ(received("Ally"), character);
        EXPECT_EQ(received("Crate"), (Messages{"BulletPos", "ApplyTempMod", "ApplyDamage"}));
        EXPECT_EQ(received("Foe"), character);
        w.tick(kDt);
        // Without pooling the grenade is destroyed, and it is gone one frame after the blast.
        EXPECT_EQ(w.find("Grenade"), nullptr);
        EXPECT_GT(ally.getComponent<engine::Rigidbody>()->velocity().magnitude(), 0.0f);
        EXPECT_GT(crate.getComponent<engine::Rigidbody>()->velocity().magnitude(), 0.0f);
        // Damage and push follow separate rules. The thrower gets both or neither, depending on
        // friendlyFire, while the enemy is damaged but never pushed.
        EXPECT_EQ(thrower.getComponent<engine::Rigidbody>()->velocity().magnitude() > 0.0f, friendly);
        EXPECT_EQ(enemy.getComponent<engine::Rigidbody>()->velocity().magnitude(), 0.0f);
    }
}

TEST_F(BulletTest, GrenadeLeavesItsEffectsAndDetachablesBehindAndIsDestroyed) {
    engine::GameObject& fxPrefab = world.createObject("Blast");
    fxPrefab.setActive(false);
    engine::GameObject& decalPrefab = world.createObject("Scorch");
    decalPrefab.setActive(false);
    engine::GameObject& g = world.createObject("Grenade");
    g.transform().setPosition({2, 0.5f, 3});
    g.transform().setEulerAngles({0, 45, 0});
    auto* grenade = g.addComponent<PrBullet>();
    grenade->isGrenade = true;
    grenade->usePooling = false;
    grenade->UsePhysicsToTranslate = true;
    // One and a half frames of 0.02 s. The blast is expected on the third tick, and the second
    // must still show nothing.
    grenade->explodeTimer = 0.03f;
    grenade->DefaultImpactFX = &fxPrefab;
    grenade->DefaultImpactDecal = &decalPrefab;
    engine::GameObject& fuse = world.createObject("Fuse");
    fuse.transform().setParent(&g.transform());
    grenade->DetachOnDie = {&fuse};
    world.tick(kDt);
    world.tick(kDt);
    EXPECT_EQ(count("Blast(Clone)"), 0) << "the fuse is still burning";
    world.tick(kDt);
    engine::GameObject* blast = nullptr;
    engine::GameObject* scorch = nullptr;
    // Copies of an inactive prefab start inactive, so the search has to include inactive objects.
    world.forEachObject([&](engine::GameObject& o) {
        if (o.name() == "Blast(Clone)") blast = &o;
        if (o.name() == "Scorch(Clone)") scorch = &o;
    }, true);
    ASSERT_NE(blast, nullptr);
    ASSERT_NE(scorch, nullptr);
    // The effect appears 0.32 m above the grenade, at 0.5 + 0.32 = 0.82, and ignores the grenade's
    // 45 degree turn. The decal lies 0.01 m below it, at 0.49, facing straight down.
    EXPECT_NEAR((blast->transform().position() - engine::Vector3(2, 0.82f, 3)).magnitude(), 0, 1e-5f);
    EXPECT_EQ(blast->transform().rotation(), engine::Quaternion::identity());
    EXPECT_NEAR(scorch->transform().forward().y, -1.0f, 1e-5f);
    EXPECT_NEAR(scorch->transform().position().y, 0.49f, 1e-5f);
    EXPECT_EQ(scorch->transform().parent(), nullptr);
    EXPECT_EQ(fuse.transform().parent(), nullptr);
    // The test never adds this timer. Detaching the child supplies it, so that the loose object
    // goes away after 10 s.
    auto* timer = fuse.getComponent<PrDestroyTimer>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->enabled());
    EXPECT_FLOAT_EQ(timer->DestroyTime, 10.0f);
    world.tick(kDt);
    EXPECT_EQ(world.find("Grenade"), nullptr);
    EXPECT_NE(world.find("Fuse"), nullptr);
}

TEST_F(BulletTest, DecalsStickToWallsAndNeverToCharacters) {
    engine::GameObject& decalPrefab = world.createObject("Decal");
    decalPrefab.setActive(false);
    engine::GameObject& w = wall("Wall", {0, 0, 3});
    target("Foe", "Enemy", {10, 0, 3}, 1);
    // One shot goes at the wall and one at the enemy; both carry the decal, so a single copy means
    // that the character got none.
    for (float x : {0.0f, 10.0f}) bullet({x, 0, 0}, 0).DefaultImpactDecal = &decalPrefab;
    world.run(3, kDt);
    std::vector<engine::GameObject*> decals;
    world.forEachObject([&](engine::GameObject& g) {
        if (g.name() == "Decal(Clone)") decals.push_back(&g);
    }, true);
    ASSERT_EQ(decals.size(), 1u);
    EXPECT_EQ(decals[0]->transform().parent(), &w.transform());
    // The decal is a child of the wall and has to move with it, from y = 0 to y = 5.
    w.transform().setPosition({0, 5, 3});
    EXPECT_NEAR(decals[0]->transform().position().y, 5.0f, 1e-4f);
}

TEST_F(BulletTest, EveryMarkLeftOnAWallCountsAgainstTheWorldsBudget) {
    engine::GameObject& decalPrefab = world.createObject("Decal");
    decalPrefab.setActive(false);
    wall("Wall", {0, 0, 3});
    // Both shots hit the same spot, and the second mark still counts separately.
    for (int i = 0; i < 2; ++i) bullet({0, 0, 0}, 0).DefaultImpactDecal = &decalPrefab;
    world.run(3, kDt);
    EXPECT_EQ(world.service<MarkBudget>().counted(), 2u);
}

TEST_F(BulletTest, DeceleratingShotStopsSlowingAtOneHundredth) {
    PrBullet& b = bullet({0, 0, 0}, 0);
    b.BulletSpeed = 0.05f;
    // Each frame takes 1 x 0.02 off the speed: 0.05, 0.03, 0.01, then -0.01, where it stays. The
    // limit decides whether another step is taken; it does not clamp the result, so the last step
    // can go past it.
    b.BulletAccel = -1.0f;
    // Long enough that the lifetime cannot end the shot during the test.
    b.timeToLive = 100;
    world.run(2, kDt);
    EXPECT_NEAR(b.BulletSpeed, 0.01f, 1e-5f);
    const float stopped = b.BulletSpeed;
    world.run(1, kDt);
    EXPECT_NEAR(b.BulletSpeed, stopped - 0.02f, 1e-5f);
    world.run(5, kDt);
    EXPECT_NEAR(b.BulletSpeed, stopped - 0.02f, 1e-5f);
}

TEST_F(BulletTest, LifetimeEndsPooledShotsByDeactivationOthersByDestruction) {
    PrBullet& pooled = bullet({0, 0, 0}, 0);
    pooled.timeToLive = 0.05f;
    PrBullet& single = bullet({5, 0, 0}, 0);
    single.usePooling = false;
    single.timeToLive = 0.05f;
    // Two frames make 0.04 s, still inside the 0.05 s lifetime; the third makes 0.06 s and ends
    // both shots.
    world.run(2, kDt);
    EXPECT_TRUE(pooled.gameObject().activeSelf());
    world.run(1, kDt);
    EXPECT_FALSE(pooled.gameObject().activeSelf());
    // Both shots are named Shot, but find passes over inactive objects, so the pooled one does not
    // turn up here.
    EXPECT_EQ(world.find("Shot"), nullptr);
}

TEST_F(BulletTest, ReusedShotClearsItsTrailAndGetsItsDetachedChildrenBack) {
    engine::GameObject& container = world.createObject("Pool");
    PrBullet& b = bullet({0, 0, 0}, 0);
    b.gameObject().transform().setParent(&container.transform());
    engine::GameObject& smoke = world.createObject("Smoke");
    smoke.transform().setParent(&b.transform());
    smoke.transform().setLocalPosition({0, 0, -0.3f});
    smoke.transform().setLocalScale({2, 2, 2});
    auto* trail = smoke.addComponent<engine::TrailRenderer>();
    trail->minVertexDistance = 0.01f;
    b.DetachOnDie = {&smoke};
    // DetachOnDie has to be filled first, because this call gives the listed child its timer, set
    // to pooling and still disabled.
    b.InitializePooling();
    auto* timer = smoke.getComponent<PrDestroyTimer>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->UseObjectPooling);
    EXPECT_FALSE(timer->enabled());

    wall("Wall", {0, 0, 4});
    world.run(4, kDt);
    ASSERT_TRUE(b.alreadyDestroyed);
    // The detached child moves to the bullet's own parent, the pool container, and stays with the
    // pool.
    EXPECT_EQ(smoke.transform().parent(), &container.transform());
    EXPECT_TRUE(timer->enabled());
    EXPECT_FLOAT_EQ(timer->DestroyTime, 10.0f);
    // Puts a point on the trail so that the reset below has something to clear.
    trail->sample(world.time().time);
    ASSERT_FALSE(trail->points().empty());

    smoke.setActive(false);  // what the pooling timer does when it runs out
    b.ResetPooling();
    EXPECT_FALSE(b.alreadyDestroyed);
    EXPECT_TRUE(b.UseDefaultImpactFX);
    EXPECT_EQ(smoke.transform().parent(), &b.transform());
    EXPECT_TRUE(smoke.activeSelf());
    // The local position and scale from before the shot must come back, although the child has had
    // another parent since.
    EXPECT_EQ(smoke.transform().localPosition(), engine::Vector3(0, 0, -0.3f));
    EXPECT_EQ(smoke.transform().localScale(), engine::Vector3(2, 2, 2));
    EXPECT_FALSE(timer->enabled());
    EXPECT_TRUE(trail->points().empty());
}

TEST_F(BulletTest, PointBlankShotsHitTheTargetTheyStartInOrNextTo) {
    // A 1 m target at z = 3 (2.5 to 3.5) and a destroyable behind it at z = 6; the shot flies 1 m a frame.
    struct Case {
        const char* what;
        float start;
        int targetTeam;
        Messages atTarget;
        Messages behind;
    };
    const Messages character{"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamage"};
    const Messages destroyable{"BulletPos", "ApplyTempMod", "ApplyDamage"};
    // In the second row the shot starts outside the box at 2.3 and its first metre ends inside it
    // at 3.3. In the third it starts inside a teammate and flies on to the destroyable, unlike a
    // shot that meets a teammate from outside, which ends there.
    const Case cases[] = {
        {"muzzle inside the target", 3.0f, 1, character, {}},
        {"first step ends inside the target", 2.3f, 1, character, {}},
        {"muzzle inside one of its own team", 3.0f, 0, {}, destroyable},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal().clear();
        const float x = 10.0f * n++;
        const std::string name = "Target" + std::to_string(n);
        const std::string behindName = "Behind" + std::to_string(n);
        target(name, "Enemy", {x, 0, 3}, c.targetTeam);
        target(behindName, "Destroyable", {x, 0, 6}, 1);
        bullet({x, 0, c.start}, 0);
        // Five frames cover 5 m; from z = 3 the front of the destroyable at 5.5 is well within
        // that.
        world.run(5, kDt);
        EXPECT_EQ(received(name), c.atTarget);
        EXPECT_EQ(received(behindName), c.behind);
    }
}

TEST_F(BulletTest, ExplosionShakesTheFollowCamera) {
    engine::GameObject& rig = world.createObject("PlayerCamera");
    auto* cam = rig.addComponent<PrTopDownCamera>();
    wall("Wall", {0, 0, 3});
    PrBullet& rocket = bullet({0, 0, 0}, 0);
    rocket.RadialDamage = true;
    world.run(3, kDt);
    ASSERT_TRUE(rocket.alreadyDestroyed);
    // An explosion uses its own set of shake values; the camera's other shake, isShaking, has to
    // stay off.
    EXPECT_TRUE(cam->isExpShaking);
    EXPECT_FLOAT_EQ(cam->shakeExpFactor, 3.0f);
    EXPECT_FLOAT_EQ(cam->shakeExpTimer, 0.5f);
    EXPECT_FALSE(cam->isShaking);
}

}  // namespace
}  // namespace combat_test
