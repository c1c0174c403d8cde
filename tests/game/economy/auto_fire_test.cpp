// Auto-fire keeps the player's weapon firing through one repeating shot at the weapon's pace.
#include <gtest/gtest.h>

#include "game/combat/weapon.h"
#include "game/economy/player_ui_mgr.h"
#include "game/economy/register.h"
#include "tests/game/combat/inventory_fixture.h"

namespace inventory_test {
namespace {

class AutoFire : public InventoryWorld {
protected:
    AutoFire() { registerEconomyTypes(); }
};

TEST_F(AutoFire, HidesBothFireButtonsAndFiresAtTheRepeatPaceForAsLongAsItIsOn) {
    spawn();
    inventory->PickupWeapon(kRifle);
    world.tick(kDt);
    PrWeapon& rifle = *inventory->currentWeapon();
    run(0.2f);
    engine::GameObject& canvas = world.createObject("Canvas");
    auto* ui = canvas.addComponent<MyPlayerUIMgr>();
    ui->myPrTopDownCharInventory = inventory;
    ui->btnatoshoot = &world.createObject("btnatoshoot");
    ui->btnshoot = &world.createObject("btnshoot");
    world.tick(kDt);
    ui->AtoShoot();
    EXPECT_FALSE(ui->btnatoshoot->activeSelf());
    EXPECT_FALSE(ui->btnshoot->activeSelf());
    const int before = rifle.ActualBullets;
    run(2.01f);
    // One repeat every half second: a new repeat started every frame would never let one fire.
    const int fired = before - rifle.ActualBullets;
    EXPECT_GE(fired, 3);
    EXPECT_LE(fired, 4);
    EXPECT_TRUE(inventory->isInvoking(engine::Name("OnBtnClickShoot")));
}

}  // namespace
}  // namespace inventory_test
