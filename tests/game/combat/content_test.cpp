/*
 * Checks the shipped combat content by loading it through engine::Content and then playing it:
 * templates are instantiated, wired up by hand and ticked, and the outcome is read from components
 * and the world's log. Tests that compare several weapons build a new world for each one, so no
 * object, damage or log line carries over. Every weapon fired here gets the same preparation: a
 * shooter tagged "Player", a hand with an AudioSource, an aim object, then Player and ShootTarget
 * set, and one tick before the first shot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "combat_fixture.h"
#include "engine/content/content.h"
#include "engine/render/material.h"
#include "game/data/messages.h"
#include "game/data/register.h"
#include "game/data/settings.h"
#include "game/fx/blood_splatter.h"
#include "game/fx/character_ragdoll.h"

namespace combat_test {
namespace {

class CombatContentTest : public CombatTest {
protected:
    // Member initialisers run before this body, so content is already installed when the data
    // types are registered. Nothing is loaded until a test body runs, after both.
    CombatContentTest() { registerDataTypes(); }

    engine::Content& content = engine::installContent(world);
};

TEST_F(CombatContentTest, EveryCombatTemplateLoads) {
    int loaded = 0;
    for (const char* dir : {"weapons", "projectiles", "fx", "props"}) {
        for (const auto& entry : std::filesystem::directory_iterator(content.root() / "templates" / dir)) {
            // The stem drops the extension, because loadTemplate takes paths such as
            // "weapons/rifle" without one.
            const std::string path = std::string(dir) + "/" + entry.path().stem().string();
            SCOPED_TRACE(path);
            EXPECT_NO_THROW(content.loadTemplate(path));
            ++loaded;
        }
    }
    // At least 25 files must have been visited; without this floor, empty directories would let
    // the loop pass having loaded nothing. A template that throws is still counted, since
    // EXPECT_NO_THROW records the failure and goes on. New templates do not break the check.
    EXPECT_GE(loaded, 10 + 7 + 7 + 1);
}

TEST_F(CombatContentTest, WeaponListHoldsTheNineMenuWeaponsInOrder) {
    auto& list = content.asset<PrWeaponList>("settings/weapons");
    struct Expected {
        const char* name;
        WT type;
    };
    // Order matters as much as content: the checks below, and the index constants of the inventory
    // tests, address weapons by position. Type does not tell weapons apart, as Rifle, Shotgun,
    // FlameGun and FreezeGun share WT::Rifle.
    const std::vector<Expected> expected = {
        {"Pistol", WT::Pistol},      {"Rifle", WT::Rifle},       {"Shotgun", WT::Rifle},
        {"MissileGun", WT::RocketLauncher}, {"Knife", WT::Melee}, {"LaserGun", WT::Laser},
        {"FlameGun", WT::Rifle},     {"FreezeGun", WT::Rifle},   {"PoisonGun", WT::Pistol},
    };
    // Fatal on a mismatch, because the loop and the fixed indices 2, 3, 6 and 7 would otherwise
    // read past the end of a shorter list.
    ASSERT_EQ(list.weapons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PrWeapon* w = list.weapons[i]->getComponent<PrWeapon>();
        ASSERT_NE(w, nullptr) << i;
        EXPECT_EQ(w->WeaponName, expected[i].name);
        EXPECT_EQ(w->Type, expected[i].type) << expected[i].name;
    }
    // Indices 6 and 7 are FlameGun and FreezeGun in the table above. They share a type, so the
    // sign of tempModFactor is what separates heating from cooling.
    const auto* flame = list.weapons[6]->getComponent<PrWeapon>();
    const auto* freeze = list.weapons[7]->getComponent<PrWeapon>();
    EXPECT_GT(flame->tempModFactor, 0.0f);
    EXPECT_LT(freeze->tempModFactor, 0.0f);
    const auto* shotgun = list.weapons[2]->getComponent<PrWeapon>();
    // Several bullets per shot and a non-zero angle between them set the shotgun apart from the
    // rifle, whose type it shares.
    EXPECT_GT(shotgun->BulletsPerShoot, 1);
    EXPECT_GT(shotgun->radialAngleDirection, 0.0f);
    const auto* rocket = list.weapons[3]->getComponent<PrWeapon>()->BulletPrefab->getComponent<PrBullet>();
    EXPECT_TRUE(rocket->RadialDamage);
}

// Every weapon of the list, held by a player on the range, hurts the dummy in front of it.
TEST_F(CombatContentTest, EachMenuWeaponShootsUpARangeDummy) {
    auto& list = content.asset<PrWeaponList>("settings/weapons");
    for (const auto& weaponTemplate : list.weapons) {
        const PrWeapon& config = *weaponTemplate->getComponent<PrWeapon>();
        SCOPED_TRACE(config.WeaponName);
        // A new world for each weapon means the dummy starts undamaged and at neutral temperature,
        // and the error count at the end belongs to this weapon alone.
        engine::World range;
        range.addScene(engine::installContent(range).buildScene({"range", "scenes/range.json"}));
        range.tick(kDt);
        engine::GameObject* dummyObject = range.find("Dummy3");
        ASSERT_NE(dummyObject, nullptr);
        auto* dummy = dummyObject->getComponent<TargetDummy>();

        const bool melee = config.Type == WT::Melee;
        engine::GameObject& p = range.createObject("Shooter");
        p.setTag("Player");
        p.addComponent<TestFighter>();
        // The aim point is at z = 14, so a melee fighter stands one unit from it and a shooter
        // four.
        p.transform().setPosition({0, 0, melee ? 13.0f : 10.0f});
        engine::GameObject& hand = range.createObject("Hand");
        hand.transform().setParent(&p.transform());
        hand.transform().setLocalPosition({0, 1.2f, 0});
        hand.addComponent<engine::AudioSource>();
        engine::GameObject& aim = range.createObject("Aim");
        aim.transform().setPosition({0, 1, 14});
        engine::GameObject& held = range.instantiate(*weaponTemplate, engine::InstantiateOptions{.parent = &hand.transform(),
                                                                                               .worldPositionStays = false});
        auto* weapon = held.getComponent<PrWeapon>();
        // Set between instantiation and the first tick, so the weapon already knows its owner and
        // target when it starts.
        weapon->Player = &p;
        weapon->ShootTarget = &aim.transform();
        range.tick(kDt);

        if (melee) weapon->AttackMelee();
        else weapon->Shoot();
        // Sixty steps leave time for a projectile to cross the gap, and for the hit's effects to
        // reach the dummy.
        range.run(60, kDt);
        EXPECT_GT(dummy->damageTaken, 0);
        // Fatal, since front() on an empty vector is undefined.
        ASSERT_FALSE(dummy->received.empty());
        // The team has to be announced before the damage, or the hit could not be credited to its
        // attacker.
        EXPECT_EQ(dummy->received.front(), "PlayerTeam");
        EXPECT_EQ(dummy->lastAttackerTeam, 0);
        // A temperature of 1 is neutral: a positive factor must push it above, a negative one
        // below. Weapons with a factor of 0 are not checked for it.
        if (config.tempModFactor > 0) {
            EXPECT_GT(dummy->temperature, 1.0f);
        } else if (config.tempModFactor < 0) {
            EXPECT_LT(dummy->temperature, 1.0f);
        }
        EXPECT_EQ(range.log().count(engine::LogLevel::Error), 0);
    }
}

TEST_F(CombatContentTest, DummyShowsItsHealthFlashesAndStandsUpAgain) {
    engine::GameObject& d = world.instantiate(content.loadTemplate("props/dummy"));
    world.tick(kDt);
    auto* dummy = d.getComponent<TargetDummy>();
    auto* body = dummy->flashRenderer.get();
    ASSERT_NE(body, nullptr);
    // Read before the first hit, so that the end of the flash can be compared with the dummy's
    // real colour.
    const engine::Color normal = body->material().getColor(engine::Material::kMainColor);
    d.sendMessage(engine::Name("ApplyDamage"), 30);
    EXPECT_EQ(dummy->healthText->text, "70 / 100");
    // No tick lies between the message and this check: the text and the flash colour change within
    // the ApplyDamage call itself.
    EXPECT_EQ(body->material().getColor(engine::Material::kMainColor), dummy->flashColor);
    world.run(10, kDt);
    EXPECT_EQ(body->material().getColor(engine::Material::kMainColor), normal);
    // Far more than the 70 health left, to show that the displayed value stops at 0 instead of
    // going negative.
    d.sendMessage(engine::Name("ApplyDamageNoVFX"), 500);
    EXPECT_TRUE(dummy->isDead);
    EXPECT_EQ(dummy->healthText->text, "0 / 100");
    world.run(151, kDt);
    EXPECT_FALSE(dummy->isDead);
    EXPECT_EQ(dummy->health, 100);
    // The total is 30 + 500: overkill counts in full, and standing up restores health without
    // resetting damageTaken.
    EXPECT_EQ(dummy->damageTaken, 530);
}

TEST_F(CombatContentTest, RangeSceneLoadsCleanly) {
    world.addScene(content.buildScene({"range", "scenes/range.json"}));
    world.run(5, kDt);
    int dummies = 0;
    // The comparison yields 0 or 1, so the sum is the number of objects that carry a TargetDummy.
    world.forEachObject([&](engine::GameObject& g) { dummies += g.getComponent<TargetDummy>() != nullptr; });
    EXPECT_EQ(dummies, 5);
    // No shot is fired in this test, so both objects exist from loading and starting the scene
    // alone.
    EXPECT_EQ(count("Rifle_Bullets"), 1);
    EXPECT_EQ(count("LaserGun_Beams"), 1);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

// Impact effects and decals go after their lifetime: ten minutes of fire at a wall leave as many
// objects as the first minute.
// Each shot lights the muzzle, and the flash fades out by itself.
TEST_F(CombatContentTest, AShotFlashesTheMuzzleLightWhichThenFades) {
    engine::GameObject& p = world.createObject("Shooter");
    p.setTag("Player");
    p.addComponent<TestFighter>();
    engine::GameObject& hand = world.createObject("Hand");
    hand.transform().setParent(&p.transform());
    hand.addComponent<engine::AudioSource>();
    engine::GameObject& aim = world.createObject("Aim");
    aim.transform().setPosition({0, 1, 8});
    engine::GameObject& held = world.instantiate(content.loadTemplate("weapons/rifle"),
                                                 engine::InstantiateOptions{.parent = &hand.transform(),
                                                                            .worldPositionStays = false});
    auto* weapon = held.getComponent<PrWeapon>();
    weapon->Player = &p;
    weapon->ShootTarget = &aim.transform();
    world.tick(kDt);
    engine::Light* light = weapon->ShootFXLight.get();
    ASSERT_NE(light, nullptr);
    // The light has to be dark before the shot, otherwise the brightness measured after it would
    // prove nothing.
    EXPECT_FLOAT_EQ(light->intensity, 0);
    weapon->Shoot();
    world.tick(kDt);
    EXPECT_GT(light->intensity, 1);
    world.run(20, kDt);
    // Not an exact zero: a fade that steps slightly below 0 passes as well.
    EXPECT_LE(light->intensity, 0);
}

TEST_F(CombatContentTest, TenMinutesOfFireLeaveTheObjectCountFlat) {
    for (const char* weaponPath : {"weapons/rifle", "weapons/missile_gun"}) {
        SCOPED_TRACE(weaponPath);
        engine::World w;
        engine::Content& c = engine::installContent(w);
        // The physics step is made as long as the tick, so 6000 ticks of 0.1 s cover the ten
        // minutes without five times as many physics steps.
        w.mutableTime().fixedDeltaTime = 0.1f;
        engine::GameObject& wallObject = w.createObject("Wall");
        wallObject.transform().setPosition({0, 1, 8});
        // The box is 0.5 thick around z = 8, which puts the aim point inside the wall.
        wallObject.addComponent<engine::BoxCollider>()->setSize({20, 4, 0.5f});
        engine::GameObject& p = w.createObject("Shooter");
        p.setTag("Player");
        p.addComponent<TestFighter>();
        engine::GameObject& hand = w.createObject("Hand");
        hand.transform().setParent(&p.transform());
        hand.transform().setLocalPosition({0, 1.2f, 0});
        hand.addComponent<engine::AudioSource>();
        engine::GameObject& aim = w.createObject("Aim");
        aim.transform().setPosition({0, 1, 8});
        engine::GameObject& held = w.instantiate(c.loadTemplate(weaponPath),
                                                 engine::InstantiateOptions{.parent = &hand.transform(),
                                                                            .worldPositionStays = false});
        auto* weapon = held.getComponent<PrWeapon>();
        weapon->Player = &p;
        weapon->ShootTarget = &aim.transform();
        w.tick(0.1f);

        // FireRate is taken as seconds between shots and rounded to whole ticks: 0.32 gives 3.2 +
        // 0.5, cut to 3. The minimum of 1 keeps a very short interval from becoming 0, which the
        // modulo below would divide by.
        const int ticksPerShot = std::max(1, static_cast<int>(weapon->FireRate / 0.1f + 0.5f));
        std::size_t firstMinute = 0;
        std::size_t most = 0;
        for (int tick = 1; tick <= 6000; ++tick) {
            if (tick % ticksPerShot == 0) {
                // Refilled before each shot so that the magazine never runs dry and the fire stays
                // steady for the whole run.
                weapon->ActualBullets = weapon->Bullets;
                weapon->Shoot();
            }
            w.tick(0.1f);
            if (tick == 600) firstMinute = w.objectCount();
            if (tick > 600) most = std::max(most, w.objectCount());
            // With 100 objects after the first minute the loop gives up above 110, while the check
            // below already fails above 102. Stopping early therefore cannot turn a failure into a
            // pass.
            if (tick > 600 && most > firstMinute + firstMinute / 10) break;  // growing: no need to go on
        }
        EXPECT_LE(most, firstMinute + firstMinute / 50) << "after one minute " << firstMinute;
        EXPECT_EQ(w.log().count(engine::LogLevel::Error), 0);
    }
}

// The death effects as the content ships them: the gibs fly apart and go, the blood sticks to the floor.
TEST_F(CombatContentTest, DeathEffectsBlowApartSplatterAndGoAfterTheirTime) {
    engine::GameObject& floor = world.createObject("Floor");
    // One unit thick and centred at -0.5, so the floor's upper face lies at y = 0.
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<engine::BoxCollider>()->setSize({40, 1, 40});
    engine::GameObject& gibs = world.instantiate(content.loadTemplate("fx/explosive_death"));
    // Switched off before the first tick, so the effects wait and their time starts only when they
    // are activated below.
    gibs.setActive(false);
    engine::GameObject& death = world.instantiate(content.loadTemplate("fx/death"));
    death.setActive(false);
    engine::GameObject& splatter = world.instantiate(content.loadTemplate("fx/blood_splatter"));
    world.tick(kDt);

    gibs.setActive(true);
    gibs.sendMessage(kSetExplosiveForce, engine::Vector3{0, 0.5f, 0});
    death.setActive(true);
    splatter.getComponent<PrBloodSplatter>()->Splat();
    world.run(10, kDt);
    float spread = 0;
    // Despite its name, spread holds the speed of the fastest bone, not a distance.
    for (const auto& bone : gibs.getComponent<PrCharacterRagdoll>()->ragdollBones) {
        ASSERT_TRUE(bone);
        spread = std::max(spread, bone->getComponent<engine::Rigidbody>()->velocity().magnitude());
    }
    EXPECT_GT(spread, 1.0f);
    EXPECT_EQ(splatter.getComponentInChildren<engine::ParticleSystem>()->particleCount(), 5);
    // Together with the ten steps above this makes 260: the death effect must be gone by then and
    // the gibs must not. Another 150 steps remove the gibs too.
    world.run(5 * 50, kDt);
    EXPECT_EQ(world.find("DeathFX(Clone)"), nullptr);
    EXPECT_NE(world.find("ExplosiveDeath(Clone)"), nullptr) << "the gibs lie a while longer";
    world.run(3 * 50, kDt);
    EXPECT_EQ(world.find("ExplosiveDeath(Clone)"), nullptr);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

// The player character's ragdoll: its bones stay inert while it lives and fall when pushed.
TEST_F(CombatContentTest, ThePlayerCharacterFallsAsARagdoll) {
    engine::GameObject& floor = world.createObject("Floor");
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<engine::BoxCollider>()->setSize({40, 1, 40});
    engine::GameObject& character = world.instantiate(content.loadTemplate("characters/player"));
    world.run(2, kDt);
    auto* ragdoll = character.getComponentInChildren<PrCharacterRagdoll>();
    ASSERT_NE(ragdoll, nullptr);
    std::vector<engine::GameObject*> bones;
    for (const auto& slot : ragdoll->ragdollBones) {
        // Slots may be empty, so only the filled ones are collected and counted.
        if (slot) bones.push_back(slot.get());
    }
    ASSERT_EQ(bones.size(), 7u) << "every bone but the character's own body";
    for (engine::GameObject* bone : bones) {
        SCOPED_TRACE(bone->name());
        // A kinematic body is not moved by forces or gravity, which leaves the living character's
        // bones to its animation.
        EXPECT_TRUE(bone->getComponent<engine::Rigidbody>()->isKinematic());
        EXPECT_EQ(bone->layer(), world.layerIndex("DeadCharacter"));
    }
    const float headHeight = world.find("Head")->transform().position().y;
    // As a death does: the character's own body goes still before the push.
    ragdoll->getComponent<engine::Rigidbody>()->setIsKinematic(true);
    ragdoll->getComponent<engine::Collider>()->setEnabled(false);
    ragdoll->SetForceToRagdoll({0, 1.5f, -1}, {0, 0, 200}, nullptr);
    world.run(100, kDt);
    // The head must end at least 0.8 units below its standing height; a ragdoll that stayed
    // upright would fail.
    EXPECT_LT(world.find("Head")->transform().position().y, headHeight - 0.8f);
}

}  // namespace
}  // namespace combat_test
