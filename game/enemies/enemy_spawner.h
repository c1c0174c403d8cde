#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/render/mesh.h"
#include "game/enemies/waypoints_route.h"

// Creates enemies from templates around itself: a number per cycle at a rate that may speed up,
// up to a total and with a limit on how many of its enemies live at once; survival play switches
// its own timing off and asks it for single enemies instead.
struct PrEnemySpawner : engine::Component {
    std::vector<engine::Ref<engine::GameObject>> Enemy;
    int actualEnemy = 0;
    engine::Ref<engine::GameObject> EnemyParent;
    engine::Ref<PrWaypointsRoute> EnemyPatrolRoute;
    bool startInRandomWaypoint = false;
    bool SearchPlayerAfterSpawn = false;
    bool towerDefenseAI = false;
    engine::Ref<engine::Transform> towerDefenseTarget;
    float SpawnerRadius = 1;
    bool spawnInCircle = false;
    int SpawnPerCycle = 1;
    int waveCount = 1;
    int actualWaveCount = 0;
    int MaxCount = 0;
    bool SpawnerEnabled = true;
    float SpawnRate = 1;
    float SpawnRateAcceleration = 0;
    float SpawnStartDelay = 0;
    float SpawnTimer = 0;
    int TotalSpawned = 0;
    int TotalSpawnedDead = 0;
    engine::Ref<engine::Mesh> AreaMesh;
    engine::Ref<engine::Mesh> IconMesh;

    void start() override;
    void update() override;
    void SpawnEnemy();
    void SurvivalSpawnEnemy(engine::GameObject* enemyToSpawn);
    void EnemyDead();
    void SetRandomEnemy();
    engine::Vector3 RandomCircle(const engine::Vector3& center, float radius);

    static void reflect(engine::TypeBuilder<PrEnemySpawner>& t);

private:
    struct Placement {
        engine::Vector3 position;
        engine::Quaternion rotation;
    };
    Placement spawnPlacement();
    // Creates one enemy from `enemyTemplate`, hands it route, flags and target, and files it under
    // EnemyParent; the name's number is the spawner's count of its own cycles.
    engine::GameObject& createEnemy(const engine::GameObject& enemyTemplate);
};
