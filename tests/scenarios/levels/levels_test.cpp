// The survival, versus and tower-defence levels played headless for a minute of game time with
// scripted input; the outcome is read from the log and the game setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/camera.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/combat/char_inventory.h"
#include "game/data/player_info.h"
#include "game/data/split_screen.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/enemy_spawner.h"
#include "game/levels/game_setup.h"

namespace {

using Stage = PrGameSetup::GameStage;
// A fixed step of 0.02 s, so the frame arithmetic in the tests reads as time: 50 frames are one
// second, and `frame % 100` marks a round of two seconds.
constexpr float kDt = 1.0f / 50;

// Each test gets its own fixture, and so its own world and log. A test calls `load` first, which
// fills `setup`, then drives the level through `play`, `input` and `kill`, and reads the results
// from `setup`, the HUD texts and the log.
class Levels : public ::testing::Test {
protected:
    void SetUp() override { desktop::registerAllTypes(); }
    // The statics of PrPlayerInfo outlive the fixture, so what one test's players carried would
    // otherwise reach the next test. The player list goes back to player 1 alone.
    void TearDown() override {
        players().playersInGame = {true, false, false, false};
        PrPlayerInfo::resetStatics();
    }
    PrPlayerSettings& players() { return content->asset<PrPlayerSettings>("settings/players"); }

    // Brings up `scene` with the slots marked true in `inGame`. The player list has to be in the
    // settings before the scene loads, because the level takes its number of players from it at
    // the start. One frame then runs, so on return the level has started and its clock already
    // holds one step.
    void load(const std::string& scene, BoolList inGame) {
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        input.loadMap(content->root() / "input.json");
        players().playersInGame = std::move(inGame);
        ASSERT_TRUE(world.loadSceneNow(scene));
        world.tick(kDt);
        setup = world.findObjectOfType<PrGameSetup>();
        ASSERT_NE(setup, nullptr);
    }
    // Steps `seconds` of game time; `each` runs before every frame with the time so far.
    template <class F>
    void play(float seconds, F each) {
        // The half rounds to the nearest frame, since a plain cast would drop a whole frame
        // whenever the float quotient lands just below an integer. 0.1 s gives 5 frames, 60 s
        // gives 3000.
        const int frames = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            // The time is multiplied out from the frame index, not summed, so rounding errors
            // don't pile up over a long run. The first call gets 0.
            each(static_cast<float>(i) * kDt);
            world.tick(kDt);
        }
    }
    // Counts the log entries that contain `text`, one per entry however often it occurs there. It
    // reads the log from the start of the test, across scene reloads, and a short text also
    // matches inside a longer one.
    int logCount(const std::string& text) {
        int n = 0;
        for (const engine::LogEntry& e : world.log().entries()) n += e.text.find(text) != std::string::npos;
        return n;
    }
    int errors() {
        int n = 0;
        for (const engine::LogEntry& e : world.log().entries()) n += e.level == engine::LogLevel::Error;
        return n;
    }
    static std::string text(const engine::Ref<engine::GameObject>& g) {
        return g->getComponentInChildren<engine::Text>(true)->text;
    }
    // False both for a slot without a character and for one whose character is dead but still
    // there. Slots count from 0, so player 2 is slot 1.
    bool alive(int slot) const {
        const auto& inventory = setup->playersInventorys.at(slot);
        return inventory && !inventory->isDead;
    }
    // What a bullet of `killerTeam` does to the character of `slot`: the real death path.
    void kill(int slot, int killerTeam) {
        // The slot must hold a character, as there is no check here. The killer is set before the
        // damage, because the damage is enough to kill at once and the death is credited to
        // whoever is set by then. In a death match `killerTeam` is the killer's slot, so `kill(1,
        // 0)` gives player 1 the frag; in a team match it is the team number, 1 for red and 2 for
        // blue.
        PrTopDownCharInventory& victim = *setup->playersInventorys.at(slot);
        victim.PlayerTeam(killerTeam);
        victim.ApplyDamage(100000);
    }

    // Has to stay the first member: `content` and `input` are initialised from it, and members are
    // built in the order of their declaration.
    engine::World world;
    engine::Content* content = &engine::installContent(world);
    engine::InputSystem& input = world.service<engine::InputSystem>();
    // Belongs to the loaded scene, not to the fixture. After anything that loads a scene again it
    // must be looked up anew, as the old object goes with the old scene.
    PrGameSetup* setup = nullptr;
};

TEST_F(Levels, SurvivalRunsItsWavesAndTheTimerForAMinute) {
    load("Survival01", {true, false, false, false});
    // The player walks in a square; every few seconds the living enemies are shot down.
    play(60, [&](float t) {
        // Three seconds a side, in the order right, up, left, down. At t = 7 the quotient 2.33 is
        // cut to 2, which is the leftward side.
        const int side = static_cast<int>(t / 3) % 4;
        input.setAxis("Horizontal", side == 0 ? 1.0f : side == 2 ? -1.0f : 0.0f);
        input.setAxis("Vertical", side == 1 ? 1.0f : side == 3 ? -1.0f : 0.0f);
        if (static_cast<int>(t / kDt) % 100 == 0) {
            for (PrEnemyAI* enemy : world.findObjectsOfType<PrEnemyAI>()) {
                if (!enemy->dead && !enemy->friendlyAI) enemy->ApplyDamage(100000);
            }
        }
    });
    EXPECT_GE(setup->actualWaveHUD, 3) << "three waves opened after their enemies died";
    EXPECT_GE(logCount("生存"), 3 + 4);
    // The text counted just above is also part of this one, so a count of zero here shows that
    // none of those matches came from this longer text.
    EXPECT_EQ(logCount("非生存"), 0) << "the spawners only spawn on request";
    // The step taken in `load` comes on top of the 3000 frames, so the clock stands a little past
    // 60 seconds and not right on the edge of the minute.
    EXPECT_EQ(text(setup->HUDSurvivalTimer).substr(0, 2), "01");
    // The label must start with "Wave " except while the level waits for the next wave, when it
    // may show something else.
    EXPECT_EQ(text(setup->HUDSurvivalActualWave).rfind("Wave ", 0) == 0 || setup->survivalStage == PrGameSetup::SurvivalStage::WaitingWave, true);
    EXPECT_EQ(errors(), 0);
}

TEST_F(Levels, SurvivalIsLostWithBothPlayersDownAndPlayerTwosStartPlaysItAgain) {
    load("Survival01", {true, true, false, false});
    world.tick(kDt);
    input.tap("Player2Start");
    world.tick(kDt);
    // Three frames have run, so an undisturbed timer stands near 3 * 0.02 = 0.06 s, above the
    // limit of 0.05. Had the button restarted the level, a new timer would be below it. The setup
    // is looked up again because a restart would have replaced it.
    EXPECT_GT(world.findObjectOfType<PrGameSetup>()->survivalTimer, 2.5f * kDt) << "nothing to go on from while the game runs";
    kill(0, 1);
    kill(1, 1);
    world.tick(kDt);
    EXPECT_EQ(logCount("You Lose"), 1);
    ASSERT_TRUE(setup->actualGameOverUI);
    input.tap("Player2Start");
    play(0.1f, [](float) {});
    setup = world.findObjectOfType<PrGameSetup>();
    ASSERT_NE(setup, nullptr);
    EXPECT_FALSE(setup->actualGameOverUI) << "the level started again";
    EXPECT_EQ(errors(), 0);
}

TEST_F(Levels, ShotsAtAPlayerOnASpawnPointReachThePlayer) {
    load("Survival01", {true, false, false, false});
    world.tick(kDt);
    // Player 1 stands inside the first spawn point's volume, at (0, 0, -2).
    engine::RaycastHit hit;
    // The ray runs along z at a height of 1.5 and reaches the player at z = -2 after about 8 of
    // its 20 units. It enters the spawn point's volume on the way, so the hit shows that the
    // volume doesn't stop a shot.
    ASSERT_TRUE(world.service<engine::PhysicsWorld>().raycast({0, 1.5f, -10}, {0, 0, 1}, hit, 20));
    EXPECT_EQ(hit.gameObject, &setup->playersInventorys[0]->gameObject()) << hit.gameObject->name();
}

TEST_F(Levels, SurvivalEnemiesWalkTheirRouteAndFindThePlayer) {
    load("Survival01", {true, false, false, false});
    bool found = false;
    play(30, [&](float) {
        for (PrEnemyAI* enemy : world.findObjectsOfType<PrEnemyAI>()) {
            // Stays true once an enemy has seen player 1, since sight may be lost again before the
            // 30 seconds are over. The target is compared by object, so seeing something else
            // doesn't count.
            found = found || (enemy->playerIsVisible && enemy->playerTransform &&
                              &enemy->playerTransform->gameObject() == &setup->playersInventorys[0]->gameObject());
        }
    });
    EXPECT_TRUE(found) << "the player standing at the start is seen by an enemy on the route";
}

TEST_F(Levels, DeathMatchEndsAtTenFragsAndTheStartButtonOpensANewMatch) {
    load("DeathMatch01", {true, true, false, false});
    ASSERT_EQ(setup->actualPlayerCount, 2);
    int frags = 0;
    play(60, [&](float t) {
        const int frame = static_cast<int>(t / kDt);
        // Nothing is pressed once the match is over, because a start button would then open a new
        // match and wipe the result that the checks below read.
        if (setup->stage != Stage::inGame) return;
        // Every two seconds player 1 shoots player 2 down, who respawns with the start button.
        if (frame % 100 == 10 && alive(1)) {
            kill(1, 0);
            ++frags;
        }
        if (frame % 100 == 60) input.tap("Player2Start");
        input.setAxis("Horizontal", frame % 200 < 100 ? 0.5f : -0.5f);
    });
    // The kills fall on frames 10, 110 and so on, the tenth near frame 910 or 18 seconds. As a
    // kill needs a living victim, ten of them also show that player 2 came back after each of the
    // first nine.
    EXPECT_EQ(frags, 10);
    EXPECT_EQ(setup->stage, Stage::EndedMatch);
    EXPECT_EQ(text(setup->playerWinsText), "Player 1 Wins");
    EXPECT_EQ(text(setup->fragCounter[0]), "P1 10");
    EXPECT_EQ(logCount("PlayerDied"), 0) << "the death reached the setup as a message, not as an error";

    input.tap("Player1Start");
    play(0.1f, [](float) {});
    EXPECT_EQ(setup->stage, Stage::inGame);
    EXPECT_EQ(setup->playersFrags[0], 0);
    EXPECT_EQ(errors(), 0);
}

TEST_F(Levels, TheMatchWonPageStartsANewMatchOrGoesBackToTheMenu) {
    load("DeathMatch01", {true, true, false, false});
    engine::GameObject& page = *setup->playerWinsText;
    EXPECT_FALSE(page.activeSelf()) << "hidden while the match runs";
    // Gives slot 1, player 2, the frags for a win without any killing, then runs five frames for
    // the setup to end the match and show the page.
    const auto win = [&] {
        for (int i = 0; i < setup->fragsToWin; ++i) setup->NewFrag(1);
        play(0.1f, [](float) {});
    };
    win();
    EXPECT_TRUE(page.activeSelf());
    EXPECT_EQ(text(setup->playerWinsText), "Player 2 Wins");
    page.transform().find("BtnContinue")->gameObject().getComponent<engine::Button>()->onClick.invoke(*setup);
    play(0.1f, [](float) {});
    EXPECT_EQ(setup->stage, Stage::inGame);
    EXPECT_FALSE(page.activeSelf());

    // Player 2's pad: its Start begins a new match, its Back leaves for the menu.
    const auto press = [&](engine::PadButton button) {
        // Pads count from 1, unlike slots. The button is held for two frames and released for
        // three, so that the press and the release are each seen by a frame and the next press is
        // a new one.
        input.setPadButton(2, button, true);
        play(0.04f, [](float) {});
        input.setPadButton(2, button, false);
        play(0.06f, [](float) {});
    };
    win();
    press(engine::PadButton::Start);
    EXPECT_EQ(setup->stage, Stage::inGame);
    EXPECT_FALSE(page.activeSelf());

    win();
    press(engine::PadButton::Back);
    EXPECT_EQ(world.activeScene().name(), "Title") << "where the level's pause page leads";
    EXPECT_EQ(errors(), 0);
}

// However a new match starts (the split-screen key, the player-count keys, the match-won page), each
// character in it has one HUD and the characters before it leave nothing behind.
TEST_F(Levels, ANewMatchLeavesOneHudPerCharacterAndNothingOfTheOldOnes) {
    load("DeathMatch01", {true, true, false, false});
    ASSERT_TRUE(setup->useSplitScreen);
    play(0.1f, [](float) {});
    const auto named = [&](std::string_view name) {
        int n = 0;
        world.forEachObject([&](engine::GameObject& g) { n += g.name() == name; }, true);
        return n;
    };
    // The HUD canvas and two of its on-screen controls, and the death effects waiting in the world.
    const char* perCharacter[] = {"HUD", "ShootButton", "joystickArea", "DeathFX(Clone)", "ExplosiveDeath(Clone)"};
    // The shared screen's camera rig comes with the first shared-screen match and stays; after that
    // every new match leaves the world as many objects as the one before.
    std::size_t objects = 0;
    struct Step {
        const char* what;
        std::function<void()> start;
    };
    // The inner lambda copies `k`, because it runs long after `key` has returned and a reference
    // to the parameter would dangle by then.
    const auto key = [&](engine::Key k) { return [&, k] { input.tapKey(k); }; };
    const Step steps[] = {
        {"F4, shared screen", key(engine::Key::F4)},
        {"F4, split screen", key(engine::Key::F4)},
        {"F7, three players", key(engine::Key::F7)},
        {"F6, two players", key(engine::Key::F6)},
        {"NEW MATCH",
         [&] {
             // The button sits on the match-won page, so the match has to be won before it can be
             // used.
             for (int i = 0; i < setup->fragsToWin; ++i) setup->NewFrag(1);
             play(0.1f, [](float) {});
             engine::Transform& button = *setup->playerWinsText->transform().find("BtnContinue");
             button.gameObject().getComponent<engine::Button>()->onClick.invoke(*setup);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.start();
        play(0.1f, [](float) {});
        ASSERT_EQ(setup->stage, Stage::inGame);
        for (const char* name : perCharacter) EXPECT_EQ(named(name), 2) << name;
        // Player 1 plays on the carried player info, which holds what the character started with.
        EXPECT_EQ(text(setup->playersInventorys[0]->HUDGrenadesCount), "5");
        // The first step has nothing to compare with and just records its count. Each later step
        // is held against the one before it, so a single object left behind by a new match shows
        // up at once.
        if (objects != 0) {
            EXPECT_EQ(world.census().objects, objects);
        }
        objects = world.census().objects;
    }

    // A killed player's HUD goes with the body when the start button brings the player back.
    kill(1, 0);
    play(0.1f, [](float) {});
    input.tap("Player2Start");
    play(0.1f, [](float) {});
    ASSERT_TRUE(alive(1));
    EXPECT_EQ(named("HUD"), 2);
    EXPECT_EQ(named("ShootButton"), 2);
    EXPECT_EQ(errors(), 0);
}

TEST_F(Levels, TeamDeathMatchCountsOnlyKillsOfTheOtherTeam) {
    load("TeamDeathMatch01", {true, true, true, true});
    ASSERT_EQ(setup->actualPlayerCount, 4);
    play(60, [&](float t) {
        const int frame = static_cast<int>(t / kDt);
        if (setup->stage != Stage::inGame) return;
        if (frame % 100 == 10) {
            // Blue (slot 2) shoots red's slot 0; at every third round red's slot 1 shoots its team mate.
            if (alive(0)) kill(0, frame % 300 == 10 ? 1 : 2);
        }
        if (frame % 100 == 60) input.tap("Player1Start");
    });
    EXPECT_EQ(setup->stage, Stage::EndedMatch);
    // `teamFrags` is indexed from 0 while teams count from 1, so blue, team 2, is at index 1. The
    // log entry checked below names the winner by the same index, and its spelling has to match
    // the logged text.
    EXPECT_EQ(setup->teamFrags[1], 10);
    EXPECT_EQ(text(setup->playerWinsText), "BLUE TEAM WINS");
    EXPECT_EQ(logCount("Wining Team 1"), 1);
    EXPECT_EQ(errors(), 0);
}

// Two or three players share the screen among themselves, stand on both teams and play the match out.
TEST_F(Levels, TeamDeathMatchWithTwoOrThreePlayersHasBothTeamsAndIsWonByFrags) {
    struct Case {
        BoolList inGame;
        int players;
        std::vector<int> teams;  // per slot in game
    };
    // Both cases run in the same world, the second `load` replacing the first one's scene. The log
    // carries on, so the error check of the second case covers the first as well.
    for (const Case& c : {Case{{true, true, false, false}, 2, {1, 2}}, Case{{true, true, true, false}, 3, {1, 1, 2}}}) {
        SCOPED_TRACE(c.players);
        load("TeamDeathMatch01", c.inGame);
        ASSERT_EQ(setup->actualPlayerCount, c.players);
        for (int slot = 0; slot < c.players; ++slot) {
            EXPECT_EQ(setup->playersInventorys[slot]->team, c.teams[slot]) << slot;
            const engine::Camera* camera =
                setup->playersControllers[slot]->CamScript->getComponentInChildren<engine::Camera>(true);
            engine::Rect part;
            ASSERT_TRUE(splitScreenPart(c.players, slot, part));
            EXPECT_EQ(camera->rect, part) << "slot " << slot << " has its part of the screen";
        }
        engine::GameObject& page = *setup->playerWinsText;
        EXPECT_FALSE(page.activeSelf());

        // Red's player 1 shoots the last (blue) player down; the start button brings the victim back.
        const int blue = c.players - 1;
        const std::string blueStart = "Player" + std::to_string(blue + 1) + "Start";
        play(20, [&](float t) {
            const int frame = static_cast<int>(t / kDt);
            if (setup->stage != Stage::inGame) return;
            // A round takes 40 frames: the kill at frame 5, the return at 25. The 20 seconds hold
            // 25 such rounds, which leaves room beyond the frags needed to win.
            if (frame % 40 == 5 && alive(blue)) kill(blue, 1);
            if (frame % 40 == 25) input.tap(blueStart);
        });
        EXPECT_EQ(setup->stage, Stage::EndedMatch);
        EXPECT_EQ(setup->teamFrags[0], setup->fragsToWin);
        EXPECT_TRUE(page.activeSelf()) << "the match-won page";
        EXPECT_EQ(text(setup->playerWinsText), "RED TEAM WINS");
        EXPECT_EQ(errors(), 0);
    }
}

TEST_F(Levels, TowerDefenceMarchersWalkTheRouteTowardTheBase) {
    load("TowerDefense01", {true, false, false, false});
    PrEnemySpawner* gate = world.findObjectOfType<PrEnemySpawner>();
    ASSERT_NE(gate, nullptr);
    // The base is gone once the marchers have broken it.
    const engine::Vector3 base = world.find("Base")->transform().position();
    float nearest = 1e9f;
    play(60, [&](float t) {
        input.setAxis("Vertical", static_cast<int>(t / 2) % 2 ? 0.4f : -0.4f);
        for (PrEnemyAI* enemy : world.findObjectsOfType<PrEnemyAI>()) {
            EXPECT_TRUE(enemy->towerDefenseAI);
            nearest = std::min(nearest, engine::Vector3::distance(enemy->transform().position(), base));
        }
    });
    EXPECT_GE(logCount("非生存"), 4);
    EXPECT_GE(gate->TotalSpawned, 4);
    // Enemies come in batches of `SpawnPerCycle`, so the last batch may carry the count past
    // `waveCount`, by at most one less than a batch. For a wave of 5 in batches of 3 the counts
    // are 3 and 6, within the limit of 7.
    EXPECT_LE(gate->actualWaveCount, gate->waveCount + gate->SpawnPerCycle - 1);
    EXPECT_LT(nearest, 20.0f) << "a marcher came well down the route from the gate, 33 m away";
    // Nobody stopped them: the base fell, and the start button plays the level again.
    EXPECT_EQ(logCount("The base has fallen"), 1);
    ASSERT_TRUE(setup->actualGameOverUI);
    EXPECT_TRUE(setup->actualGameOverUI->activeSelf());
    // A lost level keeps the stage `inGame`; the loss shows in `actualGameOverUI`, so the stage
    // alone can't tell a running level from a lost one.
    EXPECT_EQ(setup->stage, Stage::inGame);
    input.tap("Player1Start");
    play(0.1f, [](float) {});
    setup = world.findObjectOfType<PrGameSetup>();
    ASSERT_NE(setup, nullptr);
    EXPECT_FALSE(setup->actualGameOverUI);
    EXPECT_EQ(text(world.find("BaseHealth")), "BASE 400 / 400");
    EXPECT_EQ(errors(), 0);
}

TEST_F(Levels, TowerDefenceIsWonWhenTheLastMarcherFallsAndGoesOnToTheNextLevel) {
    // The next level is counted from this index, so it is set before the level is played: from 0,
    // completing the level leads to entry 1 of the list.
    content->asset<PrLevelSettings>("settings/levels").actualLevel = 0;
    load("TowerDefense01", {true, false, false, false});
    PrEnemySpawner* gate = world.findObjectOfType<PrEnemySpawner>();
    ASSERT_NE(gate, nullptr);
    // The marchers are shot down a second after they come through the gate.
    play(60, [&](float t) {
        if (static_cast<int>(t / kDt) % 50 != 0) return;
        for (PrEnemyAI* enemy : world.findObjectsOfType<PrEnemyAI>()) {
            if (!enemy->dead) enemy->ApplyDamage(100000);
        }
    });
    EXPECT_EQ(gate->TotalSpawned, gate->MaxCount);
    EXPECT_EQ(logCount("Every marcher is down"), 1);
    EXPECT_EQ(logCount("The base has fallen"), 0);
    EXPECT_EQ(setup->stage, Stage::levelComplete);
    EXPECT_EQ(text(world.find("MarchersLeft")), "MARCHERS LEFT 0");
    EXPECT_NE(world.find("LevelCompleteUI(Clone)"), nullptr);

    PrLevelSettings& levels = content->asset<PrLevelSettings>("settings/levels");
    const std::vector<std::string> shipped = levels.availableTowerDefenseLevels;
    // A list of two known entries makes the expected next level independent of what the game ships
    // with.
    levels.availableTowerDefenseLevels = {"TowerDefense01", "BaseDefense01"};
    world.find("BtnContinue")->getComponent<engine::Button>()->onClick.invoke(*setup);
    play(0.2f, [](float) {});
    EXPECT_EQ(logCount("Level Complete - Loading Next Level"), 1);
    EXPECT_EQ(world.activeScene().name(), "BaseDefense01") << "the next entry of the tower-defence list";
    // The checks since the list was changed are EXPECTs, which don't leave the test when they
    // fail, so the shipped list and the index are put back either way.
    levels.availableTowerDefenseLevels = shipped;
    levels.actualLevel = 0;
}

TEST_F(Levels, PastTheLastTowerDefenceLevelNextLevelGoesBackToTheMenu) {
    PrLevelSettings& levels = content->asset<PrLevelSettings>("settings/levels");
    // Points at the last entry of the list, so there is no next level to load, however many the
    // list holds.
    levels.actualLevel = static_cast<int>(levels.availableTowerDefenseLevels.size()) - 1;
    load("TowerDefense01", {true, false, false, false});
    // Completes the level directly instead of playing it out, as this test is about what follows.
    // The start button then does the work of the page's continue button.
    setup->SetLevelComplete();
    input.tap("Player1Start");
    play(0.2f, [](float) {});
    EXPECT_EQ(logCount("The last level is done - back to the menu"), 1);
    EXPECT_EQ(world.activeScene().name(), "Title") << "where the level's pause page leads";
    levels.actualLevel = 0;
}

}  // namespace
