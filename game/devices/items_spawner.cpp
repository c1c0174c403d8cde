/*
 * Creates a randomly chosen item at a randomly chosen spawn position, either once at the start or
 * again each time the previous one is gone and a delay has run out. start sets the timer and
 * builds the base meshes and their hidden effects, update counts down, and SpawnItem creates the
 * item, records it in spawnedItem and sets up pickups. The effects share their index with
 * spawnPositions, which is how PlayVFX finds the right one.
 */
#include "game/devices/items_spawner.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "game/devices/pickup_object.h"
#include "game/fx/destroy_timer.h"

void PrItemsSpawner::start() {
    timer = timeAfterRespawn;
    if (spawnOnce) SpawnItem();
    if (baseMesh) {
        // Sized up front so that slot i belongs to position i.
        if (spawnVFX) actualSpawnVFX.assign(spawnPositions.size(), {});
        for (std::size_t i = 0; i < spawnPositions.size(); ++i) {
            engine::Transform& at = *spawnPositions[i];
            world().instantiate(*baseMesh, at.position(), at.rotation(), &at);
            if (spawnVFX) {
                engine::GameObject& vfx =
                    world().instantiate(*spawnVFX, at.position() + engine::Vector3{0, 1, 0}, at.rotation(), &at);
                // Stays hidden until PlayVFX switches it on.
                vfx.setActive(false);
                actualSpawnVFX[i] = &vfx;
            }
        }
    }
    // These inactive copies stand apart from the spawn cycle: they are not stored in spawnedItem,
    // so they do not hold up the countdown.
    for (const auto& item : items) {
        if (!item) continue;
        engine::GameObject& copy = world().instantiate(*item, transform().position(), transform().rotation());
        copy.setActive(false);
        copy.addComponent<PrDestroyTimer>();
    }
}

void PrItemsSpawner::update() {
    // The countdown stands still while spawnedItem holds an item, so the full delay runs after it
    // is gone.
    if (spawnOnce || spawnedItem) return;
    if (timer >= 0) timer -= deltaTime();
    // Zero itself does not trigger: with 0.01 left, a 0.02 s frame brings the timer to -0.01 and
    // spawns in that same frame.
    if (timer < 0) SpawnItem();
}

void PrItemsSpawner::SpawnItem() {
    // An empty list has nothing to create; the timer starts over so the frame does not retry at once.
    timer = timeAfterRespawn;
    if (items.empty()) return;
    const int i = world().random().index(static_cast<int>(spawnPositions.size()));
    const engine::GameObject* chosen = items[static_cast<std::size_t>(world().random().index(static_cast<int>(items.size())))].get();
    // An empty entry was drawn. The timer has already restarted, so a repeating spawner tries
    // again after another full delay.
    if (!chosen) return;
    // The spawner's own place serves when no spawn positions are given.
    engine::Vector3 position = transform().position();
    engine::Quaternion rotation = transform().rotation();
    if (!spawnPositions.empty()) {
        log().info("不存在实例的话，10s后会实例化一个");
        const engine::Transform& at = *spawnPositions[static_cast<std::size_t>(i)];
        position = at.position();
        rotation = at.rotation();
    }
    engine::GameObject& item = world().instantiate(*chosen, position, rotation);
    spawnedItem = &item;
    if (spawnVFX) PlayVFX(i);
    item.transform().setParent(&transform());
    // Without settings a pickup receives neither the colours nor the weapon names, and Initialize
    // is not called from here.
    if (settings) {
        if (auto* pickup = item.getComponent<PrPickupObject>()) {
            pickup->ColorSetup = settings;
            pickup->weaponNames = weaponNames;
            std::string names;
            for (const std::string& name : weaponNames) names += (names.empty() ? "" : ", ") + name;
            log().info(names);
            // Comes last, once the pickup has both its settings and its names.
            pickup->Initialize();
        }
    }
}

void PrItemsSpawner::PlayVFX(int i) {
    // Effects exist only with a base mesh, one per spawn position.
    if (i < 0 || static_cast<std::size_t>(i) >= actualSpawnVFX.size() || !actualSpawnVFX[static_cast<std::size_t>(i)]) return;
    engine::GameObject& vfx = *actualSpawnVFX[static_cast<std::size_t>(i)];
    vfx.setActive(true);
    if (auto* particles = vfx.getComponentInChildren<engine::ParticleSystem>()) particles->play();
}

void PrItemsSpawner::reflect(engine::TypeBuilder<PrItemsSpawner>& t) {
    t.field("items", &PrItemsSpawner::items);
    t.field("spawnPositions", &PrItemsSpawner::spawnPositions);
    t.field("spawnedItem", &PrItemsSpawner::spawnedItem);
    t.field("settings", &PrItemsSpawner::settings);
    t.field("weaponNames", &PrItemsSpawner::weaponNames);
    t.field("spawnOnce", &PrItemsSpawner::spawnOnce);
    t.field("timeAfterRespawn", &PrItemsSpawner::timeAfterRespawn);
    t.field("timer", &PrItemsSpawner::timer);
    t.field("baseMesh", &PrItemsSpawner::baseMesh);
    t.field("spawnVFX", &PrItemsSpawner::spawnVFX);
    t.field("actualSpawnVFX", &PrItemsSpawner::actualSpawnVFX);
    // Called by name, this skips the checks in update: it adds an item even while one is present,
    // and spawnedItem then follows the newer one.
    t.operation("SpawnItem", &PrItemsSpawner::SpawnItem);
    t.operation("PlayVFX", &PrItemsSpawner::PlayVFX);
}
