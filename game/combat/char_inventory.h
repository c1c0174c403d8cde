#pragma once

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "game/combat/fighter.h"
#include "game/data/settings.h"
#include "game/fx/blood_splatter.h"
#include "game/fx/character_ik.h"
#include "game/player/char_controller.h"
#include "game/player/character_inventory.h"

namespace engine {
class Canvas;
}
struct PrWeapon;

// What makes a player character fight and survive: health and the receiving end of the damage
// messages, heat and cold, death; the weapon slots, shooting, reloading, melee and grenades; and
// the start-up, stamina, pickups and usable devices, noise, footsteps, the compass and the HUD.
struct PrTopDownCharInventory : CharacterInventory, combat::Fighter {
    // ---- health, damage, temperature and death ----
    int Health = 100;
    int ActualHealth = 100;
    bool oneShotHealth = false;
    bool isDead = false;
    bool DestroyOnDead = false;
    bool Damaged = false;
    float DamagedTimer = 0;
    int enemyTeam = 1;
    bool useTemperature = true;
    float temperature = 1.0f;
    float temperatureThreshold = 2.0f;
    int temperatureDamage = 5;
    float onFireSpeedFactor = 0.5f;
    float tempTimer = 0;
    int team = 0;
    engine::Ref<engine::GameObject> DamageFX;
    engine::Vector3 LastHitPos;
    std::vector<engine::Ref<engine::Renderer>> MeshRenderers;
    engine::Ref<engine::Transform> BurnAndFrozenVFXParent;
    engine::Ref<engine::GameObject> frozenVFX;
    engine::Ref<engine::GameObject> actualFrozenVFX;
    engine::Ref<engine::GameObject> burningVFX;
    engine::Ref<engine::GameObject> actualBurningVFX;
    engine::Ref<engine::GameObject> damageSplatVFX;
    engine::Ref<PrBloodSplatter> actualSplatVFX;
    engine::Ref<engine::GameObject> deathVFX;
    engine::Ref<engine::GameObject> actualDeathVFX;
    bool useExplosiveDeath = true;
    bool explosiveDeath = false;
    int damageThreshold = 50;
    engine::Ref<engine::GameObject> explosiveDeathVFX;
    engine::Ref<engine::GameObject> actualExplosiveDeathVFX;
    bool useRagdollDeath = false;
    float ragdollForceFactor = 1.0f;
    engine::Ref<engine::GameObject> HUDHealthBar;
    engine::Ref<engine::GameObject> HUDDamageFullScreen;

    // ---- weapon handling ----
    bool alwaysAim = false;
    int playerWeaponLimit = 2;
    float lastWeaponChange = 0;
    bool Armed = true;
    std::vector<engine::Ref<engine::GameObject>> Weapon;
    std::vector<int> actualWeaponTypes;
    int ActiveWeapon = 0;
    bool CanShoot = true;
    engine::Ref<PrWeaponList> WeaponListObject;
    std::vector<engine::Ref<engine::GameObject>> WeaponList;
    engine::Ref<engine::Transform> WeaponR;
    engine::Ref<engine::Transform> WeaponL;
    bool aimingIK = false;
    bool useArmIK = true;
    float ThrowGrenadeMaxForce = 100.0f;
    engine::Ref<engine::GameObject> grenadesPrefab;
    int maxGrenades = 10;
    int grenadesCount = 5;
    bool isThrowing = false;
    bool Aiming = false;
    float FireRateTimer = 0;
    float LastFireTimer = 0;
    engine::Ref<engine::Transform> AimTarget;
    engine::Ref<engine::GameObject> HUDWeaponPicture;
    engine::Ref<engine::GameObject> HUDWeaponBullets;
    engine::Ref<engine::GameObject> HUDWeaponBulletsBar;
    engine::Ref<engine::GameObject> HUDWeaponClips;
    engine::Ref<engine::GameObject> HUDGrenadesCount;
    engine::Ref<engine::GameObject> quickReloadPanel;
    engine::Ref<engine::GameObject> quickReloadMarker;
    engine::Ref<engine::GameObject> quickReloadZone;
    bool useQuickReload = true;
    engine::Ref<PrTopDownCharController> charController;
    engine::Ref<engine::Animator> charAnimator;
    engine::Ref<engine::Transform> ArmIKTarget;
    engine::Ref<PrCharacterIK> CharacterIKController;

    // ---- set-up, pickups, usable devices, noise and HUD ----
    std::string characterName = "Soldier";
    bool changeColorsInMultiplayer = true;
    float Stamina = 1.0f;
    float StaminaRecoverSpeed = 0.5f;
    float ActualStamina = 1.0f;
    float StaminaRecoverLimit = 0.5f;
    float ActualStaminaRecover = 0.5f;
    bool UsingStamina = false;
    engine::Ref<engine::SphereCollider> NoiseTrigger;
    float actualNoise = 0;
    float noiseDecaySpeed = 10.0f;
    float FootStepsRate = 0.4f;
    float GeneralFootStepsVolume = 1.0f;
    std::vector<engine::Ref<engine::AudioClip>> Footsteps;
    float LastFootStepTime = 0;
    engine::Ref<engine::AudioSource> Audio;
    float UseAngle = 75.0f;
    engine::Ref<engine::GameObject> UsableObject;
    bool UsingObject = false;
    engine::Ref<engine::GameObject> PickupObj;
    int BlueKeys = 0;
    int RedKeys = 0;
    int YellowKeys = 0;
    int FullKeys = 0;
    engine::Ref<engine::GameObject> Compass;
    engine::Ref<engine::TextMesh> CompassDistance;
    bool CompassActive = false;
    engine::Ref<engine::Transform> CompassTarget;
    engine::Ref<engine::GameObject> HUDStaminaBar;
    engine::Ref<engine::GameObject> HUDUseHelper;
    engine::Ref<engine::GameObject> HUDColorBar;
    engine::Ref<engine::GameObject> HUDGrenadesIcon;
    float HUDDamage = 0;
    float multiplayerHUDOffset = 0;
    // Canvas units at the right end of the top edge that the shared screen's HUD row leaves free.
    float multiplayerHUDRightInset = 0;
    bool splitScreen = false;
    int totalPlayers = 1;
    engine::Vector2 splitOff{200, 112};
    engine::Vector2 splitMargins{10, 0};
    float splitScaleFactor = 0.9f;
    std::vector<engine::Ref<engine::GameObject>> Canvases;

    // ---- health, damage, temperature and death ----
    void PlayerTeam(int enTeam);
    void BulletPos(engine::Vector3 BulletPosition);
    void ApplyTempMod(float temperatureMod);
    void ApplyDamage(int Damage);
    void ApplyDamageNoVFX(int Damage);
    void ApplyDamagePassive(int damage);
    void SetHealth(int HealthInt);
    void ApplyOneShotHealth();
    void ApplyTemperature();
    void applyTemperatureDamage();
    void Die(bool temperatureDeath);
    void SpawnTeleportFX();

    // ---- weapon handling ----
    void InstantiateWeapons();
    void InitializeWeapons();
    void EquipWeapon(bool bArmed);
    void ChangeWeapon();
    void ChangeToWeapon(int weaponInt);
    void OnBtnClickShootDown();
    void OnBtnClickShoot();
    void OnBtnClickShootUp();
    void WeaponReload();
    void EndReload();
    void QuickReloadActive(bool state);
    void MeleeEvent();
    void EndMelee();
    void ThrowG();
    void EndThrow();
    void EnableArmIK(bool active);
    void PickupWeapon(int WeaponType);
    void LoadGrenades(int quantity);
    void LoadBulletsAndClipsState(int weapon);
    void MakeNoise(float volume);
    void lateUpdate() override;
    // The on-screen reload, weapon-change and grenade buttons do what their inputs do.
    void OnBtnClickReload();
    void OnBtnClickChangeWeapon();
    void OnBtnClickGrenade();

    // ---- set-up, pickups, usable devices, noise and HUD ----
    void start() override;
    void onDestroy() override;
    void update() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    // The on-screen use button does what the use input does.
    void OnBtnClickUse();
    void PickupItem();
    void StartUsingGeneric(std::string Type);
    void StopUse();
    void EndPickup();
    void PickupKey(int KeyType);
    void ActivateCompass(engine::GameObject* Target);
    void DeactivateCompass();
    void TestAssignTarget();
    void CreateNoiseTrigger();
    void FootStep();
    void RollSound(engine::AudioClip* SFX);
    void InitializeHUD();
    void DestroyHUD();
    void SetSplitScreen(bool active, int tPlayers);
    // The scale of the shared screen's row of HUDs (1 when it fits); what lines up under it follows it.
    float sharedHUDRowScale() const;
    void SetPlayerColors(int mode, int team, PrPlayerSettings* playerSettings);
    void AIUpdatePlayerCount();
    void SetNewSpeed(float speedFactor);
    void UnparentTransforms(engine::Transform* Target);

    // ---- what the controller and combat see ----
    bool aiming() const override { return Aiming; }
    void setAiming(bool aiming) override { Aiming = aiming; }
    bool aimsAlways() const override { return alwaysAim; }
    bool usingObject() const override { return UsingObject; }
    float stamina() const override { return ActualStamina; }
    void setStamina(float stamina) override { ActualStamina = stamina; }
    void setUsingStamina(bool using_) override { UsingStamina = using_; }
    void markDead() override { isDead = true; }
    bool dead() const override { return isDead; }
    void interruptWeapon() override;
    void writePlayerInfo(PrPlayerInfo& info) const override;
    void readPlayerInfo(const PrPlayerInfo& info) override;
    int fighterTeam() const override { return team; }
    bool fighterAlive() const override { return !isDead; }
    engine::GameObject* fighterDamageEffect() const override { return DamageFX.get(); }

    // The weapon in slot `slot`, or null when the slot is empty or out of range.
    PrWeapon* weaponIn(int slot) const;
    // The weapon in the current slot, or null.
    PrWeapon* currentWeapon() const { return weaponIn(ActiveWeapon); }

    static void reflect(engine::TypeBuilder<PrTopDownCharInventory>& t);

private:
    // The hit flash fading, every frame, also once dead.
    void fadeHitFlash();
    // Blood, a hit below 1 health, and the death it may cause.
    void takeHit(int damage, bool withBlood);
    // Detaches the splatter so it stays in the world once the character is gone.
    void releaseSplatter();
    void setMaterialFloat(std::string_view property, float value);
    void hideLaser();
    void cancelReload();
    // Hides every slot's laser and weapon, then draws `slot`.
    void switchTo(int slot);
    // The weapon-list entry `index` made into a weapon in the right hand.
    engine::GameObject* makeWeapon(int index);
    bool holdsAnyWeapon() const;
    bool rollingOrSprinting() const;
    void weaponInput();
    void padFireStep();
    void throwStep();
    void reloadStep();
    void nextWeaponStep();
    void useStep();
    void updateStamina();
    void turnTowardsDevice();
    void decayNoise();
    void compass();
    void aimArm();
    void createEffects();
    void layOutHUD(int playerNmb);
    void hideOnScreenControls();
    engine::Canvas* hudCanvas() const;
    // Whether `canvas` holds this character's HUD panels.
    bool holdsOwnHUD(const engine::Transform& canvas) const;
    // One warning naming every HUD element the character lacks.
    void reportMissingHUD();
    void showGrenades();
    // Logs a fault of the character's set-up once, naming the object.
    void warnOnce(const std::string& what);
    bool button(int entry) const;
    bool buttonDown(int entry) const;
    bool buttonUp(int entry) const;
    float axis(int entry) const;
    std::vector<std::string> reported_;
    // The canvases with this character's HUD that start moved out of the character.
    std::vector<engine::Ref<engine::GameObject>> ownCanvases_;
    bool padFireHeld_ = false;
};
