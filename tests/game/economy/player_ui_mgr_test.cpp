// Simple build points: tap parsing, building with fixed prices, spreading enemies, points shown again.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/economy/player_ui_mgr.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/enemy_ai.h"
#include "tests/game/economy/economy_fixture.h"

namespace {

// A canvas with the manager, nine points under "My/BullitPoint", a build page and two templates.
struct Simple {
    // Creates the points, the page and the templates before the closing tick, because the manager
    // looks for its points when it starts.
    Simple() {
        registerEconomyTypes();
        engine::GameObject& my = world.createObject("My");
        engine::GameObject& root = world.createObject("BullitPoint");
        root.transform().setParent(&my.transform(), false);
        for (int i = 1; i <= 9; ++i) {
            engine::GameObject& p = world.createObject("point" + std::to_string(i));
            p.setTag("mybullit");
            p.transform().setParent(&root.transform(), false);
            // Point i stands at x = 2 * i and at a height of 0.3. The height differs from that of
            // the buildings, so a test can tell a building's own height from one copied from the
            // point.
            p.transform().setPosition({2.0f * static_cast<float>(i), 0.3f, 5});
        }
        engine::GameObject& canvas = world.createObject("Canvas");
        canvas.setTag("Canvas");
        ui = canvas.addComponent<MyPlayerUIMgr>();
        engine::GameObject& page = world.createObject("BuildPage");
        page.setActive(false);
        ui->Pages.push_back(&page);
        for (const char* name : {"Cheap", "Dear"}) {
            engine::GameObject& t = world.createObject(name);
            // Templates stay inactive; the buildings in `allobj` are separate objects made when a
            // build button is pressed.
            t.setActive(false);
            auto* actor = t.addComponent<PrDestroyableActor>();
            actor->setEnabled(false);
            actor->RadialDamage = false;
            actor->team = 0;
            ui->initobj.push_back(&t);
        }
        ui->Player = &world.createObject("Player").transform();
        ui->coin = 400;
        // The fixture never fills `points` itself. They can be used by index only after this
        // frame, in which the manager starts.
        world.tick(economy_test::kDt);
    }
    // Takes the number in the point's name, so number 2 is points[1]. The tap must come first, as
    // the build buttons act on the point selected last.
    void buildOn(int number, bool dear = false) {
        ui->tapObject(*ui->points[static_cast<std::size_t>(number - 1)]);
        if (dear) ui->OnBtnMoney2();
        else ui->OnBtnMoney1();
    }
    // Each call adds another enemy without a target, with its own logic switched off so that
    // nothing but the manager sets one.
    PrEnemyAI& enemy() {
        engine::GameObject& e = world.createObject("Enemy");
        e.setTag("Enemy");
        auto* ai = e.addComponent<PrEnemyAI>();
        ai->setEnabled(false);
        return *ai;
    }
    engine::World world;
    MyPlayerUIMgr* ui = nullptr;
};

// The prices are 50 and 300: 400 - 50 = 350, then 350 - 300 = 50. The third build is refused with
// 50 left and must leave both the gold and the slot in `allobj` as they were.
TEST(SimplePoints, TapsSelectTheNumberedPointAndBuildAtFixedPrices) {
    Simple s;
    s.ui->tapObject(*s.ui->points[3]);
    EXPECT_EQ(s.ui->curPoint, 3);
    EXPECT_TRUE(s.ui->Pages[0]->activeSelf());
    s.ui->OnBtnMoney1();
    EXPECT_EQ(s.ui->coin, 350);
    EXPECT_FALSE(s.ui->points[3]->activeSelf());
    // Index 3 is point 4, at x = 2 * 4 = 8. The building takes x and z from its point but stands
    // at height 0 and not at 0.3; the dearer one below stands at 0.1.
    EXPECT_EQ(s.ui->allobj[3]->transform().position(), (engine::Vector3{8, 0, 5}));
    // The building keeps its own team.
    EXPECT_EQ(s.ui->allobj[3]->getComponent<PrDestroyableActor>()->team, 0);
    s.buildOn(5, true);
    EXPECT_EQ(s.ui->coin, 50);
    EXPECT_EQ(s.ui->allobj[4]->transform().position(), (engine::Vector3{10, 0.1f, 5}));
    s.buildOn(6, true);
    EXPECT_EQ(s.ui->coin, 50) << "too little gold";
    EXPECT_FALSE(s.ui->allobj[5]);
    // Names without a number select nothing.
    engine::GameObject& odd = s.world.createObject("pointx");
    odd.setTag("mybullit");
    s.ui->tapObject(odd);
    // Still 5 from the tap on point 6: the refused build kept the selection, and the name without
    // a number didn't replace it.
    EXPECT_EQ(s.ui->curPoint, 5);
    s.ui->tapObject(s.world.createObject("Rock"));
    EXPECT_TRUE(s.world.log().contains("Rock"));
}

// With no building standing, the player is the target. Once there are buildings, enemies without a
// target are shared out among them.
TEST(SimplePoints, EnemiesSpreadOverStandingBuildingsOrGoForThePlayer) {
    Simple s;
    PrEnemyAI& first = s.enemy();
    s.ui->SetEnemyTarget();
    EXPECT_EQ(first.towerDefenseTarget.get(), s.ui->Player.get());
    s.buildOn(2);
    s.buildOn(7);
    // The list holds indices and not point numbers: points 2 and 7 give 1 and 6.
    EXPECT_EQ(s.ui->GetTargetList(), (std::vector<int>{1, 6}));
    std::set<engine::Transform*> chosen;
    // Forty new enemies make it practically certain that both buildings are chosen, even if each
    // pick is random. The set also shows that nothing else is ever picked.
    for (int i = 0; i < 40; ++i) {
        PrEnemyAI& e = s.enemy();
        s.ui->SetEnemyTarget();
        chosen.insert(e.towerDefenseTarget.get());
    }
    EXPECT_EQ(chosen, (std::set<engine::Transform*>{&s.ui->allobj[1]->transform(), &s.ui->allobj[6]->transform()}));
    // Enemies with a target keep it.
    EXPECT_EQ(first.towerDefenseTarget.get(), s.ui->Player.get());
}

// Two buildings stand, so the test can tell the return of the right point from showing them all:
// index 6 reappears while index 1 stays hidden under its building.
TEST(SimplePoints, ADestroyedBuildingShowsOnlyItsOwnPointAgain) {
    Simple s;
    s.buildOn(2);
    s.buildOn(7);
    auto* actor = s.ui->allobj[6]->getComponent<PrDestroyableActor>();
    actor->DestroyActor();
    EXPECT_TRUE(s.ui->points[6]->activeSelf());
    EXPECT_FALSE(s.ui->points[1]->activeSelf());
    EXPECT_TRUE(s.world.log().contains("ssss0"));
}

}  // namespace
