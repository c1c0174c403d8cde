// The enemy AI's start-up, per-frame order, state decision and per-state behaviour, waypoints,
// movement and rotation, the stop command and the debug label.
#include <cmath>
#include <cstdio>

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/math/mathf.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigidbody.h"
#include "game/enemies/enemy_ai.h"
#include "game/fx/character_ragdoll.h"

namespace {

// Lifts a position to the height used for looking and aiming, 1.6 above the origin of the
// transform.
const engine::Vector3 kAimRaise{0, 1.6f, 0};

// In the default rounding mode halves go to the even neighbour: 2.5 shows as 2 and 3.5 as 4.
std::string rounded(float value) { return std::to_string(static_cast<int>(std::nearbyint(value))); }

// A number as the label shows it: no trailing zeros.
std::string number(float value) {
    // "%g" prints at most six significant digits, which fits easily in 32 characters; 3.50 becomes
    // "3.5".
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// The order matters: the route must be read before the first waiting time is drawn, and the agent
// fetched before a waypoint is sent to it, since SetWaypoint does nothing with a null agent.
void PrEnemyAI::start() {
    if (DebugText && !DebugOn) DebugText->setEnabled(false);
    SetWaypoints();
    agent = getComponent<engine::NavMeshAgent>();
    if (spawnFX) world().instantiate(*spawnFX, transform().position(), engine::Quaternion::identity());
    // The agent moves the enemy: its body follows the transform instead of fighting it.
    if (auto* body = getComponent<engine::Rigidbody>()) {
        body->setFreezeRotation(true);
        body->setIsKinematic(true);
    }
    // Falls back to the enemy's own transform, so actualSensorTrans is set even without a separate
    // eye object.
    actualSensorTrans = eyesAndEarTransform ? eyesAndEarTransform.get() : &transform();
    actualSensorPos = actualSensorTrans->position();
    actualforgetPlayerTimer = forgetPlayerTimer;
    SetTimeToWait();
    Audio = getComponent<engine::AudioSource>();
    if (friendlyAI) {
        // This tag is what the loop at the end of start searches for when another enemy appears.
        gameObject().setTag("AIPlayer");
        team = 0;
    }
    FindPlayers();
    enemyAnimator = getComponent<engine::Animator>();
    // Tower-defence enemies skip GetCLoserWaypoint, so this is their first goal: waypoint 0
    // exactly, without the random offset later goals get.
    if (!waypoints.empty() && waypoints[0]) finalGoal = waypoints[0]->position();
    InstantiateWeapon();
    if (lookForPlayer && !towerDefenseAI) CheckPlayerVisibility(360);
    // Keeps the animation from moving the transform itself; onAnimatorMove hands its motion to the
    // agent instead.
    if (useRootmotion && enemyAnimator) enemyAnimator->applyRootMotion = false;
    // Added only when missing, so a ragdoll already set up on the object is kept.
    if (!getComponent<PrCharacterRagdoll>()) gameObject().addComponent<PrCharacterRagdoll>();
    createEffects();
    if (agent) agent->setEnabled(true);
    if (!towerDefenseAI) GetCLoserWaypoint();
    // Friendly fighters already in the world repeat their search now that this enemy exists. It
    // skips itself, having searched above.
    for (engine::GameObject* ally : world().findGameObjectsWithTag("AIPlayer")) {
        if (ally == &gameObject()) continue;
        if (auto* ai = ally->getComponent<PrEnemyAI>()) ai->FindPlayers();
    }
}

// SetState comes before ApplyState so that the behaviour uses this frame's state and distances.
// ApplyRotation comes after both because LookToTarget may have tilted the body. Once stopPlaying
// is set, none of it runs.
void PrEnemyAI::update() {
    if (stopPlaying) return;
    UpdateRenderers();
    UpdateInput();
    SetState();
    ApplyState();
    ApplyRotation();
    ApplyTemperature();
    SetDebug();
}

// Does not test stopPlaying, so a locked rotation holds even after StopAllActivities.
void PrEnemyAI::lateUpdate() {
    if (lockRotation) transform().setEulerAngles(lockedRotDir);
}

void PrEnemyAI::onAnimatorMove() {
    if (!agent || !useRootmotion || !enemyAnimator) return;
    // Turns the distance the animation covered this frame into a speed: 0.05 units in 0.02 s is
    // 2.5 units per second.
    agent->setVelocity(enemyAnimator->deltaPosition() / deltaTime());
}

// A route replaces both the waypoints and the waiting time. Without one a patrolling enemy has
// nowhere to walk and starts in FriendlyFollow, though SetState may choose another state on the
// next update.
void PrEnemyAI::SetWaypoints() {
    if (waypointRoute) {
        waypoints = waypointRoute->waypoints;
        timeToWait = waypointRoute->timeToWait;
    } else if (actualState == AIState::Patrol) {
        actualState = AIState::FriendlyFollow;
    }
}

void PrEnemyAI::SetTimeToWait() {
    // Varies the wait by up to three quarters either way: a timeToWait of 4 gives something from 1
    // to 7, so enemies on the same route drift out of step.
    actualTimeToWait = timeToWait + world().random().range(-0.75f * timeToWait, 0.75f * timeToWait);
}

// Finds the nearest waypoint and then lets ChangeWaytpoint step on from it. On a looping route
// with the nearest point at index 2 of 5, the enemy sets off for index 3. Empty entries are
// skipped, and points farther than 999 do not count.
void PrEnemyAI::GetCLoserWaypoint() {
    if (waypoints.empty()) return;
    float best = 999;
    bool found = false;
    const engine::Vector3 here = transform().position();
    for (int i = 0; i < static_cast<int>(waypoints.size()); ++i) {
        if (!waypoints[i]) continue;
        const float d = engine::Vector3::distance(here, waypoints[i]->position());
        // On equal distances the later waypoint wins.
        if (d <= best) {
            best = d;
            actualWaypoint = i;
            found = true;
        }
    }
    // When no point was close enough, the first waypoint is used without stepping on. The early
    // return above guarantees that index 0 exists.
    if (found) {
        ChangeWaytpoint();
    } else if (waypoints[0]) {
        SetWaypoint(waypoints[0]->position());
    }
}

// Chooses the next index, draws a new waiting time and sends the agent off. With three points a
// loop runs 0, 1, 2, 0 and ping-pong runs 0, 1, 2, 1, 0, 1; tower defence runs 0, 1, 2 and then
// sets pathEnded.
void PrEnemyAI::ChangeWaytpoint() {
    waiting = false;
    const int last = static_cast<int>(waypoints.size()) - 1;
    if (last < 0) return;
    if (towerDefenseAI) {
        if (actualWaypoint < last) {
            ++actualWaypoint;
        } else {
            // The index stays on the last point, which ApplyState tests together with pathEnded
            // before it turns to the tower.
            pathEnded = true;
        }
    } else if (!waypointPingPong) {
        actualWaypoint = actualWaypoint >= last ? 0 : actualWaypoint + 1;
    } else if (last == 0) {
        // A single point has nowhere to turn back to.
        actualWaypoint = 0;
    } else if (!inverseDirection) {
        if (actualWaypoint >= last) {
            inverseDirection = true;
            --actualWaypoint;
        } else {
            ++actualWaypoint;
        }
    } else {
        if (actualWaypoint <= 0) {
            inverseDirection = false;
            // Index 1 exists here because routes with a single point were handled above.
            actualWaypoint = 1;
        } else {
            --actualWaypoint;
        }
    }
    waitTimer = 0;
    SetTimeToWait();
    if (waypoints[actualWaypoint]) SetWaypoint(waypoints[actualWaypoint]->position());
}

// The goal is stored in finalGoal as well as sent to the agent. Patrol later passes finalGoal to
// MoveForward, which finds it unchanged and does not ask for the path again.
void PrEnemyAI::SetWaypoint(engine::Vector3 Pos) {
    SetRandomPosVar(Pos);
    if (agent) agent->setDestination(finalGoal);
}

// Shifts the goal on x and z only, leaving its height alone. Each axis is drawn separately, so the
// area is a square: with an accuracy of 1 the goal can lie about 1.41 from the waypoint.
void PrEnemyAI::SetRandomPosVar(engine::Vector3 goal) {
    engine::Random& random = world().random();
    const float rx = random.range(-randomWaypointAccuracy, randomWaypointAccuracy);
    const float rz = random.range(-randomWaypointAccuracy, randomWaypointAccuracy);
    finalGoal = goal + engine::Vector3(rx, 0, rz);
}

void PrEnemyAI::MoveForward(float speed, engine::Vector3 goal) {
    // Asking again for the destination the agent already has would only search the same path again.
    if (agent && agent->destination() != goal) agent->setDestination(goal);
    if (useRootmotion) {
        setSpeed(speed, 0.4f);
        if (useTemperature && temperature <= 1 && enemyAnimator) {
            enemyAnimator->setFloat("Temperature", engine::mathf::clamp(temperature, 0.0f, onFireSpeedFactor));
        }
    } else if (!useTemperature) {
        // The agent runs 0.8 faster than the value given to the animator; the branch below uses
        // the same margin.
        if (agent) agent->speed = speed + 0.8f;
        setSpeed(speed, 0.25f);
    } else if (temperature <= 1) {
        // Cold slows the agent all the way to a halt, while the animator's speed drops no lower
        // than half. With speed 2 and temperature 0.25 the agent gets 2.8 * 0.25 = 0.7 and the
        // animator 2 * 0.5 = 1.
        if (agent) agent->speed = (speed + 0.8f) * engine::mathf::clamp01(temperature);
        setSpeed(speed * engine::mathf::clamp(temperature, 0.5f, 1.0f), 0.25f);
        if (enemyAnimator) enemyAnimator->setFloat("Temperature", engine::mathf::clamp01(temperature));
    } else if (enemyAnimator) {
        enemyAnimator->setFloat("Temperature", 1);
    }
}

void PrEnemyAI::StopMovement() {
    if (!agent) return;
    if (towerDefenseAI) {
        // Zero means that no place is held yet. The first call stores the current position and
        // later calls put the enemy back there, so others cannot push it away from the tower.
        // ApplyState clears it when the enemy has to walk again.
        if (attackPos == engine::Vector3::zero()) attackPos = transform().position();
        transform().setPosition(attackPos);
        agent->setVelocity(engine::Vector3::zero());
        if (enemyAnimator) enemyAnimator->setFloat("Speed", 0);
    } else {
        agent->setVelocity(engine::Vector3::zero());
        setSpeed(0, 0.5f);
    }
}

void PrEnemyAI::LookToTarget(engine::Vector3 target) {
    const engine::Vector3 direction = target - transform().position();
    // A target at the enemy's own position gives no direction to turn to.
    if (direction.sqrMagnitude() < 1e-8f) return;
    const engine::Quaternion goal = engine::Quaternion::lookRotation(direction);
    // Temperature scales the turn: at 0.5 each call turns half as far as at 1, and at 0 the enemy
    // does not turn at all.
    transform().setRotation(
        engine::Quaternion::slerp(transform().rotation(), goal, rotationSpeed * engine::mathf::clamp01(temperature)));
}

void PrEnemyAI::ApplyRotation() {
    // Keeps only the turn about the vertical axis, removing the tilt LookToTarget adds when the
    // target stands higher or lower.
    transform().setLocalEulerAngles({0, transform().localEulerAngles().y, 0});
    // An almost frozen enemy must not be turned by its agent either.
    if (agent) agent->updateRotation = !(useTemperature && temperature < 0.05f);
}

// Checks run from strongest to weakest: death, tower defence, then friendly or hostile behaviour.
// Several paths return early, and those that assign no state leave the one from the frame before.
void PrEnemyAI::SetState() {
    if (Health <= 0 || dead) {
        actualState = AIState::Dead;
        // The countdown runs only while dead, and only if bodies are to be removed; otherwise the
        // body stays.
        if (destroyDeadBody) {
            destroyDeadBodyTimer -= deltaTime();
            if (destroyDeadBodyTimer <= 0) destroy(&gameObject());
        }
        return;
    }
    actualSensorPos = eyesAndEarTransform ? actualSensorTrans->position() : transform().position() + kAimRaise;

    if (towerDefenseAI) {
        actualState = AIState::TowerDefensePath;
        // Without a target the distance is 0, so at the end of the path ApplyState stops the enemy
        // instead of walking it towards nothing.
        playerActualDistance = towerDefenseTarget
                                   ? engine::Vector3::distance(actualSensorPos, towerDefenseTarget->position() + kAimRaise)
                                   : 0;
        return;
    }
    if (friendlyAI) {
        GetClosestPlayer();
        GetClosestFriends();
        if (closestFriend) {
            closestFriendDistance = engine::Vector3::distance(transform().position(), closestFriend->transform().position());
        }
        if (!playerTransform) {
            actualState = AIState::FriendlyFollow;
            return;
        }
    } else {
        // Counted down before the early return below, so an alarm fades even while there is nobody
        // to attack.
        if (actualAlarmedTimer > 0) actualAlarmedTimer -= deltaTime();
        if (play.empty() || Health < 1 || doNotAttackPlayer) return;
        GetClosestPlayer();
        if (playerTransform) playerActualDistance = engine::Vector3::distance(actualSensorPos, aimPoint(*playerTransform));
        // An alarm outranks distance: the enemy goes to the noise even when the nearest player is
        // beyond awarnessDistance.
        if (actualAlarmedTimer > 0) {
            actualState = AIState::CheckingSound;
            return;
        }
        if (playerActualDistance > awarnessDistance) {
            actualState = AIState::Patrol;
            return;
        }
    }
    CheckPlayerVisibility(lookAngle);
    // Drops a target that is out of sight, so the chasing and aiming cases of ApplyState do
    // nothing with it. 999 serves as a distance out of reach.
    if (!playerIsVisible) {
        playerTransform = nullptr;
        playerActualDistance = 999;
    }
}

void PrEnemyAI::ApplyState() {
    switch (actualState) {
        case AIState::Patrol: {
            if (standInPlace) {
                StopMovement();
                break;
            }
            if (waypoints.empty() || !agent) break;
            const float remaining = agent->remainingDistance();
            // Walks at normalSpeed from 2 units out, slows to aimingSpeed between 2 and 1, and
            // closer than that begins to wait.
            if (remaining >= 1 && !waiting) MoveForward(remaining >= 2 ? normalSpeed : aimingSpeed, finalGoal);
            if (remaining < 1 && !waiting && waitTimer < actualTimeToWait) waiting = true;
            if (waiting) {
                StopMovement();
                if (waitTimer < actualTimeToWait) {
                    waitTimer += deltaTime();
                } else {
                    // Clears waiting and waitTimer, which lets the enemy walk again on the next
                    // frame.
                    ChangeWaytpoint();
                }
            }
            break;
        }
        case AIState::Wander:
        case AIState::Dead:
            StopMovement();
            break;
        case AIState::ChasingPlayer:
            if (!playerTransform) break;
            if (standInPlace) {
                StopMovement();
            } else {
                // Passed on every frame, so the path follows a moving player; MoveForward asks for
                // a new one only when the position has changed.
                MoveForward(chasingSpeed, playerTransform->position());
            }
            break;
        case AIState::AimingPlayer:
            if (!playerTransform) break;
            if (standInPlace) {
                StopMovement();
            } else {
                MoveForward(aimingSpeed, playerTransform->position());
            }
            LookToTarget(playerTransform->position());
            AttackPlayer();
            break;
        case AIState::Attacking:
            if (playerTransform) {
                LookToTarget(playerTransform->position());
                AttackPlayer();
                StopMovement();
            } else {
                // With no target left, looks for another at once, so a later frame can attack or
                // change state.
                playerActualDistance = 999;
                GetClosestPlayer();
            }
            break;
        case AIState::CheckingSound:
            // Two units from the noise is close enough; the enemy then stands still and goes on
            // looking.
            if (!standInPlace && engine::Vector3::distance(transform().position(), lastNoisePos) >= 2) {
                MoveForward(normalSpeed, lastNoisePos);
            } else {
                StopMovement();
            }
            CheckPlayerVisibility(lookAngle);
            break;
        case AIState::TowerDefensePath: {
            const int last = static_cast<int>(waypoints.size()) - 1;
            if (!waypoints.empty() && !pathEnded) {
                // towerDefenseStage is 0 on the path, 1 on the way to the tower and 2 while
                // attacking it.
                towerDefenseStage = 0;
                // Before its first path the agent reads as arrived: that is not arriving.
                const bool arrived = agent && agent->hasPath() && agent->remainingDistance() < 1.5f;
                if (!arrived) {
                    MoveForward(normalSpeed, finalGoal);
                } else {
                    ChangeWaytpoint();
                }
            } else if (last >= 0 && actualWaypoint == last && pathEnded) {
                // Stops a little inside attack range: with an attackDistance of 10 the enemy walks
                // on until it is 8 or less away.
                if (playerActualDistance > 0.8f * attackDistance) {
                    towerDefenseStage = 1;
                    // Gives up the held place, so the next StopMovement stores the new one.
                    attackPos = engine::Vector3::zero();
                    if (towerDefenseTarget) MoveForward(normalSpeed, towerDefenseTarget->position());
                } else {
                    towerDefenseStage = 2;
                    StopMovement();
                    if (towerDefenseTarget) {
                        LookToTarget(towerDefenseTarget->position());
                        AttackTower();
                    }
                }
            }
            break;
        }
        case AIState::FriendlyFollow:
            if (enemyAnimator && enemyAnimator->getBool("Aiming")) enemyAnimator->setBool("Aiming", false);
            // Follows a friend only from 4 units away, which keeps it from crowding the one it
            // follows.
            if (!standInPlace && closestFriendDistance >= 4 && closestFriend) {
                MoveForward(normalSpeed, closestFriend->transform().position());
            } else {
                StopMovement();
            }
            CheckPlayerVisibility(lookAngle);
            break;
    }
}

// Stops the enemy from outside its state logic. As update returns at once from now on, everything
// that has to come to rest must be set here, including the animator's speed, which no later frame
// would bring down.
void PrEnemyAI::StopAllActivities() {
    log().info("Stop Moving");
    stopPlaying = true;
    actualState = AIState::Wander;
    if (enemyAnimator) {
        enemyAnimator->setFloat("Speed", 0);
        enemyAnimator->setBool("Aiming", false);
    }
    play.clear();
    // Without root motion the agent would walk on along its path.
    if (agent) agent->isStopped = true;
}

void PrEnemyAI::UpdateInput() {
    // Each enemy reads the key itself, so one press switches the label of every enemy that is
    // still updating. Those stopped by StopAllActivities no longer react.
    if (world().service<engine::InputSystem>().getKeyUp(engine::Key::F1)) SwitchDebug();
}

void PrEnemyAI::SwitchDebug() {
    DebugOn = !DebugOn;
    if (DebugText) DebugText->setEnabled(DebugOn);
}

void PrEnemyAI::SetDebug() {
    if (!DebugText || !DebugOn) return;
    std::string text = std::string(stateName(actualState)) + "\nAlarmed= " + rounded(actualAlarmedTimer) +
                       "\nForgetPlayer= " + rounded(actualforgetPlayerTimer);
    switch (actualState) {
        case AIState::Patrol:
        case AIState::FriendlyFollow: DebugText->color = engine::Color::white(); break;
        case AIState::ChasingPlayer: DebugText->color = engine::Color::green() * 3; break;
        case AIState::AimingPlayer: DebugText->color = engine::Color::yellow() * 2; break;
        case AIState::Attacking: DebugText->color = engine::Color::red() * 2; break;
        case AIState::CheckingSound: DebugText->color = engine::Color::cyan(); break;
        case AIState::Dead: DebugText->color = engine::Color::grey(); break;
        // These two states keep whatever colour the label had before.
        case AIState::Wander:
        case AIState::TowerDefensePath: break;
    }
    // Only friendly fighters get the extra lines: the enemy they are after, or else the distance
    // to the friend they follow.
    if (friendlyAI) {
        if (playerTransform) {
            text += "\nEnemyDistance= " +
                    rounded(engine::Vector3::distance(playerTransform->position(), transform().position())) +
                    "\nactualEnemy= " + playerTransform->gameObject().name() + "\nCanAttack= " + (canAttack ? "True" : "False");
        } else {
            text += "\nFriendDistance= " + number(closestFriendDistance);
        }
    }
    DebugText->text = text;
}

// Without a default case, compilers that warn about unhandled enum values can point out a state
// added later. The last return covers values outside the enum.
const char* PrEnemyAI::stateName(AIState state) {
    switch (state) {
        case AIState::Patrol: return "Patrol";
        case AIState::Wander: return "Wander";
        case AIState::ChasingPlayer: return "ChasingPlayer";
        case AIState::AimingPlayer: return "AimingPlayer";
        case AIState::Attacking: return "Attacking";
        case AIState::CheckingSound: return "CheckingSound";
        case AIState::Dead: return "Dead";
        case AIState::TowerDefensePath: return "TowerDefensePath";
        case AIState::FriendlyFollow: return "FriendlyFollow";
    }
    return "";
}

// Uses the same raise as the sensor without an eye object, so distances between two fighters on
// level ground are measured level too.
engine::Vector3 PrEnemyAI::aimPoint(const engine::Transform& target) { return target.position() + kAimRaise; }

float PrEnemyAI::angleToForward(const engine::Vector3& direction) const {
    return engine::Vector3::angle(direction, transform().forward());
}

// Like the two helpers below, does nothing without an animator, so callers need no check of their
// own.
void PrEnemyAI::setAiming(bool value) {
    if (enemyAnimator) enemyAnimator->setBool("Aiming", value);
}

// The damping time lets the animator's value glide to the new speed rather than jump; a larger one
// makes a softer change, as with 0.5 when stopping against 0.25 when walking.
void PrEnemyAI::setSpeed(float value, float dampTime) {
    if (enemyAnimator) enemyAnimator->setFloat("Speed", value, dampTime, deltaTime());
}

void PrEnemyAI::setTrigger(std::string_view name) {
    if (enemyAnimator) enemyAnimator->setTrigger(name);
}
