/*
 * Plays matches to their end in a small level and checks what the game setup does: who loses
 * lives, who scores, when the stage changes and which level comes next. A test marks the slots in
 * play and sets the lives before it builds the level, since the setup starts in the first frame,
 * which start() runs. It then calls the setup directly and reads back the stage, labels, log and
 * player record. Numbering differs by call: PlayerDied and PlayerReachedEndZone count players from
 * 1, while DestroyPlayer and a death match NewFrag take a slot from 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/ui/graphics.h"
#include "game/levels/end_level_zone.h"
#include "game/data/utils.h"
#include "tests/game/levels/level_fixture.h"

namespace {

using Mode = PrGameSetup::GameMode;
using Stage = PrGameSetup::GameStage;

// Adds what the placeholder level lacks: a player record, animators for the characters, and labels
// for the frag counters. The helpers that touch `setup` need a level built first; playerInfo() is
// called before the level is built.
class MatchRules : public LevelTest {
protected:
    // PrPlayerInfo keeps static state, which the fixture resets around each test. A test that
    // makes more than one record has to destroy the old one and reset the statics itself.
    PrPlayerInfo& playerInfo() { return *world.createObject("playerInfo_1").addComponent<PrPlayerInfo>(); }

    // A label object holding a text, under `panel`.
    engine::GameObject& label(engine::GameObject& panel, const std::string& name) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&panel.transform(), false);
        g.addComponent<engine::Text>();
        return g;
    }
    // The placeholder character has no animator; the game-over stop plays its animation. The
    // characters start in the second frame.
    PrGameSetup& startWithAnimators(const Level& level) {
        start(level);
        world.tick(kDt);
        // The animators go on after both frames, once the characters have started. An entry can be
        // empty, so it is checked before use.
        for (auto& controller : setup->playersControllers) {
            if (controller) controller->charAnimator = controller->gameObject().addComponent<engine::Animator>();
        }
        return *setup;
    }
    // The search takes in inactive objects, because a label may sit in a panel that is switched
    // off. The players' labels are still read this way in TeamDeathMatch.
    static std::string text(const engine::Ref<engine::GameObject>& g) {
        return g->getComponentInChildren<engine::Text>(true)->text;
    }

    // Four player labels and two team labels, each set in its own panel, and a win text.
    void fragLabels() {
        // The two sets need separate panels: a test tells which set is shown by looking at the
        // parent of its first label.
        engine::GameObject& playersPanel = world.createObject("PlayersPanel");
        engine::GameObject& teamsPanel = world.createObject("TeamsPanel");
        // The labels are appended, so entries already in the list would shift them away from their
        // slots.
        setup->fragCounter.clear();
        for (int i = 0; i < 4; ++i) setup->fragCounter.emplace_back(&label(playersPanel, "P" + std::to_string(i)));
        setup->teamfragCounter = {&label(teamsPanel, "Red"), &label(teamsPanel, "Blue")};
        setup->playerWinsText = &label(world.createObject("WinsPanel"), "Wins");
        // Hidden at first, so finding it active later proves that the win showed it.
        setup->playerWinsText->setActive(false);
    }
};

// One death is enough for a game over, but it needs lives switched on, a number of lives above
// zero and a mode other than death match. In the third case player 2 dies in co-op with 3 lives:
// the record drops to 2 and the inventories of both players are marked dead, though player 1 was
// never hit.
TEST_F(MatchRules, ADeathEndsTheGameOnlyWhereLivesCount) {
    struct Case {
        const char* what;
        const char* mode;
        bool useLives;
        int lives;
        int dyingPlayer;
        bool gameOver;
    };
    const Case cases[] = {
        {"single player with 3 lives", "SinglePlayer", true, 3, 1, true},
        {"single player, lives off", "SinglePlayer", false, 3, 1, false},
        {"co-op with lives: one death stops everyone", "Coop", true, 3, 2, true},
        {"co-op with no lives configured", "Coop", true, 0, 2, false},
        {"death match", "DeathMatch", true, 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrPlayerInfo& info = playerInfo();
        inGame({true, true, false, false});
        players.useLives = c.useLives;
        players.livesPerPlayer = c.lives;
        startWithAnimators({.mode = c.mode, .playerCount = 2});
        // The screen assigned here and the one on show are separate fields, so actualGameOverUI
        // tells whether the game-over screen came up.
        engine::GameObject& screen = world.createObject("GameOverScreen");
        setup->GameOverUI = &screen;

        setup->PlayerDied(c.dyingPlayer);
        EXPECT_EQ(world.log().contains("You Lose"), c.gameOver);
        EXPECT_EQ(setup->actualGameOverUI != nullptr, c.gameOver);
        EXPECT_EQ(info.loadPrevSettings, c.gameOver);
        for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(inventory(slot).isDead, c.gameOver) << slot;
        if (c.gameOver) {
            EXPECT_EQ(info.lives, c.lives - 1);
        }
        // The place of death is recorded in every case, game over or not. Player 2 is stored at
        // index 1, hence the subtraction.
        EXPECT_EQ(setup->playersDeathPos[c.dyingPlayer - 1], controller(c.dyingPlayer - 1).transform().position());
        unload();
        // unload() destroys the roots of the level's scene. The record was made before that scene
        // was added, so it has to go separately, and the statics with it, or the next case would
        // start with the old record.
        world.destroyImmediate(info.gameObject());
        PrPlayerInfo::resetStatics();
    }
}

// Deaths 1, 2 and 3 leave 2, 1 and 0 lives, and each is followed by a restart. The fourth leaves
// -1 and no restart is made, so the Start button is then tried on a player who has nothing left.
TEST_F(MatchRules, ThreeLivesGiveThreeRestartsThenTheStartButtonOnlyLogs) {
    PrPlayerInfo& info = playerInfo();
    inGame({true, false, false, false});
    players.useLives = true;
    players.livesPerPlayer = 3;
    startWithAnimators({.mode = "SinglePlayer", .playerCount = 1});
    for (int death = 1; death <= 4; ++death) {
        SCOPED_TRACE(death);
        // Without this the "You Lose" of an earlier death would satisfy the check below.
        world.log().clear();
        setup->PlayerDied(1);
        EXPECT_TRUE(world.log().contains("You Lose"));
        EXPECT_EQ(info.lives, 3 - death);
        if (death < 4) {
            // The reloaded level's match start takes the lives from the carried record.
            setup->NewMultiplayerMatch(1);
            world.tick(kDt);
            // The match has just been started again and its character has no animator, which the
            // next death would need. The frame before this lets the character start first.
            controller(0).charAnimator = controller(0).gameObject().addComponent<engine::Animator>();
            EXPECT_EQ(setup->livesPerPlayer[0], 3 - death);
        }
    }
    world.log().clear();
    input.tap("Player1Start");
    world.tick(kDt);
    // The log is matched on the exact text, including the accent that stands in for an apostrophe.
    EXPECT_TRUE(world.log().contains("Player can´t respawn, you must restart the game using F5"));
}

// DestroyPlayer(1) and PlayerDied(2) both mean the second player. With that character gone, a
// report of its death must still end the game for the first player without touching the missing
// one.
TEST_F(MatchRules, AnExplodedPlayerIsLeftOutOfTheGameOverAndTheCamera) {
    PrPlayerInfo& info = playerInfo();
    inGame({true, true, false, false});
    players.useLives = true;
    startWithAnimators({.mode = "Coop", .playerCount = 2});
    // Taken before the character is destroyed, to show later that the death report leaves the
    // stored position as it was.
    const engine::Vector3 recorded = setup->playersDeathPos[1];
    setup->DestroyPlayer(1);
    world.tick(kDt);
    ASSERT_FALSE(setup->playersControllers[1]);

    setup->PlayerDied(2);
    EXPECT_TRUE(world.log().contains("You Lose"));
    EXPECT_EQ(setup->playersDeathPos[1], recorded);
    // Stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(setup->playersForCamera.size(), 1u);
    EXPECT_EQ(setup->playersForCamera[0].get(), &inventory(0).gameObject());
    EXPECT_TRUE(info.loadPrevSettings);
    EXPECT_TRUE(inventory(0).isDead);
}

TEST_F(MatchRules, RestartWithNothingRecordedReturnsToTheSpawnPointAndTheNextLevelDoesNotTeleport) {
    PrPlayerInfo& info = playerInfo();
    inGame({true, false, false, false});
    players.useLives = true;
    startWithAnimators({.mode = "SinglePlayer", .playerCount = 1});
    const engine::Vector3 spawned = controller(0).transform().position();
    // Moves the character off its spawn point, so that standing there after the restart can't just
    // mean it never moved.
    controller(0).transform().setPosition({7, 0, 7});
    setup->PlayerDied(1);
    ASSERT_TRUE(info.loadPrevSettings);

    setup->NewMultiplayerMatch(1);  // the reloaded level
    EXPECT_EQ(controller(0).transform().position(), spawned) << "not the world origin";
    EXPECT_FALSE(info.loadPrevSettings);

    // Sets all four slots to not arrived. One player is in the game, so the single arrival that
    // follows completes the level.
    setup->playerReachedEndZone.assign(4, false);
    setup->PlayerReachedEndZone(1);
    ASSERT_EQ(setup->stage, Stage::levelComplete);
    controller(0).transform().setPosition({3, 0, 3});
    // The character stands at (3, 0, 3) during this update. A next level that carried a position
    // over would put it there and fail the last check.
    setup->UpdateLastPlayerPosObjective(0);
    setup->NewMultiplayerMatch(1);  // the next level starts where its own spawn point is
    EXPECT_EQ(controller(0).transform().position(), spawned);
}

// Slot 1 goes from 9 to 10 frags and meets the target, so the match ends. Slots count from 0 but
// the texts count from 1, which makes the winner "Player 2".
TEST_F(MatchRules, DeathMatchFragsWinAtTheTargetAndNoneCountAfterTheMatch) {
    inGame({true, true, true, true});
    start({.mode = "DeathMatch"});
    fragLabels();
    setup->fragsToWin = 10;
    setup->playersFrags[1] = 9;
    setup->NewFrag(1);
    EXPECT_EQ(setup->stage, Stage::EndedMatch);
    EXPECT_EQ(text(setup->fragCounter[1]), "P2 10");
    EXPECT_TRUE(setup->playerWinsText->activeSelf());
    EXPECT_EQ(text(setup->playerWinsText), "Player 2 Wins");
    EXPECT_EQ(setup->playerWinsText->getComponent<engine::Text>()->color, players.playerColor[1]);

    setup->NewFrag(1);
    EXPECT_EQ(setup->playersFrags[1], 10) << "the match has ended";

    // Puts the match back in play by hand, as an ended match would ignore the call. The argument
    // -1 then takes a frag from slot 0, which goes from 0 to -1.
    setup->stage = Stage::inGame;
    setup->NewFrag(-1);
    EXPECT_EQ(setup->playersFrags[0], -1);
    EXPECT_TRUE(world.log().contains("EnemyTeam Game0"));
}

// Team 1 is counted at index 0 and team 2 at index 1. Zero, a negative number and a team past the
// second leave both counts alone, and nothing is written outside the list.
TEST_F(MatchRules, TeamFragsCreditOnlyTheTwoTeams) {
    struct Case {
        int team;
        std::vector<int> frags;
    };
    const Case cases[] = {{1, {1, 0}}, {2, {0, 1}}, {-3, {0, 0}}, {0, {0, 0}}, {3, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        inGame({true, true, true, true});
        start({.mode = "TeamDeathMatch"});
        fragLabels();
        setup->NewFrag(c.team);
        EXPECT_EQ(setup->teamFrags, c.frags);
        EXPECT_EQ(setup->stage, Stage::inGame);
        unload();
    }
}

TEST_F(MatchRules, ATeamReachingTheTargetWins) {
    inGame({true, true, true, true});
    start({.mode = "TeamDeathMatch"});
    fragLabels();
    setup->fragsToWin = 2;
    setup->NewFrag(2);
    // Team 2 owns the second label, padded to two digits. The log line further down gives the same
    // team by its index, 1.
    EXPECT_EQ(text(setup->teamfragCounter[1]), "01");
    setup->NewFrag(2);
    EXPECT_EQ(setup->stage, Stage::EndedMatch);
    EXPECT_EQ(text(setup->playerWinsText), "BLUE TEAM WINS");
    EXPECT_TRUE(world.log().contains("Wining Team 1"));
}

// DeathMatch pads the counts to two digits and TeamDeathMatch doesn't. A lone player gets four
// blank labels and a log line instead.
TEST_F(MatchRules, FragLabelsShowThePlayersInGameAndTheModesPanel) {
    struct Case {
        const char* mode;
        int playerCount;
        std::vector<std::string> labels;
        bool playersPanel;
    };
    const Case cases[] = {
        // Slot 2 is out of the game: its label is cleared, slot 3's written.
        {"DeathMatch", 3, {"P1 00", "P2 00", "", "P4 00"}, true},
        {"DeathMatch", 1, {"", "", "", ""}, true},
        {"TeamDeathMatch", 4, {"P1 0", "P2 0", "P3 0", "P4 0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.playerCount));
        // The three-player case skips slot 2, not the last one. The fourth label must therefore
        // read "P4 00", which shows that labels follow slots and not the number of players.
        inGame(c.playerCount == 1   ? BoolList{true, false, false, false}
               : c.playerCount == 3 ? BoolList{true, true, false, true}
                                    : BoolList{true, true, true, true});
        start({.mode = c.mode, .playerCount = c.playerCount});
        fragLabels();
        setup->ResetFragHUD();
        setup->UpdateFragHUD();
        setup->OrganizeFragHUD();
        std::vector<std::string> labels;
        for (const auto& l : setup->fragCounter) labels.push_back(text(l));
        EXPECT_EQ(labels, c.labels);
        // The two panels exclude each other: whichever one the mode shows, the other must be off.
        EXPECT_EQ(setup->fragCounter[0]->transform().parent()->gameObject().activeSelf(), c.playersPanel);
        EXPECT_EQ(setup->teamfragCounter[0]->transform().parent()->gameObject().activeSelf(), !c.playersPanel);
        EXPECT_EQ(world.log().contains("Un Solo player"), c.playerCount == 1);
        unload();
    }
}

TEST_F(MatchRules, TheEndZoneWaitsForTheObjectivesAndForEveryPlayer) {
    inGame({true, true, false, false});
    start({.mode = "Coop", .playerCount = 2});
    auto* manager = setup->gameObject().addComponent<PrObjectivesManager>();
    setup->objectivesManager = manager;
    engine::GameObject& complete = world.createObject("LevelCompleteScreen");
    setup->LevelCompleteUI = &complete;

    setup->PlayerReachedEndZone(1);
    EXPECT_FALSE(setup->playerReachedEndZone[0]) << "objectives are still open";

    // Set directly, so no objective has to be played through to open the end zone.
    manager->allObjectivesClear = true;
    setup->PlayerReachedEndZone(1);
    EXPECT_TRUE(setup->playerReachedEndZone[0]);
    EXPECT_EQ(setup->stage, Stage::inGame) << "the second player is not there yet";
    EXPECT_TRUE(world.log().contains("player is here 1"));

    setup->PlayerReachedEndZone(2);
    EXPECT_EQ(setup->stage, Stage::levelComplete);
    // What appears is a copy of the assigned screen, recognised by the suffix on its name.
    EXPECT_NE(world.find("LevelCompleteScreen(Clone)"), nullptr);
}

TEST_F(MatchRules, AnEndZoneUnderTheSetupReportsThePlayerStandingInIt) {
    inGame({true, false, false, false});
    start({.mode = "SinglePlayer", .playerCount = 1});
    engine::GameObject& zone = world.createObject("EndZone");
    zone.transform().setParent(&setup->transform(), false);
    // Placed after parenting, so that the zone ends up on the character wherever the setup stands.
    zone.transform().setPosition(controller(0).transform().position());
    auto* box = zone.addComponent<engine::BoxCollider>();
    box->setIsTrigger(true);
    box->setSize({3, 3, 3});
    zone.addComponent<PrEndLevelZone>();
    // Five frames, 0.1 seconds, give the physics time to notice the overlap and report it.
    for (int frame = 0; frame < 5; ++frame) world.tick(kDt);
    EXPECT_TRUE(world.log().contains("entering End Zone"));
    EXPECT_TRUE(world.log().contains("player is here 1"));
    EXPECT_EQ(setup->stage, Stage::levelComplete);
}

TEST_F(MatchRules, TheNextLevelComesFromTheModesListAndTheMenuFollowsItsEnd) {
    // A tuple of references to the five lists. Assigning `kept` to it at the end writes the saved
    // copies back into the settings.
    auto shipped = std::tie(levels.availableSinglePlayerLevels, levels.availableCoopLevels,
                            levels.availableMultiplayerLevels, levels.availableTowerDefenseLevels,
                            levels.availableSurvivalLevels);
    const auto kept = std::make_tuple(levels.availableSinglePlayerLevels, levels.availableCoopLevels,
                                      levels.availableMultiplayerLevels, levels.availableTowerDefenseLevels,
                                      levels.availableSurvivalLevels);
    levels.availableSinglePlayerLevels = {"S0", "S1"};
    levels.availableCoopLevels = {"C0", "C1"};
    levels.availableMultiplayerLevels = {"D0", "D1"};
    levels.availableTowerDefenseLevels = {"T0", "T1"};
    levels.availableSurvivalLevels = {"V0", "V1"};
    // A build of empty scenes, one a name, so the test sees which of them loads.
    std::vector<engine::SceneEntry> build{{"my001", ""}};
    for (const char* name : {"S1", "C1", "D1", "T1", "V1"}) build.push_back({name, ""});
    world.setBuildList(build);
    world.setSceneBuilder([](engine::World&, const engine::SceneEntry& e) { return engine::SceneContent{e.name, {}, {}}; });
    struct Case {
        Mode mode;
        int level;
        const char* loaded;
    };
    // The level loaded is the entry after the current one. From level 0, single player gets index
    // 1, "S1"; from level 1, index 2 is past the end and the menu scene loads. Level 5 is already
    // past the end and goes the same way. TeamDeathMatch gets the menu although the multiplayer
    // list has a second entry.
    const Case cases[] = {
        {Mode::SinglePlayer, 0, "S1"}, {Mode::SinglePlayer, 1, "my001"}, {Mode::Coop, 0, "C1"},
        {Mode::DeathMatch, 0, "D1"},   {Mode::TowerDefense, 0, "T1"},    {Mode::TowerDefense, 1, "my001"},
        {Mode::TowerDefense, 5, "my001"}, {Mode::Survival, 0, "V1"},     {Mode::TeamDeathMatch, 0, "my001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(static_cast<int>(c.mode)) + ", level " + std::to_string(c.level));
        inGame({true, false, false, false});
        start({.mode = "Coop", .playerCount = 1});
        // Each level is built as co-op and switched afterwards, so the mode bears on the choice of
        // the next level and not on how this one starts.
        setup->mode = c.mode;
        setup->stage = Stage::levelComplete;
        setup->actualLevel = c.level;
        setup->LoadNextLevel();
        world.tick(kDt);
        EXPECT_EQ(world.activeScene().name(), c.loaded);
        // The stored level moves on by one even when the menu loads: 5 becomes 6.
        EXPECT_EQ(levels.actualLevel, c.level + 1);
        EXPECT_EQ(world.log().contains("The last level is done - back to the menu"), c.loaded == std::string("my001"));
        world.log().clear();
    }
    shipped = kept;
    levels.actualLevel = 0;
}

TEST_F(MatchRules, ANextLevelTheBuildLacksIsLoggedAndLeadsBackToTheMenu) {
    inGame({true, false, false, false});
    start({.mode = "Coop", .playerCount = 1});
    world.tick(kDt);
    levels.availableCoopLevels = {"Mission01Coop", "NoSuchLevel"};
    // From level 0 the next entry is index 1, the name that no scene in the build has.
    setup->actualLevel = 0;
    setup->LevelDone();
    EXPECT_TRUE(world.log().contains("Level \"NoSuchLevel\" of the level settings is not in the build"));
    EXPECT_TRUE(world.log().contains("Back to my001")) << "the flows test sees the menu scene load";
    levels.actualLevel = 0;
    levels.availableCoopLevels.clear();
}

// Fractions are cut, not rounded: 75.9 seconds is 1 minute and 15 whole seconds, "01:15". Minutes
// run on past 59 and take a third digit when needed, so 6000.5 gives "100:00".
TEST(PrUtilsTimer, MinutesAndSecondsWithTwoDigitsAndNoHours) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (const Case c : {Case{0, "00:00"}, Case{5, "00:05"}, Case{75.9f, "01:15"}, Case{3600, "60:00"},
                         Case{6000.5f, "100:00"}}) {
        EXPECT_EQ(PrUtils::floatToTimerString(c.seconds), c.text) << c.seconds;
    }
}

}  // namespace
