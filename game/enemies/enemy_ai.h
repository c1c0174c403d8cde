/*
 * Declares one component that carries a computer-controlled fighter from sensing through attack to
 * death, along with the state those stages share. FindPlayers fills `play` and GetClosestPlayer
 * picks `playerTransform` from it; CheckPlayerVisibility then turns angle, sight and distance into
 * `actualState`. AttackPlayer and AttackTower strike through `weapon`, which InstantiateWeapon has
 * to create first. The damage calls lower `Health` and end in Die, which sets `dead` once and
 * branches on `type`. createEffects has to run before a death, because SoldierDestruction switches
 * on effects prepared there.
 */
#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/combat/enemy_brain.h"
#include "game/combat/fighter.h"
#include "game/combat/weapon.h"
#include "game/enemies/waypoints_route.h"
#include "game/fx/blood_splatter.h"
#include "game/fx/character_ik.h"

// Die sends Soldier to SoldierDestruction and any other value to PodDestruction, so a new type
// would die like a pod until it gets its own branch.
enum class enemyType : int { Soldier = 0, Pod = 1 };

// SoldierDestruction enters Dead, while PodDestruction leaves the state as it was. Code that must
// recognise a dead enemy of either type should therefore test `dead`, not this state.
enum class AIState : int {
    Patrol = 0,
    Wander = 1,
    ChasingPlayer = 2,
    AimingPlayer = 3,
    Attacking = 4,
    CheckingSound = 5,
    Dead = 6,
    TowerDefensePath = 7,
    FriendlyFollow = 8,
};

// Drives every computer-controlled character: hostile soldiers and pods, base-defence marchers and
// friendly allies. Each frame it decides its state from what it senses, then acts on it; it moves
// through its navigation agent, hears noises, sees through sight rays, attacks with its own weapon,
// and takes damage, freezes, burns and dies.
struct PrEnemyAI : engine::Component, combat::Fighter, combat::EnemyBrain {
    enemyType type = enemyType::Soldier;
    int Health = 100;
    bool dead = false;
    bool useTemperature = true;
    // 1 is neutral: lower values freeze, higher ones burn, and either side costs health in
    // ApplyTemperature. ApplyTempMod keeps the value between 0 and `temperatureThreshold`.
    float temperature = 1;
    float temperatureThreshold = 2;
    int temperatureDamage = 5;
    float onFireSpeedFactor = 0.5f;
    // Seconds gathered towards the next temperature damage; it advances while `temperature`
    // differs from 1.
    float tempTimer = 0;
    AIState actualState = AIState::Patrol;
    bool stopPlaying = false;
    float chasingSpeed = 1;
    float normalSpeed = 0.75f;
    float aimingSpeed = 0.3f;
    bool stopIfGetHit = true;
    float rotationSpeed = 0.15f;
    float randomWaypointAccuracy = 1;
    bool useRootmotion = true;
    bool standInPlace = false;
    bool lockRotation = false;
    engine::Vector3 lockedRotDir;
    // While false, ShootWeapon and UseMeleeWeapon return before doing anything.
    bool canAttack = true;
    // InstantiateWeapon copies this into the weapon, so a later change here does not reach a
    // weapon already in hand.
    int team = 1;
    bool friendlyAI = false;
    std::vector<engine::Ref<engine::GameObject>> friends;
    engine::Ref<engine::GameObject> closestFriend;
    float closestFriendDistance = 99999;
    float awarnessDistance = 20;
    float aimingDistance = 15;
    float attackDistance = 8;
    float playerActualDistance = 99999;
    float lookAngle = 90;
    float hearingDistance = 20;
    engine::Ref<engine::Transform> eyesAndEarTransform;
    engine::Ref<engine::Transform> actualSensorTrans;
    // Origin of the target distances, the view and attack angles and the sight ray.
    engine::Vector3 actualSensorPos;
    bool aiming = false;
    engine::Ref<engine::Animator> enemyAnimator;
    bool playerIsVisible = false;
    // Holds the earliest time at which the next sight ray may be cast, not the moment of the last
    // sighting.
    float playerLastTimeSeen = 0;
    float forgetPlayerTimer = 5;
    float actualforgetPlayerTimer = 0;
    engine::Vector3 lastNoisePos;
    float alarmedTimer = 10;
    // While this is above 0, a hostile enemy with its target out of view goes to CheckingSound
    // instead of Patrol.
    float actualAlarmedTimer = 0;
    // Time of the last noise acted on. 0 means no alarm is running, and sighting a target sets it
    // back to 0.
    float newtAlarm = 0;
    bool lookForPlayer = false;
    engine::Ref<PrWaypointsRoute> waypointRoute;
    int actualWaypoint = 0;
    std::vector<engine::Ref<engine::Transform>> waypoints;
    bool waypointPingPong = false;
    bool inverseDirection = false;
    bool waiting = false;
    float timeToWait = 3;
    float actualTimeToWait = 0;
    float waitTimer = 0;
    engine::Vector3 finalGoal;
    bool towerDefenseAI = false;
    engine::Ref<engine::Transform> towerDefenseTarget;
    int towerDefenseStage = 0;
    bool pathEnded = false;
    engine::Vector3 attackPos;
    bool useArmIK = true;
    engine::Ref<engine::Transform> WeaponGrip;
    engine::Ref<engine::GameObject> AssignedWeapon;
    engine::Ref<PrWeapon> weapon;
    // Time of the last attack attempt; the next one has to wait `FireRate` seconds from here.
    float LastFireTimer = 0;
    float FireRate = 1;
    float attackAngle = 5;
    int meleeAttacksOptions = 1;
    // Index of the next melee animation when `chooseRandomMeleeAttack` is off.
    int actualMeleeAttack = 0;
    bool chooseRandomMeleeAttack = true;
    // The possible targets, which depend on the side: objects tagged "Enemy" for an ally, players
    // and allies for a hostile enemy.
    std::vector<engine::Ref<engine::GameObject>> play;
    engine::Ref<engine::Transform> playerTransform;
    int hitAnimsMaxTypes = 1;
    // Starts at -1 because RandomHitAnim increments first, which makes the first animation index
    // 0.
    int randomHitAnim = -1;
    engine::Ref<engine::GameObject> spawnFX;
    engine::Ref<engine::GameObject> damageVFX;
    engine::Ref<engine::GameObject> explosionFX;
    bool destroyOnDead = false;
    std::vector<engine::Ref<engine::Renderer>> MeshRenderers;
    // Ground position of the last hit. BulletPos sets its height to 0, so users of this value add
    // a height where they need one.
    engine::Vector3 LastHitPos;
    bool Damaged = false;
    // Strength of the hit flash rather than a time: a hit sets it to 1 and UpdateRenderers fades
    // it to 0.
    float DamagedTimer = 0;
    bool destroyDeadBody = false;
    float destroyDeadBodyTimer = 5;
    engine::Ref<engine::Transform> BurnAndFrozenVFXParent;
    engine::Ref<engine::GameObject> frozenVFX;
    engine::Ref<engine::GameObject> actualFrozenVFX;
    engine::Ref<engine::GameObject> burningVFX;
    engine::Ref<engine::GameObject> actualBurningVFX;
    engine::Ref<engine::GameObject> damageSplatVFX;
    engine::Ref<PrBloodSplatter> actualSplatVFX;
    engine::Ref<engine::GameObject> deathVFX;
    engine::Ref<engine::GameObject> actualDeathVFX;
    float deathVFXHeightOffset = -0.1f;
    bool useExplosiveDeath = true;
    bool explosiveDeath = false;
    // Compared with the killing blow alone, not with the damage gathered over several hits.
    int damageThreshold = 50;
    engine::Ref<engine::GameObject> explosiveDeathVFX;
    // Stays null when `useExplosiveDeath` was off in createEffects, which rules out the explosive
    // ending even if `explosiveDeath` is set later.
    engine::Ref<engine::GameObject> actualExplosiveDeathVFX;
    bool useRagdollDeath = false;
    float ragdollForceFactor = 1;
    engine::Vector3 ragdollForce;
    float FootStepsRate = 0.4f;
    float generalFootStepsVolume = 1;
    std::vector<engine::Ref<engine::AudioClip>> Footsteps;
    float LastFootStepTime = 0;
    engine::Ref<engine::AudioSource> Audio;
    engine::Ref<engine::NavMeshAgent> agent;
    bool doNotAttackPlayer = false;
    bool DebugOn = false;
    engine::Ref<engine::TextMesh> DebugText;
    engine::Ref<engine::Mesh> AreaMesh;
    engine::Ref<engine::Mesh> TargetArrow;
    engine::Ref<PrCharacterIK> CharacterIKController;
    engine::Ref<engine::Transform> ArmIKTarget;
    engine::Ref<engine::TextMesh> text3dlevel;
    engine::Ref<engine::GameObject> HealthBar;
    // Full health, used as the divisor for the health bar. UpdateHealth sets it together with
    // `Health`.
    int Healthleve = 3000;

    // ---- states and movement ----
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onAnimatorMove() override;
    void SetWaypoints();
    void SetTimeToWait();
    void GetCLoserWaypoint();
    void ChangeWaytpoint();
    void SetWaypoint(engine::Vector3 Pos);
    void SetRandomPosVar(engine::Vector3 goal);
    void MoveForward(float speed, engine::Vector3 goal);
    void StopMovement();
    void LookToTarget(engine::Vector3 target);
    void ApplyRotation();
    void SetState();
    void ApplyState();
    void StopAllActivities();
    void UpdateInput();
    void SwitchDebug();
    void SetDebug();

    // ---- senses and attacks ----
    void FindPlayers();
    void GetClosestPlayer();
    void GetClosestFriends();
    void CheckPlayerVisibility(float actualLookAngle);
    void PlayerVisibilityRay(engine::Vector3 targetDir);
    void CheckPlayerNoise(engine::Vector3 noisePos);
    void onTriggerEnter(engine::Collider& other) override;
    void InstantiateWeapon();
    void AttackPlayer();
    void AttackTower();
    void ShootWeapon();
    void UseMeleeWeapon();
    void MeleeEvent();
    void SetCanAttack(bool set);
    void CanAttack();
    void EndMelee();
    void EnableArmIK(bool active);
    void FootStep();

    // ---- damage, temperature and death ----
    void BulletPos(engine::Vector3 position);
    void ApplyTempMod(float change);
    void ApplyDamage(int damage);
    void ApplyDamageNoVFX(int damage);
    void ApplyDamagePassive(int damage);
    void ApplyTemperature();
    void applyTemperatureDamage();
    void UpdateRenderers();
    void UpdateHealth(int level, int hp, int damage);
    void RandomHitAnim();
    void Die(bool temperatureDeath);
    void SoldierDestruction(bool temperatureDeath);
    void PodDestruction(engine::Vector3 hitDir);

    // ---- what combat sees ----
    int fighterTeam() const override { return team; }
    bool fighterAlive() const override { return !dead; }
    engine::GameObject* fighterDamageEffect() const override { return damageVFX.get(); }
    void switchOff() override { setEnabled(false); }

    static void reflect(engine::TypeBuilder<PrEnemyAI>& t);

private:
    // The state names as the debug label shows them.
    static const char* stateName(AIState state);
    // A target's aim point, 1.6 m above its feet.
    static engine::Vector3 aimPoint(const engine::Transform& target);
    float angleToForward(const engine::Vector3& direction) const;
    void createEffects();
    void setMaterialFloat(std::string_view property, float value);
    // The damage every damage operation shares: health, and death when it runs out.
    void loseHealth(int damage, bool temperatureDeath);
    void setAiming(bool value);
    void setSpeed(float value, float dampTime);
    void setTrigger(std::string_view name);
    bool targetIsDead() const;
};
