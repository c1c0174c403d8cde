/*
 * Loads shipped prop templates into the test world and checks that their data gives the values and
 * behaviour the game expects. Turrets, the barrel and the crate are instantiated and ticked for a
 * frame before they are read, while the traps are read straight from their templates. The barrel
 * and crate are then hit through messages, and the characters beside them record what reaches
 * them.
 */
#include "engine/content/content.h"
#include "game/combat/weapon.h"
#include "tests/game/enemies/props_fixture.h"

namespace props_test {
namespace {

class PropsContentTest : public PropsTest {
protected:
    // The base fixture is built first, so the world exists and the component types are registered
    // by the time content is installed.
    engine::Content& content = engine::installContent(world);
};

// Level L of a shipped turret carries row L - 1 of the base economy's turret table: its attack, and
// its range by the range code (2: 8 m, 3: 13 m, 4: 18 m).
TEST_F(PropsContentTest, EachTurretLevelCarriesItsRowOfTheTurretTable) {
    const int attack[10] = {6, 10, 20, 40, 90, 190, 380, 720, 1440, 2880};
    const float range[10] = {8, 8, 13, 13, 18, 18, 18, 18, 18, 18};
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        // Earlier levels stay in the world, from x = 30 for level 1 to x = 300 for level 10. The
        // 30 m step exceeds the longest range, 18 m, so no turret stands within another's reach.
        engine::GameObject& go = world.instantiate(content.loadTemplate("turrets/turret_lv" + std::to_string(level)),
                                                   {30.0f * static_cast<float>(level), 0, 0}, engine::Quaternion::identity());
        world.tick(kDt);
        PrTurret& turret = *go.getComponent<PrTurret>();
        EXPECT_EQ(go.layer(), 2);
        EXPECT_TRUE(go.getComponent<engine::SphereCollider>()->isTrigger());
        EXPECT_EQ(turret.awarnessDistance, range[level - 1]);
        EXPECT_EQ(turret.getComponent<engine::SphereCollider>()->radius(), range[level - 1]);
        // Fatal, because the next lines dereference the weapon.
        ASSERT_TRUE(turret.weaponComp);
        EXPECT_EQ(turret.weaponComp->BulletDamage, attack[level - 1]);
        EXPECT_EQ(turret.weaponComp->team, 0);
        EXPECT_EQ(turret.text3d->text, "Lv:" + std::to_string(level));
    }
}

TEST_F(PropsContentTest, TheBarrelBlastsAroundItTheCrateOnlyBreaksAndTrapsIgnoreRays) {
    engine::GameObject& barrel = world.instantiate(content.loadTemplate("destroyables/barrel"), {0, 0, 0},
                                                   engine::Quaternion::identity());
    // Thirty metres from the barrel, so damage to a bystander can be traced to the prop 1.5 m away
    // from it.
    engine::GameObject& crate = world.instantiate(content.loadTemplate("destroyables/crate"), {0, 0, 30},
                                                  engine::Quaternion::identity());
    StandIn& nearBarrel = character("NearBarrel", "Enemy", {1.5f, 0, 0});
    StandIn& nearCrate = character("NearCrate", "Enemy", {1.5f, 0, 30});
    world.tick(kDt);
    EXPECT_TRUE(barrel.compareTag("Destroyable") && crate.compareTag("Destroyable"));
    barrel.sendMessage("ApplyDamage", 1000);
    crate.sendMessage("ApplyDamage", 1000);
    EXPECT_TRUE(barrel.getComponent<PrDestroyableActor>()->Destroyed);
    EXPECT_TRUE(crate.getComponent<PrDestroyableActor>()->Destroyed);
    EXPECT_GT(nearBarrel.damageTaken, 0);
    EXPECT_EQ(nearCrate.damageTaken, 0);
    for (const char* path : {"traps/mine", "traps/spike_trap"}) {
        SCOPED_TRACE(path);
        const engine::GameObject& trap = content.loadTemplate(path);
        EXPECT_EQ(trap.layer(), 2);
        EXPECT_TRUE(trap.getComponent<engine::Collider>()->isTrigger());
    }
}

}  // namespace
}  // namespace props_test
