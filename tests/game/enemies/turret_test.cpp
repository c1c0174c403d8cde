/*
 * Runs PrTurret against characters placed by angle and distance, and checks whom it picks, when it
 * fires and how its settings reach the weapon, sphere, disc and label. The range sphere collects
 * candidates into playerGO, which holds enemies too; the turret picks from that list by cone,
 * distance and clear line of sight, and moves between Idle and ChasingTarget. Settings made before
 * the first tick are applied by it, and tests tick before they read weaponComp.
 */
#include <cmath>

#include "engine/math/mathf.h"
#include "game/combat/bullet.h"
#include "game/combat/weapon.h"
#include "tests/game/enemies/props_fixture.h"

namespace props_test {
namespace {

// A turret at the origin facing +Z: its range sphere, a weapon slot at aim height, the aim marker, a
// disc and a level label, and a gun template with a muzzle and pooled shots.
class TurretTest : public PropsTest {
protected:
    // Builds a turret ready for its first tick, with its own gun and shot templates, so several
    // can share one world. Passing false leaves the weapon field at its default, for a turret that
    // has to work unarmed.
    PrTurret& turret(bool withWeapon = true) {
        engine::GameObject& bulletPrefab = world.createObject("Shot");
        bulletPrefab.setTag("Bullets");
        bulletPrefab.addComponent<PrBullet>();
        bulletPrefab.setActive(false);
        engine::GameObject& gun = world.createObject("Gun");
        engine::GameObject& muzzle = world.createObject("Muzzle");
        muzzle.transform().setParent(&gun.transform());
        muzzle.transform().setLocalPosition({0, 0, 0.5f});
        // Live, as a loaded template is not: out of the way below the floor.
        gun.transform().setPosition({0, -50, 0});
        auto* w = gun.addComponent<PrWeapon>();
        w->ShootFXPos = &muzzle.transform();
        w->BulletPrefab = &bulletPrefab;
        w->Clips = -1;
        w->useQuickReload = false;

        engine::GameObject& base = world.createObject("Turret");
        auto* sphere = base.addComponent<engine::SphereCollider>();
        sphere->setIsTrigger(true);
        base.setLayer(2);
        engine::GameObject& slot = world.createObject("Slot");
        slot.transform().setParent(&base.transform());
        slot.transform().setLocalPosition({0, 1.6f, 0});
        engine::GameObject& marker = world.createObject("Target");
        engine::GameObject& disc = world.createObject("Disc");
        disc.transform().setParent(&base.transform());
        engine::GameObject& label = world.createObject("Label");
        auto* t = base.addComponent<PrTurret>();
        t->weaponSlot = &slot.transform();
        if (withWeapon) t->weapon = &gun;
        t->Target = &marker.transform();
        t->areaMesh = disc.addComponent<engine::MeshRenderer>();
        t->text3d = label.addComponent<engine::TextMesh>();
        // Large enough that no test empties the clip: the longest firing run is 200 frames.
        t->clipSize = 1000;
        return *t;
    }

    // An enemy at `degrees` from the turret's forward, `distance` away on the ground.
    StandIn& enemyAt(const std::string& name, float degrees, float distance) {
        // Angles run from +Z towards +X: 90 degrees at 5 m is (5, 0, 0), and a negative angle lies
        // on the -X side.
        const float r = degrees * engine::mathf::Deg2Rad;
        return character(name, "Enemy", {std::sin(r) * distance, 0, std::cos(r) * distance});
    }
};

struct ConeCase {
    float degrees;
    float distance;
    turretState state;
};

class TurretConeTest : public TurretTest, public testing::WithParamInterface<ConeCase> {};

// The aim point is 1.6 m above the enemy's feet, level with the slot, so the ground distance is
// also the distance the range check sees. At exactly 10 m the enemy is refused.
TEST_P(TurretConeTest, ChoosesOnlyInsideTheConeAndBelowTheRange) {
    const ConeCase& c = GetParam();
    PrTurret& t = turret();
    StandIn& enemy = enemyAt("Enemy", c.degrees, c.distance);
    run(0.1f);
    // The candidate is listed in every case, even at 10 m, so an Idle result comes from the
    // turret's choice and not from the trigger missing the enemy.
    ASSERT_EQ(t.playerGO.size(), 1u);
    EXPECT_EQ(t.actualState, c.state);
    if (c.state == turretState::ChasingTarget) {
        EXPECT_EQ(t.Target->position(), enemy.transform().position());
        EXPECT_EQ(t.actualTargetPos, enemy.transform().position() + engine::Vector3(0, 1.6f, 0));
    }
}

// The cone's edge is 0.54 x 60 = 32.4 degrees; the range is 10 m from the slot to the aim point.
INSTANTIATE_TEST_SUITE_P(Edges, TurretConeTest,
                         testing::Values(ConeCase{0, 5, turretState::ChasingTarget},
                                         ConeCase{32.3f, 5, turretState::ChasingTarget},
                                         ConeCase{32.5f, 5, turretState::Idle},
                                         ConeCase{0, 9.9f, turretState::ChasingTarget},
                                         ConeCase{0, 10, turretState::Idle}));

TEST_F(TurretTest, FiresOncePerRatePlusTheFrameThatTakesTheCountdownBelowZero) {
    PrTurret& t = turret();
    t.fireRate = 0.5f;
    enemyAt("Enemy", 0, 5);
    std::vector<int> shotFrames;
    int before = -1;
    for (int frame = 0; frame < 200; ++frame) {
        world.tick(kDt);
        if (!t.weaponComp) continue;
        // A falling bullet count marks a shot; -1 means there is no earlier reading, and a rise
        // from loading is ignored.
        if (before >= 0 && t.weaponComp->ActualBullets < before) shotFrames.push_back(frame);
        before = t.weaponComp->ActualBullets;
    }
    ASSERT_GE(shotFrames.size(), 3u);
    for (std::size_t i = 1; i < shotFrames.size(); ++i) {
        const float gap = static_cast<float>(shotFrames[i] - shotFrames[i - 1]) * kDt;
        // The rate is 25 frames of 0.02 s. The bounds, 0.51 and 0.55 s, admit gaps of 26 or 27
        // frames and reject both 25 and 28.
        EXPECT_GT(gap, 0.5f + kDt / 2);
        EXPECT_LT(gap, 0.5f + 2.5f * kDt);
    }
    EXPECT_TRUE(t.animate || t.animationTimer > 0);
}

TEST_F(TurretTest, DeadAndDestroyedCandidatesAreDroppedOnConsecutiveFrames) {
    PrTurret& t = turret();
    // All three stand inside the 32.4 degree cone. At 5 m, 10 degrees is about 0.87 m to the side,
    // which keeps the two nearer ones off the line to the one at 6 m.
    StandIn& dead = enemyAt("Dead", -10, 5);
    StandIn& gone = enemyAt("Gone", 10, 5);
    StandIn& alive = enemyAt("Alive", 0, 6);
    run(0.1f);
    ASSERT_EQ(t.playerGO.size(), 3u);
    ASSERT_EQ(t.actualState, turretState::ChasingTarget);

    dead.dead = true;
    world.destroyImmediate(gone.gameObject());  // no trigger exit comes for it
    world.tick(kDt);
    // One bad entry is dropped per frame, and the turret idles meanwhile: three entries become
    // two, then one, and the third tick picks the survivor. Which of the two goes first is left
    // open.
    EXPECT_EQ(t.playerGO.size(), 2u);
    EXPECT_EQ(t.actualState, turretState::Idle);
    world.tick(kDt);
    ASSERT_EQ(t.playerGO.size(), 1u);
    EXPECT_EQ(t.playerGO[0].get(), &alive.gameObject());
    world.tick(kDt);
    EXPECT_EQ(t.actualState, turretState::ChasingTarget);
    EXPECT_EQ(t.Target->position(), alive.transform().position());
}

TEST_F(TurretTest, ABlockedCandidateReturnsItToIdleAndTheGunEasesBack) {
    PrTurret& t = turret();
    // Twenty degrees is inside the cone but makes the slot turn away from initialRot, so the
    // easing back can be measured.
    StandIn& enemy = enemyAt("Enemy", 20, 6);
    run(1.0f);
    ASSERT_EQ(t.actualState, turretState::ChasingTarget);
    EXPECT_GT(engine::Quaternion::angle(t.weaponSlot->rotation(), t.initialRot), 1.0f);

    engine::GameObject& wall = world.createObject("Wall");
    // Centred 1 m up and halfway to the enemy, the 3 m high wall spans -0.5 to 2.5 m and covers
    // the sight line at 1.6 m.
    wall.transform().setPosition(enemy.transform().position() * 0.5f + engine::Vector3(0, 1, 0));
    wall.addComponent<engine::BoxCollider>()->setSize({3, 3, 0.2f});
    // Looking at a point of its own height keeps the wall upright, with its broad face across the
    // line.
    wall.transform().lookAt(enemy.transform().position() + engine::Vector3(0, 1, 0));
    world.tick(kDt);
    EXPECT_EQ(t.actualState, turretState::Idle);
    run(2.0f);
    EXPECT_LT(engine::Quaternion::angle(t.weaponSlot->rotation(), t.initialRot), 0.5f);
}

TEST_F(TurretTest, ATurretAttackingNeitherCollectsNothingAndNeverFires) {
    PrTurret& t = turret();
    t.attackEnemies = false;
    enemyAt("Enemy", 0, 5);
    // attackPlayers keeps its default here, so the test depends on that being off.
    character("Player", "Player", {0, 0, 4});
    world.tick(kDt);
    // Read after the first tick so the weapon exists; a shot in the following second would lower
    // the count.
    const int loaded = t.weaponComp->ActualBullets;
    run(1.0f);
    EXPECT_TRUE(t.playerGO.empty());
    EXPECT_EQ(t.weaponComp->ActualBullets, loaded);
    EXPECT_EQ(t.weaponComp->team, 0);  // the template's, unchanged
}

TEST_F(TurretTest, WeaponTeamFollowsWhatItAttacksAndTheDiscItsColour) {
    struct Case {
        bool players, enemies;
        int team;
        engine::Color color;
    };
    const engine::Color both{1, 0, 1, 1}, onlyEnemies{0, 1, 0, 1}, onlyPlayers{1, 0, 0, 1};
    for (const Case& c : {Case{true, false, 1, onlyPlayers}, Case{true, true, 3, both},
                          Case{false, true, 0, onlyEnemies}}) {
        SCOPED_TRACE(testing::Message() << c.players << c.enemies);
        PrTurret& t = turret();
        t.attackPlayers = c.players;
        t.attackEnemies = c.enemies;
        t.attackEverythingColor = both;
        t.attackEnemiesColor = onlyEnemies;
        t.attackPlayerColor = onlyPlayers;
        t.rotationLimit = 90;
        t.awarnessDistance = 7;
        // The fields above take effect on this tick: half of the 90 degree limit becomes the
        // disc's 45, and twice the 7 m range its scale of 14.
        world.tick(kDt);
        EXPECT_EQ(t.weaponComp->team, c.team);
        EXPECT_TRUE(t.weaponComp->AIWeapon && t.weaponComp->turretWeapon);
        EXPECT_EQ(t.weaponComp->Player.get(), &t.gameObject());
        EXPECT_EQ(t.areaMesh->material().getColor("_BaseColor"), c.color);
        EXPECT_EQ(t.areaMesh->material().getFloat("_Angle"), 45);
        EXPECT_EQ(t.areaMesh->transform().localScale(), engine::Vector3(14, 14, 14));
        EXPECT_EQ(t.getComponent<engine::SphereCollider>()->radius(), 7);
        EXPECT_EQ(t.weaponComp->Bullets, 1000);
    }
}

TEST_F(TurretTest, UpBullit1SetsRangeLabelAndDamageByCodeAndAnUnarmedTurretJustTurns) {
    struct Case {
        int code;
        float range;
    };
    PrTurret& t = turret();
    world.tick(kDt);
    // Codes outside 2 to 4 give 8 m, and code 0 follows 4 so that the range has to come down from
    // 18. For code 3 the label is Lv:4, the damage 120 and the disc's scale 26.
    for (const Case& c : {Case{2, 8}, Case{3, 13}, Case{4, 18}, Case{0, 8}, Case{5, 8}}) {
        SCOPED_TRACE(c.code);
        t.UpBullit1(c.code, c.code + 1, 40 * c.code);
        EXPECT_EQ(t.awarnessDistance, c.range);
        EXPECT_EQ(t.getComponent<engine::SphereCollider>()->radius(), c.range);
        EXPECT_EQ(t.areaMesh->transform().localScale(), engine::Vector3::one() * (2 * c.range));
        EXPECT_EQ(t.text3d->text, "Lv:" + std::to_string(c.code + 1));
        EXPECT_EQ(t.weaponComp->BulletDamage, 40 * c.code);
    }
    PrTurret& unarmed = turret(false);
    world.tick(kDt);
    // Its sphere keeps its template size without a weapon: hand it the candidate.
    unarmed.playerGO.emplace_back(&character("Enemy", "Enemy", {0, 0, 5}).gameObject());
    // Filling the list by hand bypasses the trigger, so the flag that goes with it is set by hand
    // as well.
    unarmed.targetsInRange = true;
    run(1.0f);
    EXPECT_EQ(unarmed.actualState, turretState::ChasingTarget);
    for (const engine::LogEntry& e : world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    // With no weapon to take the damage, the range and label must still change.
    unarmed.UpBullit1(4, 5, 90);
    EXPECT_EQ(unarmed.awarnessDistance, 18);
    EXPECT_EQ(unarmed.text3d->text, "Lv:5");
}

}  // namespace
}  // namespace props_test
