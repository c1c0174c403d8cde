/*
 * Exercises a character inventory on a hand-built soldier with one mesh, with no template or scene
 * loaded. SetUp wires the mesh and a settings object whose palettes hold different colours, so the
 * tint read back from the material shows which palette and entry were used. The other tests call
 * the HUD teardown and the split-screen setter directly and check the state they leave.
 */
#include "player_fixture.h"

namespace player_test {
namespace {

class InventoryFields : public PlayerWorld {
protected:
    void SetUp() override {
        engine::GameObject& body = world.createObject("Soldier");
        inventory = body.addComponent<PrTopDownCharInventory>();
        mesh = body.addComponent<engine::MeshRenderer>();
        inventory->MeshRenderers = {mesh};
        settings.useSinglePlayerColor = true;
        settings.singlePlayerColor = engine::Color::green();
        settings.playerColor = {engine::Color::red(), engine::Color::blue()};
        // The co-op palette still has an entry 0, so mode 2 writing nothing cannot be put down to
        // a short list.
        settings.useCoopPlayerColor = false;
        settings.coopPlayerColor = {engine::Color::yellow()};
        settings.teamColor = {engine::Color::cyan(), engine::Color::magenta()};
    }
    engine::Color tint() { return mesh->material().getColor("_MaskedColorA"); }

    PrTopDownCharInventory* inventory = nullptr;
    engine::MeshRenderer* mesh = nullptr;
    PrPlayerSettings settings;
};

TEST_F(InventoryFields, PlayerColoursFollowTheColourMode) {
    struct Case {
        int mode;
        int team;
        engine::Color expected;  // clear: nothing written
    };
    const engine::Color none{0, 0, 0, 0};
    // Mode 0 ignores the team number, while modes 1 and 3 use it as an index: team 1 gives blue
    // from playerColor and magenta from teamColor. Team 5 is past the two player colours, and 7 is
    // no known mode, so both leave the material alone.
    const Case cases[] = {{0, 3, engine::Color::green()}, {1, 1, engine::Color::blue()}, {2, 0, none},
                          {3, 1, engine::Color::magenta()}, {1, 5, none},                   {7, 0, none}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " team " << c.team);
        // Clears the previous case's colour, which could otherwise pass for this one's result.
        mesh->material().setColor("_MaskedColorA", none);
        inventory->SetPlayerColors(c.mode, c.team, &settings);
        EXPECT_EQ(tint(), c.expected);
    }
    // The last case left the tint clear. With the flag on, mode 1 and team 0 would write red.
    inventory->changeColorsInMultiplayer = false;
    inventory->SetPlayerColors(1, 0, &settings);
    EXPECT_EQ(tint(), none);
}

TEST_F(InventoryFields, DestroyingTheHudRemovesItsRootsAndStopsTheWeaponRefreshingIt) {
    engine::GameObject& canvas = world.createObject("HUDCanvas");
    engine::GameObject& overlay = world.createObject("HUDDamageFullScreen");
    overlay.transform().setParent(&canvas.transform());
    engine::GameObject& weaponHud = world.createObject("WeaponHUD");
    engine::GameObject& panel = world.createObject("WeaponPanel");
    panel.transform().setParent(&weaponHud.transform());
    engine::GameObject& picture = world.createObject("HUDWeaponPicture");
    // The picture sits two levels below its root, the overlay one level below the canvas.
    picture.transform().setParent(&panel.transform());
    engine::GameObject& rifle = world.createObject("Rifle");
    auto* weapon = rifle.addComponent<PrWeapon>();
    inventory->HUDDamageFullScreen = &overlay;
    inventory->HUDWeaponPicture = &picture;
    inventory->Weapon = {&rifle};

    // These references test false once their objects are destroyed, so they can be checked after
    // the tick.
    engine::Ref<engine::GameObject> canvasRef = &canvas;
    engine::Ref<engine::GameObject> weaponHudRef = &weaponHud;
    inventory->DestroyHUD();
    // Checked before the tick: the weapon must stop at once, while its HUD objects are on their
    // way out.
    EXPECT_FALSE(weapon->updateHUD);
    world.tick(kDt);
    EXPECT_FALSE(canvasRef);
    EXPECT_FALSE(weaponHudRef);
    EXPECT_TRUE(inventory->gameObject().activeSelf());
}

TEST_F(InventoryFields, SplitScreenRecordsTheLayout) {
    inventory->SetSplitScreen(true, 3);
    EXPECT_TRUE(inventory->splitScreen);
    EXPECT_EQ(inventory->totalPlayers, 3);
}

}  // namespace
}  // namespace player_test
