// Four players on game pads go from the title menu through the lobby into a split-screen death match.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "engine/render/camera.h"
#include "game/combat/char_inventory.h"
#include "game/data/player_info.h"
#include "game/levels/game_setup.h"
#include "game/menus/player_selection.h"
#include "game/menus/title_menu.h"

namespace {

using engine::PadAxis;
using engine::PadButton;
// One tick is 0.02 s of game time, so frames(5) lets a tenth of a second pass.
constexpr float kDt = 1.0f / 50;

class FourPads : public ::testing::Test {
protected:
    // The world is new for each test, but the statics of PrPlayerInfo belong to the process. They
    // are cleared here and again in TearDown, so joined players do not carry over into another
    // test.
    void SetUp() override {
        desktop::registerAllTypes();
        PrPlayerInfo::resetStatics();
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        ASSERT_TRUE(input.loadMap(content.root() / "input.json"));
        world.setScreenSize(1280, 720);
    }
    void TearDown() override { PrPlayerInfo::resetStatics(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.tick(kDt);
    }
    // One frame with the button down and one with it up. The release frame lets a second press of
    // the same button count as a new press instead of a longer hold.
    void press(int pad, PadButton button) {
        input.setPadButton(pad, button, true);
        frames(1);
        input.setPadButton(pad, button, false);
        frames(1);
    }
    // The stick is held for three frames and then centred for one, which the menus take as a
    // single step: two pushes from the top entry must give menuSelected 2.
    void push(int pad, PadAxis axis, float value) {
        input.setPadAxis(pad, axis, value);
        frames(3);
        input.setPadAxis(pad, axis, 0);
        frames(1);
    }
    const std::string& scene() const { return world.activeScene().name(); }

    // The world has to stay the first member, because content and input are references taken from
    // it and members are initialised in the order they are declared.
    engine::World world;
    engine::Content& content = engine::installContent(world);
    engine::InputSystem& input = world.service<engine::InputSystem>();
};

TEST_F(FourPads, JoinPickCharactersAndLandInADeathMatchWithFourViewports) {
    ASSERT_TRUE(world.loadSceneNow("Title"));
    frames(2);
    // Down twice to the death match.
    push(1, PadAxis::LeftY, -1);
    push(1, PadAxis::LeftY, -1);
    EXPECT_EQ(world.findObjectOfType<PrMainMenu>()->menuSelected, 2);
    press(1, PadButton::A);
    // press has already run two frames; this third one gives the scene change time to finish
    // before the name is checked.
    frames(1);
    ASSERT_EQ(scene(), "Lobby");
    frames(1);

    // Player 1 is in at once; the other pads join, and each player steps to a character of its own.
    for (int pad = 2; pad <= 4; ++pad) press(pad, PadButton::Start);
    // Pad 1 takes no step and pad 4 takes three, so the players end on characters 0 to 3, in the
    // order of the names checked below.
    for (int pad = 1; pad <= 4; ++pad) {
        for (int step = 1; step < pad; ++step) push(pad, PadAxis::LeftX, 1);
    }
    // The count is read before anyone presses A, since those presses leave the lobby and its
    // objects behind.
    const PrPlayerSelection& lobby = *world.findObjectOfType<PrPlayerSelection>();
    EXPECT_EQ(lobby.playerCount, 4);
    for (int pad = 1; pad <= 4; ++pad) press(pad, PadButton::A);
    frames(1);
    ASSERT_EQ(scene(), "DeathMatch01");
    frames(5);

    const PrGameSetup& setup = *world.findObjectOfType<PrGameSetup>();
    EXPECT_EQ(setup.actualPlayerCount, 4);
    const std::vector<std::string> names = {"Soldier", "Raider", "Ranger", "Ghost"};
    std::set<std::tuple<float, float, float, float>> viewports;
    // Slots count from 0 and pads from 1, so pad 3 is checked in slot 2; the trace prints the
    // player's number.
    for (std::size_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot + 1);
        const PrTopDownCharInventory* inventory = setup.playersInventorys.at(slot).get();
        ASSERT_NE(inventory, nullptr);
        EXPECT_EQ(inventory->characterName, names[slot]);
        const PrTopDownCharController& controller = *setup.playersControllers.at(slot);
        ASSERT_TRUE(controller.CamScript);
        const engine::Camera* camera = controller.CamScript->getComponentInChildren<engine::Camera>(true);
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->isActiveAndEnabled());
        EXPECT_FLOAT_EQ(camera->rect.width * camera->rect.height, 0.25f) << "a quarter of the screen";
        // Four views of the right size could still lie on top of each other. Equal rectangles
        // collapse into one entry of the set, so a size of 4 proves that they all differ.
        viewports.insert({camera->rect.x, camera->rect.y, camera->rect.width, camera->rect.height});
    }
    EXPECT_EQ(viewports.size(), 4u);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

TEST_F(FourPads, EveryModeOfTheTitleMenuStartsWithThePlayersWhoJoined) {
    // entry is the number of steps down from the top of the menu, and players includes pad 1,
    // which opens the mode and needs no Start.
    struct Case {
        int entry;
        int players;
        std::string level;
    };
    for (const Case& c : {Case{0, 1, "Mission01"}, Case{1, 2, "Mission01Coop"}, Case{2, 3, "DeathMatch01"},
                          Case{3, 2, "Survival01"}, Case{4, 4, "TowerDefense01"}, Case{5, 2, "TeamDeathMatch01"}}) {
        SCOPED_TRACE(c.level + " " + std::to_string(c.players));
        // All six cases share one world and one process. Without this reset the four players of
        // the tower defence would still be joined when the two-player team match begins.
        PrPlayerInfo::resetStatics();
        ASSERT_TRUE(world.loadSceneNow("Title"));
        frames(2);
        for (int i = 0; i < c.entry; ++i) push(1, PadAxis::LeftY, -1);
        press(1, PadButton::A);
        frames(2);
        // With one player this loop does not run, and pad 1 confirms alone in the next one.
        for (int pad = 2; pad <= c.players; ++pad) press(pad, PadButton::Start);
        for (int pad = 1; pad <= c.players; ++pad) press(pad, PadButton::A);
        frames(1);
        ASSERT_EQ(scene(), c.level);
        frames(5);
        const PrGameSetup& setup = *world.findObjectOfType<PrGameSetup>();
        int spawned = 0;
        // Filled slots are counted instead of taking the size of the list, so an empty slot does
        // not pass for a spawned player.
        for (const auto& inventory : setup.playersInventorys) spawned += inventory ? 1 : 0;
        EXPECT_EQ(spawned, c.players);
    }
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

}  // namespace
