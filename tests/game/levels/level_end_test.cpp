// How the survival and tower-defence levels end, what the end pages' buttons do, and where the frag
// labels sit on a split screen.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/enemy_spawner.h"
#include "game/levels/level_end_page.h"
#include "game/levels/tower_defense_end.h"
#include "tests/game/levels/level_fixture.h"

namespace {

using Stage = PrGameSetup::GameStage;

class LevelEnd : public LevelTest {
protected:
    engine::GameObject& labelled(const std::string& name) {
        engine::GameObject& g = world.createObject(name);
        g.addComponent<engine::Text>();
        return g;
    }
    // A base of 100 hit points and one spawner of two marchers, under a tower-defence setup.
    PrTowerDefenseEnd& towerDefence() {
        // start comes first because it creates the setup object that the ending component is added
        // to below.
        inGame({true, false, false, false});
        start({.mode = "TowerDefense", .playerCount = 1});
        base = world.createObject("Base").addComponent<PrDestroyableActor>();
        spawner = world.createObject("Gate").addComponent<PrEnemySpawner>();
        spawner->MaxCount = 2;
        // With the spawner switched off, its counters change only when a test writes them.
        spawner->SpawnerEnabled = false;
        auto* end = setup->gameObject().addComponent<PrTowerDefenseEnd>();
        end->base = base;
        end->spawners = {spawner};
        end->HUDBaseHealth = &labelled("BaseHealth");
        end->HUDMarchersLeft = &labelled("MarchersLeft");
        setup->GameOverUI = &world.createObject("GameOverScreen");
        setup->LevelCompleteUI = &world.createObject("LevelCompleteScreen");
        // Lets the ending component start on an intact base before a test changes the base or the
        // counters.
        world.tick(kDt);
        return *end;
    }
    static std::string text(const engine::Ref<engine::GameObject>& g) { return g->getComponent<engine::Text>()->text; }

    // Both pointers are set by towerDefence() and belong to the level it built, so they must not
    // be used after unload() until it has run again.
    PrDestroyableActor* base = nullptr;
    PrEnemySpawner* spawner = nullptr;
};

TEST_F(LevelEnd, TowerDefenceIsLostWithTheBaseAndWonWithTheLastMarcher) {
    struct Case {
        const char* what;
        int spawned, alive, baseDamage;
        bool lost, won;
        const char* health;
        const char* left;
    };
    // Marchers left are those still to be spawned, not below zero, plus those alive. With a
    // maximum of 2, one spawned and one alive gives 1 + 1 = 2. Three spawned and one alive gives 0
    // + 1 = 1, where a plain subtraction would reach 0 and win too early. The base shows 100 minus
    // the damage.
    const Case cases[] = {
        {"marchers still to come", 1, 1, 30, false, false, "BASE 70 / 100", "MARCHERS LEFT 2"},
        {"the last one still walks", 2, 1, 0, false, false, "BASE 100 / 100", "MARCHERS LEFT 1"},
        {"the base is broken", 1, 1, 100, true, false, "BASE 0 / 100", "MARCHERS LEFT 2"},
        {"every marcher is down", 2, 0, 60, false, true, "BASE 40 / 100", "MARCHERS LEFT 0"},
        // A cycle may create more than the maximum; those count until they are down.
        {"one past the maximum still walks", 3, 1, 0, false, false, "BASE 100 / 100", "MARCHERS LEFT 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrTowerDefenseEnd& end = towerDefence();
        spawner->TotalSpawned = c.spawned;
        spawner->actualWaveCount = c.alive;
        if (c.baseDamage) base->ApplyDamage(c.baseDamage);
        world.tick(kDt);
        EXPECT_EQ(text(end.HUDBaseHealth), c.health);
        EXPECT_EQ(text(end.HUDMarchersLeft), c.left);
        EXPECT_EQ(world.log().contains("You Lose"), c.lost);
        // The end screens are created as copies, so they are found by the name with "(Clone)"
        // added; the originals exist in every case and would prove nothing.
        EXPECT_EQ(world.find("GameOverScreen(Clone)") != nullptr, c.lost);
        EXPECT_EQ(setup->stage == Stage::levelComplete, c.won);
        EXPECT_EQ(world.find("LevelCompleteScreen(Clone)") != nullptr, c.won);
        // The losing condition still holds in this second tick, so an ending without a guard would
        // log a second time.
        world.tick(kDt);
        EXPECT_EQ(world.log().count("You Lose"), c.lost ? 1 : 0) << "an ending happens once";
        // The third case logs "You Lose" and the next one expects none, so nothing may carry over
        // from case to case.
        unload();
    }
}

TEST_F(LevelEnd, AfterATowerDefenceEndingPlayerOnesStartButtonGoesOn) {
    towerDefence();
    setup->SetLevelComplete();
    levels.availableTowerDefenseLevels = {"TowerDefense01", "BaseDefense01"};
    // The level index lives in the shared settings and as a copy in the setup; both are set to 0
    // so that going on must lead to index 1.
    levels.actualLevel = 0;
    setup->actualLevel = 0;
    // The argument counts from zero, so 1 is the second player, whose button must not move the
    // game on.
    setup->StartButtonPressed(1);
    EXPECT_FALSE(world.log().contains("Level Complete - Loading Next Level")) << "player 2's button";
    // The page is given no link to the setup; its continue button has to reach the setup by itself
    // and act like player 1's start button.
    auto* page = world.createObject("Page").addComponent<PrLevelEndPage>();
    page->OnBtnContinue();
    EXPECT_TRUE(world.log().contains("Level Complete - Loading Next Level"));
    EXPECT_EQ(levels.actualLevel, 1);
    levels.actualLevel = 0;
}

TEST_F(LevelEnd, SurvivalIsLostOnlyWhenEveryPlayerIsDown) {
    inGame({true, true, false, false});
    start({.mode = "Survival", .playerCount = 2});
    world.tick(kDt);
    // The game-over stop plays the characters' animation, which the placeholder lacks.
    for (int slot = 0; slot < 2; ++slot) controller(slot).charAnimator = controller(slot).gameObject().addComponent<engine::Animator>();
    setup->GameOverUI = &world.createObject("GameOverScreen");
    // PlayerDied does not mark anyone as dead here, so the flag is set first. Its argument counts
    // from 1 while inventory() counts from 0, which makes PlayerDied(1) the report for
    // inventory(0).
    inventory(0).isDead = true;
    setup->PlayerDied(1);
    EXPECT_FALSE(world.log().contains("You Lose")) << "player 2 still stands";
    inventory(1).isDead = true;
    setup->PlayerDied(2);
    EXPECT_TRUE(world.log().contains("You Lose"));
    EXPECT_EQ(setup->survivalStage, PrGameSetup::SurvivalStage::EndedMatch);
    // A repeated report after the match has ended must not log the loss again.
    setup->PlayerDied(2);
    EXPECT_EQ(world.log().count("You Lose"), 1);
}

TEST_F(LevelEnd, SplitScreenFragLabelsSitAtTheTopCentreOfTheirPlayersPart) {
    inGame({true, true, true, true});
    start({.mode = "DeathMatch", .extraFields = R"("useSplitScreen": true,)"});
    engine::GameObject& panel = world.createObject("PlayerFrags");
    auto* panelRect = panel.addComponent<engine::RectTransform>();
    panelRect->anchorMin = panelRect->anchorMax = {0.5f, 1};
    // Drops the labels the setup already had, so that index i below is the label made in pass i.
    setup->fragCounter.clear();
    for (int i = 0; i < 4; ++i) {
        engine::GameObject& label = labelled("Frag" + std::to_string(i));
        label.transform().setParent(&panel.transform(), false);
        auto* r = label.addComponent<engine::RectTransform>();
        // Gives each label its own starting anchor, x from 0.2 to 0.8, so that the restore at the
        // end can be told apart from a default value.
        r->anchorMin = r->anchorMax = {0.2f * static_cast<float>(i + 1), 0.5f};
        setup->fragCounter.emplace_back(&label);
    }
    setup->OrganizeFragHUD();
    // Each point is the middle of the top edge of that slot's viewport. Slot 0 covers x 0 to 0.5
    // and y 0.5 to 1, which gives (0.25, 1); slot 3 covers x 0.5 to 1 and y 0 to 0.5, which gives
    // (0.75, 0.5).
    const engine::Vector2 topCentres[] = {{0.25f, 1}, {0.75f, 1}, {0.25f, 0.5f}, {0.75f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        const auto* r = setup->fragCounter[i]->getComponent<engine::RectTransform>();
        EXPECT_EQ(r->anchorMin, topCentres[i]) << i;
        EXPECT_EQ(r->anchorMax, topCentres[i]) << i;
        // A pivot at the label's own top centre makes it hang down from the anchor and stay inside
        // its player's part.
        EXPECT_EQ(r->pivot, (engine::Vector2{0.5f, 1})) << i;
    }
    // Label anchors are fractions of the panel, so they match fractions of the screen only while
    // the panel covers all of it.
    EXPECT_EQ(panelRect->anchorMax, (engine::Vector2{1, 1})) << "the panel spans the screen";

    // The first call has overwritten the anchors, so this one can succeed only if the setup
    // remembered the earlier values: x 0.6 for the third label and the top centre for the panel.
    setup->useSplitScreen = false;
    setup->OrganizeFragHUD();
    EXPECT_EQ(setup->fragCounter[2]->getComponent<engine::RectTransform>()->anchorMin, (engine::Vector2{0.6f, 0.5f}))
        << "a shared screen puts the labels back where the content had them";
    EXPECT_EQ(panelRect->anchorMin, (engine::Vector2{0.5f, 1}));
}

}  // namespace
