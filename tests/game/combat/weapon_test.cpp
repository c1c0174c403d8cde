/*
 * Builds single weapons in a small world, fires and reloads them, and checks the projectiles,
 * beams, messages, HUD and camera shake that follow. The callback given to weapon() sets fields
 * before the weapon starts, because the pool, the HUD and the reload window are set up from them
 * at that point. Targets record the messages they receive, in order, in a journal shared by the
 * whole world, so loops clear it and remove their objects between cases. LaserWeaponTest adds the
 * prefabs that a beam weapon needs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "combat_fixture.h"
#include "engine/anim/animator.h"
#include "engine/platform/platform_services.h"
#include "engine/render/particle_system.h"

namespace combat_test {
namespace {

using Messages = std::vector<std::string>;

class WeaponTest : public CombatTest {
protected:
    // The projectiles of the pool that are flying.
    std::vector<PrBullet*> flying(const PrWeapon& w) const {
        std::vector<PrBullet*> out;
        // Walks the pool in index order, which is also firing order until the index wraps, so
        // shots[i] is pellet i. Null entries are skipped, and a projectile that has been switched
        // off again no longer counts.
        for (const auto& g : w.GameBullets) {
            if (g && g->activeSelf()) out.push_back(g->getComponent<PrBullet>());
        }
        return out;
    }
    // Angle about the up axis in degrees: 0 along +z and positive towards +x. The factor turns
    // radians into degrees.
    static float yawOf(const engine::Vector3& dir) { return std::atan2(dir.x, dir.z) * 57.2957795f; }

    engine::Text& hudText(const std::string& name) {
        engine::GameObject& g = world.createObject(name);
        return *g.addComponent<engine::Text>();
    }
};

// Pellets stand fan / pellets apart, centred on the aim line. Three over 30 degrees are 10 apart,
// giving -10, 0 and 10; two are 15 apart, giving -7.5 and 7.5. The outer pellets therefore span
// less than the full fan, and a single pellet flies straight.
TEST_F(WeaponTest, PelletsFanOutEvenlyAboutTheAimLine) {
    struct Case {
        int pellets;
        float fan;
        std::vector<float> yaws;
    };
    const std::vector<Case> cases = {
        {3, 30, {-10, 0, 10}},
        {2, 30, {-7.5f, 7.5f}},
        {1, 30, {0}},
        {3, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pellets) + " pellets over " + std::to_string(c.fan));
        journal().clear();
        engine::GameObject& prefab = bulletPrefab();
        PrWeapon& w = weapon([&](PrWeapon& wp) {
            wp.BulletPrefab = &prefab;
            wp.BulletsPerShoot = c.pellets;
            wp.radialAngleDirection = c.fan;
        });
        w.Shoot();
        // Read before any tick, while the projectiles still have the direction they were fired in.
        const auto shots = flying(w);
        ASSERT_EQ(shots.size(), c.yaws.size());
        // Yaw about the muzzle's own up axis, seen from the aim line.
        const engine::Quaternion aimFrame =
            engine::Quaternion::lookRotation(w.FinalTarget - w.ShootFXPos->position());
        for (std::size_t i = 0; i < shots.size(); ++i) {
            const engine::Vector3 local = engine::Quaternion::inverse(aimFrame) * shots[i]->transform().forward();
            EXPECT_NEAR(yawOf(local), c.yaws[i], 1e-3f) << "pellet " << i;
            EXPECT_NEAR(local.y, 0.0f, 1e-5f);
        }
        world.destroyImmediate(*w.Player);
    }
}

TEST_F(WeaponTest, PoolHoldsAFullMagazineOfFullShotsAndTheHudCountsShots) {
    engine::GameObject& prefab = bulletPrefab();
    engine::Text& bullets = hudText("Bullets");
    engine::Text& clips = hudText("Clips");
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.WeaponName = "Shotgun";
        wp.BulletPrefab = &prefab;
        wp.BulletsPerShoot = 5;
        wp.Bullets = 10;
        wp.HUDWeaponBullets = &bullets.gameObject();
        wp.HUDWeaponClips = &clips.gameObject();
        wp.team = 3;
    });
    // 10 bullets at 5 pellets a shot: the pool has one projectile per pellet for every bullet, 10
    // × 5 = 50. The HUD divides the other way and shows whole shots, 10 / 5 = 2, then 5 / 5 = 1.
    ASSERT_EQ(w.GameBullets.size(), 50u);
    ASSERT_TRUE(w.BulletsParent);
    EXPECT_EQ(w.BulletsParent->name(), "Shotgun_Bullets");
    // The pool root has no parent, so projectiles in flight don't move or turn with the weapon.
    EXPECT_EQ(w.BulletsParent->transform().parent(), nullptr);
    EXPECT_EQ(w.GameBullets[0]->name(), "Shotgun_Bullet_0");
    EXPECT_EQ(w.GameBullets[49]->name(), "Shotgun_Bullet_49");
    EXPECT_FALSE(w.GameBullets[7]->activeSelf());
    EXPECT_EQ(w.GameBullets[7]->getComponent<PrBullet>()->team, 0) << "the owner's inventory gives the team";
    EXPECT_EQ(bullets.text, "2");
    EXPECT_EQ(clips.text, "3");
    w.Shoot();
    EXPECT_EQ(w.ActualBullets, 5);
    EXPECT_EQ(bullets.text, "1");
    EXPECT_EQ(flying(w).size(), 5u);
    EXPECT_EQ(w.ActualGameBullet, 5);
}

TEST_F(WeaponTest, PoolIndexWrapsAndShotsAreLoadedFromTheWeapon) {
    engine::GameObject& prefab = bulletPrefab();
    prefab.transform().setLocalScale({1, 2, 1});
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.BulletPrefab = &prefab;
        wp.Bullets = 3;
        wp.Clips = -1;
        // Shorter than one tick, so a single tick completes the reload that the third shot starts.
        wp.ReloadTime = 0.01f;
        wp.BulletDamage = 33;
        wp.tempModFactor = 0.5f;
        wp.BulletSpeed = 0.7f;
        wp.BulletAccel = -0.1f;
        wp.BulletSize = 2;
        wp.bulletTimeToLive = 1.5f;
    });
    // Three bullets at one pellet each make a pool of three, so the third shot brings the index
    // back to 0.
    for (int expected : {1, 2, 0}) {
        w.Shoot();
        EXPECT_EQ(w.ActualGameBullet, expected);
    }
    EXPECT_TRUE(w.Reloading);
    world.tick(kDt);
    EXPECT_FALSE(w.Reloading);
    w.Shoot();
    EXPECT_EQ(w.ActualGameBullet, 1);
    PrBullet& b = *w.GameBullets[0]->getComponent<PrBullet>();
    EXPECT_EQ(b.Damage, 33);
    EXPECT_FLOAT_EQ(b.temperatureMod, 0.5f);
    EXPECT_FLOAT_EQ(b.BulletSpeed, 0.7f);
    EXPECT_FLOAT_EQ(b.BulletAccel, -0.1f);
    EXPECT_FLOAT_EQ(b.timeToLive, 1.5f);
    // Projectile 0 has been fired twice by now, and the size factor 2 still gives (2, 4, 2) and
    // not (4, 8, 4): it applies to the prefab's scale (1, 2, 1), not to the scale left by the
    // previous shot.
    EXPECT_EQ(b.transform().localScale(), engine::Vector3(2, 4, 2));
}

TEST_F(WeaponTest, UnpooledShotsCarryTheShootersTeam) {
    engine::GameObject& prefab = bulletPrefab();
    prefab.getComponent<PrBullet>()->team = 0;
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.BulletPrefab = &prefab;
        wp.usePooling = false;
        wp.AIWeapon = true;
        wp.team = 1;
        wp.AIEnemyTarget = &world.find("AimTarget")->transform();
    });
    EXPECT_TRUE(w.GameBullets.empty());
    w.Shoot();
    engine::GameObject* shot = world.find("BulletPrefab(Clone)");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getComponent<PrBullet>()->team, 1);
    EXPECT_FALSE(shot->getComponent<PrBullet>()->usePooling);
    // An AI weapon aims 1.5 above the position of its target, which stands at (0, 0, 20).
    EXPECT_NEAR((w.FinalTarget - engine::Vector3(0, 1.5f, 20)).magnitude(), 0, 1e-5f);
}

TEST_F(WeaponTest, AutoAimTakesTheNearestLivingEnemyInTheCone) {
    engine::GameObject& prefab = bulletPrefab();
    PrWeapon& w = weapon([&](PrWeapon& wp) { wp.BulletPrefab = &prefab; });
    struct Placed {
        const char* name;
        engine::Vector3 pos;
        bool dead;
    };
    const std::vector<Placed> enemies = {
        {"Dead", {0, 0, 3}, true},              // nearest, but dead
        {"Outside", {2, 0, 4}, false},          // 26.6 degrees off
        {"Far", {0, 0, 11}, false},             // beyond 10 m
        {"Chosen", {0.5f, 0, 6}, false},        // 4.8 degrees off
        {"Farther", {0, 0, 8}, false},
    };
    for (const Placed& e : enemies) {
        target(e.name, "Enemy", e.pos, 1).getComponent<TestFighter>()->dead = e.dead;
    }
    // Three of the five are ruled out, by death, angle or distance. Of the remaining two, Chosen
    // is about 6.02 m away and Farther 8 m, so Chosen wins although Farther stands straight ahead.
    // The aim point is raised by 1 above the target's position.
    w.AutoAim();
    EXPECT_EQ(w.EnemyTargetAuto, engine::Vector3(0.5f, 1, 6));
    EXPECT_EQ(w.FinalTarget, engine::Vector3(0.5f, 1, 6));
    w.Shoot();
    EXPECT_EQ(w.EnemyTargetAuto, engine::Vector3::zero()) << "reset after the pellet";

    // Taking the tag away removes both valid candidates and leaves the three that fail a test. A
    // zero EnemyTargetAuto then means that no target was found.
    for (const char* n : {"Chosen", "Farther"}) world.find(n)->setTag("Untagged");
    w.AutoAim();
    EXPECT_EQ(w.EnemyTargetAuto, engine::Vector3::zero());
    EXPECT_EQ(w.FinalTarget, engine::Vector3(0, 0, 20)) << "no candidate: the player's aim target";
}

// With 4 bullets and 3 pellets a shot, the first shot takes three and the second finds one. That
// one is fired, the reload starts, and the other two pellets are dropped: 3 + 1 = 4 in flight. The
// pool has 12, so it is not what limits the count.
TEST_F(WeaponTest, LastBulletStartsTheReloadAndStopsTheRestOfTheShot) {
    engine::GameObject& prefab = bulletPrefab();
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.BulletPrefab = &prefab;
        wp.Bullets = 4;
        wp.BulletsPerShoot = 3;
    });
    w.Shoot();
    w.Shoot();
    EXPECT_EQ(w.ActualBullets, 0);
    EXPECT_TRUE(w.Reloading);
    EXPECT_EQ(w.ActualClips, 2);
    EXPECT_EQ(flying(w).size(), 4u);
    const int before = static_cast<int>(flying(w).size());
    w.Shoot();
    EXPECT_EQ(static_cast<int>(flying(w).size()), before) << "a shot during a reload fires nothing";
    EXPECT_EQ(received("Player"), (Messages{"QuickReloadActive"}));
}

TEST_F(WeaponTest, EmptyWeaponWithoutClipsStaysSilentAndDoesNotReload) {
    engine::GameObject& prefab = bulletPrefab();
    auto clip = std::make_unique<engine::AudioClip>();
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.BulletPrefab = &prefab;
        wp.Bullets = 1;
        wp.Clips = 0;
        wp.ShootSFX = {clip.get()};
    });
    w.Shoot();
    EXPECT_FLOAT_EQ(player->noise, 25.0f);
    // Cleared so that the second, empty shot can be told from the first: if it made noise, the
    // value would rise again.
    player->noise = 0;
    EXPECT_FALSE(w.Reloading);
    w.Shoot();
    EXPECT_FLOAT_EQ(player->noise, 0.0f);
    EXPECT_EQ(w.ActualBullets, 0);
}

// A negative clip count means no limit. Each reload still subtracts one, so -1 becomes -2, -3 and
// -4; the count moves away from zero and never reaches the empty state. The HUD shows the raw
// number.
TEST_F(WeaponTest, UnlimitedClipsReloadForeverCountingDown) {
    engine::Text& clips = hudText("Clips");
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.Clips = -1;
        wp.HUDWeaponClips = &clips.gameObject();
    });
    for (int expected : {-2, -3, -4}) {
        w.Reload();
        ASSERT_TRUE(w.Reloading);
        w.PositiveReload();
        EXPECT_EQ(w.ActualClips, expected);
        EXPECT_EQ(clips.text, std::to_string(expected));
    }
}

TEST_F(WeaponTest, QuickReloadWindowIsClampedWhenStarted) {
    struct Case {
        engine::Vector2 given, clamped;
    };
    const std::vector<Case> cases = {
        {{0.5f, 0.7f}, {0.5f, 0.7f}},
        {{-0.2f, -0.1f}, {0.0f, 0.1f}},
        {{1.0f, 1.0f}, {0.98f, 0.99f}},
        {{3.0f, 0.99f}, {0.98f, 0.99f}},
    };
    for (const Case& c : cases) {
        PrWeapon& w = weapon([&](PrWeapon& wp) { wp.HUDquickReloadTimes = c.given; });
        EXPECT_FLOAT_EQ(w.HUDquickReloadTimes.x, c.clamped.x);
        EXPECT_FLOAT_EQ(w.HUDquickReloadTimes.y, c.clamped.y);
    }
    PrWeapon& unclamped = weapon([&](PrWeapon& wp) {
        wp.useQuickReload = false;
        wp.HUDquickReloadTimes = {-1, 2};
    });
    EXPECT_EQ(unclamped.HUDquickReloadTimes, engine::Vector2(-1, 2));
}

TEST_F(WeaponTest, QuickReloadCompletesOnlyInsideTheWindow) {
    struct Case {
        int frames;  // of 0.1 s each into a 1 s reload
        bool completes;
    };
    for (const Case& c : {Case{4, false}, Case{6, true}, Case{8, false}}) {
        SCOPED_TRACE(c.frames);
        engine::GameObject& marker = world.createObject("Marker");
        PrWeapon& w = weapon([&](PrWeapon& wp) {
            wp.ReloadTime = 1;
            wp.HUDquickRelaodMarker = &marker;
        });
        // A partly filled magazine shows the outcome: 10 after a completed reload, still 2 after a
        // press outside the window.
        w.ActualBullets = 2;
        w.Reload();
        world.run(c.frames, 0.1f);
        // The marker travels 46 units over the whole reload, so 4 frames of 0.1 s put it at 0.4 ×
        // 46 = 18.4.
        EXPECT_NEAR(marker.transform().localPosition().x, 0.1f * c.frames * 46, 1e-3f);
        w.TryQuickReload();
        EXPECT_EQ(!w.Reloading, c.completes);
        EXPECT_EQ(w.ActualBullets, c.completes ? 10 : 2);
        // A press ends the quick reload whether it hits or misses, so a reload allows one attempt.
        EXPECT_FALSE(w.quickReloadActive);
    }
}

TEST_F(WeaponTest, ReloadTellsTheOwnerAndDrivesItsAnimator) {
    auto controller = std::make_unique<engine::AnimatorController>();
    // The parameter has to exist in the animator's controller for the weapon's writes to be
    // readable here.
    controller->parameters.push_back({"Reloading", engine::AnimatorParameterType::Bool});
    PrWeapon& w = weapon();
    auto* animator = w.Player->addComponent<engine::Animator>();
    animator->controller = controller.get();
    w.Reload();
    EXPECT_TRUE(animator->getBool("Reloading"));
    w.CancelReload();
    EXPECT_FALSE(animator->getBool("Reloading"));
    EXPECT_FALSE(w.Reloading);
    EXPECT_EQ(w.ActualClips, 2) << "the clip taken is not returned";
    w.Reload();
    // Enough ticks for the second reload to run out by itself. Cancelling and finishing both send
    // EndReload, so the owner sees two matching pairs and is never left in the reloading state.
    world.run(51, kDt);
    EXPECT_FALSE(w.Reloading);
    EXPECT_EQ(received("Player"), (Messages{"QuickReloadActive", "EndReload", "QuickReloadActive", "EndReload"}));
}

// The clip count stays at 3, and the owner gets StartReload in place of QuickReloadActive, since
// an AI has no quick reload to press. The two runs bracket the duration: still reloading after 45
// ticks, done after 55.
TEST_F(WeaponTest, AIReloadUsesNoClipAndLeavesTheAnimatorAlone) {
    PrWeapon& w = weapon([](PrWeapon& wp) { wp.AIWeapon = true; });
    w.AIReload();
    EXPECT_TRUE(w.Reloading);
    EXPECT_EQ(w.ActualClips, 3);
    world.run(45, kDt);
    EXPECT_TRUE(w.Reloading);
    world.run(10, kDt);
    EXPECT_FALSE(w.Reloading);
    EXPECT_EQ(received("Player"), (Messages{"StartReload", "EndReload"}));
}

TEST_F(WeaponTest, EveryFiredBulletFlashesTheMuzzle) {
    engine::GameObject& prefab = bulletPrefab();
    engine::GameObject& flash = world.createObject("Flash");
    // Not playing on its own and inactive, so a playing muzzle effect further down can come only
    // from a shot.
    flash.addComponent<engine::ParticleSystem>()->playOnAwake = false;
    flash.setActive(false);
    engine::GameObject& lamp = world.createObject("Lamp");
    auto* light = lamp.addComponent<engine::Light>();
    auto* animator = lamp.addComponent<TestLightAnimator>();
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.BulletPrefab = &prefab;
        wp.BulletsPerShoot = 3;
        wp.Bullets = 4;
        wp.ShootFXFLash = &flash;
        wp.ShootFXLight = light;
    });
    // Muzzle is the weapon's own instance of the flash, attached to the firing point so that it
    // follows the weapon, and hidden until the first shot.
    ASSERT_TRUE(w.Muzzle);
    EXPECT_EQ(w.Muzzle->transform().parent(), w.ShootFXPos.get());
    EXPECT_FALSE(w.Muzzle->activeSelf());
    w.Shoot();
    EXPECT_EQ(animator->played, 3);
    EXPECT_TRUE(w.Muzzle->activeSelf());
    EXPECT_TRUE(w.Muzzle->getComponent<engine::ParticleSystem>()->isPlaying());
    w.Shoot();
    EXPECT_EQ(animator->played, 4) << "only one bullet was left";
}

TEST_F(WeaponTest, UnlimitedAmmunitionModeRefillsAtEveryHudRefresh) {
    // Written before the weapon is built, so the mode already applies when it starts.
    engine::platformServices(world).store().setInt("LocalData_Mode", 2);
    engine::GameObject& prefab = bulletPrefab();
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.BulletPrefab = &prefab;
        wp.Bullets = 2;
        wp.BulletsPerShoot = 2;
    });
    // Below the full 3, so the clips too can be seen to refill. Every shot uses up the whole
    // magazine of 2, yet no reload starts, because the refill comes with the HUD refresh of the
    // shot itself.
    w.ActualClips = 1;
    for (int i = 0; i < 3; ++i) {
        w.Shoot();
        EXPECT_EQ(w.ActualBullets, 2);
        EXPECT_EQ(w.ActualClips, 3);
        EXPECT_FALSE(w.Reloading);
    }
    // 2 bullets × 2 pellets make a pool of 4, and 6 pellets leave the index at 6 - 4 = 2.
    EXPECT_EQ(w.ActualGameBullet, 2) << "six pellets went through the pool of four";
}

TEST_F(WeaponTest, RefillsFromPickupsAndTheEconomyBroadcast) {
    engine::GameObject& bar = world.createObject("Bar");
    auto* image = bar.addComponent<engine::Image>();
    PrWeapon& w = weapon([&](PrWeapon& wp) { wp.HUDWeaponBulletsBar = &bar; });
    struct Case {
        int loadType, clips;
    };
    // The results follow whole-number division of the weapon's 3 clips by the load type: 3 / 2 =
    // 1, 3 / 4 = 0 and 3 / 1 = 3. Type 0 gives no clips instead of a division by zero. The
    // magazine is filled in all four cases.
    for (const Case& c : {Case{2, 1}, Case{4, 0}, Case{1, 3}, Case{0, 0}}) {
        w.ActualBullets = 5;
        w.LoadAmmo(c.loadType);
        EXPECT_EQ(w.ActualClips, c.clips) << "LoadAmmo(" << c.loadType << ")";
        EXPECT_EQ(w.ActualBullets, 10);
    }
    w.ActualBullets = 5;
    w.UpdateWeaponGUI();
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f);
    // The broadcast on the player reaches the weapon. Clips stood at 0 after the last case, so 3
    // shows a full refill, and the bar follows without a separate call to UpdateWeaponGUI.
    w.Player->broadcastMessage(engine::Name("ChangeBulletALL"));
    EXPECT_EQ(w.ActualBullets, 10);
    EXPECT_EQ(w.ActualClips, 3);
    EXPECT_FLOAT_EQ(image->fillAmount(), 1.0f);
}

TEST_F(WeaponTest, HudPictureLabelAndQuickReloadZone) {
    engine::GameObject& pic = world.createObject("Picture");
    engine::GameObject& label = world.createObject("Label");
    // The label is found through the picture, so it has to be its child.
    label.transform().setParent(&pic.transform());
    auto* text = label.addComponent<engine::Text>();
    engine::GameObject& zone = world.createObject("Zone");
    PrWeapon& w = weapon([&](PrWeapon& wp) {
        wp.WeaponName = "Pistol";
        wp.HUDquickRelaodZone = &zone;
    });
    w.UpdateWeaponGUI(&pic);
    EXPECT_EQ(w.HUDWeaponPicture.get(), &pic);
    EXPECT_EQ(text->text, "Pistol");
    w.SetupQuickReload();
    // The zone uses the marker's scale of 46 units: 23 is the halfway point of the reload. Its
    // width of 0.2 is a share of the reload time.
    EXPECT_NEAR(zone.transform().localPosition().x, 23.0f, 1e-4f);
    EXPECT_NEAR(zone.transform().localScale().x, 0.2f, 1e-5f);
}

TEST_F(WeaponTest, MakeNoiseNeedsAReceiver) {
    auto clip = std::make_unique<engine::AudioClip>();
    PrWeapon& w = weapon([&](PrWeapon& wp) { wp.ShootSFX = {clip.get()}; });
    world.destroyImmediate(*player);
    // Compared as a difference, so errors logged during setup don't count. The noise message now
    // has no one to take it, which is logged as an error.
    const int errors = world.log().count(engine::LogLevel::Error);
    w.PlayShootAudio();
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), errors + 1);
}

TEST_F(WeaponTest, ShotsShakeTheCameraHalfAsHardForAIWeapons) {
    engine::GameObject& rig = world.createObject("PlayerCamera");
    auto* cam = rig.addComponent<PrTopDownCamera>();
    engine::GameObject& prefab = bulletPrefab();
    // The same camera serves both cases. The player's shot comes first, so the later 1.0 also
    // shows that a shot replaces the previous factor instead of adding to it or keeping the larger
    // one.
    for (bool ai : {false, true}) {
        PrWeapon& w = weapon([&](PrWeapon& wp) {
            wp.BulletPrefab = &prefab;
            wp.AIWeapon = ai;
            wp.AIEnemyTarget = &world.find("AimTarget")->transform();
        });
        ASSERT_EQ(w.playerCamera.get(), cam);
        w.Shoot();
        EXPECT_FLOAT_EQ(cam->shakeFactor, ai ? 1.0f : 2.0f);
        EXPECT_FLOAT_EQ(cam->actualShakeTimer, 0.2f);
    }
}

TEST_F(WeaponTest, WithoutAFollowCameraTheMultiplayerCameraShakes) {
    engine::GameObject& rig = world.createObject("MutiplayerCamera");
    auto* cam = rig.addComponent<PrTopDownMutiplayerCam>();
    PrWeapon& w = weapon();
    EXPECT_EQ(w.playerCamera.get(), cam);
    PrBullet& b = bullet({0, 0, 0}, 0);
    // Gives the projectile a chance to start and look for its camera before the check.
    world.tick(kDt);
    EXPECT_FALSE(b.playerCamera) << "projectiles shake only the follow camera";
}

// The pool root is not a child of the weapon, so the hierarchy alone would leave it behind; the
// weapon has to destroy it as it goes. The second tick leaves time for that follow-up destruction.
TEST_F(WeaponTest, DestroyingTheWeaponTakesItsPoolAlong) {
    engine::GameObject& prefab = bulletPrefab();
    PrWeapon& w = weapon([&](PrWeapon& wp) { wp.BulletPrefab = &prefab; });
    engine::GameObject* pool = w.BulletsParent.get();
    ASSERT_NE(pool, nullptr);
    world.destroy(w.gameObject());
    world.tick(kDt);
    world.tick(kDt);
    EXPECT_EQ(world.find("Rifle_Bullets"), nullptr);
}

class LaserWeaponTest : public WeaponTest {
protected:
    // Both prefabs are inactive, so neither beam nor impact shows before a shot. The caller's
    // callback runs last and can override the laser defaults set here.
    PrWeapon& laser(std::function<void(PrWeapon&)> configure = {}) {
        engine::GameObject& beam = world.createObject("BeamPrefab");
        beam.addComponent<engine::LineRenderer>();
        beam.addComponent<PrWeaponLaserBeam>();
        beam.setActive(false);
        engine::GameObject& hit = world.createObject("HitPrefab");
        hit.addComponent<engine::ParticleSystem>()->playOnAwake = false;
        hit.setActive(false);
        return weapon([&](PrWeapon& wp) {
            wp.WeaponName = "Laser";
            wp.Type = WT::Laser;
            wp.laserBeamPrefab = &beam;
            wp.laserHitVFX = &hit;
            if (configure) configure(wp);
        });
    }
};

TEST_F(LaserWeaponTest, BuildsOneBeamAndImpactPerPellet) {
    PrWeapon& w = laser([](PrWeapon& wp) {
        wp.BulletsPerShoot = 2;
        wp.laserWidthFactor = 2;
    });
    ASSERT_EQ(w.actualBeams.size(), 2u);
    ASSERT_EQ(w.actualLaserHits.size(), 2u);
    EXPECT_EQ(w.BulletsParent->name(), "Laser_Beams");
    EXPECT_EQ(w.actualBeams[1]->name(), "Laser_Beam_1");
    EXPECT_EQ(w.actualLaserHits[0]->name(), "Laser_Beam_Hit_0");
    EXPECT_FLOAT_EQ(w.actualBeams[0]->getComponent<engine::LineRenderer>()->startWidth, 1.0f);
    EXPECT_TRUE(w.GameBullets.empty());
}

TEST_F(LaserWeaponTest, MissEndsAtTheRaisedAimPoint) {
    PrWeapon& w = laser();
    // Turned sideways so that the impact's direction can be told apart from the beam's, which runs
    // along z: on a miss the impact takes the forward of ShootTarget.
    w.ShootTarget->setForward({1, 0, 0});
    w.Shoot();
    auto* line = w.actualBeams[0]->getComponent<engine::LineRenderer>();
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->getPosition(0), w.ShootFXPos->position());
    // The aim target at (0, 0, 20) is raised by 1.2 for the end of the beam.
    EXPECT_EQ(line->getPosition(1), engine::Vector3(0, 1.2f, 20));
    EXPECT_TRUE(line->enabled());
    engine::GameObject& impact = *w.actualLaserHits[0];
    EXPECT_TRUE(impact.activeSelf());
    EXPECT_EQ(impact.transform().position(), engine::Vector3(0, 1.2f, 20));
    EXPECT_NEAR(impact.transform().forward().x, 1.0f, 1e-5f);
    EXPECT_TRUE(impact.getComponent<engine::ParticleSystem>()->isPlaying());
    EXPECT_EQ(w.ActualBullets, 9);
    EXPECT_EQ(w.ActualGameBullet, 0) << "one beam: the index wraps at once";
}

// Opponents get their messages in a fixed order, with the team and hit position sent before the
// damage. Destroyables get no PlayerTeam, and the blood setting only changes which damage message
// comes last. A target of the shooter's own team, 0 here, gets nothing, destroyables included.
TEST_F(LaserWeaponTest, HitsApplyTheSequenceToOpponentsOnly) {
    struct Case {
        std::string tag;
        int team;
        bool blood;
        Messages expected;
    };
    const std::vector<Case> cases = {
        {"Enemy", 1, true, {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamage"}},
        {"AIPlayer", 1, false, {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamageNoVFX"}},
        {"Player", 2, true, {"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamage"}},
        {"Destroyable", 1, true, {"BulletPos", "ApplyTempMod", "ApplyDamage"}},
        {"Enemy", 0, true, {}},
        {"Player", 0, true, {}},
        {"Destroyable", 0, true, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + " of team " + std::to_string(c.team));
        journal().clear();
        PrWeapon& w = laser([&](PrWeapon& wp) { wp.generatesBloodDamage = c.blood; });
        const std::string name = "Target" + std::to_string(n++);
        engine::GameObject& t = target(name, c.tag, {0, 1, 5}, c.team);
        w.Shoot();
        EXPECT_EQ(received(name), c.expected);
        auto* line = w.actualBeams[0]->getComponent<engine::LineRenderer>();
        // The near side of a target at z = 5 is at 4.5. This holds for team mates too: they take
        // no damage but still stop the beam.
        EXPECT_NEAR(line->getPosition(1).z, 4.5f, 1e-4f) << "the beam ends on the hit";
        world.destroyImmediate(t);
        world.destroyImmediate(*w.Player);
    }
}

TEST_F(LaserWeaponTest, AShotFromInsideATargetHitsIt) {
    // The muzzle (0, 1, 0.5) inside an enemy, a destroyable further along the aim line.
    for (const bool laserShot : {false, true}) {
        SCOPED_TRACE(laserShot ? "laser" : "projectile");
        journal().clear();
        const std::function<void(PrWeapon&)> projectile = [&](PrWeapon& wp) { wp.BulletPrefab = &bulletPrefab(); };
        PrWeapon& w = laserShot ? laser() : weapon(projectile);
        engine::GameObject& foe = target("Foe", "Enemy", {0, 1, 0.5f}, 1);
        engine::GameObject& behind = target("Behind", "Destroyable", {0, 1, 5}, 1);
        w.Shoot();
        // A projectile needs ticks to travel and report its hit, while the laser has already hit
        // within Shoot.
        world.run(3, kDt);
        EXPECT_EQ(received("Foe"), (Messages{"PlayerTeam", "BulletPos", "ApplyTempMod", "ApplyDamage"}));
        EXPECT_TRUE(received("Behind").empty());
        world.destroyImmediate(foe);
        world.destroyImmediate(behind);
        world.destroyImmediate(*w.Player);
        if (w.BulletsParent) world.destroyImmediate(*w.BulletsParent);
    }
}

// Candidates are scanned in the order they are created here. Mid at 2 m is taken, Near at about
// 1.12 m is closer and taken too, and Farther at 2.5 m is not. Creating the targets in another
// order would change the expected list.
TEST_F(WeaponTest, MeleeSweepHitsARunOfEverCloserOpponents) {
    PrWeapon& w = weapon([](PrWeapon& wp) {
        wp.Type = WT::Melee;
        wp.MeleeRadius = 3;
        wp.meleeDamage = 15;
    });
    target("Mid", "Enemy", {0, 0, 2}, 1);
    target("Near", "Enemy", {0.5f, 0, 1}, 1);
    target("Farther", "Enemy", {0, 0, 2.5f}, 1);     // scanned after a closer one: left out
    target("Behind", "Enemy", {0, 0, -1}, 1);        // more than 90 degrees off
    target("Mate", "Player", {0.2f, 0, 0.5f}, 0);     // same team
    target("DeadFoe", "Enemy", {0.1f, 0, 0.3f}, 1).getComponent<TestFighter>()->dead = true;
    target("Box", "Destroyable", {1, 0, 1}, 0);       // destroyables have no team test
    w.AttackMelee();
    std::vector<std::string> names;
    for (const auto& t : w.meleeFinalTarget) names.push_back(t->name());
    // Box, about 1.41 m away, is hit although Near is closer, so destroyables are not measured
    // against the closest enemy. Mate and DeadFoe are nearer still but were ruled out, and didn't
    // shorten the reach for Box.
    EXPECT_EQ(names, (std::vector<std::string>{"Mid", "Near", "Box"}));
    const Messages melee = {"PlayerTeam", "BulletPos", "ApplyDamage"};
    EXPECT_EQ(received("Mid"), melee);
    EXPECT_EQ(received("Box"), melee);
    EXPECT_TRUE(received("Farther").empty());
    EXPECT_TRUE(received("Mate").empty());
}

TEST_F(WeaponTest, AIMeleeStrikesOnlyWithinReach) {
    PrWeapon& w = weapon([](PrWeapon& wp) {
        wp.AIWeapon = true;
        wp.MeleeRadius = 1;
    });
    engine::GameObject& foe = target("Foe", "Player", {0, 0, 1}, 0);
    w.AIAttackMelee({0, 0, 0.5f}, &foe);
    EXPECT_EQ(received("Foe"), (Messages{"PlayerTeam", "BulletPos", "ApplyDamage"}));
    journal().clear();
    // The foe hasn't moved; only the position passed in differs, so that position decides whether
    // the blow lands. At 0.5 m it is within the radius of 1, at 3 m it is not.
    w.AIAttackMelee({0, 0, 3}, &foe);
    EXPECT_TRUE(received("Foe").empty());
}

}  // namespace
}  // namespace combat_test
