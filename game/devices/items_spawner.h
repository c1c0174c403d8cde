#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "game/data/settings.h"

// Places one pickup at a time on one of its spawn positions (or on itself), hands it the pickup
// settings and weapon names, and creates the next one a fixed time after the last was collected.
struct PrItemsSpawner : engine::Component {
    std::vector<engine::Ref<engine::GameObject>> items;
    std::vector<engine::Ref<engine::Transform>> spawnPositions;
    engine::Ref<engine::GameObject> spawnedItem;
    engine::Ref<PrPlayerSettings> settings;
    std::vector<std::string> weaponNames;
    bool spawnOnce = false;
    float timeAfterRespawn = 10;
    float timer = 0;
    engine::Ref<engine::GameObject> baseMesh;
    engine::Ref<engine::GameObject> spawnVFX;
    std::vector<engine::Ref<engine::GameObject>> actualSpawnVFX;

    void start() override;
    void update() override;
    void SpawnItem();
    void PlayVFX(int i);

    static void reflect(engine::TypeBuilder<PrItemsSpawner>& t);
};
