/*
 * Hurts enemies by hits, cold and health updates, then checks the state, effects and death count
 * they leave behind. Most tests build an enemy through the fixture's enemy(), whose callback sets
 * fields before the first tick, because the enemy starts on that tick. They then send messages by
 * name or call methods directly, and tick again where an outcome needs a frame. Deaths are read
 * from the parent's counter, which the whole test shares. The last test instantiates content
 * templates instead and checks how they come up.
 */
#include "engine/render/renderer.h"
#include "enemy_fixture.h"

namespace enemy_test {
namespace {

using engine::Vector3;

class EnemyDamage : public EnemyWorld {};

TEST_F(EnemyDamage, KillsByHitTemperatureAndPelletsDieOnceAndExplodeFromTheThreshold) {
    enum class Kill { Hit, NoVFX, Frozen, TwoPellets, PodTwoHits, StoppedTwoHits };
    struct Case {
        const char* what;
        int health;
        int damage;
        Kill kill;
        bool explosive;
    };
    // The 49 and 50 rows bracket the threshold of an explosive death. In each hit row the damage
    // equals the health, so a single hit is enough to kill. The frozen row has damage 0 because
    // its death comes from temperature alone.
    const std::vector<Case> cases = {
        {"a killing hit of 49", 49, 49, Kill::Hit, false},
        {"a killing hit of 50", 50, 50, Kill::Hit, true},
        {"a killing hit of 50 without effects", 50, 50, Kill::NoVFX, true},
        {"frozen to death", 5, 0, Kill::Frozen, false},
        {"two pellets in one frame", 60, 60, Kill::TwoPellets, true},
        {"a pod hit twice in one frame", 30, 30, Kill::PodTwoHits, false},
        {"a stopped enemy hit twice", 30, 30, Kill::StoppedTwoHits, false},
    };
    for (const Case& c : cases) {
        PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) {
            e.Health = c.health;
            if (c.kill == Kill::PodTwoHits) e.type = enemyType::Pod;
        });
        world.tick(kDt);
        // The counter outlives each enemy in this loop, so it is zeroed here; otherwise the
        // expected count of 1 would fail from the second case on.
        parent->deaths = 0;
        engine::GameObject& go = ai.gameObject();
        switch (c.kill) {
            case Kill::Hit: go.sendMessage("ApplyDamage", c.damage); break;
            case Kill::NoVFX: go.sendMessage("ApplyDamageNoVFX", c.damage); break;
            case Kill::Frozen:
                // A change of -5 ends at the lower bound 0, where health is lost about once a
                // second. 0.9 s is 45 frames and the enemy still lives; 10 more frames make 1.1 s,
                // past the first loss, and with 5 health one loss kills.
                go.sendMessage("ApplyTempMod", -5.0f);
                EXPECT_EQ(ai.temperature, 0);
                run(0.9f);
                EXPECT_FALSE(ai.dead) << c.what;
                run(0.2f);
                break;
            // Stopping first and then falling through to the double hit shows that a stopped enemy
            // can still be killed, and still reports it once.
            case Kill::StoppedTwoHits: ai.StopAllActivities(); [[fallthrough]];
            case Kill::TwoPellets:
            case Kill::PodTwoHits:
                // No tick lies between the two messages, so the second reaches an enemy that the
                // first has already killed. It must not report a second death to the parent.
                go.sendMessage("ApplyDamage", c.damage);
                go.sendMessage("ApplyDamage", c.damage);
                break;
        }
        world.tick(kDt);
        EXPECT_TRUE(ai.dead) << c.what;
        EXPECT_EQ(ai.actualState, AIState::Dead) << c.what;
        EXPECT_EQ(parent->deaths, 1) << c.what;
        EXPECT_EQ(ai.explosiveDeath, c.explosive) << c.what;
        // Without its tag the body is no longer found by a search for "Enemy".
        EXPECT_EQ(go.tag(), "Untagged") << c.what;
        EXPECT_FALSE(ai.agent) << c.what;
        // Nothing hurts the dead.
        const int health = ai.Health;
        go.sendMessage("ApplyDamage", 10);
        EXPECT_EQ(ai.Health, health) << c.what;
        EXPECT_EQ(parent->deaths, 1) << c.what;
        // The next case builds its enemy at the same spot, so this one has to be gone before it
        // starts.
        world.destroyImmediate(go);
    }
}

// The blast is created when the enemy starts and waits inactive under a shared parent object.
// Death moves it to the soldier and switches it on, while the soldier itself is destroyed.
TEST_F(EnemyDamage, AnExplosiveDeathReplacesTheSoldierWithItsBlast) {
    PrEnemyAI& ai = enemy({2, 0, 3}, [&](PrEnemyAI& e) {
        e.explosiveDeathVFX = &content->loadTemplate("fx/explosive_death");
        e.Health = 50;
    });
    world.tick(kDt);
    ASSERT_TRUE(ai.actualExplosiveDeathVFX);
    engine::GameObject* blast = ai.actualExplosiveDeathVFX.get();
    EXPECT_FALSE(blast->activeSelf());
    EXPECT_EQ(blast->transform().parent()->gameObject().name(), "VFXBloodParent");
    // The body is destroyed during the next tick, so it is held by a Ref that then tests false.
    // The reference `ai` must not be used after that tick; `blast` may be, since it hangs under
    // another parent.
    engine::Ref<engine::GameObject> body = &ai.gameObject();
    // The hit position goes before the damage, because the damage message kills within the call
    // and would find no position for this hit.
    body->sendMessage("BulletPos", Vector3(10, 1, 3));
    body->sendMessage("ApplyDamage", 50);
    world.tick(kDt);
    EXPECT_FALSE(body);
    EXPECT_TRUE(blast->activeSelf());
    // The soldier stood at x = 2 and the bullet position has x = 10, so this tells the two apart:
    // the blast belongs where the soldier was.
    EXPECT_NEAR(blast->transform().position().x, 2, 1e-4);
    EXPECT_NEAR(blast->transform().position().z, 3, 1e-4);
    EXPECT_EQ(parent->deaths, 1);
}

// A dying pod hands its Root child over to physics, and the push points away from the hit
// position: a bullet position at x = 10 drives Root towards negative x.
TEST_F(EnemyDamage, APodHitFromTheEastIsPushedWest) {
    PrEnemyAI& pod = enemy({0, 0.2f, 0}, [&](PrEnemyAI& e) {
        e.type = enemyType::Pod;
        e.Health = 10;
        engine::GameObject& root = world.createObject("Root");
        root.transform().setParent(&e.transform(), false);
        // Root ends up at 0.2 + 0.6 = 0.8 m, so its sphere of radius 0.5 starts 0.3 m clear of the
        // floor and can fly off without touching it at first.
        root.transform().setLocalPosition({0, 0.6f, 0});
        auto* sphere = root.addComponent<engine::SphereCollider>();
        sphere->setRadius(0.5f);
        // The collider starts disabled and the body kinematic, so the checks after the kill prove
        // that death changed both.
        sphere->setEnabled(false);
        root.addComponent<engine::Rigidbody>()->setIsKinematic(true);
    });
    world.tick(kDt);
    engine::Transform* root = pod.transform().find("Root");
    pod.gameObject().sendMessage("BulletPos", Vector3(10, 1, 0));
    pod.gameObject().sendMessage("ApplyDamage", 10);
    // There has been no tick since the damage message: renaming and the switch to physics happen
    // inside the call.
    EXPECT_EQ(pod.gameObject().name(), "Enemy_DEAD");
    EXPECT_TRUE(root->gameObject().getComponent<engine::SphereCollider>()->enabled());
    EXPECT_FALSE(root->gameObject().getComponent<engine::Rigidbody>()->isKinematic());
    // In these 15 frames Root must travel more than 0.5 m along x and stay within 0.2 m of the
    // line in z, so the push has no real sideways part.
    run(0.3f);
    EXPECT_LT(root->position().x, -0.5f);
    EXPECT_NEAR(root->position().z, 0, 0.2f);
    EXPECT_EQ(parent->deaths, 1);
}

// With no Root child there is nothing to hand to physics, yet death must still complete and show
// its effect. The damage of 10 is far below the explosive threshold, so the plain death effect is
// the one in use.
TEST_F(EnemyDamage, ASoldierWithoutARootStillDiesWhole) {
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) {
        e.explosionFX = &content->loadTemplate("fx/explosion");
        e.deathVFX = &content->loadTemplate("fx/death");
        e.Health = 10;
    });
    world.tick(kDt);
    ai.gameObject().sendMessage("ApplyDamage", 10);
    EXPECT_TRUE(ai.dead);
    EXPECT_EQ(ai.actualState, AIState::Dead);
    ASSERT_TRUE(ai.actualDeathVFX);
    EXPECT_TRUE(ai.actualDeathVFX->activeSelf());
    // The enemy stands at y = 0, so the height of the effect is the offset itself.
    EXPECT_NEAR(ai.actualDeathVFX->transform().position().y, ai.deathVFXHeightOffset, 1e-5);
}

TEST_F(EnemyDamage, TemperatureIsClampedAndShownOnlyAwayFromNormal) {
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) {
        e.frozenVFX = &content->loadTemplate("fx/frozen");
        e.burningVFX = &content->loadTemplate("fx/burning");
    });
    world.tick(kDt);
    struct Case {
        float change;
        float temperature;
        bool frost;
        bool fire;
    };
    // The rows run in order on one enemy and each change adds to the last temperature: +50 is cut
    // to 2, then 2 - 1 = 1, then 1 - 50 is cut to 0. At 1, the normal value, neither effect is
    // shown.
    for (const Case& c : {Case{50, 2, false, true}, Case{-1, 1, false, false}, Case{-50, 0, true, false}}) {
        ai.ApplyTempMod(c.change);
        world.tick(kDt);
        EXPECT_EQ(ai.temperature, c.temperature);
        EXPECT_EQ(ai.actualFrozenVFX->activeSelf(), c.frost) << c.temperature;
        EXPECT_EQ(ai.actualBurningVFX->activeSelf(), c.fire) << c.temperature;
    }
    // At 0 it loses its temperature damage about once a second.
    const int before = ai.Health;
    // 155 frames hold three losses; the extra 0.1 s lets the third one fall due and is too short
    // for a fourth.
    run(3.1f);
    EXPECT_EQ(ai.Health, before - 3 * ai.temperatureDamage);
}

TEST_F(EnemyDamage, HealthBarLevelLabelAndUpdateHealth) {
    engine::GameObject& bar = world.createObject("HealthBar");
    engine::GameObject& image = world.createObject("Image");
    image.transform().setParent(&bar.transform(), false);
    image.addComponent<engine::MeshRenderer>();
    engine::GameObject& label = world.createObject("Level");
    auto* text = label.addComponent<engine::TextMesh>();
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) {
        e.HealthBar = &bar;
        e.text3dlevel = text;
    });
    world.tick(kDt);
    // Without a weapon nothing but the weapon's damage is skipped.
    ai.UpdateHealth(4, 3000, 25);
    // UpdateHealth takes the level, the health and the melee damage, in that order. The health
    // becomes both the current value and the full value that the bar is measured against.
    EXPECT_EQ(text->text, "Lv:4");
    EXPECT_EQ(ai.Health, 3000);
    EXPECT_EQ(ai.Healthleve, 3000);
    EXPECT_EQ(image.transform().localScale(), Vector3(1, 0.6f, 1));
    // 1500 of 3000 is left, so the image shrinks to half its width. The bar follows within the
    // call, without a tick.
    ai.ApplyDamage(1500);
    EXPECT_NEAR(image.transform().localScale().x, 0.5f, 1e-6);

    PrEnemyAI& armed = enemy({5, 0, 0}, [&](PrEnemyAI& e) {
        e.AssignedWeapon = &content->loadTemplate("weapons/knife");
        // The weapon is only created at the start when there is a grip to hold it; the enemy's own
        // transform serves as one here.
        e.WeaponGrip = &e.transform();
    });
    world.tick(kDt);
    ASSERT_TRUE(armed.weapon);
    armed.UpdateHealth(2, 200, 33);
    EXPECT_EQ(armed.weapon->meleeDamage, 33);
}

}  // namespace
}  // namespace enemy_test

namespace enemy_test {
namespace {

// Unlike enemy(), this takes the templates as they are, so the tag, team, weapon and type come
// from the content. The mesh is baked first because each agent must stand on it.
TEST_F(EnemyDamage, TheShippedEnemiesStartArmedOnTheMeshWithTheirLooks) {
    bake();
    struct Case {
        const char* path;
        const char* tag;
        int team;
        WT weapon;
        enemyType type;
    };
    const std::vector<Case> cases = {
        {"enemies/gunman", "Enemy", 1, WT::Rifle, enemyType::Soldier},
        {"enemies/melee", "Enemy", 1, WT::Melee, enemyType::Soldier},
        {"enemies/pod", "Enemy", 1, WT::Pistol, enemyType::Pod},
        {"enemies/ally", "AIPlayer", 0, WT::Rifle, enemyType::Soldier},
        {"enemies/marcher", "Enemy", 1, WT::Melee, enemyType::Soldier},
    };
    float x = -20;
    for (const Case& c : cases) {
        // x grows before it is used, so the enemies stand at -12, -4, 4, 12 and 20: 8 m apart and
        // inside the floor's edge at 30. They all stay alive together until the test ends.
        engine::GameObject& g = world.instantiate(content->loadTemplate(c.path), Vector3(x += 8, 0, 0), engine::Quaternion::identity());
        run(0.1f);
        auto* ai = g.getComponent<PrEnemyAI>();
        ASSERT_TRUE(ai) << c.path;
        EXPECT_EQ(g.tag(), c.tag) << c.path;
        EXPECT_EQ(ai->team, c.team) << c.path;
        EXPECT_EQ(ai->type, c.type) << c.path;
        ASSERT_TRUE(ai->weapon) << c.path;
        EXPECT_EQ(ai->weapon->Type, c.weapon) << c.path;
        EXPECT_EQ(ai->weapon->team, c.team) << c.path;
        if (c.weapon != WT::Melee) {
            EXPECT_EQ(ai->weapon->Clips, -1) << c.path;
        }
        EXPECT_TRUE(ai->agent && ai->agent->isOnNavMesh()) << c.path;
        EXPECT_TRUE(g.getComponent<engine::Rigidbody>()->isKinematic()) << c.path;
        // Equal values mean that the enemy starts with a full bar.
        EXPECT_EQ(ai->Health, ai->Healthleve) << c.path;
        EXPECT_TRUE(ai->HealthBar && ai->text3dlevel) << c.path;
        EXPECT_FALSE(ai->DebugText->enabled()) << c.path;
        EXPECT_EQ(g.layer(), world.layerIndex("PlayerCharacter")) << c.path;
    }
}

}  // namespace
}  // namespace enemy_test
