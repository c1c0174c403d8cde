/*
 * Runs one objective from opening to end. ActivateObjective marks it active, gathers and counts
 * its targets by type and starts the time limit; each later report of a kill, destruction or
 * pickup raises a counter that countTowards compares with the total. Reaching the total, running
 * out of time or having nothing to kill, destroy or collect leads to ObjComplete, which tells the
 * manager. Reach and Wait leave the detection to PrReachTarget.
 */
#include "game/levels/objective.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/combat/char_inventory.h"
#include "game/data/utils.h"
#include "game/levels/game_setup.h"
#include "game/levels/objectives_manager.h"
#include "game/levels/reach_target.h"

void PrObjective::start() {
    if (PrObjectivesManager* m = manager()) transform().setParent(&m->transform());
}

// A hold objective's countdown belongs to its zone and is merely shown here; the other types count
// actualTimeLimit down themselves and fail when it runs out.
void PrObjective::update() {
    if (!useTimeLimit || reachedTimeLimit) return;
    PrObjectivesManager* m = manager();
    if (ObjectiveType == objectives::Wait) {
        if (!resistZone) return;
        if (auto* zone = resistZone->getComponent<PrReachTarget>(); zone && m) {
            // The zone's last step can leave its timer just under zero, say 0.01 - 0.02 = -0.01,
            // so the sign is dropped before display.
            m->showTimer(floatToTimerString(std::fabs(zone->actualTimer)));
        }
        return;
    }
    if (actualTimeLimit > 0) actualTimeLimit -= deltaTime();
    // Tested after the subtraction, so the frame that crosses zero also ends the objective: 0.01
    // left and a 0.02 step give -0.01, which is set to 0. reachedTimeLimit keeps later frames from
    // getting this far.
    if (actualTimeLimit <= 0) {
        reachedTimeLimit = true;
        actualTimeLimit = 0;
        if (m) m->showTimer(floatToTimerString(0));
        ObjComplete(false);
        return;
    }
    if (m) m->showTimer(floatToTimerString(std::fabs(actualTimeLimit)));
}

void PrObjective::ActivateObjective() {
    log().info("Objective activated " + gameObject().name());
    // This comes before the switch because an activate helper that finds no targets calls
    // ObjComplete at once, and ObjComplete returns early while the flag is false.
    objectiveActive = true;
    if (usePlayerCompass) ActivateCompass();
    switch (ObjectiveType) {
        case objectives::Kill: activateKill(); break;
        case objectives::Destroy: activateDestroy(); break;
        case objectives::Collect: activateCollect(); break;
        case objectives::Wait: activateWait(); break;
        case objectives::Reach: break;
    }
    if (useTimeLimit) {
        reachedTimeLimit = false;
        actualTimeLimit = timeLimit;
    }
}

// Adds up the kills still owed: a spawner with MaxCount 10 and TotalSpawnedDead 4 adds 6, and two
// listed enemies that are not dead add 2, which makes 8 from a start of 0. Null entries and dead
// enemies are passed over. A total of 0 completes the objective here, as no death would arrive to
// do it.
void PrObjective::activateKill() {
    for (const auto& spawner : enemySpawners) {
        if (!spawner) continue;
        adopt(spawner->gameObject());
        enemiesToKill += spawner->MaxCount - spawner->TotalSpawnedDead;
    }
    for (const auto& enemy : enemies) {
        if (!enemy || enemy->actualState == AIState::Dead) continue;
        log().info(enemy->gameObject().name());
        adopt(enemy->gameObject());
        ++enemiesToKill;
    }
    log().info(std::to_string(enemiesToKill));
    if (enemiesToKill == 0) {
        log().warning("No Enemies assigned to Kill");
        ObjComplete(true);
    }
}

// An empty list and a list of nothing but nulls both complete at once, since there is no target to
// report its destruction. Completion does not turn Destroyable off again.
void PrObjective::activateDestroy() {
    if (detroyableTargets.empty()) {
        log().warning("No Targets Assigned");
        ObjComplete(true);
        return;
    }
    for (const auto& target : detroyableTargets) {
        if (!target) continue;
        target->Destroyable = true;
        adopt(target->gameObject());
        ++actorsToDestroy;
    }
    if (actorsToDestroy == 0) {
        log().warning("All targets are null");
        ObjComplete(true);
        return;
    }
    log().info(std::to_string(actorsToDestroy));
}

void PrObjective::activateCollect() {
    if (pickupableObjects.empty()) {
        log().warning("No Targets Assigned");
        ObjComplete(true);
        return;
    }
    for (const auto& item : pickupableObjects) {
        if (!item) continue;
        log().info(item->gameObject().name());
        adopt(item->gameObject());
        ++actorsToPickup;
    }
    if (actorsToPickup == 0) {
        log().warning("All targets are null");
        ObjComplete(true);
        return;
    }
    log().info(std::to_string(actorsToPickup));
}

void PrObjective::activateWait() {
    if (!resistZone) return;
    adopt(*resistZone);
    // update skips objectives without a time limit, so this must be on for the zone's timer to be
    // shown.
    useTimeLimit = true;
    if (auto* zone = resistZone->getComponent<PrReachTarget>()) {
        // The flag makes the zone count down instead of completing on entry, and timeLimit becomes
        // the time to hold it.
        zone->isResistZone = true;
        zone->actualTimer = timeLimit;
        PrObjectivesManager* m = manager();
        // The setup is looked for on the manager's own object; without one the zone keeps the
        // totalPlayers it already has.
        if (auto* setup = m ? m->getComponent<PrGameSetup>() : nullptr) zone->totalPlayers = setup->actualPlayerCount;
    }
    log().info(resistZone->name());
}

// Once this has finished, further reports are ignored until the next activation. After a success,
// kill and destroy targets are moved out from under this object, which the manager has just
// deactivated; after a failure they stay where they are.
void PrObjective::ObjComplete(bool isComplete) {
    if (!objectiveActive) return;
    if (PrObjectivesManager* m = manager()) m->ObjectiveComplete(gameObject().name(), isComplete);
    if (isComplete) {
        if (ObjectiveType == objectives::Destroy) {
            for (const auto& target : detroyableTargets) {
                if (target) release(target->gameObject());
            }
        } else if (ObjectiveType == objectives::Kill) {
            for (const auto& spawner : enemySpawners) {
                if (spawner) release(spawner->gameObject());
            }
            for (const auto& enemy : enemies) {
                if (enemy) release(enemy->gameObject());
            }
        }
    }
    objectiveActive = false;
}

void PrObjective::EnemyDead() {
    ++actualEnemiesKilled;
    countTowards(actualEnemiesKilled, enemiesToKill, false);
}

void PrObjective::ActorDestroyed() {
    log().info("Actor Detroyed");
    ++actualActorsDestroyed;
    countTowards(actualActorsDestroyed, actorsToDestroy, true);
}

void PrObjective::CollectablePickup() {
    ++actualPickups;
    log().info("actual pickups " + std::to_string(actualPickups));
    countTowards(actualPickups, actorsToPickup, true);
}

// Compares with >= so that a count past the total still completes. With a target of 3, the second
// report can refresh the compass and the third completes the objective.
void PrObjective::countTowards(int count, int target, bool pointCompass) {
    if (count >= target) {
        ObjComplete(true);
    } else if (pointCompass && usePlayerCompass) {
        ActivateCompass();
    }
}

void PrObjective::ActivateCompass() {
    for (engine::GameObject* player : world().findGameObjectsWithTag("Player")) {
        auto* inventory = player->getComponent<PrTopDownCharInventory>();
        if (!inventory) continue;
        switch (ObjectiveType) {
            case objectives::Reach: inventory->ActivateCompass(reachTarget.get()); break;
            case objectives::Destroy:
                // The size counts null entries too, so a list of three gives the compass no target
                // even when one is left.
                if (detroyableTargets.size() == 1 && detroyableTargets[0])
                    inventory->ActivateCompass(&detroyableTargets[0]->gameObject());
                break;
            case objectives::Collect:
                // Each non-null item is passed on in list order, so the last one listed is the
                // final call the inventory gets.
                for (const auto& item : pickupableObjects) {
                    if (!item) continue;
                    log().info("A name " + item->gameObject().name());
                    inventory->ActivateCompass(&item->gameObject());
                }
                break;
            case objectives::Kill:
            case objectives::Wait: break;
        }
    }
}

std::string PrObjective::floatToTimerString(float timer) const { return PrUtils::floatToTimerString(timer); }

// The result is kept once found; until then each call searches again and may return null, so
// callers check it.
PrObjectivesManager* PrObjective::manager() {
    if (!objectivesManager) objectivesManager = world().findObjectOfType<PrObjectivesManager>();
    return objectivesManager.get();
}

void PrObjective::adopt(engine::GameObject& target) { target.transform().setParent(&transform()); }

// The target goes to this objective's own parent, not back to the parent it had before adopt.
void PrObjective::release(engine::GameObject& target) { target.transform().setParent(transform().parent()); }

void PrObjective::reflect(engine::TypeBuilder<PrObjective>& t) {
    t.field("missionTitle", &PrObjective::missionTitle);
    t.field("missionDescription", &PrObjective::missionDescription);
    t.field("missionCompleteText", &PrObjective::missionCompleteText);
    t.field("isImportant", &PrObjective::isImportant);
    t.field("objectiveActive", &PrObjective::objectiveActive);
    t.field("timeBeforeStarts", &PrObjective::timeBeforeStarts);
    t.field("ObjectiveType", &PrObjective::ObjectiveType);
    t.field("useTimeLimit", &PrObjective::useTimeLimit);
    t.field("reachedTimeLimit", &PrObjective::reachedTimeLimit);
    t.field("timeLimit", &PrObjective::timeLimit);
    t.field("actualTimeLimit", &PrObjective::actualTimeLimit);
    t.field("usePlayerCompass", &PrObjective::usePlayerCompass);
    t.field("objectivesManager", &PrObjective::objectivesManager);
    t.field("reachTarget", &PrObjective::reachTarget);
    t.field("enemySpawners", &PrObjective::enemySpawners);
    t.field("enemies", &PrObjective::enemies);
    t.field("enemiesToKill", &PrObjective::enemiesToKill);
    t.field("actualEnemiesKilled", &PrObjective::actualEnemiesKilled);
    t.field("detroyableTargets", &PrObjective::detroyableTargets);
    t.field("actorsToDestroy", &PrObjective::actorsToDestroy);
    t.field("actualActorsDestroyed", &PrObjective::actualActorsDestroyed);
    t.field("pickupableObjects", &PrObjective::pickupableObjects);
    t.field("actorsToPickup", &PrObjective::actorsToPickup);
    t.field("actualPickups", &PrObjective::actualPickups);
    t.field("resistZone", &PrObjective::resistZone);
    t.field("color", &PrObjective::color);
    t.field("targetMesh", &PrObjective::targetMesh);
    t.operation("ActivateObjective", &PrObjective::ActivateObjective);
    t.operation("ObjComplete", &PrObjective::ObjComplete);
    t.operation("EnemyDead", &PrObjective::EnemyDead);
    t.operation("ActorDestroyed", &PrObjective::ActorDestroyed);
    t.operation("CollectablePickup", &PrObjective::CollectablePickup);
    t.operation("ActivateCompass", &PrObjective::ActivateCompass);
}
