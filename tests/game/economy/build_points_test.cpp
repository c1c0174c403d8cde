// Build points, buildings and the upgrade page: building, production, prices, refunds, taps.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "game/economy/bullite_point.h"
#include "game/enemies/destroyable_actor.h"
#include "tests/game/economy/economy_fixture.h"

namespace {

using economy_test::EconomyWorld;

// A manager with the upgrade panels, one door (ID 1, room entered), two build points and building
// templates: a plain turret body and producers whose actor shows the level.
struct Base : EconomyWorld {
    // Buildings need a tapped point, a template and gold, so the manager gets all its references
    // here, before the first frame.
    Base() {
        addPanels();
        mgr->bullitroot = &child("BullitRoot").transform();
        // The order gives the building kinds: kind 1 takes the first template, kind 2 the gold
        // producer and kind 3 the oil producer.
        for (const char* name : {"Turret", "GoldMine", "OilWell"}) {
            engine::GameObject& t = hidden(name);
            engine::GameObject& body = under(t, "Body");
            if (std::string(name) != "Turret") {
                auto* actor = body.addComponent<PrDestroyableActor>();
                // Switched off in the template, so that only its level text matters to these
                // tests.
                actor->setEnabled(false);
                actor->text3d = body.addComponent<engine::TextMesh>();
            }
            mgr->initobj.push_back(&t);
        }
        for (int i = 0; i < 2; ++i) {
            engine::GameObject& p = child("point" + std::to_string(i));
            p.setTag("mybullit");
            // Points lie at x 0 and x 3, at height 1; a building placed on one stands at height 0.
            p.transform().setPosition({3.0f * static_cast<float>(i), 1, 4});
            p.addComponent<engine::MeshRenderer>();
            points.push_back(&p);
        }
        engine::GameObject& d = child("Door_1");
        door = d.addComponent<MyDoorManager>();
        door->dataMgr = mgr;
        mgr->doormgr.push_back(door);
        // The first frame lets the manager, points and door start. The door is made usable after
        // it, so that nothing in that frame can undo the setting.
        tick();
        door->isCanUse = true;
    }
    // Sets the gold, taps point i, and presses the buy button of that kind. The tap must come
    // first, since the button builds on the point last tapped. The result is null if nothing was
    // built there.
    MyBullitePoint* built(int i, int kind, int coin = 1000) {
        mgr->_coin = coin;
        mgr->tapObject(*points[static_cast<std::size_t>(i)]);
        if (kind == 1) mgr->OnBtnMoney1();
        if (kind == 2) mgr->OnBtnMoney2();
        if (kind == 3) mgr->OnBtnMoney3();
        return points[static_cast<std::size_t>(i)]->getComponent<MyBullitePoint>();
    }
    bool marker(int i) const { return points[static_cast<std::size_t>(i)]->getComponent<engine::MeshRenderer>()->enabled(); }

    std::vector<engine::GameObject*> points;
    MyDoorManager* door = nullptr;
};

TEST(BuildPoints, ATurretForExactlyTenGoldAndNoSecondBuildingOnThePoint) {
    Base b;
    b.mgr->tapObject(*b.points[1]);
    EXPECT_TRUE(b.shown(b.mgr->Pages[0]));
    // Ten gold is exactly the price, so this also checks that a balance equal to the cost is
    // enough and ends at 0.
    MyBullitePoint* point = b.built(1, 1, 10);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(b.mgr->_coin, 0);
    EXPECT_EQ(point->bulliteType, 1);
    EXPECT_EQ(point->curLevel, 1);
    EXPECT_EQ(point->bullit->transform().parent(), b.mgr->bullitroot.get());
    // The point is at (3, 1, 4): the building takes its x and z but stands on the ground.
    EXPECT_EQ(point->bullit->transform().position(), (engine::Vector3{3, 0, 4}));
    EXPECT_TRUE(point->bullit->activeSelf());
    EXPECT_FALSE(b.marker(1));
    EXPECT_FALSE(b.shown(b.mgr->Pages[0]));
    // Tapping it now opens its upgrade page; a build press on the occupied point does nothing.
    b.mgr->_coin = 100;
    b.mgr->OnBtnMoney2();
    EXPECT_EQ(b.mgr->_coin, 100);
    EXPECT_EQ(b.mgr->bullitroot->childCount(), 1);
}

TEST(BuildPoints, ProducersPayTheirLevelsOutputEverySecond) {
    struct Case {
        int kind, upgrades, gold, oil;
    };
    // Each row gives the kind, the number of upgrades, then gold and oil per second. Level 1
    // yields 2, level 2 yields 4 and level 3 yields 6, and a producer must leave the other
    // currency alone.
    for (const Case& c : {Case{2, 0, 2, 0}, Case{2, 1, 4, 0}, Case{3, 0, 0, 2}, Case{3, 2, 0, 6}}) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.upgrades));
        Base b;
        MyBullitePoint* point = b.built(0, c.kind);
        for (int i = 0; i < c.upgrades; ++i) {
            // Each upgrade is made from a page opened afresh by a tap on the point.
            b.mgr->tapObject(*b.points[0]);
            ASSERT_TRUE(b.pressPanel(c.kind));
        }
        EXPECT_EQ(point->curLevel, 1 + c.upgrades);
        // Read after the purchase and upgrades, so that their cost does not enter the difference.
        const int coin = b.mgr->_coin, oil = b.mgr->_oil;
        b.tick(4);  // one second
        EXPECT_EQ(b.mgr->_coin - coin, c.gold);
        EXPECT_EQ(b.mgr->_oil - oil, c.oil);
    }
}

TEST(UpgradePage, PricesAndTextsComeFromTheNextAndCurrentRows) {
    struct Case {
        int kind, level;
        std::string offer, current, gold, oil;
    };
    // The offer describes the level after the current one, the other text the current level. A
    // gold mine at level 5 makes 20 a second and is offered 40 at level 6.
    for (const Case& c : {Case{1, 1, "提升等级=2\n攻击力=10\n攻击范围=2", "建筑等级=1\n攻击力=6\n攻击范围=2", "20", "0"},
                          Case{2, 5, "提升等级=6\n每秒产金=40", "建筑等级=5\n每秒产金=20", "480", "10"},
                          Case{3, 9, "提升等级=10\n每秒产油=640", "建筑等级=9\n每秒产油=320", "7680", "160"}}) {
        SCOPED_TRACE(c.kind);
        Base b;
        // The level is set directly, before the tap, because the page takes its texts from the
        // level it finds when it opens.
        b.built(0, c.kind)->curLevel = c.level;
        b.mgr->tapObject(*b.points[0]);
        EXPECT_TRUE(b.shown(b.mgr->Pages[1]));
        // Panels 1 to 3 match the building kinds, panel 4 describes the standing building and
        // demolishes it, and panel 0 belongs to doors.
        EXPECT_TRUE(b.shown(b.mgr->changeBtn[static_cast<std::size_t>(c.kind)]));
        EXPECT_TRUE(b.shown(b.mgr->changeBtn[4]));
        EXPECT_FALSE(b.shown(b.mgr->changeBtn[0]));
        EXPECT_EQ(b.panelText(c.kind), c.offer);
        EXPECT_EQ(b.panelText(4), c.current);
        // The last row asks for 7680 gold while at most 1000 is held: prices are shown whether or
        // not they can be paid.
        EXPECT_EQ(b.priceText(c.kind, 1), c.gold);
        EXPECT_EQ(b.priceText(c.kind, 3), c.oil);
    }
}

TEST(UpgradePage, ChecksEverythingBeforeChargingAndRefusesWhatCannotBeDone) {
    Base b;
    // Door 5 -> 6: 380 gold and 20 oil for 610 hit points.
    b.door->curlevel = 5;
    b.mgr->_coin = 400;
    // The first argument is the kind, 0 for a door, and the second is the door's ID.
    b.mgr->OpenUpPage(0, 1);
    EXPECT_EQ(b.panelText(0), "提升等级=6\n血量=610");
    b.pressPanel(0);
    EXPECT_EQ(b.mgr->_coin, 20);
    // Of the 400 gold, 380 is spent. The oil starts at 30 and loses 20.
    EXPECT_EQ(b.mgr->_oil, 10);
    EXPECT_EQ(b.door->curHp, 610);
    EXPECT_FALSE(b.shown(b.mgr->Pages[1]));
    // Oil short: the gold stays.
    b.mgr->_coin = 1000;
    b.mgr->OpenUpPage(0, 1);
    b.pressPanel(0);
    // Only 10 oil is left, too little for the next level. Both balances have to be checked before
    // either is reduced.
    EXPECT_EQ(b.mgr->_coin, 1000);
    EXPECT_EQ(b.door->curlevel, 6);
    // A door that refuses is not charged.
    b.mgr->_oil = 100;
    b.door->isCanUse = false;
    b.mgr->OpenUpPage(0, 1);
    b.pressPanel(0);
    EXPECT_EQ(b.mgr->_coin, 1000);
    // A building that fell while its page was open is not charged.
    MyBullitePoint* point = b.built(0, 2);
    // Read after built(), which sets the gold to 1000 and then pays for the building.
    const int coin = b.mgr->_coin;
    b.mgr->tapObject(*b.points[0]);
    // Removed at once and not at the end of a frame, so the press meets an open page whose
    // building is already gone.
    b.world.destroyImmediate(*point->bullit);
    b.pressPanel(2);
    EXPECT_EQ(b.mgr->_coin, coin);
    // A door page after a building page leaves the building panels hidden, and a level-10 door opens none.
    b.door->curlevel = 10;
    b.mgr->OpenUpPage(0, 1);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(b.shown(b.mgr->changeBtn[static_cast<std::size_t>(i)])) << i;
}

TEST(UpgradePage, VideoUpgradesStopAtLevelTen) {
    Base b;
    MyBullitePoint* point = b.built(0, 3);
    // One level short of the top, so the first video upgrade counts and the second must be
    // ignored.
    point->curLevel = 9;
    b.mgr->tapObject(*b.points[0]);
    b.mgr->OnButtonUPADclick();
    b.mgr->OnButtonUPADclick();
    EXPECT_EQ(point->curLevel, 10);
    // The level text sits on the body, the building's first child. Only producers have one here,
    // which is why the test uses kind 3.
    EXPECT_EQ(point->bullit->transform().child(0)->gameObject().getComponent<PrDestroyableActor>()->text3d->text, "Lv:10");
    // A level-10 point opens no page.
    b.mgr->tapObject(*b.points[0]);
    EXPECT_FALSE(b.shown(b.mgr->Pages[1]));
}

TEST(UpgradePage, DemolitionRefundsTenGoldAndFiveOilAndFreesThePointWithinAFrame) {
    for (int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        Base b;
        b.built(0, kind, 100);
        const int coin = b.mgr->_coin;
        b.mgr->tapObject(*b.points[0]);
        ASSERT_TRUE(b.pressPanel(4));
        // The refund is the same for all three kinds, and is measured from the gold left after
        // building.
        EXPECT_EQ(b.mgr->_coin, coin + 10);
        // The 30 oil at the start plus the 5 refunded; none of the three buildings cost oil.
        EXPECT_EQ(b.mgr->_oil, 35);
        b.tick();
        b.tick();
        // With the component gone and the marker showing, the point can be built on again.
        EXPECT_EQ(b.points[0]->getComponent<MyBullitePoint>(), nullptr);
        EXPECT_TRUE(b.marker(0));
    }
}

TEST(Taps, DoorNamesOpenTheirDoorsPageAndOtherObjectsOnlyLog) {
    Base b;
    // This is a new object that only shares the door's name, so the door is found by the number in
    // the name and not by the object tapped.
    b.mgr->tapObject(b.child("Door_1"));
    EXPECT_TRUE(b.world.log().contains("点击门"));
    EXPECT_EQ(b.mgr->_doorid, 1);
    EXPECT_TRUE(b.shown(b.mgr->changeBtn[0]));
    // Closed first, or the checks in the loop would see the page that Door_1 opened.
    b.mgr->CloseUpPage();
    // A suffix that is no number, no suffix at all, and a number for which no door is registered.
    for (const char* name : {"Door_x", "Door", "Door_9"}) {
        b.mgr->tapObject(b.child(name));
        EXPECT_FALSE(b.shown(b.mgr->Pages[1])) << name;
    }
    b.mgr->tapObject(b.child("Rock"));
    EXPECT_TRUE(b.world.log().contains("点击到其他Rock"));
}

}  // namespace
