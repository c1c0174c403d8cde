/*
 * Checks when and where an item spawner creates pickups, and what it does with its optional base
 * mesh, effect and settings. Each test builds a spawner around one health pack template, sets the
 * remaining fields before the first frame, then steps the world and looks at spawnedItem. That
 * reference empties when the item is destroyed, which is what starts the wait for the next one. No
 * player is spawned, so items go only when a test destroys them.
 */
#include "devices_fixture.h"
#include "engine/render/particle_system.h"
#include "game/fx/destroy_timer.h"

namespace devices_test {
namespace {

class ItemsSpawner : public DevicesWorld {
protected:
    ItemsSpawner() {
        // A health pack far off stands in for a template.
        engine::GameObject& pack = world.createObject("HealthPack");
        // Far from each spawner and spot, so the template cannot be mistaken for a spawned item.
        pack.transform().setPosition({100, 0, 100});
        pack.addComponent<PrPickupHealth>();
        templateItem = &pack;
    }
    // An empty position list is allowed: the item then appears on the spawner itself.
    PrItemsSpawner& spawner(engine::Vector3 at, std::vector<engine::Transform*> positions) {
        engine::GameObject& g = world.createObject("Items");
        g.transform().setPosition(at);
        auto* s = g.addComponent<PrItemsSpawner>();
        s->items = {templateItem};
        for (engine::Transform* p : positions) s->spawnPositions.emplace_back(p);
        return *s;
    }
    engine::Transform& place(engine::Vector3 at) {
        engine::GameObject& g = world.createObject("Spot");
        g.transform().setPosition(at);
        return g.transform();
    }
    // Seconds of play until the spawner holds an item, or -1 within `limit`.
    float secondsUntilItem(PrItemsSpawner& s, float limit) {
        // The reference is tested before each tick, so an item already present gives 0 and the
        // result counts whole frames of play.
        for (float t = 0; t < limit; t += inventory_test::kDt) {
            if (s.spawnedItem) return t;
            world.tick(inventory_test::kDt);
        }
        return -1;
    }
    engine::GameObject* templateItem = nullptr;
};

TEST_F(ItemsSpawner, FirstItemAfterTenSecondsAndTheNextTenSecondsAfterCollection) {
    engine::Transform& spot = place({30, 0, 30});
    PrItemsSpawner& s = spawner({20, 0, 20}, {&spot});
    s.settings = &content->asset<PrPlayerSettings>("settings/players");
    s.weaponNames = {"Pistol"};
    // The tolerance of 0.05 s covers two frames of 0.02 s and the rounding of the summed time.
    EXPECT_NEAR(secondsUntilItem(s, 12), 10.0f, 0.05f);
    engine::GameObject& item = *s.spawnedItem;
    EXPECT_EQ(item.transform().position(), spot.position());
    EXPECT_EQ(item.transform().parent(), &s.transform());
    EXPECT_EQ(item.getComponent<PrPickupObject>()->ColorSetup.get(), s.settings.get()) << "handed the settings";
    EXPECT_EQ(item.getComponent<PrPickupObject>()->itemName, "Health Pack") << "initialized";
    // The notice of the ten second wait is logged once per wait, not on each frame of it.
    EXPECT_EQ(world.log().count("不存在实例的话，10s后会实例化一个"), 1);

    run(3);
    EXPECT_EQ(s.spawnedItem.get(), &item) << "the timer waits while an item is there";
    world.destroy(item);
    // The removal has to take effect before timing starts, or the old item would still be seen and
    // the wait would read as 0.
    frames(1);
    // A full ten seconds again: the three seconds run while the item was there do not count
    // towards the next.
    EXPECT_NEAR(secondsUntilItem(s, 12), 10.0f, 0.05f);
}

TEST_F(ItemsSpawner, SpawnOnceCreatesAtStartAndNeverReplaces) {
    PrItemsSpawner& s = spawner({20, 0, 20}, {});
    s.spawnOnce = true;
    frames(1);
    ASSERT_TRUE(s.spawnedItem);
    EXPECT_EQ(s.spawnedItem->transform().position(), (engine::Vector3{20, 0, 20})) << "on the spawner without positions";
    EXPECT_FALSE(s.spawnedItem->getComponent<PrPickupObject>()->ColorSetup) << "no settings, none handed over";
    world.destroy(*s.spawnedItem);
    // Longer than two of the usual ten second waits, so a spawner that still replaced items would
    // have done so.
    run(25);
    EXPECT_FALSE(s.spawnedItem);
}

TEST_F(ItemsSpawner, StartLeavesInertCopiesOfEachTemplate) {
    spawner({20, 0, 20}, {});
    frames(1);
    int inert = 0;
    world.forEachObject(
        [&](engine::GameObject& g) {
            // The clone suffix leaves out the template itself, which is active and named plain
            // HealthPack. One template in the list gives one inactive copy.
            if (g.name() == "HealthPack(Clone)" && !g.activeSelf() && g.getComponent<PrDestroyTimer>()) ++inert;
        },
        true);
    EXPECT_EQ(inert, 1);
}

TEST_F(ItemsSpawner, BaseMeshAndEffectOnEveryPositionAndTheEffectPlaysWhereTheItemAppears) {
    engine::GameObject& base = world.createObject("Base");
    engine::GameObject& effect = world.createObject("Sparkle");
    // With automatic play off, the isPlaying check at the end can only pass if the spawner started
    // the effect.
    effect.addComponent<engine::ParticleSystem>()->playOnAwake = false;
    engine::Transform& spot = place({30, 0, 30});
    PrItemsSpawner& s = spawner({20, 0, 20}, {&spot});
    s.baseMesh = &base;
    s.spawnVFX = &effect;
    s.timeAfterRespawn = 0.5f;
    frames(1);
    ASSERT_EQ(s.actualSpawnVFX.size(), 1u);
    engine::GameObject& vfx = *s.actualSpawnVFX[0];
    // The effect's copy sits one metre above its spot and stays inactive until an item appears
    // there.
    EXPECT_EQ(vfx.transform().position(), (engine::Vector3{30, 1, 30}));
    EXPECT_FALSE(vfx.activeSelf());
    // One child is the copy of the base mesh, the other the copy of the effect.
    EXPECT_EQ(spot.childCount(), 2);
    run(1);
    EXPECT_TRUE(vfx.activeSelf());
    EXPECT_TRUE(vfx.getComponent<engine::ParticleSystem>()->isPlaying());
}

TEST_F(ItemsSpawner, AnEffectWithoutPositionsOrAnEmptyListCreatesNothingAndDoesNotFail) {
    engine::GameObject& base = world.createObject("Base");
    engine::GameObject& effect = world.createObject("Sparkle");
    PrItemsSpawner& bare = spawner({20, 0, 20}, {});
    bare.baseMesh = &base;
    bare.spawnVFX = &effect;
    bare.timeAfterRespawn = 0.5f;
    PrItemsSpawner& empty = spawner({25, 0, 25}, {});
    // The spawner has nothing to choose from, and over two waits of 0.5 s pass in the run below.
    empty.items.clear();
    empty.timeAfterRespawn = 0.5f;
    run(1.2f);
    EXPECT_TRUE(bare.spawnedItem) << "the item comes, with no effect to play";
    EXPECT_FALSE(empty.spawnedItem);
    EXPECT_EQ(empty.transform().childCount(), 0);
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace devices_test
