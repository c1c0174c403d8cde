// BaseDefense01 as players get it, played headless with scripted builds: a base left undefended or
// defended by turrets that are never upgraded falls; turrets and gold producers upgraded as the gold
// comes in, with the door upgraded beside them, beat the chief before the enemies grow to level 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/platform/key_value_store.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/ui_system.h"
#include "game/app/platform_message.h"
#include "game/economy/bullite_point.h"
#include "game/economy/data_mgr.h"
#include "game/economy/door_manager.h"

namespace {

constexpr float kDt = 1.0f / 50;
constexpr float kLongestLevel = 200;

struct Plan {
    const char* name;
    std::vector<int> turrets;    // build points given a turret at the start
    std::vector<int> producers;  // build points given a gold producer at the start
    bool upgrades;               // each second: every building and the door, as far as the gold goes
};

class BaseDefenceBalance : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        desktop::registerAllTypes();
        Zorvin::PlatformMessage::reset();
        Zorvin::PlatformMessage::mServertype = Zorvin::PlatformMessage::SERVER_DEV;
        world.random().seed(GetParam());
        auto owned = std::make_unique<engine::MemoryStore>();
        store = owned.get();
        engine::platformServices(world).setStore(std::move(owned));
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        world.service<engine::InputSystem>().loadMap(content->root() / "input.json");
    }
    // (Re)starts the level.
    void enter() {
        world.setTimeScale(1);  // a level before this one ended with time stopped
        ASSERT_TRUE(world.loadSceneNow("BaseDefense01"));
        world.tick(kDt);
        mgr = world.findObjectOfType<MyDataMgr>();
        door = world.findObjectOfType<MyDoorManager>();
        ASSERT_TRUE(mgr && door);
        points.clear();
        for (int i = 1; i <= 4; ++i) points.push_back(world.find("point" + std::to_string(i)));
    }
    void TearDown() override { Zorvin::PlatformMessage::reset(); }

    void click(const std::string& button) { world.service<engine::UISystem>().clickButton(button); }
    void build(int point, const char* button) {
        mgr->tapObject(*points.at(static_cast<std::size_t>(point - 1)));
        click(button);
        mgr->CloseBuildPage();
    }
    void upgrade(int point) {
        engine::GameObject& p = *points.at(static_cast<std::size_t>(point - 1));
        const MyBullitePoint* built = p.getComponent<MyBullitePoint>();
        if (!built) return;
        mgr->tapObject(p);
        click("Button" + std::to_string(built->bulliteType));
        mgr->CloseUpPage();
    }
    void upgradeDoor() {
        mgr->tapObject(door->gameObject());
        click("Button0");
        mgr->CloseUpPage();
    }
    // Plays until the level ends; true for a victory.
    bool play(const Plan& plan) {
        for (int p : plan.turrets) build(p, "BtnMoney1");
        for (int p : plan.producers) build(p, "BtnMoney2");
        for (int frame = 0; !mgr->ended() && frame * kDt < kLongestLevel; ++frame) {
            if (plan.upgrades && frame % 50 == 0) {
                for (int p : plan.turrets) upgrade(p);
                upgradeDoor();
                for (int p : plan.producers) upgrade(p);
            }
            world.tick(kDt);
        }
        return mgr->ended() && mgr->Resultobjs.at(0)->activeSelf();
    }
    int errors() {
        int n = 0;
        for (const engine::LogEntry& e : world.log().entries()) n += e.level == engine::LogLevel::Error;
        return n;
    }

    engine::World world;
    engine::Content* content = &engine::installContent(world);
    engine::MemoryStore* store = nullptr;
    MyDataMgr* mgr = nullptr;
    MyDoorManager* door = nullptr;
    std::vector<engine::GameObject*> points;
};

TEST_P(BaseDefenceBalance, AnUndefendedOrNeverUpgradedBaseFalls) {
    for (const Plan& plan : {Plan{"nothing built", {}, {}, false}, Plan{"two turrets at level 1", {1, 4}, {2, 3}, false}}) {
        enter();
        EXPECT_FALSE(play(plan)) << plan.name;
        EXPECT_TRUE(mgr->ended()) << plan.name;
        EXPECT_TRUE(door->IsDie) << plan.name;
        EXPECT_EQ(mgr->enemylevel, 1) << plan.name << ": the base fell before the enemies grew";
        EXPECT_EQ(errors(), 0) << plan.name;
    }
}

TEST_P(BaseDefenceBalance, UpgradedTurretsAndProducersBeatTheChiefBeforeTheEnemiesGrow) {
    enter();
    EXPECT_TRUE(play(Plan{"turrets and producers upgraded", {1, 4}, {2, 3}, true}));
    EXPECT_EQ(mgr->enemylevel, 1) << "won before the enemies grew to level 2";
    EXPECT_FALSE(door->IsDie);
    EXPECT_GE(points[0]->getComponent<MyBullitePoint>()->curLevel, 3) << "the turrets were raised on the way";
    EXPECT_EQ(store->getInt("LocalData_Gold"), mgr->getgold) << "the reward is saved";
    EXPECT_EQ(errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BaseDefenceBalance, ::testing::Values(1u, 7u));

}  // namespace
