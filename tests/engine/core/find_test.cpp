/*
 * Checks which object World::find returns for a name as objects are renamed, cloned, reparented,
 * deactivated and destroyed. When several objects bear the name, the first active one in hierarchy
 * order is expected, and null when there is none.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace engine {
namespace {

// Finds by name follow renames, clones and destruction: the world keeps count of the names it holds.
TEST(FindByName, FollowsRenamesClonesAndDestruction) {
    World world;
    GameObject& rig = world.createObject("Rig");
    EXPECT_EQ(world.find("Camera"), nullptr);
    rig.setName("Camera");
    EXPECT_EQ(world.find("Camera"), &rig);
    EXPECT_EQ(world.find("Rig"), nullptr);

    GameObject& lens = world.createObject("Lens");
    lens.transform().setParent(&rig.transform());
    GameObject& copy = world.instantiate(rig);
    copy.setName("Spare");
    // Searches below the copy only, because world.find would return the original Lens here.
    GameObject* copiedLens = copy.transform().find("Lens") ? &copy.transform().find("Lens")->gameObject() : nullptr;
    ASSERT_NE(copiedLens, nullptr);
    EXPECT_EQ(world.find("Lens"), &lens) << "the first in hierarchy order";

    // Takes the child Lens along with the rig, which leaves the copied one as the only bearer of
    // that name.
    world.destroyImmediate(rig);
    EXPECT_EQ(world.find("Camera"), nullptr);
    EXPECT_EQ(world.find("Lens"), copiedLens) << "the clone's lens bears the name still";
    world.destroy(copy);
    // destroy waits for the end of a frame, so the names are released only after this tick.
    world.tick(0.02f);
    EXPECT_EQ(world.find("Lens"), nullptr);
    EXPECT_EQ(world.find("Spare"), nullptr);

    GameObject& late = world.createObject("Late");
    late.setName("Camera");
    EXPECT_EQ(world.find("Camera"), &late);
}

TEST(FindByName, OnlyABearerActiveInTheHierarchyIsFound) {
    World world;
    GameObject& g = world.createObject("Hidden");
    g.setActive(false);
    EXPECT_EQ(world.find("Hidden"), nullptr);
    g.setActive(true);
    EXPECT_EQ(world.find("Hidden"), &g);

    GameObject& parent = world.createObject("Box");
    GameObject& deep = world.createObject("Deep");
    deep.transform().setParent(&parent.transform());
    parent.setActive(false);
    EXPECT_EQ(world.find("Deep"), nullptr) << "below an inactive parent";
    GameObject& other = world.createObject("Deep");
    EXPECT_EQ(world.find("Deep"), &other);
    parent.setActive(true);
    // Box was created before the second Deep, so its child comes first again once it is active.
    EXPECT_EQ(world.find("Deep"), &deep) << "the first in hierarchy order";
}

}  // namespace
}  // namespace engine
