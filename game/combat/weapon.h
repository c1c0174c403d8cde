/*
 * Declares a weapon component that keeps its settings and its running state side by side in public
 * fields. Bullets, Clips and similar settings give the full amounts, while the matching Actual
 * fields hold what is left or elapsed. The owner calls Shoot or a melee attack, and the reload
 * calls set the state that update then advances. AIWeapon and turretWeapon decide between player
 * aiming with quick reload and AI aiming; start already reads them, so they have to be set before
 * it runs.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"
#include "game/fx/character_ragdoll.h"
#include "game/player/top_down_camera.h"

// Weapon types. Only Melee and Laser change how a weapon fires; the others differ in the owner's
// animation layers.
enum class WT : int { Pistol = 0, Rifle = 1, Minigun = 2, RocketLauncher = 3, Melee = 4, Laser = 5 };

// A weapon of a player, an enemy or a turret: magazine, clips and reloading with the quick-reload
// window, aiming, one shot at a time (projectiles, a hitscan laser or a melee sweep), its effects,
// sound and noise, and its part of the ammunition HUD. The owner decides when to call Shoot.
struct PrWeapon : engine::Component, fx::CarriedWeapon {
    std::string WeaponName = "Rifle";
    WT Type = WT::Rifle;
    bool useIK = true;
    float MeleeRadius = 1.0f;
    int meleeDamage = 1;
    // Rebuilt by each AttackMelee; it holds the targets of the latest swing.
    std::vector<engine::Ref<engine::GameObject>> meleeFinalTarget;
    // Each of these costs one of ActualBullets, so a shot of 3 uses up 3.
    int BulletsPerShoot = 1;
    int BulletDamage = 20;
    float tempModFactor = 0;
    float BulletSize = 1.0f;
    float BulletSpeed = 1.0f;
    float BulletAccel = 0;
    int Bullets = 10;
    int ActualBullets = 0;
    int Clips = 3;  // -1: unlimited
    int ActualClips = 0;
    float ReloadTime = 1.0f;
    bool playReloadAnim = true;
    float ActualReloadTime = 0;
    float bulletTimeToLive = 3.0f;
    bool Reloading = false;
    float FireRate = 0.1f;
    // Largest random offset on each axis, in hundredths of the distance to the target.
    float AccDiv = 0;
    // Whole width of the fan over which a volley is spread; it matters only from 2 shots upward.
    float radialAngleDirection = 0;
    float shootingNoise = 25.0f;
    bool useQuickReload = true;
    // Start and end of the quick-reload window as fractions of ReloadTime; start brings both
    // inside 0 to 1.
    engine::Vector2 HUDquickReloadTimes{0.5f, 0.7f};
    bool quickReloadActive = false;
    float shootShakeFactor = 2.0f;
    // The muzzle. Shoot turns it for every projectile, so its rotation does not rest at a fixed
    // value.
    engine::Ref<engine::Transform> ShootFXPos;
    engine::Ref<engine::GameObject> BulletPrefab;
    engine::Ref<engine::GameObject> ShootFXFLash;
    engine::Ref<engine::Light> ShootFXLight;
    engine::Ref<engine::Renderer> LaserSight;
    engine::Ref<PrTopDownCamera> playerCamera;
    engine::Ref<engine::GameObject> laserBeamPrefab;
    std::vector<engine::Ref<engine::GameObject>> actualBeams;
    float laserWidthFactor = 1.0f;
    float laserLiveTime = 1.0f;
    float warmingTime = 0.2f;
    bool generatesBloodDamage = true;
    engine::Ref<engine::GameObject> warmingVFX;
    engine::Ref<engine::GameObject> actualWarmingVFX;
    engine::Ref<engine::GameObject> laserHitVFX;
    std::vector<engine::Ref<engine::GameObject>> actualLaserHits;
    engine::Ref<engine::Transform> ShootTarget;
    engine::Ref<engine::GameObject> Player;
    std::vector<engine::Ref<engine::AudioClip>> ShootSFX;
    engine::Ref<engine::AudioClip> ReloadSFX;
    engine::Ref<engine::AudioClip> ShootEmptySFX;
    engine::Ref<engine::AudioSource> Audio;
    float AutoAimAngle = 7.5f;
    float AutoAimDistance = 10.0f;
    // Zero stands for no enemy found.
    engine::Vector3 EnemyTargetAuto;
    engine::Vector3 FinalTarget;
    bool updateHUD = true;
    engine::Ref<engine::Sprite> WeaponPicture;
    engine::Ref<engine::GameObject> HUDWeaponPicture;
    engine::Ref<engine::GameObject> HUDWeaponBullets;
    engine::Ref<engine::GameObject> HUDWeaponBulletsBar;
    engine::Ref<engine::GameObject> HUDWeaponClips;
    engine::Ref<engine::GameObject> HUDquickRelaodMarker;
    engine::Ref<engine::GameObject> HUDquickRelaodZone;
    bool usePooling = true;
    std::vector<engine::Ref<engine::GameObject>> GameBullets;
    // Container of the pooled shots or beams, destroyed together with the weapon.
    engine::Ref<engine::GameObject> BulletsParent;
    // Next pool slot to use, for projectiles and beams alike; it wraps to 0 at the end.
    int ActualGameBullet = 0;
    engine::Ref<engine::GameObject> Muzzle;
    bool AIWeapon = false;
    engine::Ref<engine::Transform> AIEnemyTarget;
    bool turretWeapon = false;
    // Compared with a target's team to spare the weapon's own side.
    int team = 0;

    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void Shoot();
    void Reload();
    void AIReload();
    void CancelReload();
    void TryQuickReload();
    void PositiveReload();
    void WeaponEndReload();
    void ChangeBulletALL();
    void LoadAmmo(int LoadType);
    void SetupQuickReload();
    void UpdateWeaponGUI();
    void UpdateWeaponGUI(engine::GameObject* weapPic);
    void AutoAim();
    void AIAutoAim();
    void PlayShootAudio();
    void EmitParticles(engine::GameObject* VFXEmiiter);
    void AttackMelee();
    void AIAttackMelee(const engine::Vector3& playerPos, engine::GameObject* targetGO);
    void TurnOffLaser();
    void onDestroy() override;

    static void reflect(engine::TypeBuilder<PrWeapon>& t);

private:
    // A turret does not count as a player weapon even when AIWeapon is false.
    bool playerWeapon() const { return !AIWeapon && !turretWeapon; }
    // Both fire methods return whether a shot left; the caller takes the bullet off only then.
    bool fireLaser();
    bool fireProjectile();
    void laserDamage(engine::GameObject& target, const std::string& tag, const engine::Vector3& point,
                     const engine::Vector3& normal);
    void writeHUD();
    void playLightAnimation();
    void setReloadingFlag(bool value);
};
