// The title menu: entries from the template, the latched axis, hover through the camera ray, choosing.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "game/menus/title_menu.h"
#include "tests/game/menus/lobby_fixture.h"

namespace {

// Opens the title scene afresh for each test and keeps a pointer to its menu. A test that opens
// the scene again has to look the menu up again too, since the old one went with its scene.
class TitleMenu : public MenuSceneTest {
protected:
    void SetUp() override {
        MenuSceneTest::SetUp();
        // Off every entry, so only the axis moves the selection.
        input.pointerMove(0, {0, 0});
        open("Title");
        menu = world.findObjectOfType<PrMainMenu>();
        ASSERT_NE(menu, nullptr);
    }
    // Holds the key for the given number of frames, then releases it and runs one more. That last
    // frame lets the menu see the axis at rest, without which the next push would count as the
    // same one.
    void pushVertical(engine::Key key, int frames = 1) {
        input.setKey(key, true);
        world.run(frames, kDt);
        input.setKey(key, false);
        world.tick(kDt);
    }
    const engine::Text& entryText(int i) const {
        return *menu->actualMenus.at(static_cast<std::size_t>(i))->getComponentInChildren<engine::Text>(true);
    }
    PrMainMenu* menu = nullptr;
};

// Entry i hangs i offsets below the template, so entry 2 sits at top minus twice menusOffset. The
// template itself is switched off and serves only as the pattern for the entries.
TEST_F(TitleMenu, EntriesAreBuiltFromTheTemplateOneOffsetApart) {
    ASSERT_EQ(menu->actualMenus.size(), menu->menus.size());
    EXPECT_FALSE(menu->menuText->activeSelf());
    const float top = menu->menuText->transform().localPosition().y;
    for (std::size_t i = 0; i < menu->actualMenus.size(); ++i) {
        SCOPED_TRACE(i);
        const engine::GameObject& entry = *menu->actualMenus[i];
        EXPECT_EQ(entry.name(), std::to_string(i) + "_GameObj");
        EXPECT_EQ(entryText(static_cast<int>(i)).text, menu->menus[i]);
        EXPECT_FLOAT_EQ(entry.transform().localPosition().y, top - menu->menusOffset * static_cast<float>(i));
        EXPECT_EQ(entry.getComponent<PrTitleID>()->menuID, static_cast<int>(i));
    }
    EXPECT_EQ(menu->menuSelected, 0);
    EXPECT_EQ(entryText(0).color, players.SelectedTextColor);
    EXPECT_EQ(entryText(1).color, players.UnselectedTextColor);
}

TEST_F(TitleMenu, TheAxisStepsOncePerPushAndWrapsAround) {
    const int last = static_cast<int>(menu->actualMenus.size()) - 1;
    struct Step {
        engine::Key key;
        int frames;
        int selected;
    };
    // Starting from 0, the steps give 1, 2, 1, 0, last and 0. The second push is held for ten
    // frames and still moves one entry, and the last two cross the ends of the list in both
    // directions.
    for (const Step& s : {Step{engine::Key::S, 1, 1}, Step{engine::Key::S, 10, 2}, Step{engine::Key::W, 1, 1},
                          Step{engine::Key::W, 1, 0}, Step{engine::Key::W, 1, last}, Step{engine::Key::S, 1, 0}}) {
        SCOPED_TRACE(std::to_string(s.selected));
        pushVertical(s.key, s.frames);
        EXPECT_EQ(menu->menuSelected, s.selected);
        EXPECT_EQ(entryText(s.selected).color, players.SelectedTextColor);
    }
    // One log line for each of the six pushes, so the ten held frames add no extra ones.
    EXPECT_EQ(world.log().count("Changing menu"), 6);
}

TEST_F(TitleMenu, AxisSelectionRestartsTheEntrysPulse) {
    pushVertical(engine::Key::S);
    const PrTitleID& id = *menu->actualMenus[1]->getComponent<PrTitleID>();
    EXPECT_TRUE(id.animate);
    // The push runs two frames, so the restarted timer may already have counted a little and is
    // not compared with zero.
    EXPECT_LT(id.timer, 0.1f);
}

TEST_F(TitleMenu, ThePointerSelectsTheEntryUnderItThroughTheCameraRay) {
    const engine::Camera& camera = *menu->menuCamera;
    // The order jumps by more than one entry at a time, so a step of the axis could not produce
    // these selections.
    for (int entry : {3, 1, 4}) {
        SCOPED_TRACE(entry);
        // The entry's world position is projected to the screen, and the menu has to find its way
        // back from that pixel to the entry.
        const engine::Vector3 at =
            camera.worldToScreenPoint(menu->actualMenus[static_cast<std::size_t>(entry)]->transform().position());
        input.pointerMove(0, {at.x, at.y});
        world.tick(kDt);
        EXPECT_EQ(menu->menuSelected, entry);
        EXPECT_EQ(entryText(entry).color, players.SelectedTextColor);
        EXPECT_EQ(entryText(0).color, players.UnselectedTextColor);
    }
    // Selecting by pointer does not write the line that a step of the axis writes.
    EXPECT_EQ(world.log().count("Changing menu"), 0);
}

TEST_F(TitleMenu, APointerRestingOnAnEntryLetsTheAxisMoveOn) {
    const engine::Vector3 at = menu->menuCamera->worldToScreenPoint(menu->actualMenus[3]->transform().position());
    input.pointerMove(0, {at.x, at.y});
    world.tick(kDt);
    ASSERT_EQ(menu->menuSelected, 3);
    pushVertical(engine::Key::S);
    // The pointer still lies on entry 3. If hovering selected again in each frame, these five
    // would pull the selection back from 4 to 3.
    world.run(5, kDt);
    EXPECT_EQ(menu->menuSelected, 4);
}

TEST_F(TitleMenu, ChoosingSetsTheModeAndLoadsTheEntrysScene) {
    // The rows depend on their order: entry 5 sets no mode, so it expects the TowerDefense that
    // entry 4 left in the settings.
    struct Case {
        int entry;
        PrPlayerSettings::GameMode mode;
        std::string scene;
    };
    using M = PrPlayerSettings::GameMode;
    // Entries past the modes leave the mode as it was.
    for (const Case& c : {Case{0, M::SinglePlayer, "Lobby"}, Case{2, M::DeathMatch, "Lobby"},
                          Case{4, M::TowerDefense, "Lobby"}, Case{5, M::TowerDefense, "LobbyTeam"}}) {
        SCOPED_TRACE(c.entry);
        open("Title");
        menu = world.findObjectOfType<PrMainMenu>();
        // A newly opened menu starts on entry 0, so the number of pushes equals the entry's index.
        for (int i = 0; i < c.entry; ++i) pushVertical(engine::Key::S);
        input.setPadButton(1, engine::PadButton::A, true);
        world.tick(kDt);
        input.setPadButton(1, engine::PadButton::A, false);
        EXPECT_TRUE(world.log().contains("selected " + std::to_string(c.entry)));
        EXPECT_EQ(players.TypeSelected, c.mode);
        // Choosing logs and sets the mode in one frame, and the scene changes in the next.
        world.tick(kDt);
        EXPECT_EQ(sceneName(), c.scene);
    }
}

TEST_F(TitleMenu, HoldingFireChoosesToo) {
    pushVertical(engine::Key::S);
    input.setKey(engine::Key::Mouse0, true);
    world.tick(kDt);
    // The first frame chooses entry 1, the second carries out the load.
    world.tick(kDt);
    input.setKey(engine::Key::Mouse0, false);
    EXPECT_EQ(players.TypeSelected, PrPlayerSettings::GameMode::Cooperative);
    EXPECT_EQ(sceneName(), "Lobby");
}

TEST_F(TitleMenu, AClickHeldFromTheMenuBeforeChoosesNothingUntilReleased) {
    // Pressed before the scene opens, so the new menu finds the button already down in its first
    // frame.
    input.setKey(engine::Key::Mouse0, true);
    open("Title");
    menu = world.findObjectOfType<PrMainMenu>();
    world.run(3, kDt);
    EXPECT_FALSE(world.log().contains("selected")) << "the held click belongs to the menu before";
    EXPECT_EQ(sceneName(), "Title");
    input.setKey(engine::Key::Mouse0, false);
    // The menu has to see a frame with the button up before it accepts a press. Released and
    // pressed again without this tick, the click would look as if it had been held throughout.
    world.tick(kDt);
    input.setKey(engine::Key::Mouse0, true);
    world.tick(kDt);
    input.setKey(engine::Key::Mouse0, false);
    EXPECT_TRUE(world.log().contains("selected 0"));
    world.tick(kDt);
    EXPECT_EQ(sceneName(), "Lobby");
}

// Runs without the fixture, so it registers the types and makes a world of its own. The menu has
// two names but no template, hence no entries, and both ways of selecting must then leave the
// index at 0 instead of reaching into an empty list.
TEST(TitleMenuAlone, WithoutEntriesOrTemplateNothingIsBuilt) {
    registerMenusTypes();
    engine::World world;
    engine::GameObject& holder = world.createObject("Menu");
    auto& titleMenu = *holder.addComponent<PrMainMenu>();
    titleMenu.menus = {"a", "b"};
    world.tick(0.02f);
    EXPECT_TRUE(titleMenu.actualMenus.empty());
    titleMenu.ChangeSelection(1);
    titleMenu.ChangeSelectionMouse(1);
    EXPECT_EQ(titleMenu.menuSelected, 0);
}

}  // namespace
