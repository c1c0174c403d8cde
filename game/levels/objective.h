#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/render/mesh.h"
#include "game/devices/pickup_object.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/enemy_spawner.h"

struct PrObjectivesManager;

// One mission objective: reach a place, kill enemies, destroy or collect targets, or hold a zone.
// Its targets are placed under it while it runs so that what they send upwards on death,
// destruction or pickup reaches it.
struct PrObjective : engine::Component {
    enum class objectives { Reach = 0, Kill = 1, Destroy = 2, Collect = 3, Wait = 4 };

    std::string missionTitle;
    std::string missionDescription;
    std::string missionCompleteText;
    bool isImportant = true;
    bool objectiveActive = false;
    float timeBeforeStarts = 3;
    objectives ObjectiveType = objectives::Reach;
    bool useTimeLimit = false;
    bool reachedTimeLimit = false;
    float timeLimit = 10;
    float actualTimeLimit = 0;
    bool usePlayerCompass = true;
    engine::Ref<PrObjectivesManager> objectivesManager;
    engine::Ref<engine::GameObject> reachTarget;
    std::vector<engine::Ref<PrEnemySpawner>> enemySpawners;
    std::vector<engine::Ref<PrEnemyAI>> enemies;
    int enemiesToKill = 0;
    int actualEnemiesKilled = 0;
    std::vector<engine::Ref<PrDestroyableActor>> detroyableTargets;
    int actorsToDestroy = 0;
    int actualActorsDestroyed = 0;
    std::vector<engine::Ref<PrPickupObject>> pickupableObjects;
    int actorsToPickup = 0;
    int actualPickups = 0;
    engine::Ref<engine::GameObject> resistZone;
    engine::Color color = engine::Color::white();
    engine::Ref<engine::Mesh> targetMesh;

    void start() override;
    void update() override;
    void ActivateObjective();
    void ObjComplete(bool isComplete);
    void EnemyDead();
    void ActorDestroyed();
    void CollectablePickup();
    void ActivateCompass();
    std::string floatToTimerString(float timer) const;

    static void reflect(engine::TypeBuilder<PrObjective>& t);

private:
    // The scene's manager, found when first needed: an objective that completes as it opens does so
    // before its own start has run.
    PrObjectivesManager* manager();
    void adopt(engine::GameObject& target);
    void release(engine::GameObject& target);
    void activateKill();
    void activateDestroy();
    void activateCollect();
    void activateWait();
    void countTowards(int count, int target, bool pointCompass);
};
