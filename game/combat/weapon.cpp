/*
 * Keeps a weapon's ammunition, aiming, firing and HUD in step around three shared values:
 * ActualBullets, ActualClips and Reloading. start builds the pools of shots or beams ahead of
 * time; Shoot then aims, turns ShootFXPos and hands each shot to fireLaser or fireProjectile,
 * which refuse while a reload runs or the magazine is empty. The shot that empties the magazine
 * calls Reload, update counts the time and PositiveReload refills. Damage travels as messages,
 * with the attacker's team and the position sent ahead of the amount. Melee has its own entry
 * points, AttackMelee and AIAttackMelee, which spend no ammunition.
 */
#include "game/combat/weapon.h"

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform_services.h"
#include "engine/render/particle_system.h"
#include "game/combat/bullet.h"
#include "game/combat/laser_beam.h"
#include "game/combat/fighter.h"
#include "game/combat/player_camera.h"
#include "game/data/messages.h"

namespace {

// Length of the quick-reload bar on the HUD, in its own units.
constexpr float kQuickReloadBarLength = 46.0f;

// An empty reference gives null, so callers can skip HUD parts that were not assigned.
template <class T>
T* componentOn(const engine::Ref<engine::GameObject>& go) {
    return go ? go->getComponentInChildren<T>(true) : nullptr;
}

// Team and origin go out before the damage, so a receiver that stores them can already use them
// when it handles the damage.
void sendMeleeHit(engine::GameObject& target, const engine::Vector3& from, int damage, int team) {
    target.sendMessage(kPlayerTeam, team);
    target.sendMessage(kBulletPos, from);
    target.sendMessage(kApplyDamage, damage);
}

// A fighter that auto-aim may pick: still standing.
bool alive(const engine::GameObject& go) {
    // An object without a Fighter counts as not alive, so carrying the right tag is not enough to
    // be aimed at.
    const combat::Fighter* fighter = combat::fighterOf(go);
    return fighter && fighter->fighterAlive();
}

}  // namespace

// The counts are filled here because start already writes them to the HUD.
void PrWeapon::awake() {
    ActualBullets = Bullets;
    ActualClips = Clips;
}

// The order matters: the team is settled first because the pooled bullets copy it, and ShootFXPos
// must be set for pools, beams and muzzle flash to be created at all.
void PrWeapon::start() {
    // The sound source is looked up on the parent object; a weapon without a parent keeps the
    // Audio it was given.
    if (engine::Transform* parent = transform().parent()) Audio = parent->gameObject().getComponent<engine::AudioSource>();

    // Only a weapon not marked AIWeapon takes its team from its owner. An AI weapon keeps the
    // value in the team field, which therefore has to be right before the pool below is built.
    if (!AIWeapon) {
        writeHUD();
        if (HUDWeaponBulletsBar) HUDWeaponBulletsBar->transform().setLocalScale(engine::Vector3::one());
        if (Player) {
            if (const combat::Fighter* owner = combat::fighterOf(*Player)) team = owner->fighterTeam();
        }
    }

    const bool projectiles = Type != WT::Melee && Type != WT::Laser;
    if (projectiles && usePooling && BulletPrefab && ShootFXPos) {
        engine::GameObject& container = world().createObject(WeaponName + "_Bullets");
        BulletsParent = &container;
        // Bullets counts single projectiles and each one fired costs one, so the pool holds
        // BulletsPerShoot full magazines: 3 per shot with a magazine of 10 gives 30 objects.
        const int count = BulletsPerShoot * Bullets;
        GameBullets.clear();
        // A negative count would turn into a huge unsigned size in reserve; the loop below simply
        // does not run for it.
        GameBullets.reserve(count > 0 ? count : 0);
        for (int i = 0; i < count; ++i) {
            engine::GameObject& b = world().instantiate(*BulletPrefab, ShootFXPos->position(), ShootFXPos->rotation());
            b.setActive(false);
            b.setName(WeaponName + "_Bullet_" + std::to_string(i));
            // Shots hang under the separate container and not under the weapon, so they do not
            // move along with it in flight.
            b.transform().setParent(&container.transform(), true);
            if (auto* bullet = b.getComponent<PrBullet>()) {
                // The team is copied once. fireProjectile does not set it again on pooled bullets,
                // so a later change of the weapon's team does not reach them.
                bullet->team = team;
                bullet->usePooling = true;
                bullet->InitializePooling();
            }
            GameBullets.emplace_back(&b);
        }
    }

    if (Type == WT::Laser && ShootFXPos) {
        // The beams share the pool container, so they go with the weapon as the projectiles do.
        engine::GameObject& container = world().createObject(WeaponName + "_Beams");
        // The two pool branches exclude each other by weapon type, so this never replaces a
        // projectile container.
        BulletsParent = &container;
        actualBeams.clear();
        actualLaserHits.clear();
        // One beam and one hit effect for each shot of a volley. Both lists are filled in step
        // because fireLaser uses the same index for the two.
        for (int i = 0; i < BulletsPerShoot; ++i) {
            if (laserBeamPrefab) {
                engine::GameObject& beam =
                    world().instantiate(*laserBeamPrefab, ShootFXPos->position(), ShootFXPos->rotation());
                beam.setActive(false);
                beam.setName(WeaponName + "_Beam_" + std::to_string(i));
                beam.transform().setParent(&container.transform(), true);
                if (auto* line = beam.getComponent<PrWeaponLaserBeam>()) line->InitializeLine(laserWidthFactor, ShootFXPos.get());
                actualBeams.emplace_back(&beam);
            }
            if (laserHitVFX) {
                engine::GameObject& hit = world().instantiate(*laserHitVFX, ShootFXPos->position(), ShootFXPos->rotation());
                hit.setActive(false);
                hit.setName(WeaponName + "_Beam_Hit_" + std::to_string(i));
                hit.transform().setParent(&container.transform(), true);
                actualLaserHits.emplace_back(&hit);
            }
        }
        // A turret gets its own target object, since fireLaser reads ShootTarget for the end of a
        // beam that hits nothing.
        if (turretWeapon) {
            engine::GameObject& target = world().createObject("ShootTarget");
            target.transform().setParent(&transform(), true);
            ShootTarget = &target.transform();
        }
    }

    if (ShootFXFLash && ShootFXPos) {
        engine::GameObject& flash = world().instantiate(*ShootFXFLash, ShootFXPos->position(), ShootFXPos->rotation());
        // As a child of ShootFXPos the flash follows the muzzle; it stays inactive until
        // EmitParticles first switches it on.
        flash.transform().setParent(ShootFXPos.get(), true);
        flash.setActive(false);
        Muzzle = &flash;
    }

    playerCamera = combat::findPlayerCamera(world(), true);

    // x and y are the start and end of the window as fractions of the reload. Values outside the
    // range are pulled in, so 1 and 1 become 0.98 and 0.99, which keeps a narrow window that
    // closes before the reload ends.
    if (useQuickReload) {
        float& s = HUDquickReloadTimes.x;
        float& e = HUDquickReloadTimes.y;
        if (s < 0) s = 0;
        else if (s >= 1) s = 0.98f;
        if (e < 0) e = 0.1f;
        else if (e >= 1) e = 0.99f;
    }
}

// Only a running reload needs work each frame. The timer also finishes reloads begun by AIReload;
// the marker and the quick-reload window are for player weapons.
void PrWeapon::update() {
    if (!Reloading) return;
    ActualReloadTime += deltaTime();
    if (playerWeapon() && useQuickReload) {
        if (HUDquickRelaodMarker) {
            // The marker moves along the bar in proportion to the elapsed time: 0.5 s of a 1 s
            // reload puts it at 23 of 46.
            HUDquickRelaodMarker->transform().setLocalPosition(
                {ActualReloadTime * kQuickReloadBarLength / ReloadTime, 0, 0});
        }
        // Recomputed each frame from the fractions: with 0.5 and 0.7 and a 2 s reload, the window
        // is open from 1.0 s to 1.4 s.
        quickReloadActive = HUDquickReloadTimes.x * ReloadTime <= ActualReloadTime &&
                            ActualReloadTime <= HUDquickReloadTimes.y * ReloadTime;
    }
    if (ActualReloadTime >= ReloadTime) PositiveReload();
}

// Runs in the late update so the sight is placed from the muzzle and target positions after the
// regular updates have moved them.
void PrWeapon::lateUpdate() {
    if (!playerWeapon() || !LaserSight || !ShootFXPos || !ShootTarget) return;
    engine::Transform& sight = LaserSight->transform();
    sight.setPosition(ShootFXPos->position());
    sight.lookAt(ShootTarget->position());
}

// Fires one volley: aims once, then spreads, turns and fires each projectile or beam separately.
// Player must be set, and so must the target that the chosen aiming method reads. The fire rate is
// not checked here.
void PrWeapon::Shoot() {
    if (playerWeapon()) AutoAim();
    else AIAutoAim();
    // Played before the loop, so a volley of several projectiles makes one sound. A volley started
    // with an empty magazine is silent.
    if (ActualBullets > 0) PlayShootAudio();
    if (BulletsPerShoot < 1) return;

    // The fan is cut into equal slices with one shot in the middle of each. An angle of 30 with 3
    // shots gives a step of 10 and yaws of -10, 0 and 10.
    const float step = radialAngleDirection / static_cast<float>(BulletsPerShoot);
    float acc = 0;
    for (int i = 0; i < BulletsPerShoot; ++i) {
        engine::Random& random = world().random();
        const float rx = random.range(-AccDiv, AccDiv);
        const float ry = random.range(-AccDiv, AccDiv);
        const float rz = random.range(-AccDiv, AccDiv);
        const float d = engine::Vector3::distance(Player->transform().position(), FinalTarget);
        // The random offset grows with the distance, which keeps the angular spread about the same
        // near and far. With AccDiv 2 and a target 10 units away, each axis is off by at most 0.2.
        ShootFXPos->lookAt(FinalTarget + engine::Vector3{rx * d / 100, ry * d / 100, rz * d / 100});
        if (BulletsPerShoot >= 2 && radialAngleDirection > 0) {
            const float yaw = -radialAngleDirection / 2 + step / 2 + acc;
            // lookAt has just reset the rotation, so each yaw is measured from the aim direction
            // and does not add to the previous shot's.
            ShootFXPos->setRotation(ShootFXPos->rotation() * engine::Quaternion::euler(0, yaw, 0));
            acc += step;
        }

        const bool fired = Type == WT::Laser ? fireLaser() : fireProjectile();
        // A refused shot costs no ammunition and causes no shake or light.
        if (fired) {
            playLightAnimation();
            --ActualBullets;
            if (playerCamera) playerCamera->Shake(AIWeapon ? shootShakeFactor / 2 : shootShakeFactor, 0.2f);
            // Once the magazine is empty, the rest of the volley is refused: either Reloading is
            // now set or, with no clips left, ActualBullets is still 0. With 1 bullet left and 3
            // per shot, only one leaves the weapon.
            if (ActualBullets == 0) Reload();
        }
        UpdateWeaponGUI();
        // Zero means that no enemy is picked. Clearing it makes the next AutoAim choose afresh;
        // this volley goes on using FinalTarget.
        EnemyTargetAuto = engine::Vector3::zero();
    }
}

// Shows the next pooled beam and applies its damage at once by raycast. Returns false, with
// nothing spent, when there are no beams or the weapon cannot fire.
bool PrWeapon::fireLaser() {
    if (actualBeams.empty() || !ShootFXPos || Reloading || ActualBullets < 1) return false;
    if (ActualGameBullet >= static_cast<int>(actualBeams.size())) ActualGameBullet = 0;
    const engine::Vector3 origin = ShootFXPos->position();
    engine::GameObject& beamObject = *actualBeams[ActualGameBullet];
    beamObject.transform().setPositionAndRotation(origin, ShootFXPos->rotation());
    beamObject.setActive(true);
    auto* beam = beamObject.getComponent<PrWeaponLaserBeam>();
    if (beam) beam->Activate(laserLiveTime);

    engine::Vector3 impactPoint;
    engine::Vector3 impactNormal;
    engine::RaycastHit hit;
    engine::PhysicsWorld& physics = world().service<engine::PhysicsWorld>();
    const engine::Vector3 aim = ShootFXPos->forward();
    // The raycast runs only when hitFromInside finds nothing. If either succeeds, hit is filled
    // and the else branch may use it.
    if (!combat::hitFromInside(physics, origin, aim, team, hit) && !physics.raycast(origin, aim, hit)) {
        // On a miss the beam is drawn to a point 1.2 above ShootTarget and deals no damage.
        impactPoint = ShootTarget->position() + engine::Vector3{0, 1.2f, 0};
        impactNormal = ShootTarget->forward();
        if (beam) beam->SetPositions(origin, impactPoint);
    } else {
        impactPoint = hit.point;
        impactNormal = hit.normal;
        if (beam) beam->SetPositions(origin, hit.point);
        laserDamage(*hit.gameObject, hit.gameObject->tag(), hit.point, hit.normal);
    }

    // The list is shorter than the beams, or empty, when no hit effect is assigned. This has to
    // come before the index moves on, so that beam and effect stay paired.
    if (ActualGameBullet < static_cast<int>(actualLaserHits.size())) {
        if (engine::GameObject* impact = actualLaserHits[ActualGameBullet].get()) {
            impact->setActive(true);
            impact->transform().setPositionAndRotation(impactPoint, engine::Quaternion::lookRotation(impactNormal));
            for (auto* ps : impact->getComponentsInChildren<engine::ParticleSystem>()) ps->play(false);
        }
    }
    ++ActualGameBullet;
    if (Muzzle) {
        Muzzle->transform().setRotation(transform().rotation());
        EmitParticles(Muzzle.get());
    }
    if (ActualGameBullet >= static_cast<int>(actualBeams.size())) ActualGameBullet = 0;
    return true;
}

// Damages only a Fighter of another team, so scenery and team mates stop the beam unharmed. The
// tag then selects the set of messages; a fighter with any other tag receives nothing.
void PrWeapon::laserDamage(engine::GameObject& target, const std::string& tag, const engine::Vector3& point,
                           const engine::Vector3& normal) {
    const combat::Fighter* fighter = combat::fighterOf(target);
    const bool opponent = fighter && fighter->fighterTeam() != team;
    // Called only after the opponent check below, which guarantees that fighter is not null here.
    // Without blood damage the NoVFX message is sent and no damage effect is created.
    auto character = [&] {
        target.sendMessage(kPlayerTeam, team);
        target.sendMessage(kBulletPos, point);
        target.sendMessage(kApplyTempMod, tempModFactor);
        if (!generatesBloodDamage) {
            target.sendMessage(kApplyDamageNoVFX, BulletDamage);
            return;
        }
        target.sendMessage(kApplyDamage, BulletDamage);
        if (engine::GameObject* fx = fighter->fighterDamageEffect()) {
            world().instantiate(*fx, point, engine::Quaternion::lookRotation(normal));
        }
    };
    if (!opponent) return;
    if (tag == "Player" || tag == "Enemy" || tag == "AIPlayer") {
        character();
    } else if (tag == "Destroyable") {
        target.sendMessage(kBulletPos, point);
        target.sendMessage(kApplyTempMod, tempModFactor);
        target.sendMessage(kApplyDamage, BulletDamage);
        if (auto* body = target.getComponent<engine::Rigidbody>()) {
            // The negative factor turns the surface normal around, so the body is pushed inward,
            // away from the side that was hit.
            body->addForceAtPosition(normal * world().random().range(-400.0f, -200.0f), point);
        }
    }
}

// Takes the next bullet from the pool, or creates one, and gives it this weapon's current values.
// Returns false before anything is spent if there is no bullet to use.
bool PrWeapon::fireProjectile() {
    if (!BulletPrefab || !ShootFXPos || Reloading || ActualBullets < 1) return false;
    if (usePooling && GameBullets.empty()) return false;
    engine::GameObject* shot = nullptr;
    if (usePooling) {
        // The pool is used as a ring: with 10 bullets, slot 9 is followed by slot 0, so the bullet
        // reused is the one fired longest ago.
        if (ActualGameBullet >= static_cast<int>(GameBullets.size())) ActualGameBullet = 0;
        shot = GameBullets[ActualGameBullet].get();
        if (!shot) return false;
        shot->transform().setPositionAndRotation(ShootFXPos->position(), ShootFXPos->rotation());
        // A pooled bullet may come back with its physics switched off from its last flight, so
        // body and collider are enabled again before it is activated.
        if (auto* body = shot->getComponent<engine::Rigidbody>()) body->setIsKinematic(false);
        if (auto* collider = shot->getComponent<engine::Collider>()) collider->setEnabled(true);
        if (auto* bullet = shot->getComponent<PrBullet>()) {
            bullet->timeToLive = bulletTimeToLive;
            bullet->ResetPooling();
        }
        shot->setActive(true);
        if (++ActualGameBullet >= static_cast<int>(GameBullets.size())) ActualGameBullet = 0;
    } else {
        shot = &world().instantiate(*BulletPrefab, ShootFXPos->position(), ShootFXPos->rotation());
        if (auto* bullet = shot->getComponent<PrBullet>()) {
            bullet->usePooling = false;
            // The shooter's team, not the template's: otherwise an enemy's unpooled shots spare the
            // players and hurt its own side.
            bullet->team = team;
        }
        shot->setActive(true);
        if (auto* body = shot->getComponent<engine::Rigidbody>()) body->setIsKinematic(false);
        if (auto* collider = shot->getComponent<engine::Collider>()) collider->setEnabled(true);
        if (auto* bullet = shot->getComponent<PrBullet>()) bullet->timeToLive = bulletTimeToLive;
    }
    if (Muzzle) {
        Muzzle->transform().setRotation(transform().rotation());
        EmitParticles(Muzzle.get());
    }
    // Written on every shot, so changes to damage, speed or temperature also reach bullets pooled
    // long before.
    if (auto* bullet = shot->getComponent<PrBullet>()) {
        bullet->Damage = BulletDamage;
        bullet->temperatureMod = tempModFactor;
        bullet->BulletSpeed = BulletSpeed;
        bullet->BulletAccel = BulletAccel;
        // Scaled from the stored original size and not from the current one; otherwise a reused
        // bullet would grow or shrink with each shot.
        if (usePooling) shot->transform().setLocalScale(bullet->OriginalScale * BulletSize);
    }
    return true;
}

// Starts a timed reload if a clip is left or Clips is -1; otherwise nothing changes and the weapon
// stays empty. The clip is taken now, while the bullets arrive only in PositiveReload.
void PrWeapon::Reload() {
    if (!(ActualClips > 0 || Clips == -1)) return;
    // An AI turret spends no clips, so one that starts with a clip can reload without end.
    if (!(AIWeapon && turretWeapon)) {
        if (useQuickReload) sendMessageUpwards(kQuickReloadActive, true);
        --ActualClips;
    }
    if (playReloadAnim && playerWeapon()) setReloadingFlag(true);
    Reloading = true;
    if (Audio && ReloadSFX) Audio->playOneShot(ReloadSFX.get(), 1.0f);
    ActualReloadTime = 0;
}

// Starts the same timer as Reload but neither checks nor spends clips, and announces the start to
// the objects above.
void PrWeapon::AIReload() {
    sendMessageUpwards(kStartReload);
    Reloading = true;
    if (Audio && ReloadSFX) Audio->playOneShot(ReloadSFX.get(), 1.0f);
    ActualReloadTime = 0;
}

// Stops the timer without refilling, so ActualBullets stays as it was. Listeners still get the end
// message, as they do after a completed reload.
void PrWeapon::CancelReload() {
    Reloading = false;
    if (playReloadAnim && playerWeapon()) setReloadingFlag(false);
    sendMessageUpwards(kEndReload);
    ActualReloadTime = 0;
}

// Completes the reload early if called inside the window. The flag is cleared by hand because
// update no longer recomputes it once Reloading is false.
void PrWeapon::TryQuickReload() {
    if (!quickReloadActive) return;
    PositiveReload();
    quickReloadActive = false;
}

// The common end of a reload, reached when the time runs out or by a quick reload. It sets the
// full magazine and does not add to what was left.
void PrWeapon::PositiveReload() {
    Reloading = false;
    ActualReloadTime = 0;
    sendMessageUpwards(kEndReload);
    ActualBullets = Bullets;
    UpdateWeaponGUI();
}

// Fills the magazine only; Reloading and the timer are left alone, so a running reload goes on.
void PrWeapon::WeaponEndReload() {
    ActualBullets = Bullets;
    UpdateWeaponGUI();
}

void PrWeapon::ChangeBulletALL() {
    ActualBullets = Bullets;
    ActualClips = Clips;
    UpdateWeaponGUI();
}

// LoadType divides the clips with integer division: of 3 clips, 1 gives 3 and 2 gives 1. Zero
// gives no clips and avoids dividing by zero. The magazine is filled in each case.
void PrWeapon::LoadAmmo(int LoadType) {
    ActualClips = LoadType != 0 ? Clips / LoadType : 0;
    ActualBullets = Bullets;
    UpdateWeaponGUI();
}

// Places the zone on the same scale as the marker in update: a window from 0.5 to 0.7 starts at 23
// and is scaled to 0.2 of the zone's length.
void PrWeapon::SetupQuickReload() {
    if (!HUDquickRelaodZone) return;
    engine::Transform& zone = HUDquickRelaodZone->transform();
    zone.setLocalPosition({HUDquickReloadTimes.x * kQuickReloadBarLength, 0, 0});
    zone.setLocalScale({HUDquickReloadTimes.y - HUDquickReloadTimes.x, 1, 1});
}

// More than a redraw: in stored mode 2 it first refills magazine and clips, AI weapons included,
// and as Shoot calls it after each shot, ammunition does not run down there.
void PrWeapon::UpdateWeaponGUI() {
    if (engine::platformServices(world()).store().getInt("LocalData_Mode") == 2) {
        ActualBullets = Bullets;
        ActualClips = Clips;
    }
    if (!AIWeapon && Type != WT::Melee && updateHUD) writeHUD();
}

// Switches the HUD to another picture object, names the weapon on its label if it has one, and
// then refreshes the counts.
void PrWeapon::UpdateWeaponGUI(engine::GameObject* weapPic) {
    HUDWeaponPicture = weapPic;
    if (weapPic) {
        if (auto* label = weapPic->getComponentInChildren<engine::Text>(true)) label->text = WeaponName;
    }
    UpdateWeaponGUI();
}

void PrWeapon::writeHUD() {
    if (auto* text = componentOn<engine::Text>(HUDWeaponBullets)) {
        // Shows whole volleys and not bullets: 10 bullets at 3 per shot read as 3. The bar below
        // uses the bullets themselves.
        text->text = std::to_string(BulletsPerShoot != 0 ? ActualBullets / BulletsPerShoot : 0);
    }
    if (auto* text = componentOn<engine::Text>(HUDWeaponClips)) text->text = std::to_string(ActualClips);
    if (auto* bar = componentOn<engine::Image>(HUDWeaponBulletsBar)) {
        bar->setFillAmount(Bullets != 0 ? static_cast<float>(ActualBullets) / static_cast<float>(Bullets) : 0.0f);
    }
}

// Picks the nearest living enemy within both the angle and the distance limit, and aims 1 unit
// above its position. Without one, the aim falls back to ShootTarget.
void PrWeapon::AutoAim() {
    const engine::Transform& owner = Player->transform();
    // Also an upper limit: an AutoAimDistance above 100 has no further effect.
    float best = 100.0f;
    for (engine::GameObject* enemy : world().findGameObjectsWithTag("Enemy")) {
        const engine::Vector3 to = enemy->transform().position() - owner.position();
        const float d = engine::Vector3::distance(owner.position(), enemy->transform().position());
        const float angle = engine::Vector3::angle(owner.forward(), to);
        if (angle <= AutoAimAngle && d < AutoAimDistance && d < best && alive(*enemy)) {
            best = d;
            EnemyTargetAuto = enemy->transform().position() + engine::Vector3{0, 1, 0};
        }
    }
    if (EnemyTargetAuto != engine::Vector3::zero()) {
        FinalTarget = EnemyTargetAuto;
        ShootFXPos->lookAt(EnemyTargetAuto);
    } else {
        ShootFXPos->lookAt(ShootTarget->position());
        FinalTarget = ShootTarget->position();
    }
}

// AI does not search; it aims 1.5 above the target it was given, so AIEnemyTarget must be set
// before Shoot.
void PrWeapon::AIAutoAim() { FinalTarget = AIEnemyTarget->position() + engine::Vector3{0, 1.5f, 0}; }

// Plays a random clip at a random volume and, for weapons not marked AIWeapon, reports the noise
// through the owner. With no clips assigned it returns at once, so no noise is reported either.
void PrWeapon::PlayShootAudio() {
    if (ShootSFX.empty()) return;
    const int index = ShootSFX.size() == 1 ? 0 : world().random().index(static_cast<int>(ShootSFX.size()));
    const float volume = world().random().range(0.6f, 1.0f);
    if (Audio && ShootSFX[index]) Audio->playOneShot(ShootSFX[index].get(), volume);
    if (!AIWeapon) Player->sendMessage(kMakeNoise, shootingNoise, engine::SendOptions::RequireReceiver);
}

void PrWeapon::EmitParticles(engine::GameObject* VFXEmiiter) {
    if (!VFXEmiiter) return;
    VFXEmiiter->setActive(true);
    for (auto* ps : VFXEmiiter->getComponentsInChildren<engine::ParticleSystem>()) ps->play(false);
}

// Hits targets in the half circle in front of the owner. Targets are collected first and damaged
// afterwards, so the messages cannot disturb the search.
void PrWeapon::AttackMelee() {
    PlayShootAudio();
    if (Muzzle) EmitParticles(Muzzle.get());
    if (ShootFXLight) playLightAnimation();
    meleeFinalTarget.clear();

    const engine::Transform& owner = Player->transform();
    // 90 to either side of forward is the front half. d is handed back so that the caller can
    // tighten best.
    auto inReach = [&](const engine::GameObject& go, float best, float& d) {
        d = engine::Vector3::distance(owner.position(), go.transform().position());
        const float angle = engine::Vector3::angle(owner.forward(), go.transform().position() - owner.position());
        return angle <= 90.0f && d < MeleeRadius && d < best;
    };
    float best = 100.0f;
    for (const char* tag : {"Enemy", "Player"}) {
        for (engine::GameObject* go : world().findGameObjectsWithTag(tag)) {
            float d = 0;
            if (!inReach(*go, best, d)) continue;
            const combat::Fighter* fighter = combat::fighterOf(*go);
            // best shrinks only for a valid opponent, so a nearer team mate or dead fighter does
            // not hide one behind it. After that, a later candidate must be nearer than the last
            // one accepted.
            if (fighter && fighter->fighterAlive() && fighter->fighterTeam() != team) {
                meleeFinalTarget.emplace_back(go);
                best = d;
            }
        }
    }
    // Destroyables start with a fresh limit, so a fighter close by does not keep them from being
    // hit. No team is checked for them.
    best = 100.0f;
    for (engine::GameObject* go : world().findGameObjectsWithTag("Destroyable")) {
        float d = 0;
        if (!inReach(*go, best, d)) continue;
        meleeFinalTarget.emplace_back(go);
        best = d;
    }
    const engine::Vector3 from = ShootFXPos->position();
    for (const auto& target : meleeFinalTarget) {
        if (target) sendMeleeHit(*target, from, meleeDamage, team);
    }
}

// The caller names the target, so only the reach is tested, from the muzzle to a point 1 above
// playerPos. Sound and effects play even when the blow misses.
void PrWeapon::AIAttackMelee(const engine::Vector3& playerPos, engine::GameObject* targetGO) {
    PlayShootAudio();
    if (Muzzle) EmitParticles(Muzzle.get());
    if (ShootFXLight) playLightAnimation();
    const engine::Vector3 from = ShootFXPos->position();
    if (targetGO && engine::Vector3::distance(playerPos + engine::Vector3{0, 1, 0}, from) <= MeleeRadius) {
        sendMeleeHit(*targetGO, from, meleeDamage, team);
    }
}

void PrWeapon::TurnOffLaser() {
    if (LaserSight) LaserSight->setEnabled(false);
}

// The container is not a child of the weapon, so it has to be destroyed explicitly, and the pooled
// shots or beams go with it.
void PrWeapon::onDestroy() {
    if (BulletsParent) destroy(BulletsParent.get());
}

void PrWeapon::playLightAnimation() {
    if (ShootFXLight) ShootFXLight->gameObject().sendMessage(kAnimateLight, engine::Value(1));
}

void PrWeapon::setReloadingFlag(bool value) {
    if (!Player) return;
    if (auto* animator = Player->getComponentInChildren<engine::Animator>(true)) animator->setBool("Reloading", value);
}

// The registered names are plain strings, so renaming a member does not rename its entry here.
// playerCamera is left out, as start looks it up.
void PrWeapon::reflect(engine::TypeBuilder<PrWeapon>& t) {
    t.field("WeaponName", &PrWeapon::WeaponName);
    t.field("Type", &PrWeapon::Type);
    t.field("useIK", &PrWeapon::useIK);
    t.field("MeleeRadius", &PrWeapon::MeleeRadius);
    t.field("meleeDamage", &PrWeapon::meleeDamage);
    t.field("meleeFinalTarget", &PrWeapon::meleeFinalTarget);
    t.field("BulletsPerShoot", &PrWeapon::BulletsPerShoot);
    t.field("BulletDamage", &PrWeapon::BulletDamage);
    t.field("tempModFactor", &PrWeapon::tempModFactor);
    t.field("BulletSize", &PrWeapon::BulletSize);
    t.field("BulletSpeed", &PrWeapon::BulletSpeed);
    t.field("BulletAccel", &PrWeapon::BulletAccel);
    t.field("Bullets", &PrWeapon::Bullets);
    t.field("ActualBullets", &PrWeapon::ActualBullets);
    t.field("Clips", &PrWeapon::Clips);
    t.field("ActualClips", &PrWeapon::ActualClips);
    t.field("ReloadTime", &PrWeapon::ReloadTime);
    t.field("playReloadAnim", &PrWeapon::playReloadAnim);
    t.field("ActualReloadTime", &PrWeapon::ActualReloadTime);
    t.field("bulletTimeToLive", &PrWeapon::bulletTimeToLive);
    t.field("Reloading", &PrWeapon::Reloading);
    t.field("FireRate", &PrWeapon::FireRate);
    t.field("AccDiv", &PrWeapon::AccDiv);
    t.field("radialAngleDirection", &PrWeapon::radialAngleDirection);
    t.field("shootingNoise", &PrWeapon::shootingNoise);
    t.field("useQuickReload", &PrWeapon::useQuickReload);
    t.field("HUDquickReloadTimes", &PrWeapon::HUDquickReloadTimes);
    t.field("quickReloadActive", &PrWeapon::quickReloadActive);
    t.field("shootShakeFactor", &PrWeapon::shootShakeFactor);
    t.field("ShootFXPos", &PrWeapon::ShootFXPos);
    t.field("BulletPrefab", &PrWeapon::BulletPrefab);
    t.field("ShootFXFLash", &PrWeapon::ShootFXFLash);
    t.field("ShootFXLight", &PrWeapon::ShootFXLight);
    t.field("LaserSight", &PrWeapon::LaserSight);
    t.field("laserBeamPrefab", &PrWeapon::laserBeamPrefab);
    t.field("actualBeams", &PrWeapon::actualBeams);
    t.field("laserWidthFactor", &PrWeapon::laserWidthFactor);
    t.field("laserLiveTime", &PrWeapon::laserLiveTime);
    t.field("warmingTime", &PrWeapon::warmingTime);
    t.field("generatesBloodDamage", &PrWeapon::generatesBloodDamage);
    t.field("warmingVFX", &PrWeapon::warmingVFX);
    t.field("actualWarmingVFX", &PrWeapon::actualWarmingVFX);
    t.field("laserHitVFX", &PrWeapon::laserHitVFX);
    t.field("actualLaserHits", &PrWeapon::actualLaserHits);
    t.field("ShootTarget", &PrWeapon::ShootTarget);
    t.field("Player", &PrWeapon::Player);
    t.field("ShootSFX", &PrWeapon::ShootSFX);
    t.field("ReloadSFX", &PrWeapon::ReloadSFX);
    t.field("ShootEmptySFX", &PrWeapon::ShootEmptySFX);
    t.field("Audio", &PrWeapon::Audio);
    t.field("AutoAimAngle", &PrWeapon::AutoAimAngle);
    t.field("AutoAimDistance", &PrWeapon::AutoAimDistance);
    t.field("EnemyTargetAuto", &PrWeapon::EnemyTargetAuto);
    t.field("FinalTarget", &PrWeapon::FinalTarget);
    t.field("updateHUD", &PrWeapon::updateHUD);
    t.field("WeaponPicture", &PrWeapon::WeaponPicture);
    t.field("HUDWeaponPicture", &PrWeapon::HUDWeaponPicture);
    t.field("HUDWeaponBullets", &PrWeapon::HUDWeaponBullets);
    t.field("HUDWeaponBulletsBar", &PrWeapon::HUDWeaponBulletsBar);
    t.field("HUDWeaponClips", &PrWeapon::HUDWeaponClips);
    t.field("HUDquickRelaodMarker", &PrWeapon::HUDquickRelaodMarker);
    t.field("HUDquickRelaodZone", &PrWeapon::HUDquickRelaodZone);
    t.field("usePooling", &PrWeapon::usePooling);
    t.field("GameBullets", &PrWeapon::GameBullets);
    t.field("BulletsParent", &PrWeapon::BulletsParent);
    t.field("ActualGameBullet", &PrWeapon::ActualGameBullet);
    t.field("Muzzle", &PrWeapon::Muzzle);
    t.field("AIWeapon", &PrWeapon::AIWeapon);
    t.field("AIEnemyTarget", &PrWeapon::AIEnemyTarget);
    t.field("turretWeapon", &PrWeapon::turretWeapon);
    t.field("team", &PrWeapon::team);
    t.operation("Shoot", &PrWeapon::Shoot);
    t.operation("Reload", &PrWeapon::Reload);
    t.operation("AIReload", &PrWeapon::AIReload);
    t.operation("CancelReload", &PrWeapon::CancelReload);
    t.operation("TryQuickReload", &PrWeapon::TryQuickReload);
    t.operation("PositiveReload", &PrWeapon::PositiveReload);
    t.operation("WeaponEndReload", &PrWeapon::WeaponEndReload);
    t.operation("ChangeBulletALL", &PrWeapon::ChangeBulletALL);
    t.operation("LoadAmmo", &PrWeapon::LoadAmmo);
    t.operation("SetupQuickReload", &PrWeapon::SetupQuickReload);
    // The casts pick one of the two overloads; the bare member name would be ambiguous.
    t.operation("UpdateWeaponGUI", static_cast<void (PrWeapon::*)()>(&PrWeapon::UpdateWeaponGUI));
    t.operation("UpdateWeaponGUI", static_cast<void (PrWeapon::*)(engine::GameObject*)>(&PrWeapon::UpdateWeaponGUI));
    t.operation("AutoAim", &PrWeapon::AutoAim);
    t.operation("AIAutoAim", &PrWeapon::AIAutoAim);
    t.operation("PlayShootAudio", &PrWeapon::PlayShootAudio);
    t.operation("EmitParticles", &PrWeapon::EmitParticles);
    t.operation("AttackMelee", &PrWeapon::AttackMelee);
    t.operation("TurnOffLaser", &PrWeapon::TurnOffLaser);
}
