// The base economy manager: play modes, the enemy timeline, production, floating text, bonuses,
// pause and the ending that pays once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/data/messages.h"
#include "game/enemies/enemy_ai.h"
#include "game/levels/game_setup.h"
#include "tests/game/economy/economy_fixture.h"

namespace {

using economy_test::EconomyWorld;

// The modes differ in three ways: whether gold is limited, what the counter shows and which bonus
// buttons are visible. Oil behaves the same in all four cases. Each case gets its own
// EconomyWorld, so gold spent in one can't carry over into the next.
TEST(DataMgrModes, PlayModesDecideTheGoldCounterSpendingAndBonusButtons) {
    struct Case {
        int mode;
        const char* shownGold;
        // From the fixture's 100 gold, 10 are spent and the bonus adds 500: 100 - 10 + 500 = 590.
        // In mode 1 the stored amount stays at 100, since neither spending nor the bonus changes
        // it.
        int goldAfterSpendAndBonus;
        bool bonusGold, doubleGold, refillAmmo;
    };
    // An edited save's mode 7 plays as the normal mode and says so.
    for (const Case& c : {Case{0, "100", 590, true, true, true}, Case{1, "+∞", 100, false, false, true},
                          Case{2, "100", 590, true, true, false}, Case{7, "100", 590, true, true, true}}) {
        SCOPED_TRACE(c.mode);
        EconomyWorld w(c.mode);
        // The mode already lies in the store at this point. The checks wait for one frame so that
        // the manager has started with it and has written its counters.
        w.tick();
        EXPECT_EQ(w.world.log().contains("LocalData_Mode holds 7, not a play mode (0, 1 or 2): the normal mode is played"),
                  c.mode == 7);
        EXPECT_EQ(w.mgr->cointext->text, c.shownGold);
        EXPECT_EQ(w.mgr->oiltext->text, "30");
        EXPECT_EQ(w.buttonShown(0), c.bonusGold);
        EXPECT_EQ(w.buttonShown(1), c.doubleGold);
        EXPECT_EQ(w.buttonShown(2), c.refillAmmo);
        EXPECT_TRUE(w.mgr->UseCoin(10));
        // With 90 gold left, 1000 is refused in the modes with limited gold. The refusal must take
        // nothing, or the total of 590 checked below would be missed.
        EXPECT_EQ(w.mgr->UseCoin(1000), c.mode == 1);
        // Called directly, so it also runs in mode 1, where the button is hidden; there it has to
        // leave the stored 100 alone.
        w.mgr->BtnAD1();
        EXPECT_EQ(w.mgr->_coin, c.goldAfterSpendAndBonus);
        EXPECT_EQ(w.mgr->cointext->text, c.mode == 1 ? "+∞" : std::to_string(c.goldAfterSpendAndBonus));
        // Oil is never unlimited.
        EXPECT_FALSE(w.mgr->UseOil(31));
        // Spending the exact remainder is allowed. It also proves that the refused 31 took
        // nothing: 30 - 30 = 0.
        EXPECT_TRUE(w.mgr->UseOil(30));
        EXPECT_EQ(w.mgr->oiltext->text, "0");
    }
}

// The selection starts as Survival, so the value read at the end can only come from the level's
// start and not from a default.
TEST(DataMgrModes, TheLevelsCharactersPlayTheTowerDefenceModeWhicheverMenuLedThere) {
    EconomyWorld w;
    // A reference to the asset held by this world's content service. The change made during the
    // tick is therefore visible through it without fetching the asset again.
    PrPlayerSettings& players = w.world.service<engine::Content>().asset<PrPlayerSettings>("settings/players");
    players.TypeSelected = PrPlayerSettings::GameMode::Survival;
    engine::GameObject& setupObject = w.hidden("GameSetup");  // its own start is not under test here
    setupObject.addComponent<PrGameSetup>()->playerSettings = &players;
    w.tick();
    EXPECT_EQ(players.TypeSelected, PrPlayerSettings::GameMode::TowerDefense);
}

// The controller object stays off during the first 5 seconds, and the level clock counts from the
// end of that delay. Level 2 is due 120 s after it, at 5 + 120 = 125 s, and the later levels
// follow 60 s apart.
TEST(DataMgrTimeline, EnemyLevelFollowsTheTableFromTheEndOfTheQuietDelay) {
    EconomyWorld w;
    engine::GameObject& ctrl = w.hidden("EnemyCtrl");
    w.mgr->enemyctrl = &ctrl;
    engine::GameObject& enemy = w.world.createObject("Enemy");
    enemy.setTag("Enemy");
    auto* ai = enemy.addComponent<PrEnemyAI>();
    // Switched off so that the enemy's own logic doesn't run. It serves as a receiver for the
    // values the manager hands to objects tagged "Enemy".
    ai->setEnabled(false);
    struct Step {
        float seconds;  // since the level started
        int level;
        bool active;
    };
    // Runs on across the steps, so their times must ascend. A frame of 0.25 s is exact in binary,
    // so the sum has no rounding error and the checks one frame before and at a change of level
    // are reliable.
    float now = 0;
    // Level 3 comes at 185 s. Seven more steps of 60 s give 185 + 420 = 605 s for level 10, and
    // 900 s shows that the level stops there.
    for (const Step& s : {Step{4.75f, 1, false}, Step{5.25f, 1, true}, Step{124.75f, 1, true}, Step{125, 2, true},
                          Step{184.75f, 2, true}, Step{185, 3, true}, Step{605, 10, true}, Step{900, 10, true}}) {
        SCOPED_TRACE(s.seconds);
        while (now < s.seconds) {
            w.tick();
            now += economy_test::kDt;
        }
        EXPECT_EQ(w.mgr->enemylevel, s.level);
        EXPECT_EQ(ctrl.activeSelf(), s.active);
    }
    // The last step applied row 9: the odd pinned values of rows 3 and 8 are passed on as they stand.
    EXPECT_EQ(ai->Health, 1536000);
}

// A timer that is far ahead must not skip rows: the level rises by one per frame, and the living
// enemy gets the values of the row just reached.
TEST(DataMgrTimeline, OneStepPerFrameAndRowValuesReachTheLivingEnemies) {
    EconomyWorld w;
    // Set before the first tick, so that the timeline runs without the quiet delay.
    w.mgr->enemyBirthDelay = 0;
    engine::GameObject& enemy = w.world.createObject("Enemy");
    enemy.setTag("Enemy");
    auto* ai = enemy.addComponent<PrEnemyAI>();
    ai->setEnabled(false);
    w.tick();
    // Level 10 is due 600 s after the delay, so at 1000 every step is overdue at once. The four
    // ticks below still give 2, 3, 4 and 5.
    w.mgr->enemytimer = 1000;
    for (int level : {2, 3, 4, 5}) {
        w.tick();
        EXPECT_EQ(w.mgr->enemylevel, level);
    }
    // Level 4 took row 3's 240 hit points, level 5 row 4's.
    EXPECT_EQ(ai->Health, 48000);
}

// The message carries the kind and then the level. Kind 2 pays gold and kind 3 pays oil, while
// kind 1 and levels outside the table pay nothing and add no line of text.
TEST(DataMgrProduction, ProducersPayTheirTableOutputAndShowItBeforeTheMultiplier) {
    struct Case {
        int kind, level, curbl, gold, oil;
        std::string line;
    };
    // In the second case the table gives 6 and the multiplier 2 doubles it: 100 + 12 = 112, while
    // the text still shows +6. Level 10 is the last one that pays, 30 + 640 = 670 oil; levels 0
    // and 11 lie just outside.
    for (const Case& c : {Case{2, 1, 1, 102, 30, "\n<color=yellow>+2</color>"},
                          Case{2, 3, 2, 112, 30, "\n<color=yellow>+6</color>"},
                          Case{3, 10, 1, 100, 670, "\n<color=purple>+640</color>"},
                          Case{3, 11, 1, 100, 30, ""}, Case{2, 0, 1, 100, 30, ""}, Case{1, 5, 1, 100, 30, ""}}) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.level));
        EconomyWorld w;
        w.tick();
        w.mgr->curbl = c.curbl;
        w.mgr->gameObject().sendMessage(kCreateCoinOil, std::vector<int>{c.kind, c.level});
        EXPECT_EQ(w.mgr->_coin, c.gold);
        EXPECT_EQ(w.mgr->_oil, c.oil);
        EXPECT_EQ(w.mgr->fx->text, c.line);
    }
}

TEST(DataMgrProduction, FloatingTextKeepsTheLastFiveLinesUntilClosed) {
    EconomyWorld w;
    w.tick();
    // Six lines go in and the oldest, "1", drops out, which leaves "23456".
    for (int i = 1; i <= 6; ++i) w.mgr->ShowFxText(std::to_string(i));
    EXPECT_EQ(w.mgr->fx->text, "23456");
    w.mgr->gameObject().sendMessage(kCloseTextShow);
    EXPECT_EQ(w.mgr->fx->text, "");
    // Closing must also forget the kept lines and not just blank the text, or "23456" would come
    // back in front of the 7.
    w.mgr->ShowFxText("7");
    EXPECT_EQ(w.mgr->fx->text, "7");
}

// The bonus sets the same multiplier that the production test sets by hand. Stopping and resuming
// are a pair: each changes both the time scale and the page, so a change to one needs its match in
// the other.
TEST(DataMgrBonuses, DoubleGoldHidesItsButtonAndPauseStopsTime) {
    EconomyWorld w;
    w.tick();
    w.mgr->BtnAD2();
    EXPECT_EQ(w.mgr->curbl, 2);
    EXPECT_FALSE(w.buttonShown(1));
    w.mgr->OnClickBtnStop();
    EXPECT_EQ(w.world.time().timeScale, 0);
    EXPECT_TRUE(w.shown(w.mgr->Pages[3]));
    w.mgr->OnClickBtnCounter();
    EXPECT_EQ(w.world.time().timeScale, 1);
    EXPECT_FALSE(w.shown(w.mgr->Pages[3]));
}

TEST(DataMgrEnding, TheFirstEndingLatchesAndPaysOneReward) {
    EconomyWorld w;
    // A starting balance other than zero shows that the reward is added to the saved gold and
    // doesn't replace it.
    w.store->setInt("LocalData_Gold", 7);
    w.tick();
    engine::GameObject& enemy = w.child("DyingEnemy");
    // Sent from a child object, so the message has to climb to the manager. The second death in
    // the same frame must not start another ending.
    enemy.sendMessageUpwards(kEnemyDead);
    enemy.sendMessageUpwards(kEnemyDead);
    // The amount is checked by its limits and its step of 5 and not as a fixed number; later
    // checks compare against this copy.
    const int reward = w.mgr->getgold;
    EXPECT_GE(reward, 20);
    EXPECT_LE(reward, 95);
    EXPECT_EQ(reward % 5, 0);
    w.tick();
    // A player death after the victory must change neither the reward nor the banner.
    w.mgr->gameObject().sendMessage(kPlayerDied, 1);
    EXPECT_EQ(w.mgr->getgold, reward);
    EXPECT_EQ(w.store->getInt("LocalData_Gold"), 7 + reward);
    EXPECT_EQ(w.mgr->numtext->text, "+" + std::to_string(reward));
    EXPECT_TRUE(w.shown(w.mgr->Resultobjs[0]));
    EXPECT_FALSE(w.shown(w.mgr->Resultobjs[1]));
    EXPECT_TRUE(w.shown(w.mgr->Pages[2]));
    EXPECT_EQ(w.world.time().timeScale, 0);
    // The second result button pays the same reward again.
    w.mgr->ResultBtnClickAD();
    // The three presses together add one reward to the one already paid. With a reward of 20 the
    // store ends at 7 + 2 * 20 = 47, and the time scale is back at 1.
    w.mgr->ResultBtnClickAD();
    w.mgr->ResultBtnClick();
    EXPECT_EQ(w.store->getInt("LocalData_Gold"), 7 + 2 * reward);
    EXPECT_EQ(w.world.time().timeScale, 1);
}

TEST(DataMgrEnding, DefeatShowsTheDefeatBanner) {
    EconomyWorld w;
    w.tick();
    w.mgr->gameObject().sendMessage(kPlayerDied, 1);
    EXPECT_FALSE(w.shown(w.mgr->Resultobjs[0]));
    EXPECT_TRUE(w.shown(w.mgr->Resultobjs[1]));
    // Defeat pays as well. No gold was stored beforehand, so the balance equals the reward.
    EXPECT_EQ(w.store->getInt("LocalData_Gold"), w.mgr->getgold);
}

// One call has to update the spawner as well as the living enemies, so that both point at the same
// target.
TEST(DataMgrTargets, EnemiesAndSpawnerTakeTheNewTargetOrThePlayerOrNothing) {
    EconomyWorld w;
    w.mgr->enemySpawner = w.child("Spawner").addComponent<PrEnemySpawner>();
    engine::GameObject& enemy = w.world.createObject("Enemy");
    enemy.setTag("Enemy");
    auto* ai = enemy.addComponent<PrEnemyAI>();
    ai->setEnabled(false);
    engine::GameObject& door = w.child("Door_1");
    w.mgr->SetEnemyTarget(&door.transform());
    EXPECT_EQ(ai->towerDefenseTarget.get(), &door.transform());
    EXPECT_EQ(w.mgr->enemySpawner->towerDefenseTarget.get(), &door.transform());
    // No player alive: no target rather than a failure.
    w.mgr->SetEnemyTarget(nullptr);
    EXPECT_FALSE(ai->towerDefenseTarget);
    engine::GameObject& player = w.world.createObject("Player");
    player.setTag("Player");
    // The same null argument now gives the player, who was created after the previous call. The
    // fallback must therefore look at the world as it is now.
    w.mgr->SetEnemyTarget(nullptr);
    EXPECT_EQ(w.mgr->curTarget.get(), &player.transform());
    EXPECT_EQ(ai->towerDefenseTarget.get(), &player.transform());
}

}  // namespace
