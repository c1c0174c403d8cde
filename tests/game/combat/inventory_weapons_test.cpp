/*
 * Plays a character through its inventory: picking up, shooting, reloading, switching, holstering,
 * throwing and dying. A test first puts stored values or fields in place, then spawns the
 * character, since they take effect while it starts, and then presses buttons directly or through
 * the input. Time passes only in world ticks, so a test waits out the fire rate or the delay
 * between weapon changes before pressing again. Results are read from the inventory, its weapon,
 * the controller and the log.
 */
#include "engine/physics/rigidbody.h"
#include "inventory_fixture.h"

namespace inventory_test {
namespace {

class InventoryWeapons : public InventoryWorld {
protected:
    // The tick lets the new weapon start before a test reads it. The result is dereferenced
    // unchecked, so the character needs at least one slot; the test without slots calls
    // PickupWeapon itself. The reference ends with the weapon, for example when a later pick-up
    // replaces it.
    PrWeapon& pickUp(int weaponType) {
        inventory->PickupWeapon(weaponType);
        world.tick(kDt);
        return *inventory->currentWeapon();
    }
    // The first call starts the repeat of a held button and the second fires at once. The repeat
    // goes on until OnBtnClickShootUp, so a test that lets time pass must count further shots or
    // release the button.
    void pressShoot() {
        inventory->OnBtnClickShootDown();
        inventory->OnBtnClickShoot();
    }
    // Down in one frame, up in the next.
    void tap(const char* input_) {
        input.tap(input_);
        world.tick(kDt);
        world.tick(kDt);
    }
};

TEST_F(InventoryWeapons, TowerDefencePlayPutsTheStoredWeaponInTheRightHand) {
    // The stored choice must be written before spawn, which is when the weapon is made from it.
    engine::platformServices(world).store().setInt("LocalData_WeaponID", kPistol);
    spawn(true);
    PrWeapon* pistol = inventory->currentWeapon();
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(pistol->gameObject().name(), "Player_Pistol");
    EXPECT_EQ(pistol->transform().parent(), inventory->WeaponR.get());
    EXPECT_EQ(pistol->ShootTarget.get(), inventory->AimTarget.get());
    EXPECT_EQ(pistol->Player.get(), &body().gameObject());
    EXPECT_EQ(pistol->Audio.get(), inventory->WeaponR->gameObject().getComponent<engine::AudioSource>());
    EXPECT_FLOAT_EQ(inventory->FireRateTimer, pistol->FireRate);
    EXPECT_EQ(inventory->actualWeaponTypes, (std::vector<int>{kPistol, 0}));
    const int pistolLayer = controller->charAnimator->getLayerIndex("PistolLyr");
    EXPECT_FLOAT_EQ(controller->charAnimator->getLayerWeight(pistolLayer), 1);
    EXPECT_TRUE(controller->charAnimator->getBool("Armed"));
    EXPECT_EQ(inventory->HUDWeaponPicture->getComponentInChildren<engine::Text>()->text, "Pistol");
}

// The menu offers all nine weapons while the character carries two slots.
TEST_F(InventoryWeapons, TowerDefencePlayCarriesAStoredWeaponBeyondTheCharactersSlots) {
    // Index 6 lies outside the two slots, so the slots have to grow to the length of WeaponList.
    // The weapon then sits at its own index, 6, and not in slot 0.
    engine::platformServices(world).store().setInt("LocalData_WeaponID", 6);
    spawn(true);
    ASSERT_NE(inventory->currentWeapon(), nullptr);
    EXPECT_EQ(inventory->ActiveWeapon, 6);
    EXPECT_EQ(inventory->currentWeapon()->gameObject().name(), "Player_" + inventory->currentWeapon()->WeaponName);
    EXPECT_EQ(inventory->Weapon.size(), inventory->WeaponList.size());
    EXPECT_EQ(inventory->actualWeaponTypes.at(6), 6);
    EXPECT_EQ(world.log().count(engine::LogLevel::Warning), 0);
}

TEST_F(InventoryWeapons, AStoredWeaponBeyondTheListIsTheFirstWeapon) {
    engine::platformServices(world).store().setInt("LocalData_WeaponID", 99);
    spawn(true);
    ASSERT_NE(inventory->currentWeapon(), nullptr);
    EXPECT_EQ(inventory->ActiveWeapon, 0);
    EXPECT_EQ(inventory->currentWeapon()->gameObject().name(), "Player_Pistol");
    EXPECT_EQ(world.log().count(engine::LogLevel::Warning), 1);
}

TEST_F(InventoryWeapons, WithNoSlotsTheCharacterStillPlays) {
    spawn(true, [](PrTopDownCharInventory& i) { i.playerWeaponLimit = 0; });
    inventory->PickupWeapon(kRifle);
    tap("Reload");
    tap("ChangeWeapon");
    pressShoot();
    // The four hits add up to 100 and kill the character, so dying has to work without a weapon
    // too.
    inventory->ApplyDamage(20);
    inventory->ApplyDamage(20);
    inventory->ApplyDamage(30);
    inventory->ApplyDamage(30);
    EXPECT_TRUE(inventory->isDead);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
    // Logged once, with the character's name.
    EXPECT_EQ(world.log().count(engine::LogLevel::Warning), 2);
    EXPECT_TRUE(world.log().contains("Soldier: has no weapon slots"));
}

TEST_F(InventoryWeapons, AHeldButtonFiresAtTheRepeatRateWhateverTheFireRate) {
    spawn();
    PrWeapon& rifle = pickUp(kRifle);
    // The premise of the test: at 0.1 s the fire rate alone would let about 20 shots through in
    // two seconds, so the four counted below show the slower repeat.
    ASSERT_FLOAT_EQ(rifle.FireRate, 0.1f);
    run(0.2f);
    pressShoot();
    EXPECT_EQ(rifle.ActualBullets, rifle.Bullets - 1);
    // The repeat fires at 0.5, 1.0, 1.5 and 2.0 s: four more shots, five in all. The extra 0.01 s
    // keeps the last one clear of rounding in the summed ticks.
    run(2.01f);
    EXPECT_EQ(rifle.ActualBullets, rifle.Bullets - 5);
    inventory->OnBtnClickShootUp();
    EXPECT_FALSE(inventory->Aiming);
    run(1);
    EXPECT_EQ(rifle.ActualBullets, rifle.Bullets - 5);
    // A second shot inside the fire rate is refused.
    pressShoot();
    inventory->OnBtnClickShoot();
    EXPECT_EQ(rifle.ActualBullets, rifle.Bullets - 6);
    // Another press while held restarts the one repeat instead of adding a second.
    run(0.25f);
    inventory->OnBtnClickShootDown();
    // Counted from the second press, shots come at 0.5, 1.0 and 1.5 s, so 6 + 3 = 9. The first
    // repeat, had it gone on, would have fired four times in the 0.25 + 1.76 s since its own
    // press.
    run(1.76f);
    EXPECT_EQ(rifle.ActualBullets, rifle.Bullets - 9);
}

// A pad player has no on-screen shoot button: its fire button or trigger is it. Player 1 shoots with
// the on-screen button alone (the desktop presses it for the mouse and keys).
TEST_F(InventoryWeapons, APadPlayersFireInputIsItsShootButton) {
    struct Case {
        int player;
        const char* input;
        bool isAxis;
        bool shoots;
    };
    // Input names end in the player's number: player 2 answers to Fire2 but not to plain Fire, and
    // player 4 ignores Fire2, so one pad can't shoot for another.
    for (const Case& c : {Case{1, "Fire", false, false}, Case{2, "Fire", false, false}, Case{2, "Fire2", false, true},
                          Case{2, "FireTrigger2", true, true}, Case{3, "Fire3", false, true}, Case{4, "Fire2", false, false}}) {
        SCOPED_TRACE(std::to_string(c.player) + " " + c.input);
        spawn(false, [&](PrTopDownCharInventory&) { controller->playerNmb = c.player; });
        PrWeapon& rifle = pickUp(kRifle);
        run(0.2f);
        const int before = rifle.ActualBullets;
        if (c.isAxis) input.setAxis(c.input, 1);
        else input.press(c.input);
        world.tick(kDt);
        EXPECT_EQ(rifle.ActualBullets, c.shoots ? before - 1 : before);
        EXPECT_EQ(inventory->Aiming, c.shoots);
        if (c.isAxis) input.setAxis(c.input, 0);
        else input.release(c.input);
        world.tick(kDt);
        EXPECT_FALSE(inventory->Aiming) << "letting go is the button's release";
        run(1);
        EXPECT_EQ(rifle.ActualBullets, c.shoots ? before - 1 : before) << "and ends the repeat";
        world.destroy(*character);
        world.tick(kDt);
    }
}

TEST_F(InventoryWeapons, OnlyPlayerOneKeepsTheOnScreenButtons) {
    for (int player = 1; player <= 4; ++player) {
        SCOPED_TRACE(player);
        spawn(false, [&](PrTopDownCharInventory&) { controller->playerNmb = player; });
        engine::Transform* canvas = inventory->HUDHealthBar->transform().parent()->parent()->parent();
        for (const char* name : {"ShootButton", "RollButton", "CrouchButton", "ReloadButton", "UseButton"}) {
            engine::Transform* button = canvas->find(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->gameObject().activeSelf(), player == 1) << name;
        }
        EXPECT_TRUE(inventory->HUDHealthBar->activeInHierarchy()) << "the health and weapon panels stay";
        world.destroy(*character);
        world.tick(kDt);
    }
}

TEST_F(InventoryWeapons, TheLastBulletStartsTheReloadAndReloadInsideTheWindowCompletesIt) {
    spawn();
    PrWeapon& rifle = pickUp(kRifle);
    run(0.2f);
    rifle.ActualBullets = 1;
    // Read before the shot, because a reload takes its clip when it starts, not when it completes.
    const int clips = rifle.ActualClips;
    pressShoot();
    inventory->OnBtnClickShootUp();
    EXPECT_TRUE(rifle.Reloading);
    EXPECT_TRUE(inventory->quickReloadPanel->activeSelf());
    EXPECT_EQ(rifle.ActualClips, clips - 1);
    // Before the window a press does nothing; inside it the magazine is full at once.
    tap("Reload");
    EXPECT_TRUE(rifle.Reloading);
    run(rifle.ReloadTime * 0.6f);
    tap("Reload");
    EXPECT_FALSE(rifle.Reloading);
    EXPECT_EQ(rifle.ActualBullets, rifle.Bullets);
    EXPECT_TRUE(inventory->CanShoot);
    EXPECT_FALSE(inventory->quickReloadPanel->activeSelf());
}

TEST_F(InventoryWeapons, TheNextWeaponIsTheNextFilledSlotAndWaitsAQuarterSecond) {
    spawn();
    PrWeapon& pistol = pickUp(kPistol);
    // Longer than the quarter second between changes, so it is the empty slot and not the delay
    // that keeps the pistol.
    run(0.3f);
    // [pistol, empty]: the pistol stays.
    tap("ChangeWeapon");
    EXPECT_EQ(inventory->currentWeapon(), &pistol);
    // A picked-up weapon lands in the free slot and is drawn.
    PrWeapon& rifle = pickUp(kRifle);
    EXPECT_EQ(inventory->ActiveWeapon, 1);
    EXPECT_FALSE(pistol.gameObject().activeSelf());
    run(0.3f);
    tap("ChangeWeapon");
    EXPECT_EQ(inventory->currentWeapon(), &pistol);
    EXPECT_FALSE(rifle.gameObject().activeSelf());
    // Within a quarter second of a change another is ignored.
    run(0.1f);
    tap("ChangeWeapon");
    EXPECT_EQ(inventory->currentWeapon(), &pistol);
    run(0.2f);
    tap("ChangeWeapon");
    EXPECT_EQ(inventory->currentWeapon(), &rifle);
    // With every slot full a pick-up replaces the current weapon.
    engine::Ref<engine::GameObject> replaced = &rifle.gameObject();
    // The pick-up destroys the rifle's object, so the reference rifle must not be used from here
    // on. The handle taken above turns false instead, which makes the destruction testable.
    PrWeapon& knife = pickUp(kKnife);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(inventory->ActiveWeapon, 1);
    EXPECT_EQ(inventory->actualWeaponTypes, (std::vector<int>{kPistol, kKnife}));
    EXPECT_EQ(inventory->currentWeapon(), &knife);
}

TEST_F(InventoryWeapons, AMeleeAttackHitsThroughItsAnimationEvent) {
    spawn();
    PrWeapon& knife = pickUp(kKnife);
    TargetDummy& target = dummy({0, 0, 0.8f});
    run(0.5f);
    inventory->OnBtnClickShoot();
    // During the attack the character counts as rolling, can't turn and moves with the animation.
    // All three flags must be restored at the end, or the player would stay locked.
    EXPECT_TRUE(controller->Rolling);
    EXPECT_FALSE(controller->b_CanRotate);
    EXPECT_TRUE(controller->useRootMotion);
    // The call itself deals no damage; the blow lands during the run below, when the animation
    // reaches its event.
    EXPECT_EQ(target.damageTaken, 0);
    run(1);
    EXPECT_EQ(target.damageTaken, knife.meleeDamage);
    EXPECT_FALSE(controller->Rolling);
    EXPECT_TRUE(controller->b_CanRotate);
    EXPECT_FALSE(controller->useRootMotion);
}

TEST_F(InventoryWeapons, AGrenadeThrowIsReleasedByTheAnimationWithItsForceLimited) {
    spawn();
    pickUp(kPistol);
    inventory->AimTarget->setPosition({0, 0, 60});
    input.press("Throw");
    world.tick(kDt);
    input.release("Throw");
    EXPECT_TRUE(inventory->isThrowing);
    // Waits for the animation to let go, but for 100 ticks at most, so a throw that is never
    // released fails the assertion instead of hanging.
    for (int i = 0; i < 100 && count("Grenade(Clone)") == 0; ++i) world.tick(kDt);
    ASSERT_EQ(count("Grenade(Clone)"), 1);
    EXPECT_EQ(inventory->grenadesCount, 4);
    engine::GameObject* grenade = world.find("Grenade(Clone)");
    EXPECT_EQ(grenade->getComponent<PrBullet>()->team, inventory->team);
    world.tick(kDt);
    // 60 m away both parts of the push reach the limit of 100 × 17: one step's worth of velocity.
    const engine::Rigidbody& body = *grenade->getComponent<engine::Rigidbody>();
    // Velocity gained in one step is force × time / mass, with the force at 100 × 17 = 1700. The
    // upward part also loses one step of gravity, hence the subtraction below.
    const float limited = 1700 * kDt / body.mass();
    EXPECT_NEAR(body.velocity().y, limited - 9.81f * kDt, 0.5f);
    EXPECT_NEAR(body.velocity().z, limited, 0.5f);
    run(1);
    EXPECT_FALSE(inventory->isThrowing);
    // 4 + 20 would make 24; the count stops at 10.
    inventory->LoadGrenades(20);
    EXPECT_EQ(inventory->grenadesCount, 10);
}

TEST_F(InventoryWeapons, HolsteringHidesTheWeaponAndStopsShots) {
    spawn();
    PrWeapon& rifle = pickUp(kRifle);
    run(0.2f);
    engine::Animator& animator = *controller->charAnimator;
    auto weight = [&](const char* layer) { return animator.getLayerWeight(animator.getLayerIndex(layer)); };
    const char* layers[] = {"PistolLyr",     "PistolActions", "RifleActions",  "MinigunActions",
                            "RocketActions", "LaserActions",  "PartialActions"};
    tap("EquipWeapon");
    EXPECT_FALSE(inventory->Armed);
    EXPECT_FALSE(rifle.gameObject().activeSelf());
    for (const char* layer : layers) EXPECT_EQ(weight(layer), 0) << layer << " while holstered";
    pressShoot();
    EXPECT_EQ(rifle.ActualBullets, rifle.Bullets);
    // Ends the press made while holstered, so no repeat can fire once the rifle is out again.
    inventory->OnBtnClickShootUp();
    tap("EquipWeapon");
    EXPECT_TRUE(rifle.gameObject().activeSelf());
    for (const char* layer : layers) {
        // A rifle uses its own action layer and the partial one. The layers of the other weapons
        // must stay at 0, or their poses would blend in.
        const bool on = std::string(layer) == "RifleActions" || std::string(layer) == "PartialActions";
        EXPECT_EQ(weight(layer), on ? 1 : 0) << layer << " once the rifle is drawn again";
    }
}

TEST_F(InventoryWeapons, OnceDeadTheButtonsAndTheSpeedHandlerDoNothing) {
    spawn();
    PrWeapon& rifle = pickUp(kRifle);
    run(0.2f);
    inventory->ActualHealth = 10;
    inventory->ApplyDamage(20);
    world.tick(kDt);
    pressShoot();
    inventory->OnBtnClickReload();
    inventory->OnBtnClickGrenade();
    inventory->SetNewSpeed(0.3f);
    // Past the first repeat, and before the dropped weapon goes.
    run(0.6f);
    EXPECT_EQ(rifle.ActualBullets, rifle.Bullets);
    EXPECT_FALSE(inventory->isThrowing);
    // The dropped weapon goes during this second, so rifle is read before it and only the log
    // after it.
    run(1);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace inventory_test
