/*
 * Exercises a component that keeps one live instance in a static reference. The first instance
 * claims it and survives scene loads, a later one removes its own object, and the place becomes
 * free again once the holder is destroyed. Since the static outlives each test's world, the
 * fixture resets it both before and after every test.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "game/data/player_info.h"
#include "game/data/register.h"

namespace {

class PlayerInfo : public ::testing::Test {
protected:
    void SetUp() override {
        registerDataTypes();
        PrPlayerInfo::resetStatics();
        world.setBuildList({{"Level", ""}, {"Other", ""}});
        // Both scenes are built with nothing but a name, so a player info object found after the
        // second load must have come from the first.
        world.setSceneBuilder([](engine::World&, const engine::SceneEntry& e) {
            engine::SceneContent content;
            content.name = e.name;
            return content;
        });
        ASSERT_TRUE(world.loadSceneNow(0));
    }
    // Runs before the world member is destroyed, so the static is reset while the world still
    // exists.
    void TearDown() override { PrPlayerInfo::resetStatics(); }

    // Returns a reference, so it suits only a component that outlives its own creation. The
    // duplicate test therefore adds its second component directly.
    PrPlayerInfo& create(const char* name) { return *world.createObject(name).addComponent<PrPlayerInfo>(); }

    engine::World world;
};

TEST_F(PlayerInfo, FirstInstanceIsKeptAcrossSceneLoads) {
    PrPlayerInfo& info = create("playerInfo_1");
    info.lives = 2;
    ASSERT_EQ(PrPlayerInfo::player1.get(), &info);

    ASSERT_TRUE(world.loadSceneNow(1));
    world.tick(0.02f);
    ASSERT_TRUE(PrPlayerInfo::player1);
    EXPECT_EQ(PrPlayerInfo::player1->lives, 2);
    EXPECT_EQ(PrPlayerInfo::player1->gameObject().name(), "playerInfo_1");
}

TEST_F(PlayerInfo, ASecondInstanceDestroysItsOwnObjectAtOnce) {
    PrPlayerInfo& first = create("playerInfo_1");
    first.lastPlayerPosition = {4, 0, 2};
    first.loadPrevSettings = true;

    engine::GameObject& other = world.createObject("playerInfo_1");
    // Adding the component destroys the object, which leaves the plain reference dangling. The Ref
    // can still be tested afterwards and reads false.
    engine::Ref<engine::GameObject> otherRef(&other);
    other.addComponent<PrPlayerInfo>();

    EXPECT_FALSE(otherRef) << "gone before the frame ends";
    EXPECT_EQ(PrPlayerInfo::player1.get(), &first);
    EXPECT_TRUE(PrPlayerInfo::player1->loadPrevSettings);
    EXPECT_EQ(PrPlayerInfo::player1->lastPlayerPosition, (engine::Vector3{4, 0, 2}));
    // Both objects were given the same name, so this lookup also shows that the duplicate can no
    // longer be found.
    EXPECT_EQ(world.find("playerInfo_1"), &first.gameObject());
}

TEST_F(PlayerInfo, AfterTheKeptInstanceIsGoneANewOneTakesItsPlace) {
    PrPlayerInfo& first = create("playerInfo_1");
    // The local reference is invalid from here on; only the static may be checked.
    world.destroyImmediate(first.gameObject());
    EXPECT_FALSE(PrPlayerInfo::player1);

    PrPlayerInfo& second = create("playerInfo_1");
    EXPECT_EQ(PrPlayerInfo::player1.get(), &second);
}

}  // namespace
