/*
 * Checks how breakable objects take damage, burn, explode and disappear, using the world and
 * helpers of the shared fixture. Hits arrive by message or direct call and act at once, including
 * a chain of explosions, while burning and the fading flash need frames to pass. A destroyed
 * object stays in the world until a later tick, so its fields can still be read after the hit. The
 * tests therefore tick once to let the objects start, then hit them and look at the result before
 * ticking on.
 */
#include "engine/ui/graphics.h"
#include "game/player/top_down_camera.h"
#include "tests/game/enemies/props_fixture.h"

namespace props_test {
namespace {

using DestroyableActorTest = PropsTest;

// The switch guards against hits but not against heat. Burning still drains the 100 health: the
// crate stands after 19 s and is gone after 21 s.
TEST_F(DestroyableActorTest, NotDestroyableIgnoresHitsButBurnsDown) {
    PrDestroyableActor& crate = actor("Crate", {0, 0, 0});
    crate.Destroyable = false;
    world.tick(kDt);
    crate.gameObject().sendMessage("ApplyDamage", 500);
    EXPECT_EQ(crate.ActualHealth, 100);
    EXPECT_FALSE(crate.Damaged);

    crate.gameObject().sendMessage("ApplyTempMod", 5.0f);
    EXPECT_EQ(crate.temperature, 2);  // clamped to the threshold
    run(19.0f);
    EXPECT_FALSE(crate.Destroyed);
    EXPECT_LT(crate.ActualHealth, 100);
    run(2.0f);
    EXPECT_EQ(world.find("Crate"), nullptr);
}

// The bar shows the remaining health divided by the full health. A hit of 99 leaves (100 - 99) /
// 100 = 0.01, and 150 gives (100 - 150) / 100 = -0.5, as the scale isn't cut off at 0. Destruction
// starts at exactly 0.
TEST_F(DestroyableActorTest, AHitOfFullHealthDestroysOneLessLeavesASliverOfBar) {
    struct Case {
        int damage;
        bool destroyed;
        float barScale;
    };
    float x = 0;
    for (const Case& c : {Case{100, true, 0.0f}, Case{99, false, 0.01f}, Case{150, true, -0.5f}}) {
        SCOPED_TRACE(c.damage);
        // Each crate stands 10 m further on, so the blast of a destroyed one doesn't reach the
        // next.
        PrDestroyableActor& crate = actor("Crate", {x += 10, 0, 0});
        engine::GameObject& bar = world.createObject("Bar");
        bar.addComponent<engine::Image>();
        crate.HealthBar = &bar;
        world.tick(kDt);
        EXPECT_FALSE(bar.activeSelf());  // hidden unless ShowHealthBar
        crate.ApplyDamage(c.damage);
        EXPECT_EQ(crate.Destroyed, c.destroyed);
        EXPECT_NEAR(bar.transform().localScale().x, c.barScale, 1e-6f);
        EXPECT_EQ(bar.transform().localScale().y, 0.6f);
        EXPECT_TRUE(crate.Damaged);
        EXPECT_EQ(crate.DamagedTimer, 1);
    }
}

// The whole chain runs inside the one ApplyDamage call below, with no tick between. A barrel must
// count as destroyed before its blast goes out, or the two would keep setting each other off.
TEST_F(DestroyableActorTest, TwoBarrelsChainInOneFrameEachOnceNeitherHittingItself) {
    engine::GameObject& level = world.createObject("Level");
    Tally& tally = *level.addComponent<Tally>();
    engine::GameObject& canvas = world.createObject("Canvas");
    canvas.setTag("Canvas");
    Tally& points = *canvas.addComponent<Tally>();

    PrDestroyableActor& first = actor("Barrel1", {0, 0, 0}, &level);
    PrDestroyableActor& second = actor("Barrel2", {1.5f, 0, 0}, &level);
    // Lowered before the first tick, so that the barrels start with 50 health. The blast of 50 is
    // then just enough to destroy the second one.
    for (PrDestroyableActor* barrel : {&first, &second}) barrel->Health = 50;
    first.team = 4;
    second.team = 5;
    StandIn& enemy = character("Enemy", "Enemy", {0.75f, 0, 1});
    // Mirrors the enemy's position at the same distance from both barrels, so it can't be distance
    // that spares it.
    StandIn& ally = character("Ally", "AIPlayer", {0.75f, 0, -1});
    // Two colliders, and gone at once on its first hit: the blast must skip what it held.
    StandIn& pod = character("Pod", "Enemy", {-1, 0, 0});
    pod.gameObject().addComponent<engine::BoxCollider>();
    pod.explodes = true;
    StandIn& far = character("Far", "Enemy", {10, 0, 0});
    world.tick(kDt);

    // 50 - 60 = -10 destroys the first barrel. Its blast takes the second from 50 to 0, and the
    // second blast goes off while the first call is still running.
    first.ApplyDamage(60);

    EXPECT_TRUE(first.Destroyed);
    EXPECT_TRUE(second.Destroyed);
    EXPECT_EQ(first.ActualHealth, -10);  // the second blast did not come back to it
    EXPECT_EQ(second.ActualHealth, 0);   // one blast, through its one collider
    EXPECT_EQ(tally.actorsDestroyed, 2);
    // The inner explosion reports before the outer one finishes, so the second barrel's 5 comes
    // before the first one's 4.
    EXPECT_EQ(points.shownPoints, (std::vector<int>{5, 4}));
    EXPECT_EQ(enemy.hits, 2);  // in range of both
    EXPECT_EQ(enemy.damageTaken, 100);
    EXPECT_EQ(ally.hits, 0);
    EXPECT_EQ(far.hits, 0);
    EXPECT_EQ(world.find("Pod"), nullptr);

    // The barrel is still in the world until the next tick. Neither kind of damage may count it as
    // destroyed a second time.
    first.ApplyDamage(60);
    first.ApplyDamagePassive(60);
    EXPECT_EQ(tally.actorsDestroyed, 2);
    world.tick(kDt);
    EXPECT_EQ(world.find("Barrel1"), nullptr);
    EXPECT_EQ(world.find("Barrel2"), nullptr);
}

// The camera is created after the first object but before the tick, and the object still finds it,
// so the search takes place at its start.
TEST_F(DestroyableActorTest, ShakesTheCameraOnlyWhenThereIsOneAndNeedsNoBuildPoints) {
    PrDestroyableActor& lone = actor("Lone", {0, 0, 0});
    engine::GameObject& camera = world.createObject("PlayerCamera");
    auto& rig = *camera.addComponent<PrTopDownCamera>();
    PrDestroyableActor& seen = actor("Seen", {20, 0, 0});
    seen.shakeFactor = 7;
    world.tick(kDt);
    EXPECT_EQ(lone.playerCamera.get(), &rig);
    // Clearing the reference stands in for a level without a camera: the object must still be
    // destroyed, and the rig must stay still.
    lone.playerCamera = nullptr;
    lone.ApplyDamage(100);
    EXPECT_TRUE(lone.Destroyed);
    EXPECT_FALSE(rig.isExpShaking);
    seen.ApplyDamage(100);
    EXPECT_TRUE(rig.isExpShaking);
    EXPECT_EQ(rig.shakeExpFactor, 7);
    EXPECT_EQ(rig.shakeExpTimer, 1);
}

// Both objects get the same hit and the same cold. The one without a renderer must pass through
// the same states without touching a material.
TEST_F(DestroyableActorTest, FlashFadesWithoutARendererAndFrostShowsOnTheMaterial) {
    PrDestroyableActor& bare = actor("Bare", {0, 0, 0});
    PrDestroyableActor& painted = actor("Painted", {20, 0, 0});
    auto& mesh = *painted.gameObject().addComponent<engine::MeshRenderer>();
    // Just these two properties are declared. The missing "_BurningMix" must not be added by the
    // update, which is checked below.
    mesh.material().setFloat("_DamageFX", 0);
    mesh.material().setFloat("_FrozenMix", 0);
    world.tick(kDt);
    for (PrDestroyableActor* a : {&bare, &painted}) {
        a->ApplyDamage(10);
        a->ApplyTempMod(-0.5f);
    }
    world.tick(kDt);
    EXPECT_GT(mesh.material().getFloat("_DamageFX"), 0);
    // A temperature of -0.5 appears as a frost share of 0.5.
    EXPECT_EQ(mesh.material().getFloat("_FrozenMix"), 0.5f);
    EXPECT_FALSE(mesh.material().hasProperty("_BurningMix"));
    run(3.5f);
    for (PrDestroyableActor* a : {&bare, &painted}) {
        EXPECT_FALSE(a->Damaged);
        // The hit leaves 100 - 10 = 90, and the cold then takes 5 three times within the run, so
        // 75 remain.
        EXPECT_EQ(a->ActualHealth, 90 - 3 * 5);
    }
    EXPECT_EQ(mesh.material().getFloat("_DamageFX"), 0);
}

}  // namespace
}  // namespace props_test
