// The enemy AI's senses and attacks: target lists, the nearest target, sight, hearing, its weapon,
// ranged and melee attacks, the animation events that open and close them, arm IK and footsteps.
#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/nav/nav_mesh_path.h"
#include "engine/physics/physics_world.h"
#include "game/combat/char_inventory.h"
#include "game/enemies/enemy_ai.h"

namespace {

// Walls, floors and the characters on the sight layers; nothing else blocks or answers a sight ray.
constexpr std::uint32_t kSightLayers = 0x4300;
// Seconds between sight rays, which limits each enemy to about ten a second.
constexpr float kSightRayInterval = 0.1f;
// Seconds without an accepted noise after which the next one counts as a new alarm.
constexpr float kReAlertTime = 15;
const engine::Quaternion kWeaponInGrip = engine::Quaternion::euler({90, 0, 0});

}  // namespace

// Rebuilds the target list from tags and picks a target from it. An ally hunts "Enemy" objects and
// keeps players as friends; a hostile enemy hunts both players and allies.
void PrEnemyAI::FindPlayers() {
    play.clear();
    if (friendlyAI) {
        friends.clear();
        for (engine::GameObject* player : world().findGameObjectsWithTag("Player")) friends.emplace_back(player);
        GetClosestFriends();
        for (engine::GameObject* enemy : world().findGameObjectsWithTag("Enemy")) play.emplace_back(enemy);
    } else {
        for (engine::GameObject* player : world().findGameObjectsWithTag("Player")) play.emplace_back(player);
        for (engine::GameObject* ally : world().findGameObjectsWithTag("AIPlayer")) {
            // Has the ally repeat its own nearest-target search. This cannot loop back, because
            // GetClosestPlayer does not call FindPlayers.
            if (auto* ai = ally->getComponent<PrEnemyAI>()) ai->GetClosestPlayer();
            play.emplace_back(ally);
        }
    }
    GetClosestPlayer();
}

void PrEnemyAI::GetClosestPlayer() {
    // With nothing to hunt, the target is cleared and the distance set high, so that the next
    // target found is nearer and gets chosen.
    if (play.empty()) {
        playerTransform = nullptr;
        playerActualDistance = 9999;
        actualState = AIState::Patrol;
        return;
    }
    for (const engine::Ref<engine::GameObject>& candidate : play) {
        if (!candidate) continue;
        // Measured from the sensor to the target's aim point, the same distance that
        // CheckPlayerVisibility uses for its ranges.
        const float d = engine::Vector3::distance(actualSensorPos, aimPoint(candidate->transform()));
        if (d < playerActualDistance) {
            playerTransform = &candidate->transform();
            playerActualDistance = d;
        }
    }
}

void PrEnemyAI::GetClosestFriends() {
    for (const engine::Ref<engine::GameObject>& candidate : friends) {
        if (!candidate) continue;
        // Measured between the two transforms' own positions, unlike the target search, which
        // starts from the sensor.
        const float d = engine::Vector3::distance(transform().position(), candidate->transform().position());
        if (d < closestFriendDistance) {
            closestFriend = candidate.get();
            closestFriendDistance = d;
        }
    }
}

// Chooses the state from the current target in three steps: the view angle, then the sight ray,
// then the distance. Without a target it leaves the state alone.
void PrEnemyAI::CheckPlayerVisibility(float actualLookAngle) {
    if (!playerTransform) return;
    const engine::Vector3 targetDir = aimPoint(*playerTransform) - actualSensorPos;
    // Written as a negated comparison, so an angle that is not a number also counts as out of
    // view.
    if (!(angleToForward(targetDir) < actualLookAngle) || doNotAttackPlayer || dead) {
        // An ally has no route to patrol: it goes back to following its friends.
        if (friendlyAI) {
            actualState = AIState::FriendlyFollow;
        } else {
            actualState = actualAlarmedTimer > 0 ? AIState::CheckingSound : AIState::Patrol;
        }
        setAiming(false);
        return;
    }
    // Between rays the last answer in `playerIsVisible` stands, while angle and distance are still
    // checked on each call.
    if (time() >= playerLastTimeSeen) {
        PlayerVisibilityRay(targetDir);
        playerLastTimeSeen = time() + kSightRayInterval;
    }
    if (!playerIsVisible || !playerTransform) return;
    const float d = engine::Vector3::distance(actualSensorPos, aimPoint(*playerTransform));
    playerActualDistance = d;
    // With the default ranges of 15 and 8, a target at 18 is chased, one at 12 aimed at, and one
    // at exactly 8 attacked.
    if (d > aimingDistance) {
        actualState = AIState::ChasingPlayer;
        setAiming(false);
        return;
    }
    if (targetIsDead()) {
        FindPlayers();
        // Set after FindPlayers because that call can itself set Patrol when no targets remain,
        // which would be wrong for an ally.
        actualState = friendlyAI ? AIState::FriendlyFollow : AIState::Patrol;
    } else {
        actualState = d <= attackDistance ? AIState::Attacking : AIState::AimingPlayer;
    }
    setAiming(true);
}

// Needs a non-null `playerTransform`. A player's death is read from its inventory and an AI's from
// `dead`; a target with neither counts as alive. Allies skip the inventory check because their
// targets are enemies.
bool PrEnemyAI::targetIsDead() const {
    engine::GameObject& target = playerTransform->gameObject();
    if (!friendlyAI) {
        if (auto* inventory = target.getComponent<PrTopDownCharInventory>()) return inventory->isDead;
    }
    if (auto* ai = target.getComponent<PrEnemyAI>()) return ai->dead;
    return false;
}

// Settles whether the thing hit by the ray is a valid target, and stores the answer in
// `playerIsVisible` for the calls until the next ray.
void PrEnemyAI::PlayerVisibilityRay(engine::Vector3 targetDir) {
    engine::RaycastHit hit;
    // Trigger volumes (noise spheres, pickups) neither block sight nor are seen.
    if (!world().service<engine::PhysicsWorld>().raycast(actualSensorPos, targetDir, hit, awarnessDistance, kSightLayers,
                                                         engine::QueryTriggers::Ignore)) {
        return;
    }
    engine::GameObject& seen = hit.collider->gameObject();
    if (friendlyAI) {
        // A hit on a part of an enemy counts as the enemy; anything without an AI is no enemy.
        const PrEnemyAI* enemy = seen.getComponentInParent<PrEnemyAI>();
        if (!enemy || !enemy->gameObject().compareTag("Enemy") || enemy->dead) {
            playerIsVisible = false;
            actualState = AIState::FriendlyFollow;
            return;
        }
    } else if (!seen.compareTag("Player") && !seen.compareTag("AIPlayer")) {
        // For hostile enemies the tag has to be on the object that owns the collider, so a hit on
        // an untagged child counts as an obstacle.
        playerIsVisible = false;
        actualState = AIState::Patrol;
        return;
    }
    playerIsVisible = true;
    // A sighting ends the noise alarm, and clearing the time makes the next noise count as new.
    actualAlarmedTimer = 0;
    newtAlarm = 0;
}

// Sends the enemy to a noise if a path leads there. The old destination and goal are saved first
// so that both can be put back when there is none.
void PrEnemyAI::CheckPlayerNoise(engine::Vector3 noisePos) {
    // Before its start the enemy has no agent to walk with.
    if (doNotAttackPlayer || dead || towerDefenseAI || friendlyAI || !agent) return;
    const engine::Vector3 previousDestination = agent->destination();
    const engine::Vector3 previousGoal = finalGoal;
    SetWaypoint(noisePos);
    engine::NavMeshPath path;
    if (agent->remainingDistance() == 0 || !agent->calculatePath(noisePos, path)) {
        agent->setDestination(previousDestination);
        finalGoal = previousGoal;
        return;
    }
    // After a noise at time 40, one at 50 only moves the destination, while one at 56 is fresh
    // again and plays "Alert", provided the enemy is patrolling.
    const bool fresh = newtAlarm == 0 || time() - newtAlarm >= kReAlertTime;
    if (fresh) {
        if (actualState != AIState::Patrol) return;
        setTrigger("Alert");
    }
    lastNoisePos = noisePos;
    // Renewed by each accepted noise, so the quiet period is counted from the latest one, not from
    // the first.
    newtAlarm = time();
    actualAlarmedTimer = alarmedTimer;
    agent->setDestination(noisePos);
}

void PrEnemyAI::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().compareTag("Noise")) CheckPlayerNoise(other.transform().position());
}

// Puts a copy of `AssignedWeapon` in the grip and ties it to this enemy. Without both references
// nothing is created, and the attack methods then return early because `weapon` is null.
void PrEnemyAI::InstantiateWeapon() {
    if (!AssignedWeapon || !WeaponGrip) return;
    engine::GameObject& copy = world().instantiate(*AssignedWeapon, WeaponGrip->position(), WeaponGrip->rotation());
    copy.transform().setParent(WeaponGrip.get(), true);
    copy.transform().setLocalRotation(kWeaponInGrip);
    weapon = copy.getComponent<PrWeapon>();
    if (!weapon) return;
    weapon->Player = &gameObject();
    weapon->team = team;
    weapon->AIWeapon = true;
    if (weapon->LaserSight) weapon->LaserSight->setEnabled(false);
    // Melee reach follows `attackDistance`, and aiming shrinks to the same range. AimingPlayer
    // then has no distance left to itself: the enemy chases until it is close enough to attack.
    if (weapon->Type == WT::Melee) {
        weapon->MeleeRadius = attackDistance;
        aimingDistance = attackDistance;
    }
    // The weapon's own rate replaces the value set on the enemy.
    FireRate = weapon->FireRate;
    if (playerTransform) weapon->AIEnemyTarget = playerTransform.get();
    if (!useArmIK) return;
    // The weapon's "ArmIK" child marks where the left hand goes. If there is none, an existing
    // controller is switched off so the hand does not reach for an old target.
    if (engine::Transform* armIK = copy.transform().find("ArmIK")) {
        ArmIKTarget = armIK;
        auto* ik = getComponent<PrCharacterIK>();
        if (!ik) ik = gameObject().addComponent<PrCharacterIK>();
        CharacterIKController = ik;
        ik->leftHandTarget = armIK;
        EnableArmIK(true);
    } else if (CharacterIKController) {
        EnableArmIK(false);
    }
}

// Attacks once the enemy faces its target closely enough and the fire interval has passed. Turning
// towards the target is not done here.
void PrEnemyAI::AttackPlayer() {
    if (!playerTransform) return;
    if (!(angleToForward(aimPoint(*playerTransform) - actualSensorPos) < attackAngle)) return;
    if (enemyAnimator) {
        // Clears a waiting alert and cancels a running one, so that the alert animation does not
        // get in the way of the attack.
        enemyAnimator->resetTrigger("Alert");
        enemyAnimator->setTrigger("CancelAlert");
    }
    if (!weapon || doNotAttackPlayer) return;
    if (time() >= LastFireTimer + FireRate) {
        // Stamped before the attack, so an attempt turned down by `canAttack` also uses up the
        // interval. With a rate of 1, an attempt at 10 puts the next at 11.
        LastFireTimer = time();
        if (weapon->Type == WT::Melee) {
            UseMeleeWeapon();
        } else {
            ShootWeapon();
        }
    }
}

// Same angle and interval rules as AttackPlayer, sharing its timer, but it ignores
// `doNotAttackPlayer` and leaves the alert animation alone.
void PrEnemyAI::AttackTower() {
    if (!towerDefenseTarget) return;
    if (!(angleToForward(aimPoint(*towerDefenseTarget) - actualSensorPos) < attackAngle)) return;
    if (!weapon) return;
    if (time() >= LastFireTimer + FireRate) {
        LastFireTimer = time();
        if (weapon->Type == WT::Melee) {
            UseMeleeWeapon();
        } else {
            ShootWeapon();
        }
    }
}

void PrEnemyAI::ShootWeapon() {
    if (!canAttack || !weapon) return;
    if (playerTransform) weapon->AIEnemyTarget = playerTransform.get();
    weapon->Shoot();
    // A weapon that is reloading gets no shot animation, and an empty one is told to reload
    // instead.
    if (weapon->Reloading) return;
    if (weapon->ActualBullets <= 0) {
        weapon->Reload();
    } else {
        setTrigger("Shoot");
    }
}

// Only starts the swing; the damage comes later, when MeleeEvent runs.
void PrEnemyAI::UseMeleeWeapon() {
    if (!canAttack || !weapon) return;
    if (playerTransform) weapon->AIEnemyTarget = playerTransform.get();
    setTrigger("MeleeAttack");
    int meleeType = actualMeleeAttack;
    if (chooseRandomMeleeAttack) {
        meleeType = world().random().range(0, meleeAttacksOptions);
    } else {
        // Uses the current index and stores the next, wrapping at the end: with three options the
        // swings go 0, 1, 2, 0.
        actualMeleeAttack = actualMeleeAttack + 1 >= meleeAttacksOptions ? 0 : actualMeleeAttack + 1;
    }
    if (enemyAnimator) enemyAnimator->setInteger("MeleeType", meleeType);
}

// Reads the victim at the moment of the strike, so a target change during the swing redirects the
// blow. A tower defence enemy hits its tower rather than `playerTransform`.
void PrEnemyAI::MeleeEvent() {
    engine::Transform* victim = towerDefenseAI ? towerDefenseTarget.get() : playerTransform.get();
    if (!victim || !weapon) return;
    weapon->AIAttackMelee(victim->position(), &victim->gameObject());
}

void PrEnemyAI::SetCanAttack(bool set) { canAttack = set; }

// Unlike SetCanAttack, this also turns the arm IK back on, undoing what ApplyDamage switched off.
void PrEnemyAI::CanAttack() {
    canAttack = true;
    EnableArmIK(true);
}

void PrEnemyAI::EndMelee() {}

// Does nothing without a controller or with `useArmIK` off, so callers need not check either.
void PrEnemyAI::EnableArmIK(bool active) {
    if (CharacterIKController && useArmIK) CharacterIKController->ikActive = active;
}

void PrEnemyAI::FootStep() {
    // Calls arriving within `FootStepsRate` seconds of the last step are dropped, which keeps
    // steps from overlapping when calls come close together.
    if (Footsteps.empty() || time() < LastFootStepTime + FootStepsRate || !Audio) return;
    engine::Random& random = world().random();
    const engine::Ref<engine::AudioClip>& clip =
        Footsteps.size() >= 2 ? Footsteps[random.index(static_cast<int>(Footsteps.size()))] : Footsteps[0];
    const float speed = enemyAnimator ? enemyAnimator->getFloat("Speed") : 0;
    // Follows the animator's speed: 0.75 at a general volume of 1 plays at 0.75, or 0.375 while
    // aiming. Without an animator the step is silent.
    float volume = speed * generalFootStepsVolume;
    if (aiming) volume *= 0.5f;
    if (clip) Audio->playOneShot(clip.get(), volume);
    LastFootStepTime = time();
}
