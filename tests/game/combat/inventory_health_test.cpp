/*
 * Drives the damage side of the character directly: tests call its message handlers, tick the
 * world, and compare health, HUD bar, screen flash, mesh values and the messages the witness
 * heard. Each test starts from a freshly spawned character with 100 health. The attacker's team
 * and the hit position are passed in before the damage, because the damage call uses what they
 * stored.
 */
#include "engine/ui/graphics.h"
#include "inventory_fixture.h"

namespace inventory_test {
namespace {

class InventoryHealth : public InventoryWorld {
protected:
    void SetUp() override { spawn(); }
    // The bar's length is its horizontal scale, with 1 for full health.
    float bar() const { return inventory->HUDHealthBar->transform().localScale().x; }
    float flashAlpha() const { return inventory->HUDDamageFullScreen->getComponent<engine::Image>()->color.a; }
    float meshFloat(const char* property) const { return inventory->MeshRenderers.at(0)->material().getFloat(property); }
};

TEST_F(InventoryHealth, AHitOfAnotherTeamFlashesAndShortensTheBar) {
    // Two hits of 40 take 100 health to 60 and then 20, hence the two bar lengths. The third hit,
    // at the end of the test, kills.
    const float healths[] = {0.6f, 0.2f};
    for (float expected : healths) {
        inventory->PlayerTeam(1);
        inventory->BulletPos({3, 1.2f, 4});
        inventory->ApplyDamage(40);
        EXPECT_NEAR(bar(), expected, 1e-5f);
        EXPECT_TRUE(inventory->Damaged);
        EXPECT_FLOAT_EQ(inventory->DamagedTimer, 1);
    }
    // The hit came in at height 1.2, but the stored position is flattened to y = 0.
    EXPECT_EQ(inventory->LastHitPos, (engine::Vector3{3, 0, 4}));
    EXPECT_EQ(inventory->enemyTeam, 1);
    // The flash fades by a tenth of the frame time's share each frame, on the meshes and the overlay.
    world.tick(kDt);
    // One frame of 0.02 s takes the timer from 1 to 0.8. The meshes receive that value as it is,
    // the overlay half of it, 0.4.
    EXPECT_NEAR(inventory->DamagedTimer, 0.8f, 1e-5f);
    EXPECT_NEAR(meshFloat("_DamageFX"), 0.8f, 1e-5f);
    EXPECT_NEAR(flashAlpha(), 0.4f, 1e-5f);
    run(1);
    EXPECT_LT(flashAlpha(), 0.01f);
    inventory->ApplyDamage(40);
    EXPECT_TRUE(inventory->isDead);
}

TEST_F(InventoryHealth, TheBarShowsAtLeastATenthAndNothingAtOneHealth) {
    struct Case {
        int health;
        float bar;
    };
    // Health 5 would give 0.05 and is raised to 0.1, so a living character keeps a visible bar; at
    // 1 and below the bar is empty.
    const Case cases[] = {{100, 1}, {5, 0.1f}, {2, 0.1f}, {1, 0}, {-3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        inventory->SetHealth(c.health);
        EXPECT_FLOAT_EQ(bar(), c.bar);
    }
}

TEST_F(InventoryHealth, AHitByATeamMateIsCreditedToNoTeam) {
    struct Case {
        int own;
        int attacker;
        int credited;
    };
    // A team mate's hit is stored as -own - 1: team 2 gives -3 and team 0 gives -1. The extra 1 is
    // needed because plain negation would leave team 0 unchanged.
    const Case cases[] = {{2, 2, -3}, {0, 0, -1}, {0, 1, 1}};
    for (const Case& c : cases) {
        inventory->team = c.own;
        inventory->PlayerTeam(c.attacker);
        EXPECT_EQ(inventory->enemyTeam, c.credited);
    }
}

TEST_F(InventoryHealth, BurningCostsFiveHealthASecondUntilAnOppositeHitRestoresIt) {
    inventory->ApplyTempMod(0.5f);
    EXPECT_FLOAT_EQ(inventory->temperature, 1.5f);
    // Three full seconds fit into 3.2, so burning takes 3 x 5 from 100 and leaves 85.
    run(3.2f);
    EXPECT_EQ(inventory->ActualHealth, 85);
    EXPECT_TRUE(inventory->actualBurningVFX->activeSelf());
    EXPECT_FALSE(inventory->actualFrozenVFX->activeSelf());
    // The burning mix is the distance above the neutral temperature: 1.5 - 1.
    EXPECT_NEAR(meshFloat("_BurningMix"), 0.5f, 1e-5f);
    inventory->ApplyTempMod(-0.5f);
    EXPECT_FLOAT_EQ(inventory->temperature, 1);
    run(3);
    EXPECT_EQ(inventory->ActualHealth, 85);
    EXPECT_FALSE(inventory->actualBurningVFX->activeSelf());
    // The temperature stays between 0 and the threshold.
    inventory->ApplyTempMod(9);
    EXPECT_FLOAT_EQ(inventory->temperature, 2);
    inventory->ApplyTempMod(-9);
    EXPECT_FLOAT_EQ(inventory->temperature, 0);
    // The temperature changes at once but the mesh value only with the next frame, so it is still
    // 0 here and 1 after the tick.
    EXPECT_NEAR(meshFloat("_FrozenMix"), 0, 1e-5f);
    world.tick(kDt);
    EXPECT_NEAR(meshFloat("_FrozenMix"), 1, 1e-5f);
}

TEST_F(InventoryHealth, FrozenToZeroTheCharacterDiesOfColdAndTheMessagesGoOut) {
    inventory->ActualHealth = 10;
    inventory->ApplyTempMod(-1);
    // At five health a second the 10 left are gone after two seconds; the remaining 0.2 is slack.
    run(2.2f);
    EXPECT_TRUE(inventory->isDead);
    EXPECT_EQ(witness->died, std::vector<int>{1});
    EXPECT_EQ(witness->frags, std::vector<int>{1});
    // Dead characters take no more temperature damage.
    const int health = inventory->ActualHealth;
    run(2);
    EXPECT_EQ(inventory->ActualHealth, health);
}

TEST_F(InventoryHealth, DeathStopsTheCharacterRemovesItsHudAndTellsTheGameSetupOnce) {
    engine::GameObject& hud = *world.find("PlayerHUD");
    // A Ref turns empty when its object is destroyed, which a raw pointer could not show.
    engine::Ref<engine::GameObject> hudRef = &hud;
    engine::Ref<engine::GameObject> controllerObject = &controller->gameObject();
    dummy({0, 0, 30});  // an "Enemy" without an enemy AI
    inventory->ActualHealth = 1;
    inventory->PlayerTeam(1);
    inventory->ApplyDamage(20);
    inventory->ApplyDamage(20);  // the same frame: ignored
    EXPECT_EQ(witness->died, std::vector<int>{1});
    EXPECT_EQ(witness->frags, std::vector<int>{1});
    EXPECT_TRUE(controller->m_isDead);
    EXPECT_TRUE(controller->charAnimator->getBool("Dead"));
    EXPECT_EQ(body().gameObject().tag(), "Untagged");
    EXPECT_FALSE(inventory->NoiseTrigger->enabled());
    world.tick(kDt);
    EXPECT_FALSE(hudRef);
    // A 20-damage kill leaves the body; the controller goes.
    EXPECT_TRUE(controllerObject);
    EXPECT_EQ(body().gameObject().getComponent<PrTopDownCharController>(), nullptr);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

TEST_F(InventoryHealth, AKillingHitOverTheThresholdBlowsTheCharacterApart) {
    engine::GameObject& blast = world.createObject("Blast");
    blast.addComponent<Witness>();
    blast.setActive(false);
    inventory->actualExplosiveDeathVFX = &blast;
    engine::Ref<engine::GameObject> character = &body().gameObject();
    inventory->BulletPos({0, 0, 5});
    inventory->ActualHealth = 50;
    // The hit of 60 exceeds the 50 health left and is large enough to blow the body apart, unlike
    // the 20 in the test before.
    inventory->ApplyDamage(60);
    EXPECT_TRUE(inventory->explosiveDeath);
    EXPECT_TRUE(blast.activeSelf());
    // The blast takes x and z from the bullet position but its height is set to 1.5.
    EXPECT_EQ(blast.getComponent<Witness>()->blasts, std::vector<engine::Vector3>{engine::Vector3(0, 1.5f, 5)});
    world.tick(kDt);
    EXPECT_FALSE(character);
    EXPECT_EQ(witness->died.size(), 1u);
}

TEST_F(InventoryHealth, PassiveDamageNeitherFlashesNorBlowsApartAndSparesTheDead) {
    inventory->ApplyDamagePassive(30);
    EXPECT_EQ(inventory->ActualHealth, 70);
    EXPECT_FALSE(inventory->Damaged);
    // More than the 60 that blows a character apart when it comes through ApplyDamage, yet here it
    // only kills.
    inventory->ApplyDamagePassive(80);
    EXPECT_TRUE(inventory->isDead);
    EXPECT_FALSE(inventory->explosiveDeath);
    inventory->ApplyDamagePassive(10);
    EXPECT_EQ(inventory->ActualHealth, -10);
}

}  // namespace
}  // namespace inventory_test
