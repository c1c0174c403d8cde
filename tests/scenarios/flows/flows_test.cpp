// The game's flows as a player takes them: from the start-up into the main menu, through the title menu
// and the lobby into each mode with one and two players, level ends, the practice scenes, pausing and
// going back with Escape, and levels the settings name but the build lacks. Player 1 plays on pad 1
// (the keyboard's names are the same inputs); buttons are clicked through the user interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/combat/char_inventory.h"
#include "game/data/messages.h"
#include "game/data/player_info.h"
#include "game/economy/data_mgr.h"
#include "game/levels/game_setup.h"
#include "game/levels/objectives_manager.h"
#include "game/menus/player_selection.h"

namespace {

using engine::Key;
using engine::PadAxis;
using engine::PadButton;
// Drives the game through its menus by pad, key and button click, and checks which scenes and
// pages that leads to. A Game owns one world with its content and store; its small helpers press
// something and then tick a few frames, so a test can check the result right after the call. The
// larger ones build on them: toLevel goes through toTitle, and that through toMainMenu. Static
// state is shared between games, so it is reset before a world is built and again when a Game
// ends, and only one Game should be alive at a time.
constexpr float kDt = 0.02f;

void resetStatics() {
    Zorvin::GameEntry::reset();
    Zorvin::PlatformMessage::reset();
    PrPlayerInfo::resetStatics();
}

// Title menu entries, top to bottom.
enum Entry { Mission = 0, Coop, DeathMatch, Survival, TowerDefence, TeamDeathMatch, Practice, Back };

// Returns a value so that it can initialise the first member of Game; that way the types are
// registered and the statics cleared before the world and its content are built.
bool registered() {
    desktop::registerAllTypes();
    resetStatics();
    return true;
}

// One run of the game: a world with the shipped content, the dev build's Java side and an in-memory store.
class Game {
public:
    explicit Game(const char* platform = "oppo_dev.json") {
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, content.root() / "platform" / platform));
        EXPECT_TRUE(input.loadMap(content.root() / "input.json"));
        world.setScreenSize(1280, 720);
        world.random().seed(7);
    }
    // The body runs while the world still exists; the next Game resets once more through
    // registered().
    ~Game() { resetStatics(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.tick(kDt);
    }
    // Rounds to the nearest frame: 0.3 s divided by 0.02 may come out just under 15 and would
    // otherwise be cut to 14.
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }
    // Held for one frame and released for two, so that what the press sets off, such as a change
    // of scene, is there when the caller checks.
    void key(Key k) {
        input.setKey(k, true);
        frames(1);
        input.setKey(k, false);
        frames(2);
    }
    void press(int pad, PadButton button) {
        input.setPadButton(pad, button, true);
        frames(1);
        input.setPadButton(pad, button, false);
        frames(2);
    }
    // Each step is a push and a return to the centre, so the number of steps is the index of an
    // entry counted from the top; 0 leaves the first one selected.
    void down(int steps) {
        for (int i = 0; i < steps; ++i) {
            input.setPadAxis(1, PadAxis::LeftY, -1);
            frames(2);
            input.setPadAxis(1, PadAxis::LeftY, 0);
            frames(1);
        }
    }
    void click(const std::string& button) {
        // An ASSERT in a helper leaves only the helper: after a failure here the two frames are
        // skipped, but the test itself goes on.
        ASSERT_TRUE(world.service<engine::UISystem>().clickButton(button)) << button;
        frames(2);
    }
    const std::string& scene() const { return world.activeScene().name(); }
    // True only if the object exists and its parents are active too; a missing one counts as
    // hidden.
    bool shown(const std::string& name) {
        engine::GameObject* g = world.find(name);
        return g && g->activeInHierarchy();
    }
    bool logged(const std::string& text) { return world.log().contains(text); }
    // Reads the whole log since the world was built, so one call at the end covers each scene the
    // test went through.
    void expectNoError() {
        for (const engine::LogEntry& e : world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    }

    // The dev build's start-up goes straight on to the main menu.
    void toMainMenu() {
        ASSERT_TRUE(world.loadSceneNow(0));
        // These 25 frames let the start scene pass on to my001 on the dev platform; the public one
        // stops to ask for consent.
        seconds(0.5f);
        ASSERT_EQ(scene(), "my001");
    }
    void toTitle() {
        toMainMenu();
        click("BtnMultiplayer");
        ASSERT_EQ(scene(), "Title");
        frames(2);
    }
    // From the title menu into the lobby, where `players` join and confirm.
    void toLevel(int entry, int players) {
        toTitle();
        // The entry is both the enum value and the number of steps: TeamDeathMatch is 5, so five
        // pushes.
        down(entry);
        press(1, PadButton::A);
        ASSERT_EQ(scene(), entry == TeamDeathMatch ? "LobbyTeam" : "Lobby");
        frames(2);
        // Pad 1 is in the lobby already, and its confirmation alone would start the level for one
        // player, so the others join first. The scene this leads to is left to the caller, since
        // one test expects the lobby to stay.
        for (int pad = 2; pad <= players; ++pad) press(pad, PadButton::Start);
        for (int pad = 1; pad <= players; ++pad) press(pad, PadButton::A);
        frames(2);
    }
    // Looked up on every call, because a newly loaded scene has its own setup. Call it only in a
    // scene that has one, as the result is dereferenced at once.
    PrGameSetup& setup() const { return *world.findObjectOfType<PrGameSetup>(); }
    int spawned() const {
        int n = 0;
        // The list may hold empty slots, so the filled ones are counted instead of taking its
        // size.
        for (const auto& inventory : setup().playersInventorys) n += inventory ? 1 : 0;
        return n;
    }
    // Carries the players into the level's end zone (walking there is the mission test's part).
    void intoEndZone() {
        engine::GameObject* zone = world.find("EndZone");
        ASSERT_NE(zone, nullptr);
        float offset = 0;
        for (const auto& inventory : setup().playersInventorys) {
            if (!inventory) continue;
            // The players are set down 0.8 apart along x, the first at the zone's own position and
            // the second at 0.8, so they do not stand inside one another. Empty slots take up no
            // place.
            inventory->transform().setPosition(zone->transform().position() + engine::Vector3{offset, 0, 0});
            offset += 0.8f;
        }
        // The zone needs running frames to notice the players; 0.3 s gives it 15.
        seconds(0.3f);
    }
    // The pause sets the time scale to 0, and leaving must set it back to 1, or the scenes that
    // follow would stand still. Frames go on while time is stopped, so the button can still be
    // clicked.
    void pauseAndLeave(const std::string& menu) {
        key(Key::Escape);
        ASSERT_TRUE(shown("PausePage"));
        EXPECT_EQ(world.time().timeScale, 0);
        click("BtnMenu");
        EXPECT_EQ(scene(), menu);
        EXPECT_EQ(world.time().timeScale, 1);
    }

    // Has to stay first, as members are initialised in the order they are declared: registration
    // and reset, then the world, its content, and last the input and settings taken from them.
    const bool registered_ = registered();
    engine::World world;
    engine::Content& content = engine::installContent(world);
    engine::InputSystem& input = world.service<engine::InputSystem>();
    PrLevelSettings& levels = content.asset<PrLevelSettings>("settings/levels");
};

TEST(Flows, TheStartUpEndsInTheMainMenuWithTheGoldSaved) {
    Game g;
    g.toMainMenu();
    // A saved 0 and no saved gold are different things, so the key itself is checked as well.
    EXPECT_TRUE(engine::platformServices(g.world).store().hasKey("LocalData_Gold"));
    EXPECT_EQ(engine::platformServices(g.world).store().getInt("LocalData_Gold"), 0);
    EXPECT_TRUE(g.shown("Page0"));
    g.expectNoError();
}

TEST(Flows, EveryModeOfTheTitleMenuStartsItsFirstLevelWithOneAndWithTwoPlayers) {
    struct Case {
        int entry;
        const char* level;
    };
    for (const Case& c : {Case{Mission, "Mission01"}, Case{Coop, "Mission01Coop"}, Case{DeathMatch, "DeathMatch01"},
                          Case{Survival, "Survival01"}, Case{TowerDefence, "TowerDefense01"},
                          Case{TeamDeathMatch, "TeamDeathMatch01"}}) {
        // Six modes with one and two players make twelve runs, each with a new Game and so its own
        // start-up.
        for (int players = 1; players <= 2; ++players) {
            SCOPED_TRACE(std::string(c.level) + " with " + std::to_string(players));
            Game g;
            g.toLevel(c.entry, players);
            ASSERT_EQ(g.scene(), c.level);
            g.frames(5);
            EXPECT_EQ(g.spawned(), players);
            EXPECT_TRUE(g.logged("selected " + std::to_string(c.entry)));
            EXPECT_TRUE(g.shown("BtnPause")) << "a way out";
            const engine::KeyValueStore& store = engine::platformServices(g.world).store();
            // The default of -1 tells a stored 0 from a key that was never written.
            EXPECT_EQ(store.getInt("LocalData_Gold", -1), 0) << "the main menu's first visit saved the gold";
            EXPECT_FALSE(store.hasKey("LocalData_Mode")) << "the title modes leave the base-defence play mode alone";
            g.expectNoError();
        }
    }
}

// The single-player list goes on to TestLevel; the co-op list has its one mission.
TEST(Flows, TheMissionsGoOnThroughTheirListAndItsEndLeavesThePlayersAWayBackToTheTitleMenu) {
    struct Case {
        int entry;
        int players;
        std::vector<std::string> levels;
    };
    for (const Case& c : {Case{Mission, 1, {"Mission01", "TestLevel"}}, Case{Mission, 2, {"Mission01", "TestLevel"}},
                          Case{Coop, 2, {"Mission01Coop"}}}) {
        SCOPED_TRACE(c.levels.front() + " with " + std::to_string(c.players));
        Game g;
        g.toLevel(c.entry, c.players);
        for (std::size_t level = 0; level < c.levels.size(); ++level) {
            ASSERT_EQ(g.scene(), c.levels[level]);
            EXPECT_EQ(g.world.time().timeScale, 1) << "not left frozen by the pause below";
            g.frames(5);
            EXPECT_EQ(g.spawned(), c.players);
            // The mission's objectives are the mission test's; here they are done.
            if (auto* objectives = g.setup().getComponent<PrObjectivesManager>()) objectives->allObjectivesClear = true;
            // Comes after the flag is set, so the zone finds the objectives done when the players
            // arrive.
            g.intoEndZone();
            ASSERT_EQ(g.setup().stage, PrGameSetup::GameStage::levelComplete);
            EXPECT_NE(g.world.find("LevelCompleteUI(Clone)"), nullptr);
            EXPECT_FALSE(g.shown("BtnPause")) << "a finished level is not paused";
            // Start on a finished level goes on to the next in the list, which the top of the loop
            // checks; after the last one it leads to Title.
            g.press(1, PadButton::Start);
        }
        EXPECT_EQ(g.scene(), "Title") << "the list's end leads back to the menu";
        // The message is logged after the last level too, so a list of two gives two entries.
        EXPECT_EQ(g.world.log().count("Level Complete - Loading Next Level"), static_cast<int>(c.levels.size()));
        EXPECT_TRUE(g.logged("Back to Title"));
        g.expectNoError();
    }
}

TEST(Flows, ADeathMatchWonStartsANewMatchOnStartAndThePauseLeadsBackToTheTitleMenu) {
    Game g;
    g.toLevel(DeathMatch, 2);
    ASSERT_EQ(g.scene(), "DeathMatch01");
    g.frames(5);
    // Ten frag messages with the argument 0 end the match without a shot fired. The first player's
    // count must be back at 0 once the new match runs.
    for (int frag = 0; frag < 10; ++frag) g.setup().gameObject().sendMessage(kNewFrag, 0);
    g.frames(1);
    ASSERT_EQ(g.setup().stage, PrGameSetup::GameStage::EndedMatch);
    EXPECT_TRUE(g.shown("MatchWonUI"));
    EXPECT_FALSE(g.shown("BtnPause")) << "a finished match is not paused";
    g.press(1, PadButton::Start);
    EXPECT_EQ(g.setup().stage, PrGameSetup::GameStage::inGame);
    EXPECT_EQ(g.setup().playersFrags.at(0), 0);
    EXPECT_EQ(g.spawned(), 2);
    g.pauseAndLeave("Title");
    g.expectNoError();
}

TEST(Flows, ASurvivorWhoDiedRestartsTheLevelFromTheGameOverPageOrLeavesForTheTitleMenu) {
    Game g;
    g.toLevel(Survival, 1);
    ASSERT_EQ(g.scene(), "Survival01");
    g.frames(5);
    // Enough to kill at one blow; the second that follows gives the game-over page time to appear.
    g.setup().playersInventorys.at(0)->gameObject().sendMessage(kApplyDamage, 100000);
    g.seconds(1);
    const auto& dead = g.setup().playersInventorys.at(0);
    // The slot may be empty or still hold the dead player; either is a death. The reference points
    // into this run's setup, so it is not used after the level starts again.
    ASSERT_TRUE(!dead || dead->isDead);
    ASSERT_TRUE(g.shown("GameOverUI(Clone)"));
    g.click("BtnContinue");
    ASSERT_EQ(g.scene(), "Survival01");
    g.frames(5);
    ASSERT_EQ(g.spawned(), 1);
    EXPECT_FALSE(g.setup().playersInventorys.at(0)->isDead);
    EXPECT_EQ(g.world.time().timeScale, 1);
    // A second death, in the restarted level, tries the other way out of the page.
    g.setup().playersInventorys.at(0)->gameObject().sendMessage(kApplyDamage, 100000);
    g.seconds(1);
    ASSERT_TRUE(g.shown("GameOverUI(Clone)"));
    g.key(Key::Escape);
    EXPECT_EQ(g.scene(), "Title") << "Escape on the game-over page leaves for the menu";
    EXPECT_TRUE(g.logged("Back to Title"));
    g.expectNoError();
}

TEST(Flows, TheBaseDefencePauseLeadsBackToTheMainMenuWithoutAReward) {
    Game g;
    g.toMainMenu();
    g.click("BtnStartGame");
    g.click("mode0");
    g.frames(2);
    ASSERT_EQ(g.scene(), "BaseDefense01");
    g.seconds(1);
    g.key(Key::Escape);
    ASSERT_TRUE(g.shown("PausePage")) << "the level's own pause page";
    EXPECT_EQ(g.world.time().timeScale, 0);
    g.click("BtnMenu");
    EXPECT_EQ(g.scene(), "my001");
    EXPECT_EQ(g.world.time().timeScale, 1);
    const engine::KeyValueStore& store = engine::platformServices(g.world).store();
    // Choosing mode0 stored this 0 on the way in. The gold below is the 0 of the main menu's first
    // visit, so leaving added nothing.
    EXPECT_EQ(store.getInt("LocalData_Mode", -1), 0);
    EXPECT_EQ(store.getInt("LocalData_Gold", -1), 0) << "leaving pays nothing";
    g.expectNoError();
}

TEST(Flows, EscapeOnTheBaseDefenceResultPageCollectsTheRewardOnceAndGoesBackToTheMainMenu) {
    Game g;
    g.toMainMenu();
    g.click("BtnStartGame");
    g.click("mode0");
    g.frames(2);
    ASSERT_EQ(g.scene(), "BaseDefense01");
    g.seconds(1);
    // Standing in for the last door falling (the economy's own scenario lets them fall).
    MyDataMgr& economy = *g.world.findObjectOfType<MyDataMgr>();
    economy.PlayerDied();
    g.frames(2);
    ASSERT_TRUE(g.shown("ResultPage"));
    // Leaves the level, and economy with it, so the checks below read only the store and the menu.
    g.key(Key::Escape);
    EXPECT_EQ(g.scene(), "my001");
    EXPECT_EQ(g.world.time().timeScale, 1);
    const engine::KeyValueStore& store = engine::platformServices(g.world).store();
    EXPECT_GT(store.getInt("LocalData_Gold"), 0);
    // The text must match the store, so the reward has to be saved before the menu reads its gold.
    EXPECT_EQ(g.world.find("goldtext")->getComponent<engine::Text>()->text, std::to_string(store.getInt("LocalData_Gold")));
    g.expectNoError();
}

TEST(Flows, EachPracticeEntryOpensItsSceneAndLeadsBackToThePracticeMenu) {
    Game g;
    // In the order of the practice menu, because the index of a name is the number of steps down
    // to it.
    const std::vector<std::string> practice = {"Sandbox", "Range", "Arena", "PropYard", "Demo", "StartScreen"};
    g.toTitle();
    g.down(Practice);
    g.press(1, PadButton::A);
    ASSERT_EQ(g.scene(), "Practice");
    for (std::size_t entry = 0; entry < practice.size(); ++entry) {
        SCOPED_TRACE(practice[entry]);
        g.frames(2);
        // Counted from the top each time, since the menu opens with its first entry selected when
        // a scene leads back to it.
        g.down(static_cast<int>(entry));
        g.press(1, PadButton::A);
        ASSERT_EQ(g.scene(), practice[entry]);
        g.seconds(1);
        g.pauseAndLeave("Practice");
    }
    g.key(Key::Escape);
    EXPECT_EQ(g.scene(), "Title");
    g.key(Key::Escape);
    EXPECT_EQ(g.scene(), "my001");
    g.expectNoError();
}

TEST(Flows, EscapeOrAPadsBackButtonPausesEveryLevelAndContinuesIt) {
    for (const char* level : {"Mission01", "Mission01Coop", "TestLevel", "Survival01", "DeathMatch01", "TeamDeathMatch01",
                              "TowerDefense01", "BaseDefense01", "BaseDefense02", "Sandbox", "Range", "Arena", "PropYard",
                              "Demo", "StartScreen"}) {
        SCOPED_TRACE(level);
        // A new Game for each level, since the loop leaves the level paused at its end.
        Game g;
        ASSERT_TRUE(g.world.loadSceneNow(level));
        g.seconds(0.5f);
        ASSERT_FALSE(g.shown("PausePage"));
        g.key(Key::Escape);
        EXPECT_TRUE(g.shown("PausePage"));
        EXPECT_EQ(g.world.time().timeScale, 0);
        const auto before = g.world.time().time;
        g.seconds(0.5f);
        // Exact equality holds because the 25 ticks add nothing at a time scale of 0.
        EXPECT_EQ(g.world.time().time, before) << "game time stands still";
        g.key(Key::Escape);
        EXPECT_FALSE(g.shown("PausePage"));
        EXPECT_EQ(g.world.time().timeScale, 1);
        g.press(1, PadButton::Back);
        EXPECT_TRUE(g.shown("PausePage"));
        g.expectNoError();
    }
}

TEST(Flows, EscapeGoesBackInEveryMenuAndTheMainMenuAsksBeforeItQuits) {
    Game g;
    struct Case {
        const char* menu;
        const char* back;
    };
    // One Game serves all the menus, each loaded directly. Practice goes back to Title, the other
    // three straight to the main menu.
    for (const Case& c : {Case{"Title", "my001"}, Case{"Lobby", "my001"}, Case{"LobbyTeam", "my001"},
                          Case{"Practice", "Title"}}) {
        SCOPED_TRACE(c.menu);
        ASSERT_TRUE(g.world.loadSceneNow(c.menu));
        g.frames(3);
        g.key(Key::Escape);
        EXPECT_EQ(g.scene(), c.back);
    }

    {
        SCOPED_TRACE("pad B leaves the title menu but not the lobby, where players press it by habit");
        ASSERT_TRUE(g.world.loadSceneNow("Lobby"));
        g.frames(3);
        g.press(2, PadButton::B);
        EXPECT_EQ(g.scene(), "Lobby");
        g.press(2, PadButton::Back);
        EXPECT_EQ(g.scene(), "my001");
        ASSERT_TRUE(g.world.loadSceneNow("Title"));
        g.frames(3);
        g.press(2, PadButton::B);
        EXPECT_EQ(g.scene(), "my001");
    }

    g.toMainMenu();
    g.click("BtnStartGame");
    ASSERT_TRUE(g.shown("Page1"));
    // Escape goes back one layer at a time: from Page1 to Page0, then to the quit question, then
    // out of the question again. Only BtnQuitYes makes the world quit.
    g.key(Key::Escape);
    EXPECT_TRUE(g.shown("Page0")) << "the selection page goes back to the front page";
    g.key(Key::Escape);
    EXPECT_TRUE(g.shown("QuitPage"));
    g.key(Key::Escape);
    EXPECT_FALSE(g.shown("QuitPage")) << "Escape again is no";
    EXPECT_FALSE(g.world.quitRequested());
    g.click("BtnQuit");
    g.click("BtnQuitYes");
    EXPECT_TRUE(g.world.quitRequested());
    EXPECT_TRUE(g.logged("Quit the game"));
}

TEST(Flows, RefusingConsentWithEscapeQuits) {
    Game g("oppo_public.json");
    ASSERT_TRUE(g.world.loadSceneNow(0));
    g.frames(5);
    ASSERT_TRUE(g.shown("btn_no"));
    g.key(Key::Escape);
    EXPECT_TRUE(g.world.quitRequested());
    // Refusing is not stored as an answer: the key must be absent, not merely false.
    EXPECT_FALSE(engine::platformServices(g.world).store().hasKey("IsAgree"));
}

TEST(Flows, ALevelTheBuildLacksIsLoggedAndLeavesAWayOn) {
    const std::string missing = "Level \"NoSuchLevel\" of the level settings is not in the build";
    {
        SCOPED_TRACE("the lobby: nobody stays confirmed, so the players choose again or go back");
        Game g;
        // Replaced before the menus are entered, so the lobby has only this name to start.
        g.levels.availableMultiplayerLevels = {"NoSuchLevel"};
        g.toLevel(DeathMatch, 2);
        EXPECT_EQ(g.scene(), "Lobby");
        // Exactly one entry, although the lobby goes on ticking: the load must not be tried again
        // on every frame.
        EXPECT_EQ(g.world.log().count(missing), 1);
        EXPECT_EQ(g.world.findObjectOfType<PrPlayerSelection>()->playerReadyCount, 0);
        g.key(Key::Escape);
        EXPECT_EQ(g.scene(), "my001");
    }
    {
        SCOPED_TRACE("the next level: back to the menu the mode was chosen in");
        Game g;
        // The first level exists, so the missing one is met only when Start leads on from its end.
        g.levels.availableSinglePlayerLevels = {"Mission01", "NoSuchLevel"};
        g.toLevel(Mission, 1);
        ASSERT_EQ(g.scene(), "Mission01");
        g.frames(5);
        g.setup().getComponent<PrObjectivesManager>()->allObjectivesClear = true;
        g.intoEndZone();
        g.press(1, PadButton::Start);
        EXPECT_EQ(g.world.log().count(missing), 1);
        EXPECT_EQ(g.scene(), "Title");
    }
    {
        SCOPED_TRACE("the main menu's level for the chosen character: the menu stays");
        Game g;
        // The main menu takes its levels from a settings asset of its own, not from the one that
        // levels refers to.
        g.content.asset<PrLevelSettings>("settings/base_levels").availableTowerDefenseLevels.at(0) = "NoSuchLevel";
        g.toMainMenu();
        g.click("BtnStartGame");
        g.click("mode0");
        g.frames(2);
        EXPECT_EQ(g.world.log().count(missing), 1);
        EXPECT_EQ(g.scene(), "my001");
        EXPECT_TRUE(g.shown("Page1"));
    }
}

}  // namespace
