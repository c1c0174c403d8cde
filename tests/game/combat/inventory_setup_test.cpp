/*
 * Covers what the character builds around itself when it starts, and how that reacts to play: HUD
 * layout, noise sphere, stamina, pickups, devices, compass, colours and cleanup. Tests choose
 * their own moment and mode for spawn(), since several must change the inventory or controller
 * before the first tick. After that they press inputs or call the inventory directly, run some
 * frames and read the resulting state. Loops that spawn repeatedly destroy the character and tick
 * once before the next round, so that its HUD is gone too.
 */
#include "engine/audio/audio_source.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "game/fx/character_ragdoll.h"
#include "inventory_fixture.h"

namespace inventory_test {
namespace {

// Unlike the health tests there is no SetUp that spawns, because many tests pass spawn() a
// callback or another mode.
class InventorySetup : public InventoryWorld {
protected:
    // Down in one frame, up in the next.
    void tap(const char* input_) {
        input.tap(input_);
        world.tick(kDt);
        world.tick(kDt);
    }
};

TEST_F(InventorySetup, StartingSetsUpTheEffectsHudNoiseAndSavedInfo) {
    spawn();
    EXPECT_EQ(inventory->Weapon.size(), 2u);
    EXPECT_EQ(inventory->AimTarget.get(), controller->AimFinalPos.get());
    EXPECT_NE(body().gameObject().getComponent<PrCharacterRagdoll>(), nullptr);
    ASSERT_TRUE(inventory->actualFrozenVFX);
    EXPECT_EQ(inventory->actualFrozenVFX->transform().parent(), inventory->BurnAndFrozenVFXParent.get());
    EXPECT_FALSE(inventory->quickReloadPanel->activeSelf());
    EXPECT_EQ(inventory->HUDGrenadesCount->getComponent<engine::Text>()->text, "5");
    EXPECT_EQ(inventory->HUDDamageFullScreen->getComponent<engine::Image>()->color, (engine::Color{1, 1, 1, 0}));
    // The colour bar takes player 1's colour; the canvases stand on their own.
    const engine::Color first = controller->playerSettings->playerColor.at(0);
    EXPECT_EQ(inventory->HUDColorBar->getComponent<engine::Image>()->color, first);
    ASSERT_FALSE(inventory->Canvases.empty());
    // Canvases are detached from the character, so they do not move with it; their removal
    // therefore needs the separate handling tested further down.
    for (const auto& canvas : inventory->Canvases) EXPECT_EQ(canvas->transform().parent(), nullptr);
    EXPECT_FALSE(inventory->Compass->activeSelf());
    // This relies on the fixture's destructor clearing the static player info; a leftover from
    // another test would suppress the message.
    EXPECT_TRUE(world.log().contains("player Info NOT found - Saving Info"));
    ASSERT_TRUE(PrPlayerInfo::player1);
    EXPECT_EQ(PrPlayerInfo::player1->maxWeaponCount, 2);
}

TEST_F(InventorySetup, TheNoiseSphereGrowsWithAShotAndShrinksToNothing) {
    spawn();
    engine::SphereCollider& sphere = *inventory->NoiseTrigger;
    EXPECT_EQ(sphere.gameObject().name(), "Player Noise Trigger");
    EXPECT_EQ(sphere.gameObject().tag(), "Noise");
    EXPECT_EQ(sphere.gameObject().layer(), 2);
    EXPECT_TRUE(sphere.isTrigger());
    EXPECT_EQ(sphere.transform().localPosition(), (engine::Vector3{0, 1, 0}));
    inventory->MakeNoise(25);
    world.tick(kDt);
    // The sphere loses 10 units a second, so one frame of 0.02 s takes 25 to 24.8.
    EXPECT_NEAR(sphere.radius(), 24.8f, 1e-3f);
    // Shots pass through the sphere.
    engine::RaycastHit hit;
    // The ray runs from z = 40 to z = 20 and so crosses the sphere's surface near 24.8. It must
    // still report no hit, or noise would stop bullets.
    EXPECT_FALSE(physics.raycast({0, 1, 40}, {0, 0, -1}, hit, 20));
    run(1.2f);
    // A further 1.2 s takes off 12 and leaves 12.8.
    EXPECT_NEAR(sphere.radius(), 12.8f, 1e-2f);
    // This would remove 14 more, over 1 too many, so the radius has to stop at exactly 0 and not
    // turn negative.
    run(1.4f);
    EXPECT_EQ(inventory->actualNoise, 0);
    EXPECT_EQ(sphere.radius(), 0);
}

TEST_F(InventorySetup, SprintingDrainsStaminaThenARestComesBeforeItRefills) {
    spawn();
    // The controller reports sprinting every frame; here the test does.
    controller->setEnabled(false);
    inventory->UsingStamina = true;
    run(0.96f);
    // Stamina drains by 1 a second, so 0.96 s leave 0.04. The tolerance is just over one frame's
    // share of 0.02.
    EXPECT_NEAR(inventory->ActualStamina, 0.04f, 0.021f);
    run(0.04f);
    EXPECT_EQ(inventory->ActualStamina, 0);
    // Reaching zero puts the recovery counter below its limit, which is what holds back the
    // refill.
    EXPECT_LT(inventory->ActualStaminaRecover, inventory->StaminaRecoverLimit);
    inventory->UsingStamina = false;
    run(0.5f);
    EXPECT_NEAR(inventory->ActualStamina, 0, 0.02f);
    run(1);
    // Of the 1.5 s since the sprint ended, about one second went to the rest, so only half a
    // second has refilled stamina.
    EXPECT_NEAR(inventory->ActualStamina, 0.5f, 0.03f);
    EXPECT_NEAR(inventory->HUDStaminaBar->transform().localScale().x, inventory->ActualStamina, 1e-5f);
}

TEST_F(InventorySetup, UseInAPickupZonePlaysThePickupAndAsksThePickupWithTheSlot) {
    spawn();
    // Both zones span z = 0 to 2 and x = -1 to 1, so the character at the origin touches them
    // together.
    engine::GameObject& first = zone("FirstPickup", "Pickup", {0, 0, 1});
    engine::GameObject& second = zone("SecondPickup", "Pickup", {0, 0, 1});
    first.addComponent<Witness>();
    second.addComponent<Witness>();
    run(0.1f);
    // Of two overlapping pickups only the one met first is remembered.
    ASSERT_TRUE(inventory->PickupObj);
    // Which zone is met first is not fixed, so the test reads the answer and works from there.
    engine::GameObject& remembered = *inventory->PickupObj;
    engine::GameObject& other = &remembered == &first ? second : first;
    run(0.1f);
    // Staying in both zones for more frames must not make the choice jump between them.
    EXPECT_EQ(inventory->PickupObj.get(), &remembered);
    tap("Use");
    EXPECT_TRUE(inventory->UsingObject);
    EXPECT_FALSE(controller->m_CanMove);
    EXPECT_EQ(remembered.getComponent<Witness>()->pickedWithSlot, std::vector<int>{0});
    EXPECT_TRUE(other.getComponent<Witness>()->pickedWithSlot.empty());
    // The pick-up animation's end gives the character back.
    run(1);
    EXPECT_FALSE(inventory->UsingObject);
    EXPECT_TRUE(controller->m_CanMove);
    // A pickup switched off is forgotten when use is pressed; the other one is met next.
    remembered.setActive(false);
    // The press only drops the inactive pickup, so no use begins; the frames of the tap are enough
    // for the other zone to be picked up.
    tap("Use");
    EXPECT_EQ(inventory->PickupObj.get(), &other);
    EXPECT_FALSE(inventory->UsingObject);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
    // Switched on again so that the character leaves both zones at once in the next step.
    remembered.setActive(true);
    run(0.1f);
    // Leaving any pickup zone forgets the pickup.
    body().setPosition({20, 0, 0});
    run(0.1f);
    EXPECT_FALSE(inventory->PickupObj);
    // With nothing remembered, pressing use must not lock the character into a use that no
    // animation would end.
    tap("Use");
    EXPECT_FALSE(inventory->UsingObject);
}

TEST_F(InventorySetup, ADeviceIsUsedOnlyWhileEnabledAndItsStopUseEndsTheUse) {
    spawn();
    engine::GameObject& terminal = zone("Terminal", "Usable", {0, 0, 1});
    auto* device = terminal.addComponent<TestDevice>();
    device->enabledForUse = false;
    run(0.1f);
    // Standing in the zone is not enough: a device that cannot be used now is not remembered.
    EXPECT_FALSE(inventory->UsableObject);
    // The character has not moved, so a device that becomes usable is noticed without leaving and
    // entering its zone again.
    device->enabledForUse = true;
    run(0.1f);
    ASSERT_EQ(inventory->UsableObject.get(), &terminal);
    tap("Use");
    EXPECT_EQ(device->uses, 1);
    EXPECT_EQ(device->user.get(), &body().gameObject());
    EXPECT_TRUE(inventory->UsingObject);
    // No tick follows: the message ends the use and returns movement within the call.
    body().gameObject().sendMessage(engine::Name("StopUse"));
    EXPECT_FALSE(inventory->UsingObject);
    EXPECT_TRUE(controller->m_CanMove);
}

TEST_F(InventorySetup, TheCompassShowsTheRoundedDistanceAndHidesAtTheTarget) {
    spawn();
    engine::GameObject& goal = world.createObject("Goal");
    goal.transform().setPosition({0, 0, 12.4f});
    inventory->ActivateCompass(&goal);
    EXPECT_TRUE(world.log().contains("Compass activated Goal"));
    world.tick(kDt);
    EXPECT_TRUE(inventory->Compass->activeSelf());
    // 12.4 units are shown rounded to 12.
    EXPECT_EQ(inventory->CompassDistance->text, "12 Mts");
    // Two units away counts as arrived, which hides the compass and also clears its target.
    goal.transform().setPosition({0, 0, 2});
    world.tick(kDt);
    EXPECT_FALSE(inventory->Compass->activeSelf());
    EXPECT_FALSE(inventory->CompassTarget);
    // A target that is gone hides it too.
    inventory->ActivateCompass(&goal);
    // Moved away before any tick, so that the compass is hidden because the goal is destroyed and
    // not because it was reached.
    goal.transform().setPosition({0, 0, 30});
    world.destroy(goal);
    world.tick(kDt);
    world.tick(kDt);
    EXPECT_FALSE(inventory->Compass->activeSelf());
}

TEST_F(InventorySetup, SplitScreenPutsEachPlayersHudInItsPartAndOnlyPlayerOneHears) {
    struct Case {
        int players;
        int player;
        engine::Rect part;
    };
    // Each part is x, y, width and height as fractions of the screen, with y growing upwards: the
    // right half for player 2 of 2, the upper middle for player 1 of 3, the lower right quarter
    // for player 4 of 4.
    const Case cases[] = {{2, 2, {0.5f, 0, 0.5f, 1}}, {3, 1, {0.25f, 0.5f, 0.5f, 0.5f}}, {4, 4, {0.5f, 0, 0.5f, 0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " of " << c.players);
        // Player number and split have to be set before the first tick, since the HUD is laid out
        // when the character starts.
        spawn(false, [&](PrTopDownCharInventory& i) {
            i.SetSplitScreen(true, c.players);
            controller->playerNmb = c.player;
        });
        auto* flash = inventory->HUDDamageFullScreen->getComponent<engine::RectTransform>();
        EXPECT_EQ(flash->anchorMin, (engine::Vector2{c.part.x, c.part.y}));
        // The upper anchor is the corner opposite the lower one: for player 2 of 2 that is 0.5 +
        // 0.5 = 1 across and 0 + 1 = 1 up.
        EXPECT_EQ(flash->anchorMax, (engine::Vector2{c.part.x + c.part.width, c.part.y + c.part.height}));
        engine::Transform& healthPanel = *inventory->HUDHealthBar->transform().parent();
        EXPECT_FLOAT_EQ(healthPanel.localScale().x, inventory->splitScaleFactor);
        // The panel's upper left corner sits at its part's upper left, inside the margins.
        const engine::Rect panel = healthPanel.gameObject().getComponent<engine::RectTransform>()->screenRect();
        const float w = static_cast<float>(world.screenWidth());
        const float h = static_cast<float>(world.screenHeight());
        EXPECT_GE(panel.x, c.part.x * w);
        // The left edge must fall in the first quarter of the part's width, which ties the panel
        // to the left without fixing the margin.
        EXPECT_LT(panel.x, (c.part.x + c.part.width / 4) * w);
        EXPECT_LE(panel.y + panel.height, (c.part.y + c.part.height) * h);
        EXPECT_GT(panel.y, c.part.y * h);
        auto* listener = controller->CamScript->getComponentInChildren<engine::AudioListener>(true);
        ASSERT_NE(listener, nullptr);
        // One listener alone may be active, or every player's camera would pick up the sound.
        EXPECT_EQ(listener->enabled(), c.player == 1);
        world.destroy(*character);
        world.tick(kDt);
    }
}

TEST_F(InventorySetup, WithoutSplitScreenTheWeaponPanelMovesOverByPlayer) {
    spawn();
    engine::Transform& panel = *inventory->HUDWeaponBulletsBar->transform().parent();
    const float x = panel.localPosition().x;
    controller->playerNmb = 3;
    inventory->InitializeHUD();
    // Player 1 has no shift, so player 3 stands two offsets to the right of the position read
    // before.
    EXPECT_FLOAT_EQ(panel.localPosition().x, x + 2 * inventory->multiplayerHUDOffset);
}

// The shared screen's row of HUDs runs from the upper left; when the last player's HUD would reach into
// the right inset (the pause button's corner) the whole row shrinks about that corner to end there.
TEST_F(InventorySetup, WithoutSplitScreenARowTooLongForTheScreenShrinksToEndAtTheRightInset) {
    struct Case {
        int players;
        int width;
        int height;
        bool shrinks;
    };
    // At 1280 x 720 three HUDs fit and a fourth does not; a narrower 960 is already too small for
    // three.
    const Case cases[] = {{1, 1280, 720, false}, {3, 1280, 720, false}, {4, 1280, 720, true},
                          {3, 960, 720, true},   {4, 2340, 1080, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.players << " of " << c.players << " at " << c.width << " x " << c.height);
        world.setScreenSize(c.width, c.height);
        spawn(false, [&](PrTopDownCharInventory& i) {
            i.SetSplitScreen(false, c.players);
            // Only the last player is spawned, as its HUD is the one that reaches furthest right
            // and decides whether the row fits.
            controller->playerNmb = c.players;
        });
        engine::Transform& healthPanel = *inventory->HUDHealthBar->transform().parent();
        const auto* rect = healthPanel.gameObject().getComponent<engine::RectTransform>();
        // Measured in canvas units, not screen pixels, to match canvasRect and the inset.
        const float rowEnd = rect->canvas()->canvasRect().width - inventory->multiplayerHUDRightInset;
        const engine::Rect panel = rect->canvasRect();
        if (c.shrinks) {
            EXPECT_LT(healthPanel.localScale().x, 1);
            EXPECT_NEAR(panel.xMax(), rowEnd, 0.01f);
        } else {
            EXPECT_FLOAT_EQ(healthPanel.localScale().x, 1);
            // When nothing shrinks, the panel keeps its left inset of 20 plus one offset for each
            // player before it: two offsets for player 3.
            EXPECT_FLOAT_EQ(panel.x, 20 + inventory->multiplayerHUDOffset * static_cast<float>(c.players - 1));
            EXPECT_LE(panel.xMax(), rowEnd);
        }
        world.destroy(*character);
        world.tick(kDt);
    }
}

TEST_F(InventorySetup, ACharacterMissingHudPartsStillPlays) {
    // Tower defence starts with a weapon drawn, so the shoot and reload buttons below have
    // something to act on. The parts are removed before the character starts, so its setup has to
    // cope with the gaps as well.
    spawn(true, [](PrTopDownCharInventory& i) {
        i.HUDHealthBar = nullptr;
        i.HUDDamageFullScreen = nullptr;
        i.HUDWeaponPicture = nullptr;
        i.HUDGrenadesCount = nullptr;
        i.quickReloadPanel = nullptr;
        i.Compass = nullptr;
        i.HUDStaminaBar = nullptr;
        i.HUDColorBar = nullptr;
    });
    run(0.3f);
    inventory->OnBtnClickShootDown();
    inventory->OnBtnClickShoot();
    inventory->OnBtnClickShootUp();
    inventory->OnBtnClickReload();
    inventory->ApplyDamage(30);
    inventory->ActivateCompass(&body().gameObject());
    run(0.5f);
    inventory->ApplyDamage(30);
    inventory->ApplyDamage(30);
    // The fourth hit of 30: health goes from 100 to 70, 40, 10 and then -20, which also takes the
    // death path through the missing parts.
    inventory->ApplyDamage(30);
    EXPECT_TRUE(inventory->isDead);
    EXPECT_EQ(witness->died.size(), 1u);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
    // Said once, naming the character and what it lacks.
    EXPECT_EQ(world.log().count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(world.log().contains("Soldier: the HUD lacks HUDHealthBar, HUDStaminaBar, HUDDamageFullScreen, "
                                     "HUDWeaponPicture, HUDGrenadesCount, HUDColorBar, quickReloadPanel, Compass"));
}

TEST_F(InventorySetup, TheFourCharactersDifferInNameAndColourMask) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {{"characters/soldier_green", "Soldier"}, {"characters/soldier_sand", "Ranger"},
                          {"characters/soldier_red", "Raider"}, {"characters/soldier_grey", "Ghost"}};
    std::vector<engine::Color> masks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::GameObject& variant = world.instantiate(content->loadTemplate(c.path));
        auto* character = variant.getComponentInChildren<PrTopDownCharInventory>();
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->characterName, c.name);
        ASSERT_EQ(character->MeshRenderers.size(), 1u) << "one model, arms and all";
        const engine::Color mask = character->MeshRenderers[0]->material().getColor("_MaskedColorA");
        for (const auto& renderer : character->MeshRenderers) EXPECT_EQ(renderer->material().getColor("_MaskedColorA"), mask);
        // Each mask is compared with those collected so far, which by the last round has covered
        // every pair.
        for (const engine::Color& other : masks) EXPECT_NE(mask, other);
        masks.push_back(mask);
        world.destroy(variant);
        world.tick(kDt);
    }
}

TEST_F(InventorySetup, PlayerColoursFollowTheColourMode) {
    engine::GameObject& body = world.createObject("Soldier");
    // The component is built by hand and the world is not ticked in this test, so only the fields
    // set here and the settings passed in play a part.
    auto* colours = body.addComponent<PrTopDownCharInventory>();
    auto* mesh = body.addComponent<engine::MeshRenderer>();
    colours->MeshRenderers = {mesh};
    PrPlayerSettings settings;
    settings.useSinglePlayerColor = true;
    settings.singlePlayerColor = engine::Color::green();
    settings.playerColor = {engine::Color::red(), engine::Color::blue()};
    settings.useCoopPlayerColor = false;
    settings.coopPlayerColor = {engine::Color::yellow()};
    settings.teamColor = {engine::Color::cyan(), engine::Color::magenta()};
    struct Case {
        int mode;
        int team;
        engine::Color expected;  // clear: nothing written
    };
    const engine::Color none{0, 0, 0, 0};
    // Mode 0 gives the single-player colour, 1 picks playerColor and 3 teamColor by index. Nothing
    // is written for mode 2 while the co-op colour is off, for index 5 beyond the two player
    // colours, or for the unknown mode 7.
    const Case cases[] = {{0, 3, engine::Color::green()}, {1, 1, engine::Color::blue()}, {2, 0, none},
                          {3, 1, engine::Color::magenta()}, {1, 5, none},                   {7, 0, none}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " team " << c.team);
        // Cleared before each case, so a colour left by the previous one cannot pass for a new
        // write.
        mesh->material().setColor("_MaskedColorA", none);
        colours->SetPlayerColors(c.mode, c.team, &settings);
        EXPECT_EQ(mesh->material().getColor("_MaskedColorA"), c.expected);
    }
    // With this switch off even a valid mode and index leave the material alone.
    colours->changeColorsInMultiplayer = false;
    colours->SetPlayerColors(1, 0, &settings);
    EXPECT_EQ(mesh->material().getColor("_MaskedColorA"), none);
}

TEST_F(InventorySetup, DestroyingTheHudRemovesItsRootsAndStopsTheWeaponRefreshingIt) {
    // Tower defence is needed for a drawn weapon, whose updateHUD flag is checked below.
    spawn(true);
    PrWeapon* weapon = inventory->currentWeapon();
    ASSERT_NE(weapon, nullptr);
    // The HUD roots are found by climbing from known parts; the names checked next confirm that
    // the climb ended at the right objects.
    engine::Ref<engine::GameObject> playerHud = &inventory->HUDDamageFullScreen->transform().parent()->gameObject();
    engine::Ref<engine::GameObject> weaponHud = &inventory->HUDWeaponPicture->transform().parent()->parent()->gameObject();
    EXPECT_EQ(playerHud->name(), "PlayerHUD");
    EXPECT_EQ(weaponHud->name(), "WeaponHUD");
    inventory->DestroyHUD();
    EXPECT_FALSE(weapon->updateHUD);
    // Removal shows after the next tick, while the weapon's flag is already off before it, so the
    // weapon does not write to a HUD that is going away.
    world.tick(kDt);
    EXPECT_FALSE(playerHud);
    EXPECT_FALSE(weaponHud);
    EXPECT_TRUE(body().gameObject().activeSelf());
    // The shoot button lies outside the two removed roots and has to survive.
    EXPECT_NE(world.find("ShootButton"), nullptr);
}

// The HUD canvas moved out of the character and the death effects waiting outside it go with the
// character; the level's own canvas and an effect already playing stay.
TEST_F(InventorySetup, DestroyingTheCharacterTakesItsHudCanvasAndUnusedDeathEffectsAlong) {
    // Carries the "Canvas" tag and exists before the character, so a cleanup that went by tag
    // would wrongly take it too.
    engine::GameObject& levelCanvas = world.createObject("LevelCanvas");
    levelCanvas.setTag("Canvas");
    spawn();
    engine::Ref<engine::GameObject> hud = world.find("HUD");
    ASSERT_TRUE(hud);
    // The canvas is already detached here, so destroying the character's own hierarchy would not
    // reach it.
    ASSERT_EQ(hud->transform().parent(), nullptr);
    engine::Ref<engine::GameObject> playing = inventory->actualDeathVFX;
    engine::Ref<engine::GameObject> unused = inventory->actualExplosiveDeathVFX;
    ASSERT_TRUE(playing && unused);
    // An active effect counts as playing and must finish by itself; the other one is still
    // inactive and would be left behind for good.
    playing->setActive(true);
    world.destroy(*character);
    world.tick(kDt);
    EXPECT_FALSE(hud);
    EXPECT_FALSE(unused);
    EXPECT_TRUE(playing);
    EXPECT_EQ(world.find("LevelCanvas"), &levelCanvas);
    EXPECT_EQ(world.find("ShootButton"), nullptr);
}

TEST_F(InventorySetup, KeysAreCountedByColour) {
    spawn();
    // The number picks the colour: 0 blue, 1 yellow, 2 red, 3 full. The 7 matches none and is
    // ignored, so eight calls add up to seven keys.
    for (int key : {0, 1, 1, 2, 3, 3, 3, 7}) inventory->PickupKey(key);
    EXPECT_EQ(inventory->BlueKeys, 1);
    EXPECT_EQ(inventory->YellowKeys, 2);
    EXPECT_EQ(inventory->RedKeys, 1);
    EXPECT_EQ(inventory->FullKeys, 3);
}

}  // namespace
}  // namespace inventory_test
