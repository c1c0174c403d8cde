/*
 * Creates enemies in timed cycles or singly on request, places them around the spawner and
 * prepares their AI. While the spawner is enabled and below its total, each frame first runs down
 * the start delay, then a cycle timer that ends in SpawnEnemy. Both the cycle and
 * SurvivalSpawnEnemy go through createEnemy, but only the cycle counts its enemies towards the
 * limits. EnemyDead has to be called for each death to free places for later cycles. start must
 * have run before any spawn, since createEnemy files the enemy under the parent object made there.
 */
#include "game/enemies/enemy_spawner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "game/data/messages.h"
#include "game/enemies/enemy_ai.h"

void PrEnemySpawner::start() {
    // An empty list or an empty first slot gives an empty name part: a spawner called Gate gets
    // Gate-_ROOT, and with a template called Wolf it gets Gate-Wolf_ROOT.
    const std::string first = Enemy.empty() || !Enemy.front() ? std::string() : Enemy.front()->name();
    engine::GameObject& parent = world().createObject(gameObject().name() + "-" + first + "_ROOT");
    parent.transform().setPosition(transform().position());
    parent.transform().setRotation(transform().rotation());
    parent.transform().setParent(&transform(), true);
    EnemyParent = &parent;
}

void PrEnemySpawner::update() {
    if (TotalSpawned >= MaxCount || !SpawnerEnabled) return;
    // The frame that uses up the delay still returns, so the cycle timer starts on the next one: a
    // delay of 2 and a rate of 1 put the first cycle about 3 seconds in.
    if (SpawnStartDelay > 0) {
        SpawnStartDelay -= deltaTime();
        return;
    }
    SpawnTimer += deltaTime();
    if (SpawnTimer >= SpawnRate) SpawnEnemy();
}

void PrEnemySpawner::SpawnEnemy() {
    log().info("非生存");
    // The wave limit is tested once, before the batch, and a batch that starts is finished whole.
    // With waveCount 3 and 3 alive, cycles create nothing until EnemyDead lowers the count to 2.
    if (actualWaveCount < waveCount && SpawnPerCycle >= 1 && !Enemy.empty()) {
        for (int i = 0; i < SpawnPerCycle; ++i) {
            if (Enemy.size() <= 1) {
                actualEnemy = 0;
            } else {
                SetRandomEnemy();
            }
            createEnemy(*Enemy.at(static_cast<std::size_t>(actualEnemy)));
            ++TotalSpawned;
            ++actualWaveCount;
        }
    }
    // Reached even when the cycle created nothing, so the next try waits a new interval; with an
    // acceleration of 0.1 the intervals run 1, 0.9, 0.8.
    SpawnTimer = 0;
    SpawnRate -= SpawnRateAcceleration;
}

void PrEnemySpawner::SurvivalSpawnEnemy(engine::GameObject* enemyToSpawn) {
    log().info("生存");
    if (!enemyToSpawn) engine::throwMissingReference(typeid(engine::GameObject));
    createEnemy(*enemyToSpawn);
    for (engine::GameObject* ally : world().findGameObjectsWithTag("AIPlayer")) ally->sendMessage(kFindPlayers);
}

void PrEnemySpawner::EnemyDead() {
    ++TotalSpawnedDead;
    --actualWaveCount;
    if (TotalSpawnedDead == MaxCount) SpawnerEnabled = false;
}

void PrEnemySpawner::SetRandomEnemy() { actualEnemy = world().random().index(static_cast<int>(Enemy.size())); }

// Picks a point on the rim, not inside: angle 0 gives +z, 90 degrees gives +x, and the height
// stays that of the center.
engine::Vector3 PrEnemySpawner::RandomCircle(const engine::Vector3& center, float radius) {
    const float angle = world().random().range(0.0f, 360.0f) * engine::mathf::Deg2Rad;
    return center + engine::Vector3{radius * std::sin(angle), 0, radius * std::cos(angle)};
}

PrEnemySpawner::Placement PrEnemySpawner::spawnPlacement() {
    const engine::Vector3 center = transform().position();
    if (!spawnInCircle) {
        // Two independent draws fill a square, so with a radius of 1 a corner lies about 1.41
        // away.
        const float rx = world().random().range(-SpawnerRadius, SpawnerRadius);
        const float rz = world().random().range(-SpawnerRadius, SpawnerRadius);
        return {center + engine::Vector3{rx, 0.1f, rz}, transform().rotation()};
    }
    const engine::Vector3 position = RandomCircle(center, SpawnerRadius);
    const engine::Vector3 toCenter = center - position;
    // A zero radius leaves no direction to face: keep the spawner's own.
    const engine::Quaternion rotation =
        toCenter.sqrMagnitude() > 0 ? engine::Quaternion::lookRotation(toCenter) : transform().rotation();
    return {position, rotation};
}

engine::GameObject& PrEnemySpawner::createEnemy(const engine::GameObject& enemyTemplate) {
    Placement placement = spawnPlacement();
    engine::GameObject& enemy = world().instantiate(enemyTemplate, placement.position, placement.rotation);
    enemy.setName(enemyTemplate.name() + "_" + std::to_string(TotalSpawned));

    if (auto* ai = enemy.getComponentInChildren<PrEnemyAI>(true)) {
        if (EnemyPatrolRoute) ai->waypointRoute = EnemyPatrolRoute;
        if (SearchPlayerAfterSpawn) {
            ai->FindPlayers();
            ai->lookForPlayer = true;
        }
        if (towerDefenseAI) {
            ai->towerDefenseAI = true;
            if (towerDefenseTarget) ai->towerDefenseTarget = towerDefenseTarget;
        }
        // Comes after the route is assigned and before ai->waypoints is read below, so the start
        // point is drawn from the list this call leaves behind.
        ai->SetWaypoints();
        // The last waypoint is never a start; a route without points keeps the spawn position.
        if (EnemyPatrolRoute && startInRandomWaypoint && !ai->waypoints.empty()) {
            // Four waypoints make index(3), which draws 0 to 2; a single one would make index(0),
            // so max lifts it to 1 and the draw gives 0.
            const int last = std::max(static_cast<int>(ai->waypoints.size()) - 1, 1);
            const auto& waypoint = ai->waypoints.at(static_cast<std::size_t>(world().random().index(last)));
            if (waypoint) placement.position = waypoint->position();
        }
    }
    enemy.transform().setParent(&EnemyParent->transform(), true);
    // Set again because the waypoint choice may have replaced the position used when the enemy was
    // instantiated.
    enemy.transform().setPosition(placement.position);
    return enemy;
}

void PrEnemySpawner::reflect(engine::TypeBuilder<PrEnemySpawner>& t) {
    t.field("Enemy", &PrEnemySpawner::Enemy);
    t.field("actualEnemy", &PrEnemySpawner::actualEnemy);
    t.field("EnemyParent", &PrEnemySpawner::EnemyParent);
    t.field("EnemyPatrolRoute", &PrEnemySpawner::EnemyPatrolRoute);
    t.field("startInRandomWaypoint", &PrEnemySpawner::startInRandomWaypoint);
    t.field("SearchPlayerAfterSpawn", &PrEnemySpawner::SearchPlayerAfterSpawn);
    t.field("towerDefenseAI", &PrEnemySpawner::towerDefenseAI);
    t.field("towerDefenseTarget", &PrEnemySpawner::towerDefenseTarget);
    t.field("SpawnerRadius", &PrEnemySpawner::SpawnerRadius);
    t.field("spawnInCircle", &PrEnemySpawner::spawnInCircle);
    t.field("SpawnPerCycle", &PrEnemySpawner::SpawnPerCycle);
    t.field("waveCount", &PrEnemySpawner::waveCount);
    t.field("actualWaveCount", &PrEnemySpawner::actualWaveCount);
    t.field("MaxCount", &PrEnemySpawner::MaxCount);
    t.field("SpawnerEnabled", &PrEnemySpawner::SpawnerEnabled);
    t.field("SpawnRate", &PrEnemySpawner::SpawnRate);
    t.field("SpawnRateAcceleration", &PrEnemySpawner::SpawnRateAcceleration);
    t.field("SpawnStartDelay", &PrEnemySpawner::SpawnStartDelay);
    t.field("SpawnTimer", &PrEnemySpawner::SpawnTimer);
    t.field("TotalSpawned", &PrEnemySpawner::TotalSpawned);
    t.field("TotalSpawnedDead", &PrEnemySpawner::TotalSpawnedDead);
    t.field("AreaMesh", &PrEnemySpawner::AreaMesh);
    t.field("IconMesh", &PrEnemySpawner::IconMesh);
    t.operation("SpawnEnemy", &PrEnemySpawner::SpawnEnemy);
    t.operation("SurvivalSpawnEnemy", &PrEnemySpawner::SurvivalSpawnEnemy);
    t.operation("EnemyDead", &PrEnemySpawner::EnemyDead);
    t.operation("SetRandomEnemy", &PrEnemySpawner::SetRandomEnemy);
}
