/*
 * Checks the shipped device and pickup templates against what the game components need from them.
 * Two tests load templates and inspect them, and the last plays a whole chain in the fixture's
 * world: pick up a key, use it at a terminal, then walk to the door it unlocked. That chain
 * depends on frames passing between steps, because the components react to the player's position
 * over time.
 */
#include <filesystem>

#include "devices_fixture.h"
#include "engine/content/content.h"
#include "engine/physics/collider.h"

namespace devices_test {
namespace {

class DevicesContent : public DevicesWorld {};

TEST_F(DevicesContent, EveryPickupTemplateIsATaggedTriggerOnIgnoreRaycastWithAKind) {
    int kinds = 0;
    // Walks the folder rather than a fixed list, so a new pickup file is checked as soon as it is
    // added. The file extension is dropped to form the template path.
    for (const auto& entry : std::filesystem::directory_iterator(content->root() / "templates" / "pickups")) {
        const std::string path = "pickups/" + entry.path().stem().string();
        SCOPED_TRACE(path);
        const engine::GameObject& t = content->loadTemplate(path);
        EXPECT_EQ(t.tag(), "Pickup");
        EXPECT_EQ(t.layer(), 2);
        const auto* trigger = t.getComponent<engine::Collider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger());
        const auto* kind = t.getComponent<PrPickupObject>();
        ASSERT_NE(kind, nullptr);
        EXPECT_TRUE(kind->MeshSelector);
        EXPECT_NE(t.getComponentInChildren<engine::Text>(true), nullptr) << "a name label";
        ++kinds;
    }
    // The sum is 17. It has to change whenever a pickup template is added or removed, and it also
    // catches an empty folder, where the loop would check nothing.
    EXPECT_EQ(kinds, 3 + 1 + 1 + 4 + 8) << "ammunition by load, grenades, health, four keys, every weapon";
}

TEST_F(DevicesContent, DeviceAndSpawnerTemplatesLoad) {
    for (const char* path : {"devices/door", "devices/terminal", "devices/terminal_blue", "devices/terminal_red",
                             "devices/terminal_yellow", "devices/item_spawner", "devices/item_spawner_base"}) {
        SCOPED_TRACE(path);
        EXPECT_NO_THROW(content->loadTemplate(path));
    }
}

TEST_F(DevicesContent, ABlueTerminalUnlocksItsDoorForAPlayerWithABlueKey) {
    spawn();
    engine::GameObject& door = world.instantiate(content->loadTemplate("devices/door"), {0, 0, 8}, engine::Quaternion::identity());
    auto* manager = door.getComponent<PrDoorManager>();
    // The door starts locked, so its active state further down can be put down to the terminal.
    manager->IsActive = false;
    engine::GameObject& terminal =
        world.instantiate(content->loadTemplate("devices/terminal_blue"), {3, 0, 3}, engine::Quaternion::identity());
    auto* device = terminal.getComponent<PrUsableDevice>();
    // Links this terminal to this door; the two are instantiated separately.
    device->AffectedTarget = &door;
    engine::GameObject& key = world.instantiate(content->loadTemplate("pickups/key_blue"), {0, 0, 1}, engine::Quaternion::identity());
    // The key lies within the player's reach, but it becomes the current pickup only after some
    // frames have run.
    frames(3);
    ASSERT_EQ(inventory->PickupObj.get(), &key);
    inventory->OnBtnClickUse();
    // Completes the pickup directly, so the key is counted by the next frame.
    inventory->EndPickup();
    frames(1);
    EXPECT_EQ(inventory->BlueKeys, 1);

    // Moves the player onto the terminal; the prompt is checked after two frames there.
    body().setPosition({3, 0, 3});
    frames(2);
    ASSERT_TRUE(device->UseText);
    EXPECT_EQ(device->UseText->text, "Use");
    inventory->OnBtnClickUse();
    // Using the terminal takes time, so the unlock and the spent key, from 1 down to 0, are
    // checked only after 1.2 seconds.
    run(1.2f);
    EXPECT_TRUE(manager->IsActive);
    EXPECT_EQ(inventory->BlueKeys, 0);
    // Unlocking alone is not the end of the chain: the player is now put at the door's position
    // and the wing gets two seconds to move.
    body().setPosition({0, 0, 8});
    run(2);
    EXPECT_TRUE(manager->Action);
    EXPECT_LT(manager->TargetGameObjects[0]->transform().localPosition().x, -3.5f) << "the wing slid open";
}

}  // namespace
}  // namespace devices_test
