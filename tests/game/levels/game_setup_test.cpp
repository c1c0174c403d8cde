/*
 * Checks how PrGameSetup turns the shared settings, the mode and the in-game flags into
 * characters, teams, cameras and lives, and how buttons and keys change a running match. A typical
 * test writes settings and flags, calls start, and then reads the setup and its per-slot
 * character, inventory and controller. That order matters, because the setup reads the settings
 * when the level starts. Tables of cases unload the level after each case so that the next one
 * starts its own. Slots count from 0, while button names and playerNmb count from 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "game/levels/spawn_point.h"
#include "tests/game/levels/level_fixture.h"

namespace {

using Mode = PrGameSetup::GameMode;
using Stage = PrGameSetup::GameStage;

using GameSetup = LevelTest;

TEST_F(GameSetup, TheMenuChoiceReplacesTheEditorCharactersOnlyWhenItNamesSomeone) {
    enum class Choice { None, Two, EmptySlots };  // EmptySlots: a lobby left before anyone chose
    struct Case {
        Choice choice;
        std::size_t prefabs;
        int playerCount;
    };
    // None writes no selection and so needs the list to be empty, which is why it comes before the
    // cases that fill it. It keeps the 4 editor characters and the configured count of 3; Two
    // replaces both with 2.
    for (const Case c : {Case{Choice::None, 4, 3}, Case{Choice::Two, 2, 2}, Case{Choice::EmptySlots, 4, 3}}) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        inGame({true, true, false, false});
        if (c.choice == Choice::Two) {
            engine::GameObject& chosen = content.loadTemplate("characters/placeholder");
            players.selectedCharacters = {&chosen, &chosen};
            players.finalPlayerCount = 2;
        } else if (c.choice == Choice::EmptySlots) {
            // The list is not empty, but its four entries are null. It must count as no choice,
            // and the final count of 0 must be ignored with it.
            players.selectedCharacters.assign(4, nullptr);
            players.finalPlayerCount = 0;
        }
        start({.playerCount = 3});
        EXPECT_EQ(setup->playersPrefabs.size(), c.prefabs);
        EXPECT_EQ(setup->actualPlayerCount, c.playerCount);
        EXPECT_NE(character(1), nullptr);
        unload();
    }
}

TEST_F(GameSetup, TeamDeathMatchWithFourJoinedPlaysWithFourWhateverTheMenuCounted) {
    players.selectedCharacters = std::vector<engine::Ref<engine::GameObject>>(
        4, &content.loadTemplate("characters/placeholder"));
    // Both the menu count and the configured count say 2, so a result of 4 can only come from the
    // in-game flags.
    players.finalPlayerCount = 2;
    inGame({true, true, true, true});
    start({.mode = "TeamDeathMatch", .playerCount = 2});
    EXPECT_EQ(setup->actualPlayerCount, 4);

    // Asking for a match of 2 must not shrink the count either while four are joined.
    setup->NewMultiplayerMatch(2);
    EXPECT_EQ(setup->actualPlayerCount, 4);
}

// Both teams get a player whenever two or more joined; four players keep slots 1 and 2 against 3 and 4.
TEST_F(GameSetup, TeamDeathMatchSplitsTheJoinedPlayersIntoTwoTeams) {
    struct Case {
        BoolList inGame;
        int playerCount;
        std::vector<int> teams;  // per slot, 0 for a slot not in game
    };
    // The expected count reaches up to the highest joined slot, not the number of joined players:
    // slots 2 and 3 give 4, slots 0 and 2 give 3. Teams follow the order of joining slots, with
    // the larger half in team 1: slots 1, 2 and 3 become 1, 1, 2.
    const Case cases[] = {
        {{true, true, false, false}, 2, {1, 2, 0, 0}},
        {{false, false, true, true}, 4, {0, 0, 1, 2}},
        {{true, false, true, false}, 3, {1, 0, 2, 0}},
        {{true, true, true, false}, 3, {1, 1, 2, 0}},
        {{false, true, true, true}, 4, {0, 1, 1, 2}},
        {{true, true, true, true}, 4, {1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerCount);
        inGame(c.inGame);
        start({.mode = "TeamDeathMatch"});
        EXPECT_EQ(setup->actualPlayerCount, c.playerCount);
        for (int slot = 0; slot < 4; ++slot) {
            // A slot that is not in game has no character, so there is no inventory to read.
            if (c.teams[slot] == 0) continue;
            EXPECT_EQ(inventory(slot).team, c.teams[slot]) << slot;
        }
        setup->NewMultiplayerMatch(1);
        EXPECT_EQ(setup->actualPlayerCount, c.playerCount) << "a new match keeps the joined players";
        unload();
    }
}

TEST_F(GameSetup, SpawnedPlayersAreNumberedAndTeamedByMode) {
    struct Case {
        const char* mode;
        std::vector<int> teams;
        bool joystick;
    };
    // DeathMatch makes each slot its own team, TeamDeathMatch pairs the slots, and the two
    // cooperative modes put everyone in team 0 with the joystick off.
    const Case cases[] = {
        {"DeathMatch", {0, 1, 2, 3}, true},
        {"TeamDeathMatch", {1, 1, 2, 2}, true},
        {"Coop", {0, 0, 0, 0}, false},
        {"Survival", {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        inGame({true, true, true, true});
        start({.mode = c.mode});
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(controller(slot).playerNmb, slot + 1);
            EXPECT_EQ(inventory(slot).team, c.teams[slot]);
            EXPECT_EQ(controller(slot).JoystickEnabled, c.joystick);
            EXPECT_EQ(inventory(slot).totalPlayers, 4);
        }
        unload();
    }
}

TEST_F(GameSetup, EachSlotInGameStartsAtItsOwnPointAsAChildOfTheSetup) {
    inGame({true, false, true, false});
    // The count is 2, yet slot 2 must spawn: the flags decide which slots play, and the count is
    // no upper limit on the slot index.
    start({.playerCount = 2});
    for (int slot : {0, 2}) {
        SCOPED_TRACE(slot);
        engine::GameObject* c = character(slot);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->transform().parent(), &setup->transform());
        EXPECT_EQ(c->transform().position(), spawnPosition(slot));
        // The spawn points are turned by 90 degrees per slot, so slot 2 must face 180. A character
        // that took the right position but not the rotation would fail here.
        EXPECT_NEAR(c->transform().eulerAngles().y, 90.0f * slot, 1e-3);
        EXPECT_EQ(&inventory(slot).gameObject(), &controller(slot).gameObject());
    }
    EXPECT_EQ(character(1), nullptr);
    EXPECT_EQ(character(3), nullptr);
    EXPECT_TRUE(world.log().contains("(20.00, 0.00, 6.00)"));
    EXPECT_TRUE(world.log().contains("PlaceholderCharacter(Clone)"));
}

TEST_F(GameSetup, NobodySpawnsWhenThereAreMorePlayersThanCharacters) {
    inGame({true, true, true, false});
    // Four players against three characters blocks the whole spawn, including the three slots that
    // would have had a character.
    start({.mode = "SinglePlayer", .playerCount = 4, .prefabs = 3});
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(character(slot), nullptr) << slot;
    EXPECT_TRUE(world.log().contains("Null"));
}

TEST_F(GameSetup, ARandomRespawnWithEveryPointFullUsesTheThirteenthDraw) {
    inGame({true, true, true, true});
    start({.mode = "DeathMatch"});
    // A tick would copy the real state of the spawn points over this list, so SpawnPlayer is
    // called directly with no tick in between.
    setup->spawnPointFull.assign(4, true);

    // A seed whose 13th draw differs from the slot's own point and from the first draw, and whose
    // 14th draw differs from its neighbours, so that no wrong choice or count of draws can pass.
    std::uint64_t seed = 0;
    // Replays the generator outside the world: the same seed and the same index(4) calls give the
    // sequence that the setup will see. Indices are zero-based, so draws[12] is the thirteenth
    // draw.
    std::vector<int> draws;
    do {
        engine::Random replay(++seed);
        draws.clear();
        for (int i = 0; i < 15; ++i) draws.push_back(replay.index(4));
    } while (draws[12] == 1 || draws[12] == draws[0] || draws[13] == draws[12] || draws[13] == draws[14]);

    // Seeded only after start, so that draws made while the level starts cannot shift the
    // sequence.
    world.random().seed(seed);
    setup->SpawnPlayer(1, true);
    EXPECT_EQ(character(1)->transform().position(), spawnPosition(draws[12]));
    // The next value tells how many draws were used. One draw fewer would return draws[12] here
    // and one more draws[14], and the loop made sure that both differ from draws[13].
    EXPECT_EQ(world.random().index(4), draws[13]) << "exactly 13 draws were made";
}

TEST_F(GameSetup, ARandomRespawnTakesTheFirstFreePointDrawn) {
    inGame({true, true, true, true});
    start({.mode = "DeathMatch"});

    // A seed whose first free point shows up only at the third draw, with a distinct fourth draw.
    std::uint64_t seed = 0;
    std::vector<int> draws;
    do {
        engine::Random replay(++seed);
        draws.clear();
        for (int i = 0; i < 5; ++i) draws.push_back(replay.index(4));
    } while (draws[0] == draws[2] || draws[1] == draws[2] || draws[3] == draws[2] || draws[3] == draws[4]);
    // The first two draws differ from this point and therefore hit full ones, so the third draw is
    // the first that can succeed.
    const int freePoint = draws[2];
    setup->spawnPointFull.assign(4, true);
    setup->spawnPointFull[freePoint] = false;

    world.random().seed(seed);
    setup->SpawnPlayer(3, true);
    EXPECT_EQ(character(3)->transform().position(), spawnPosition(freePoint));
    // Stopping after two draws would leave draws[2] as the next value, and a fourth draw would
    // leave draws[4]; the chosen seed makes both differ from draws[3].
    EXPECT_EQ(world.random().index(4), draws[3]) << "three draws were made";
}

TEST(SplitScreenViewports, FollowTheTableForTwoToFourPlayers) {
    struct Case {
        int players;
        int slot;
        bool found;
        engine::Rect rect;
    };
    // Rects are x, y, width and height as fractions of the screen, with y growing upwards, so y
    // 0.5 is the upper half. With three players the first sits alone at the top centre, from x
    // 0.25 to 0.75, and the other two share the lower half. One player, or a slot beyond the
    // player count, has no entry.
    const Case cases[] = {
        {1, 0, false, {}},
        {2, 0, true, {0, 0, 0.5f, 1}},
        {2, 1, true, {0.5f, 0, 0.5f, 1}},
        {2, 2, false, {}},
        {3, 0, true, {0.25f, 0.5f, 0.5f, 0.5f}},
        {3, 1, true, {0, 0, 0.5f, 0.5f}},
        {3, 2, true, {0.5f, 0, 0.5f, 0.5f}},
        {3, 3, false, {}},
        {4, 0, true, {0, 0.5f, 0.5f, 0.5f}},
        {4, 1, true, {0.5f, 0.5f, 0.5f, 0.5f}},
        {4, 2, true, {0, 0, 0.5f, 0.5f}},
        {4, 3, true, {0.5f, 0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, slot " << c.slot);
        // Filled with 9s, which no entry of the table contains, to show that a lookup that finds
        // nothing leaves the caller's rect untouched.
        engine::Rect r{9, 9, 9, 9};
        EXPECT_EQ(PrGameSetup::splitScreenViewport(c.players, c.slot, r), c.found);
        const engine::Rect expected = c.found ? c.rect : engine::Rect{9, 9, 9, 9};
        EXPECT_FLOAT_EQ(r.x, expected.x);
        EXPECT_FLOAT_EQ(r.y, expected.y);
        EXPECT_FLOAT_EQ(r.width, expected.width);
        EXPECT_FLOAT_EQ(r.height, expected.height);
    }
}

TEST_F(GameSetup, ThreePlayersInSplitScreenGetTheirOwnCamerasAndViewports) {
    inGame({true, true, true, false});
    // The extra text is spliced into the JSON fields of the setup, hence the comma at its end.
    start({.playerCount = 3, .extraFields = R"("useSplitScreen": true,)"});
    const engine::Rect expected[] = {{0.25f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        // The Camera may sit on a child of the object that carries CamScript, so it is searched
        // for below that object.
        engine::GameObject& cam = controller(slot).CamScript->gameObject();
        EXPECT_TRUE(cam.activeSelf());
        const engine::Rect r = cam.getComponentInChildren<engine::Camera>()->rect;
        EXPECT_FLOAT_EQ(r.x, expected[slot].x);
        EXPECT_FLOAT_EQ(r.y, expected[slot].y);
        EXPECT_FLOAT_EQ(r.width, expected[slot].width);
        EXPECT_FLOAT_EQ(r.height, expected[slot].height);
        EXPECT_TRUE(inventory(slot).splitScreen);
        EXPECT_TRUE(inventory(slot).HUDDamageFullScreen->activeSelf());
    }
    // Split screen must not also create the shared camera, neither as a reference in the setup nor
    // as an object in the world.
    EXPECT_FALSE(setup->actualCameraScript);
    EXPECT_EQ(world.find("MutiplayerCamera"), nullptr);
}

TEST_F(GameSetup, WithoutSplitScreenOneSharedCameraFramesThePlayers) {
    inGame({true, true, true, false});
    start({.playerCount = 3, .extraFields = R"("useSingleScreenCameraLimits": true,)"});

    engine::GameObject* rig = world.find("MutiplayerCamera");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->transform().parent(), &setup->transform());
    EXPECT_EQ(rig->transform().position(), (engine::Vector3{10, 0, 2}));
    EXPECT_NEAR(rig->transform().eulerAngles().y, 45.0f, 1e-3);
    ASSERT_TRUE(setup->actualCameraScript);
    PrTopDownMutiplayerCam& cam = *setup->actualCameraScript;
    EXPECT_EQ(&cam.gameObject(), rig);
    EXPECT_TRUE(cam.multiplayerCam);
    EXPECT_EQ(cam.targetHeightVariation.x, 8);
    EXPECT_EQ(cam.targetHeightVariation.y, 50);
    EXPECT_TRUE(cam.useCameraColisions);
    ASSERT_EQ(cam.playersGO.size(), 3u);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(cam.playersGO[slot].get(), &inventory(slot).gameObject());
        // The players' own cameras and full-screen damage overlays are off here, the reverse of
        // what split screen expects.
        EXPECT_FALSE(controller(slot).CamScript->gameObject().activeSelf());
        EXPECT_FALSE(inventory(slot).HUDDamageFullScreen->activeSelf());
    }

    // A new match must replace the shared rig rather than add a second one. The tick gives the old
    // rig time to disappear before the children are counted.
    setup->NewMultiplayerMatch(3);
    world.tick(kDt);
    int rigs = 0;
    // The comparison adds 1 for each child with the rig's name and 0 for the others.
    for (engine::Transform* child : setup->transform().children()) rigs += child->gameObject().name() == "MutiplayerCamera";
    EXPECT_EQ(rigs, 1);
}

TEST_F(GameSetup, TheCameraListSkipsTheDeadButNeverEmpties) {
    inGame({true, true, true, false});
    start({.playerCount = 3});
    // Setting the flag alone does not change the camera's list; PlayerSpawned rebuilds it and
    // passes it on to the camera script.
    inventory(1).isDead = true;
    setup->PlayerSpawned();
    ASSERT_EQ(setup->playersForCamera.size(), 2u);
    EXPECT_EQ(setup->playersForCamera[0].get(), &inventory(0).gameObject());
    EXPECT_EQ(setup->playersForCamera[1].get(), &inventory(2).gameObject());
    EXPECT_EQ(setup->actualCameraScript->playersGO.size(), 2u);

    // With all three dead the rebuilt list would be empty, so the earlier one with slots 0 and 2
    // has to stay.
    inventory(0).isDead = true;
    inventory(2).isDead = true;
    setup->SetPlayersForCamera();
    EXPECT_EQ(setup->playersForCamera.size(), 2u) << "kept as it was";
}

TEST_F(GameSetup, ASlotWhoseCharacterWasDestroyedCountsAsDead) {
    struct Case {
        const char* mode;
        const char* button;  // pressed once the character is gone
        int slot;
        bool respawned;
    };
    // Only the DeathMatch button brings the character back. Coop gets no button press at all, and
    // in SinglePlayer the press must leave the slot empty.
    const Case cases[] = {
        {"Coop", nullptr, 1, false},
        {"SinglePlayer", "Player1Start", 0, false},
        {"DeathMatch", "Player2Start", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        inGame({true, true, true, false});
        start({.mode = c.mode, .playerCount = 3});
        setup->DestroyPlayer(c.slot);
        world.tick(kDt);
        // Confirms that the slot's reference really reads as null, the state that the following
        // frames have to cope with.
        ASSERT_FALSE(setup->playersInventorys[c.slot]);
        if (c.button) input.tap(c.button);
        // Several frames run with the empty slot in place, so an update that used it without
        // checking would show up in the log.
        for (int frame = 0; frame < 5; ++frame) world.tick(kDt);
        setup->PlayerSpawned();

        // The placeholder character and rig log errors of their own; none may come from the setup.
        for (const engine::LogEntry& e : world.log().entries()) {
            EXPECT_FALSE(e.level == engine::LogLevel::Error && e.text.find("PrGameSetup") != std::string::npos) << e.text;
        }
        EXPECT_EQ(character(c.slot) != nullptr, c.respawned);
        std::vector<engine::GameObject*> framed;
        for (const auto& p : setup->playersForCamera) framed.push_back(p.get());
        std::vector<engine::GameObject*> living;
        // The expected list is built in slot order and skips empty slots before inventory() is
        // used on them. Comparing whole vectors therefore checks the order of the framed players
        // as well as who they are.
        for (int slot = 0; slot < 3; ++slot) {
            if (setup->playersInventorys[slot]) living.push_back(&inventory(slot).gameObject());
        }
        EXPECT_EQ(framed, living);
        EXPECT_EQ(framed.size(), c.respawned ? 3u : 2u);
        unload();
    }
}

TEST_F(GameSetup, TheCameraCentreAveragesOverThePlayerCount) {
    inGame({true, false, true, false});
    start({.mode = "SinglePlayer", .playerCount = 4});
    // Slots 0 and 2 in game, divided by the configured count of 4.
    EXPECT_EQ(setup->GetCameraCenter(), (engine::Vector3{5, 0, 1.5f}));
}

TEST_F(GameSetup, NegativeLivesMeanUnlimited) {
    struct Case {
        int configured;
        int lives;
    };
    // Only values below zero turn into 99999; zero stays zero and does not mean unlimited.
    for (const Case c : {Case{-1, 99999}, Case{3, 3}, Case{0, 0}}) {
        SCOPED_TRACE(c.configured);
        players.useLives = true;
        players.livesPerPlayer = c.configured;
        start({.mode = "SinglePlayer"});
        EXPECT_TRUE(setup->useLives);
        EXPECT_EQ(setup->livesPerPlayer, std::vector<int>(4, c.lives));
        // Death positions begin as the spawn points, so with lives in use a player who has not
        // died yet still starts at the proper place.
        for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(setup->playersDeathPos[slot], spawnPosition(slot));
        unload();
    }
}

TEST_F(GameSetup, ADeathPositionReplacesTheSpawnPointWhenLivesAreUsed) {
    players.useLives = true;
    start({.mode = "SinglePlayer"});
    setup->playersDeathPos[0] = {1, 0, 7};
    setup->DestroyPlayer(0);
    // With false no random point is drawn, and since lives are in use the slot's death position is
    // taken instead of its spawn point.
    setup->SpawnPlayer(0, false);
    EXPECT_EQ(character(0)->transform().position(), (engine::Vector3{1, 0, 7}));
    EXPECT_TRUE(world.log().contains("aaaa(1.00, 0.00, 7.00)"));
}

TEST_F(GameSetup, SinglePlayerStartButton) {
    struct Case {
        const char* what;
        bool dead;
        bool useLives;
        bool destroyed;
        bool logsNoRespawn;
    };
    // A living player is left alone. A dead one loses the old character in both other cases, but
    // only without lives does the log say that there is no respawn.
    const Case cases[] = {
        {"alive: nothing happens", false, true, false, false},
        {"dead without lives", true, false, true, true},
        {"dead with lives left", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        players.useLives = c.useLives;
        start({.mode = "SinglePlayer"});
        // A Ref turns false once its object is destroyed, which a plain pointer could not show.
        engine::Ref<engine::GameObject> before(character(0));
        inventory(0).isDead = c.dead;
        // Cleared so that only messages caused by the button press can match below.
        world.log().clear();
        input.tap("Player1Start");
        world.tick(kDt);
        EXPECT_EQ(!before, c.destroyed);
        // The text has to match the logged message exactly, including the accent used in place of
        // an apostrophe.
        EXPECT_EQ(world.log().contains("Player can´t respawn, you must restart the game using F5"), c.logsNoRespawn);
        unload();
    }
}

TEST_F(GameSetup, AfterAWinTheStartButtonStartsANewMatch) {
    inGame({true, true, false, false});
    start({.mode = "Coop", .playerCount = 2});
    setup->stage = Stage::EndedMatch;
    engine::Ref<engine::GameObject> before(character(0));
    input.tap("Player1Start");
    world.tick(kDt);
    EXPECT_EQ(setup->stage, Stage::inGame);
    // The count falls from 2 to 1 because player 1's button starts the new match for one player,
    // although two slots are in game.
    EXPECT_EQ(setup->actualPlayerCount, 1);
    EXPECT_FALSE(before);
    EXPECT_NE(character(0), nullptr);
}

TEST_F(GameSetup, DeathMatchStartButtonRespawnsOnlyTheDeadPlayerOfThatButton) {
    inGame({true, true, true, false});
    start({.mode = "DeathMatch", .playerCount = 3});
    engine::Ref<engine::GameObject> first(character(0));
    engine::Ref<engine::GameObject> second(character(1));
    inventory(1).isDead = true;
    // Both buttons are pressed in the same frame: one belongs to a dead player and must respawn
    // slot 1, the other belongs to an empty slot and must do nothing.
    input.tap("Player2Start");
    input.tap("Player4Start");  // slot 3 is not in game
    world.tick(kDt);

    EXPECT_FALSE(second);
    ASSERT_NE(character(1), nullptr);
    EXPECT_FALSE(inventory(1).isDead);
    EXPECT_EQ(controller(1).playerNmb, 2);
    EXPECT_EQ(first.get(), character(0));
    EXPECT_EQ(character(3), nullptr);
    ASSERT_EQ(setup->playersForCamera.size(), 3u);
    // The camera list must hold the new character in slot 1's place, not the destroyed one.
    EXPECT_EQ(setup->playersForCamera[1].get(), &inventory(1).gameObject());
}

TEST_F(GameSetup, DevelopmentKeysStartNewMatches) {
    struct Case {
        engine::Key key;
        int players;
        bool splitScreen;
    };
    // F5 to F8 ask for 1 to 4 players, and F4 asks for 3 with split screen. F7 and F4 give the
    // same count as the level started with, so there only the destroyed first character shows that
    // a new match began.
    const Case cases[] = {
        {engine::Key::F5, 1, false}, {engine::Key::F6, 2, false}, {engine::Key::F7, 3, false},
        {engine::Key::F8, 4, false}, {engine::Key::F4, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        inGame({true, true, true, true});
        start({.playerCount = 3});
        engine::Ref<engine::GameObject> before(character(0));
        input.tapKey(c.key);
        world.tick(kDt);
        EXPECT_EQ(setup->actualPlayerCount, c.players);
        EXPECT_EQ(setup->useSplitScreen, c.splitScreen);
        EXPECT_FALSE(before);
        EXPECT_NE(character(0), nullptr);
        unload();
    }
}

TEST_F(GameSetup, RestartAfterGameOverRestoresTheCarriedState) {
    // Created before start, because the setup applies the carried state while the level starts.
    PrPlayerInfo& info = *world.createObject("playerInfo_1").addComponent<PrPlayerInfo>();
    info.loadPrevSettings = true;
    info.lastObjectiveActive = 2;
    info.lastPlayerPosition = {4, 0, -2};
    info.lives = 1;
    players.useLives = true;
    start({.mode = "SinglePlayer"});
    EXPECT_EQ(controller(0).transform().position(), (engine::Vector3{4, 0, -2}));
    EXPECT_EQ(setup->livesPerPlayer[0], 1);
    // Only the first slot receives the carried lives; the others keep the configured 3.
    EXPECT_EQ(setup->livesPerPlayer[1], 3);
    EXPECT_FALSE(info.loadPrevSettings) << "the carried state is applied once";

    auto* manager = setup->gameObject().addComponent<PrObjectivesManager>();
    engine::GameObject& gameOver = world.createObject("GameOverScreen");
    setup->actualGameOverUI = &gameOver;
    // The first start cleared this flag, so it has to be set again for StartGame to restore the
    // state once more.
    info.loadPrevSettings = true;
    setup->StartGame();
    EXPECT_EQ(setup->objectivesManager.get(), manager);
    // The value comes from lastObjectiveActive, set to 2 above, and the manager must both start at
    // it and make it current.
    EXPECT_EQ(manager->startingObjective, 2);
    EXPECT_EQ(manager->actualObjective, 2);
    EXPECT_FALSE(gameOver.activeSelf());
    EXPECT_TRUE(world.log().contains("Turning Off GameOver UI"));
}

TEST_F(GameSetup, LevelStartHandsSettingsAndWeaponNamesToPickupsAndItemSpawners) {
    auto& weapons = content.asset<PrWeaponList>("settings/weapons");
    engine::GameObject& pistol = world.createObject("Pistol");
    pistol.addComponent<PrWeapon>()->WeaponName = "Pistol";
    engine::GameObject& shotgun = world.createObject("Shotgun");
    shotgun.addComponent<PrWeapon>()->WeaponName = "Shotgun";
    weapons.weapons = {&pistol, &shotgun};

    engine::GameObject& ammo = world.createObject("Ammo");
    ammo.setTag("Pickup");
    auto* pickup = ammo.addComponent<PrPickupObject>();
    // Tagged as a pickup but without a PrPickupObject. It still counts among the 2 pickups found,
    // yet must be passed over when settings are handed out, so the pickup message appears only
    // once.
    engine::GameObject& bare = world.createObject("Bare");
    bare.setTag("Pickup");
    auto* spawner = world.createObject("Items").addComponent<PrItemsSpawner>();

    // The pickups and the item spawner must exist before this call, since the level start is when
    // they are looked up.
    start({.mode = "SinglePlayer", .extraFields = R"("weaponList": { "asset": "settings/weapons" },)"});
    const std::vector<std::string> names{"Pistol", "Shotgun"};
    EXPECT_EQ(setup->weaponNames, names);
    EXPECT_EQ(setup->pickups.size(), 2u);
    EXPECT_EQ(pickup->ColorSetup.get(), &players);
    EXPECT_EQ(pickup->weaponNames, names);
    EXPECT_EQ(spawner->settings.get(), &players);
    EXPECT_EQ(spawner->weaponNames, names);
    EXPECT_EQ(world.log().count("ssssssssssssssss  Pickup"), 1);
    EXPECT_EQ(world.log().count("ssssssssssssssss   PrItemsSpawner"), 1);
}

TEST_F(GameSetup, LevelStartReadsWhatTheMenuWroteIntoTheSharedSettings) {
    levels.actualLevel = 2;
    inGame({false, true, false, false});
    start({.mode = "SinglePlayer"});
    // Compares addresses: the setup must use the shared settings object itself, or it would miss
    // what the menu wrote.
    EXPECT_EQ(setup->playersSettings.get(), &players);
    EXPECT_EQ(setup->actualLevel, 2);
    // Slot 0 stays empty even in SinglePlayer, because the flags alone say that slot 1 plays.
    EXPECT_EQ(character(0), nullptr);
    EXPECT_NE(character(1), nullptr);
}

TEST_F(GameSetup, SpawnPointStateIsCopiedEveryFrame) {
    start({.mode = "SinglePlayer"});
    EXPECT_EQ(setup->spawnPointFull, BoolList(4, false));
    // The spawn points are named from zero, so Spawn2 belongs to index 2 of the copied list.
    world.find("Spawn2")->getComponent<PrSpawnPoint>()->isFull = true;
    world.tick(kDt);
    EXPECT_EQ(setup->spawnPointFull, (BoolList{false, false, true, false}));
    EXPECT_EQ(setup->playerReachedEndZone, BoolList(4, false));
}

}  // namespace
