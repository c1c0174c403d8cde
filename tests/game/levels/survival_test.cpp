/*
 * Drives the survival mode of a level frame by frame and checks its stage, counters and two HUD
 * labels. SetUp shortens the timings of the wave record in place, and a test may change the record
 * further, but only before startSurvival, which builds the level, wires spawners and labels and
 * starts the mode. After that a test either ticks the world until it reaches a stage or calls
 * SetSurvivalWave and EnemyDead itself. Since the record is a content asset and not part of the
 * level, TearDown writes the saved values back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/graphics.h"
#include "tests/game/levels/level_fixture.h"

namespace {

using SStage = PrGameSetup::SurvivalStage;

// A survival level with two spawners of gunmen and the shipped five-wave record, each wave made
// editable by the test.
class Survival : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        waves = &content.asset<PrSurvivalWavesSetup>("settings/survival_waves");
        saved = *waves;
        // The record reaches its waves through handles, so the copy above still refers to the same
        // edited waves; their contents need copies of their own.
        for (auto& w : waves->waves) savedWaves.push_back(*w);
        waves->initialTimer = 5;
        waves->timeBetweenWaves = 2;
        for (auto& w : waves->waves) {
            // Both values are equal, which gives one fixed interval of half a second that a test
            // can measure.
            w->timeBetweenSpawn = {0.5f, 0.5f};
            w->enemiesCount = 2;
        }
    }
    void TearDown() override {
        // Matched by index, so a test may edit a wave but must not reorder or shorten the list.
        for (std::size_t i = 0; i < savedWaves.size(); ++i) *waves->waves[i] = savedWaves[i];
        *waves = saved;
        LevelTest::TearDown();
    }

    PrGameSetup& startSurvival() {
        inGame({true, false, false, false});
        start({.mode = "Survival", .playerCount = 1,
               .extraFields = R"("survivalSetup": { "asset": "settings/survival_waves" },)"});
        for (const char* name : {"East", "West"}) {
            auto* spawner = world.createObject(name).addComponent<PrEnemySpawner>();
            spawner->Enemy = {&content.loadTemplate("enemies/gunman")};
            setup->enemySpawners.emplace_back(spawner);
        }
        setup->HUDSurvivalTimer = &label("Timer");
        setup->HUDSurvivalActualWave = &label("Wave");
        setup->StartSurvivalMode();
        return *setup;
    }
    // The label begins with "stale" so that a later check for empty text proves the mode cleared
    // it.
    engine::GameObject& label(const std::string& name) {
        engine::GameObject& g = world.createObject(name);
        g.addComponent<engine::Text>()->text = "stale";
        return g;
    }
    static std::string text(const engine::Ref<engine::GameObject>& g) { return g->getComponent<engine::Text>()->text; }
    // Runs no frame if the stage is already reached. A failed ASSERT leaves only this helper, so
    // the calling test carries on.
    void runUntil(SStage stage, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames && setup->survivalStage != stage; ++i) world.tick(kDt);
        ASSERT_EQ(setup->survivalStage, stage);
    }

    PrSurvivalWavesSetup* waves = nullptr;
    PrSurvivalWavesSetup saved;
    std::vector<PrSurvivalWave> savedWaves;
};

TEST_F(Survival, TheStartHandsTheSpawnersToTheSetupAndSwitchesTheirTimingOff) {
    startSurvival();
    for (const auto& spawner : setup->enemySpawners) {
        EXPECT_EQ(spawner->transform().parent(), &setup->transform());
        EXPECT_TRUE(spawner->SearchPlayerAfterSpawn);
        EXPECT_FALSE(spawner->SpawnerEnabled);
        EXPECT_EQ(spawner->SpawnStartDelay, 0);
    }
    EXPECT_EQ(setup->survivalStage, SStage::Start);
}

TEST_F(Survival, AQuietStartShowsNothingThenTheFirstWaveOpensWithTheWholeTime) {
    startSurvival();
    world.tick(kDt);
    while (setup->survivalStage == SStage::Start) {
        EXPECT_EQ(text(setup->HUDSurvivalTimer), "");
        EXPECT_EQ(text(setup->HUDSurvivalActualWave), "");
        world.tick(kDt);
    }
    EXPECT_GE(setup->survivalTimer, 5.0f);
    EXPECT_LT(setup->survivalTimer - kDt, 5.0f) << "the first frame past the quiet start";
    // The clock counts the quiet start too, so the first wave opens at five seconds and not at
    // zero.
    EXPECT_EQ(text(setup->HUDSurvivalTimer), "00:05");
    EXPECT_EQ(text(setup->HUDSurvivalActualWave), "Wave 1");
    EXPECT_EQ(setup->totalEnemiesSpawned, 0);

    // The first enemy comes once half a second of open wave has passed.
    int frames = 0;
    while (setup->totalEnemiesSpawned == 0 && frames < 100) {
        world.tick(kDt);
        ++frames;
    }
    // The two bounds pin one frame: the timer has reached 0.5 now and had not one frame earlier.
    EXPECT_GE(setup->actualWaveTimer, 0.5f);
    EXPECT_LT(setup->actualWaveTimer - kDt, 0.5f);
    EXPECT_TRUE(world.log().contains("生存"));
}

TEST_F(Survival, AWaveWithoutIntervalSpawnsOneEnemyPerFrameUpToItsCount) {
    waves->waves[0]->timeBetweenSpawn = {0, 0};
    waves->waves[0]->enemiesCount = 3;
    startSurvival();
    runUntil(SStage::InWave);
    // Taken on the frame that opens the wave, which already spawns the first enemy: 1, then 2 and
    // 3, then no more because enemiesCount is 3.
    std::vector<int> counts{setup->waveEnemiesSpawned};
    for (int frame = 0; frame < 4; ++frame) {
        world.tick(kDt);
        counts.push_back(setup->waveEnemiesSpawned);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 3, 3}));
    EXPECT_EQ(setup->totalEnemiesSpawned, 3);
}

TEST_F(Survival, AfterTheLastWaveTheLastFewRepeatAndTheLabelCountsOn) {
    struct Case {
        int repeat;
        std::vector<int> waves;
    };
    // Five waves have indices 0 to 4. Repeating the last 5 goes from 4 back to 0; repeating the
    // last 2 goes back to 5 - 2 = 3 and alternates 3, 4, 3.
    for (const Case& c : {Case{5, {0, 1, 2, 3, 4, 0, 1}}, Case{2, {0, 1, 2, 3, 4, 3, 4, 3}}}) {
        SCOPED_TRACE(c.repeat);
        waves->repeatLastWaves = c.repeat;
        startSurvival();
        std::vector<int> played;
        for (std::size_t i = 0; i < c.waves.size(); ++i) {
            setup->SetSurvivalWave();
            played.push_back(setup->actualWave);
            // The sixth wave plays index 0 or 3, yet the label reads 6, as it follows its own
            // running count. The tick is there to refresh the text.
            if (i == 5) {
                world.tick(kDt);
                EXPECT_EQ(text(setup->HUDSurvivalActualWave), "Wave 6");
            }
        }
        EXPECT_EQ(played, c.waves);
        EXPECT_EQ(setup->actualWaveHUD, static_cast<int>(c.waves.size()));
        unload();
    }
}

TEST_F(Survival, TheWaveEndsWhenItsEnemiesAreDeadAndThePauseOpensTheNext) {
    startSurvival();
    runUntil(SStage::InWave);
    // No enemy has spawned yet: deaths are counted against the wave's enemiesCount of 2, so the
    // first leaves the wave open and the second ends it.
    setup->EnemyDead();
    EXPECT_EQ(setup->survivalStage, SStage::InWave);
    setup->EnemyDead();
    EXPECT_EQ(setup->survivalStage, SStage::WaitingWave);
    EXPECT_EQ(setup->interWavesTimer, 0);
    setup->EnemyDead();  // an enemy of another source
    EXPECT_EQ(setup->survivalStage, SStage::WaitingWave);

    world.tick(kDt);
    EXPECT_EQ(text(setup->HUDSurvivalActualWave), "");
    runUntil(SStage::InWave);
    EXPECT_GE(setup->interWavesTimer, 2.0f);
    EXPECT_EQ(setup->actualWaveHUD, 2);
}

TEST_F(Survival, ABadWaveRecordIsAContentErrorAndNothingIsReadOutsideIt) {
    struct Case {
        const char* what;
        int repeat;
        bool emptyWave;
    };
    // With five waves the repeat count must lie from 1 to 5, so 0 and 6 fall just outside. The
    // last case has a valid repeat, and its empty third wave alone keeps even the first wave from
    // spawning.
    const Case cases[] = {{"repeat 0", 0, false}, {"repeat beyond the waves", 6, false}, {"a wave without enemies", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        waves->repeatLastWaves = c.repeat;
        std::vector<engine::Ref<engine::GameObject>> enemies = waves->waves[2]->Enemies;
        if (c.emptyWave) waves->waves[2]->Enemies.clear();
        startSurvival();
        EXPECT_TRUE(world.log().contains("Survival waves: ")) << "reported";
        for (int frame = 0; frame < 400; ++frame) world.tick(kDt);
        EXPECT_EQ(setup->totalEnemiesSpawned, 0);
        waves->waves[2]->Enemies = enemies;
        unload();
    }
}

}  // namespace
