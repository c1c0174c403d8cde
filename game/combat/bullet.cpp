/*
 * Flies a projectile, finds what it strikes and hands out damage, push, effects and marks. Each
 * update moves the shot and looks ahead with a ray, while bodies driven by physics report through
 * onCollisionEnter; both ways lead to DestroyBullet, which picks a direct or a radial hit. A
 * grenade also runs down a fuse that ends in DestroyGrenade. Targets are told apart by tag and
 * Fighter team, and damage reaches them as messages. alreadyDestroyed keeps a flight from striking
 * twice; a pooled shot relies on InitializePooling having run before ResetPooling readies it for
 * another flight.
 */
#include "game/combat/bullet.h"

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/line_renderer.h"
#include "game/combat/fighter.h"
#include "game/combat/player_camera.h"
#include "game/data/messages.h"
#include "game/fx/destroy_timer.h"
#include "game/fx/mark_budget.h"

namespace {

const std::string kDestroyable = "Destroyable";
const std::string kPlayer = "Player";
const std::string kAIPlayer = "AIPlayer";
const std::string kEnemy = "Enemy";

bool isCharacterTag(const std::string& tag) { return tag == kPlayer || tag == kAIPlayer || tag == kEnemy; }

// A target of a classifying tag that fights for another team number.
bool isOpponent(const engine::GameObject& target, const std::string& tag, int team) {
    if (tag != kDestroyable && !isCharacterTag(tag)) return false;
    const combat::Fighter* fighter = combat::fighterOf(target);
    // A tagged object without a Fighter is no opponent and takes no damage. For a shot of team 1,
    // a fighter of team 2 gives true and one of team 1 gives false.
    return fighter && fighter->fighterTeam() != team;
}

// Detached effects go after their lifetime: pooled ones are deactivated for the next flight.
PrDestroyTimer& addDestroyTimer(engine::GameObject& go, bool useObjectPooling) {
    auto* timer = go.addComponent<PrDestroyTimer>();
    timer->UseObjectPooling = useObjectPooling;
    timer->DestroyTime = 10.0f;
    return *timer;
}

// Colliders held by reference: damage handlers may remove colliders while the blast is handed out.
std::vector<engine::Ref<engine::Collider>> overlapping(engine::PhysicsWorld& physics, const engine::Vector3& centre,
                                                       float radius) {
    std::vector<engine::Ref<engine::Collider>> out;
    for (engine::Collider* c : physics.overlapSphere(centre, radius, engine::kAllLayers)) out.emplace_back(c);
    return out;
}

}  // namespace

// Builds a hit by hand for a muzzle that is already inside an opponent. The hit argument is
// written only when the result is true, so the caller can go on to a ray with the same variable.
bool combat::hitFromInside(engine::PhysicsWorld& physics, const engine::Vector3& muzzle,
                           const engine::Vector3& direction, int team, engine::RaycastHit& hit) {
    // A radius of 0 asks for the colliders around the muzzle point itself. Teammates and the
    // shooter's own collider are passed over, because isOpponent wants another team number.
    for (engine::Collider* c : physics.overlapSphere(muzzle, 0)) {
        engine::GameObject& go = c->gameObject();
        if (!isOpponent(go, go.tag(), team)) continue;
        hit = engine::RaycastHit{};
        hit.point = muzzle;
        // No surface was crossed, so the normal is made to face back along the shot. Code that
        // pushes against the normal then pushes the way the shot was flying.
        hit.normal = -direction.normalized();
        hit.collider = c;
        hit.gameObject = &go;
        hit.rigidbody = c->attachedRigidbody();
        // The transform is that of the body when there is one, while gameObject stays the
        // collider's own object, whose tag and Fighter were checked.
        hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &c->transform();
        return true;
    }
    return false;
}

void PrBullet::start() {
    if (UsePhysicsToTranslate && !isGrenade) {
        if (auto* body = getComponent<engine::Rigidbody>()) body->addForce(engine::Vector3::forward() * BulletSpeed * 10);
    }
    playerCamera = combat::findPlayerCamera(world(), false);
}

void PrBullet::update() {
    const float dt = deltaTime();
    // Like everything on game time, a shot holds still while time is stopped.
    if (dt <= 0) return;
    engine::Transform& t = transform();
    engine::Vector3 position = t.position();
    const engine::Vector3 launch = position;
    if (!UsePhysicsToTranslate) {
        // A speed of 0.01 or less is left as it is, so a shot at rest does not start moving by
        // acceleration.
        if (BulletSpeed > 0.01f) BulletSpeed += BulletAccel * dt;
        fwd = t.rotation() * engine::Vector3::forward();
        // BulletSpeed is the distance of one update's step, so the ray lengths below are simple
        // multiples of it.
        position += fwd * BulletSpeed;
        t.setPosition(position);
    }
    // A body moved by physics keeps fwd at zero: such projectiles are hit-tested by their contacts.
    if (fwd != engine::Vector3::zero()) {
        engine::RaycastHit hit;
        if (!physics_.value) physics_.value = &world().service<engine::PhysicsWorld>();
        engine::PhysicsWorld& physics = *physics_.value;
        bool struck;
        if (fromMuzzle_) {
            // Point-blank: the muzzle may be inside the target, or the first step may end inside it.
            fromMuzzle_ = false;
            // The first ray starts at the launch point and spans the step just made plus two more.
            // At speed 0.5 from 0, the shot now stands at 0.5 and the ray covers 0 to 1.5.
            struck = combat::hitFromInside(physics, launch, fwd, team, hit) ||
                     physics.raycast(launch, fwd, hit, 3 * BulletSpeed);
        } else {
            // Later rays start at the new position and reach two steps ahead. At a steady 0.5, the
            // second update stands at 1.0 and looks as far as 2.0, overlapping the stretch before
            // it, so no gap is left between rays.
            struck = physics.raycast(position, fwd, hit, 2 * BulletSpeed);
        }
        if (struck && !alreadyDestroyed) {
            const std::string& tag = hit.gameObject->tag();
            // Other bullets and the camera do not stop a shot. Anything else struck does,
            // teammates and walls included, though directHit does them no damage.
            if (tag != "Bullets" && tag != "MainCamera") {
                DestroyBullet(hit.normal, hit.point, hit.transform, hit.gameObject, tag);
            }
        }
    }
    if (!isGrenade) {
        timeToLive -= dt;
        // A pooled shot that struck something above is already inactive, so the check keeps it
        // from being ended again.
        if (timeToLive <= 0 && gameObject().activeSelf()) end();
    } else if (explodeTimer <= 0) {
        DestroyGrenade(engine::Vector3::down(), transform().position(), &transform());
    } else {
        // The fuse is tested before it is shortened, so the blast comes one update after it runs
        // out: with 0.05 left and a dt of 0.1 it drops to -0.05 now and explodes on the next
        // update.
        explodeTimer -= dt;
    }
}

void PrBullet::onCollisionEnter(const engine::Collision& collision) {
    // The first contact is read below, so a collision without contacts has to be dropped here.
    if (!UsePhysicsCollisions || alreadyDestroyed || collision.contacts.empty()) return;
    const engine::ContactPoint& contact = collision.contacts.front();
    DestroyBullet(contact.normal, contact.point, collision.transform, collision.gameObject,
                  collision.gameObject->tag());
}

void PrBullet::InitializePooling() {
    if (!DetachOnDie.empty() && !isGrenade) {
        // The three lists run parallel to DetachOnDie by index. Clearing them first keeps that
        // match when this is called again.
        DetachablePositions.clear();
        DetachableRotations.clear();
        DetachableScales.clear();
        for (const auto& d : DetachOnDie) {
            engine::Transform& t = d->transform();
            DetachablePositions.push_back(t.localPosition());
            DetachableRotations.push_back(t.localRotation());
            DetachableScales.push_back(t.localScale());
            // The timer is added switched off, so it does not run during flight. DestroyBullet
            // does not add timers; it starts the one it finds on each effect.
            addDestroyTimer(*d, true).setEnabled(false);
        }
    }
    OriginalScale = transform().localScale();
}

void PrBullet::ResetPooling() {
    alreadyDestroyed = false;
    // The next update is the first of a new flight and has to test the muzzle again.
    fromMuzzle_ = true;
    // directHit clears this when a character's own damage effect replaces the default one.
    UseDefaultImpactFX = true;
    if (!DetachOnDie.empty() && !isGrenade) {
        for (std::size_t i = 0; i < DetachOnDie.size(); ++i) {
            engine::GameObject* d = DetachOnDie[i].get();
            // A lost effect is skipped but keeps its index, so the saved poses of the others still
            // match.
            if (!d) continue;
            engine::Transform& t = d->transform();
            // The effect was left out in the world by the last impact. It comes back under the
            // shot first, because the saved poses are relative to that parent.
            t.setParent(&transform(), false);
            if (i < DetachablePositions.size()) {
                t.setLocalPosition(DetachablePositions[i]);
                t.setLocalRotation(DetachableRotations[i]);
                t.setLocalScale(DetachableScales[i]);
            }
            // A pooling destroy timer that ran out deactivated it; the next flight needs it again.
            d->setActive(true);
            if (auto* timer = d->getComponent<PrDestroyTimer>()) timer->setEnabled(false);
        }
    }
    // Without this the trail could draw a streak from the last impact to the new muzzle.
    if (auto* trail = getComponentInChildren<engine::TrailRenderer>(true)) trail->clear();
}

void PrBullet::DestroyBullet(const engine::Vector3& HitNormal, const engine::Vector3& HitPos,
                             engine::Transform* /*HitTransform*/, engine::GameObject* Target,
                             const std::string& HitTag) {
    // Set before any message goes out, so a contact reported from here on is ignored by
    // onCollisionEnter.
    alreadyDestroyed = true;
    // Damage comes before the impact effect because directHit may clear UseDefaultImpactFX, which
    // is read just below.
    if (!RadialDamage) directHit(HitNormal, HitPos, Target, HitTag);
    else radialHit(HitNormal, HitPos, Target);

    const engine::Quaternion facing = engine::Quaternion::lookRotation(HitNormal);
    if (DefaultImpactFX && UseDefaultImpactFX) world().instantiate(*DefaultImpactFX, HitPos, facing);
    if (DefaultImpactDecal && !isCharacterTag(HitTag)) {
        engine::GameObject& decal = world().instantiate(*DefaultImpactDecal, HitPos, facing);
        decal.transform().translate(engine::Vector3::forward() * 0.01f);
        // The mark moves with what was hit.
        if (Target) decal.transform().setParent(&Target->transform(), true);
        world().service<MarkBudget>().add(decal);
    }
    for (const auto& d : DetachOnDie) {
        if (!d) continue;
        // Moved out to the shot's own parent with the world pose kept, so that the effect does not
        // vanish when end() deactivates or destroys the shot.
        d->transform().setParent(transform().parent(), true);
        if (auto* timer = d->getComponent<PrDestroyTimer>()) {
            // Set anew on each impact, so every flight's effects get the full time.
            timer->DestroyTime = 10.0f;
            timer->setEnabled(true);
        }
    }
    end();
}

void PrBullet::directHit(const engine::Vector3& HitNormal, const engine::Vector3& HitPos, engine::GameObject* Target,
                         const std::string& HitTag) {
    if (!Target || !isOpponent(*Target, HitTag, team)) return;
    const engine::Vector3 own = transform().position();
    const bool character = HitTag != kDestroyable;
    // The team, position and temperature messages go ahead of the damage, so a receiver already
    // has them when the damage arrives. Destroyables are sent no team.
    if (character) Target->sendMessage(kPlayerTeam, team);
    Target->sendMessage(kBulletPos, own);
    Target->sendMessage(kApplyTempMod, temperatureMod);
    // This kind of damage ends here: no push and no damage effect, and the default impact effect
    // stays on.
    if (!generatesBloodDamage) {
        Target->sendMessage(kApplyDamageNoVFX, Damage);
        return;
    }
    Target->sendMessage(kApplyDamage, Damage);
    if (!character) {
        if (auto* body = Target->getComponent<engine::Rigidbody>()) {
            // The normal points out of the surface, so the negative factor pushes into it: a
            // normal of (0, 1, 0) and a HitForce of 5 give (0, -5, 0).
            body->addForceAtPosition(HitNormal * -HitForce, HitPos);
        }
    } else if (engine::GameObject* fx = combat::fighterOf(*Target)->fighterDamageEffect()) {
        world().instantiate(*fx, HitPos, engine::Quaternion::lookRotation(HitNormal));
        UseDefaultImpactFX = false;
    }
}

void PrBullet::radialHit(const engine::Vector3& HitNormal, const engine::Vector3& HitPos, engine::GameObject* Target) {
    // The object struck gets this push whatever its team. Its damage comes from the blast below,
    // and only if it is an opponent within the radius.
    if (Target) {
        if (auto* body = Target->getComponent<engine::Rigidbody>()) body->addForceAtPosition(HitNormal * -HitForce, HitPos);
    }
    // Takes the shot's own body and collider out of play before the blast is worked out.
    if (auto* body = getComponent<engine::Rigidbody>()) body->setIsKinematic(true);
    if (auto* collider = getComponent<engine::Collider>()) collider->setEnabled(false);

    // The blast is centred on the shot, not on HitPos, which may lie some way ahead because the
    // rays look ahead.
    const engine::Vector3 centre = transform().position();
    for (const auto& ref : overlapping(world().service<engine::PhysicsWorld>(), centre, DamageRadius)) {
        engine::Collider* c = ref.get();
        // An earlier target's damage handler may have removed this collider since the list was
        // made.
        if (!c) continue;
        engine::GameObject& go = c->gameObject();
        const std::string tag = go.tag();
        if (!isOpponent(go, tag, team)) continue;
        // The radius picks who is hit, and the push is given three times that reach: a
        // DamageRadius of 2 gathers colliders within 2 and passes 6 here. Damage is the same at
        // any distance inside the radius.
        if (auto* body = c->attachedRigidbody()) body->addExplosionForce(RadialForce, centre, DamageRadius * 3, 0);
        if (tag != kDestroyable) go.sendMessage(kPlayerTeam, team);
        go.sendMessage(kBulletPos, centre);
        go.sendMessage(kApplyTempMod, temperatureMod);
        go.sendMessage(kApplyDamage, Damage);
    }
    if (playerCamera) playerCamera->ExplosionShake(cameraShakeFactor, cameraShakeDuration);
}

void PrBullet::DestroyGrenade(const engine::Vector3& /*HitNormal*/, const engine::Vector3& /*HitPos*/,
                              engine::Transform* /*HitTransform*/) {
    alreadyDestroyed = true;
    // Removed at once rather than later, so the grenade's own body and collider are gone before
    // the overlap query.
    if (auto* body = getComponent<engine::Rigidbody>()) world().destroyImmediate(*body);
    if (auto* collider = getComponent<engine::Collider>()) world().destroyImmediate(*collider);

    const engine::Vector3 centre = transform().position();
    for (const auto& ref : overlapping(world().service<engine::PhysicsWorld>(), centre, DamageRadius)) {
        engine::Collider* c = ref.get();
        if (!c) continue;
        engine::GameObject& go = c->gameObject();
        const std::string tag = go.tag();
        bool push = true;
        bool characterTarget = true;
        if (tag == kDestroyable) {
            if (!isOpponent(go, tag, team)) continue;
            characterTarget = false;
        } else if (tag == kPlayer) {
            const combat::Fighter* fighter = combat::fighterOf(go);
            // Friendly fire counts for the Player tag alone. With it on, a grenade of team 0 also
            // hurts players of team 0, the thrower included, while an AIPlayer of team 0 is still
            // spared.
            if (!fighter || (!friendlyFire && fighter->fighterTeam() == team)) continue;
        } else if (tag == kAIPlayer) {
            if (!isOpponent(go, tag, team)) continue;
        } else if (tag == kEnemy) {
            if (!isOpponent(go, tag, team)) continue;
            // Enemies take the damage but no explosion force.
            push = false;
        } else {
            continue;
        }
        if (push) {
            if (auto* body = c->attachedRigidbody()) body->addExplosionForce(RadialForce, centre, DamageRadius * 3, 0);
        }
        if (characterTarget) go.sendMessage(kPlayerTeam, team);
        go.sendMessage(kBulletPos, centre);
        go.sendMessage(kApplyTempMod, temperatureMod);
        go.sendMessage(kApplyDamage, Damage);
    }

    if (DefaultImpactFX && UseDefaultImpactFX) {
        world().instantiate(*DefaultImpactFX, centre + engine::Vector3{0, 0.32f, 0}, engine::Quaternion::identity());
    }
    if (DefaultImpactDecal) {
        engine::GameObject& decal =
            world().instantiate(*DefaultImpactDecal, centre, engine::Quaternion::lookRotation(engine::Vector3::down()));
        decal.transform().translate(engine::Vector3::forward() * 0.01f);
    }
    if (playerCamera) playerCamera->ExplosionShake(cameraShakeFactor, cameraShakeDuration);
    for (const auto& d : DetachOnDie) {
        if (!d) continue;
        // Children would go with the grenade, so they are released into the scene with their world
        // pose kept, each with a timer that destroys it rather than deactivating it.
        d->transform().setParent(nullptr, true);
        addDestroyTimer(*d, false);
    }
    // A grenade is destroyed even when usePooling is set, unlike a shot that goes through end().
    destroy(&gameObject());
}

void PrBullet::end() {
    // A pooled shot stays alive but inactive, keeping its timers and saved poses for ResetPooling.
    if (usePooling) gameObject().setActive(false);
    else destroy(&gameObject());
}

// Registers members under the names given as strings, which are separate from the C++ names and
// must be kept in step by hand. The camera, the cached physics service and fromMuzzle_ are working
// state and are not registered.
void PrBullet::reflect(engine::TypeBuilder<PrBullet>& t) {
    t.field("isGrenade", &PrBullet::isGrenade);
    t.field("explodeTimer", &PrBullet::explodeTimer);
    t.field("friendlyFire", &PrBullet::friendlyFire);
    t.field("UsePhysicsToTranslate", &PrBullet::UsePhysicsToTranslate);
    t.field("UsePhysicsCollisions", &PrBullet::UsePhysicsCollisions);
    t.field("team", &PrBullet::team);
    t.field("Damage", &PrBullet::Damage);
    t.field("HitForce", &PrBullet::HitForce);
    t.field("BulletSpeed", &PrBullet::BulletSpeed);
    t.field("BulletAccel", &PrBullet::BulletAccel);
    t.field("temperatureMod", &PrBullet::temperatureMod);
    t.field("fwd", &PrBullet::fwd);
    t.field("RadialDamage", &PrBullet::RadialDamage);
    t.field("DamageRadius", &PrBullet::DamageRadius);
    t.field("RadialForce", &PrBullet::RadialForce);
    t.field("cameraShakeFactor", &PrBullet::cameraShakeFactor);
    t.field("cameraShakeDuration", &PrBullet::cameraShakeDuration);
    t.field("generatesBloodDamage", &PrBullet::generatesBloodDamage);
    t.field("DefaultImpactFX", &PrBullet::DefaultImpactFX);
    t.field("UseDefaultImpactFX", &PrBullet::UseDefaultImpactFX);
    t.field("DefaultImpactDecal", &PrBullet::DefaultImpactDecal);
    t.field("DetachOnDie", &PrBullet::DetachOnDie);
    t.field("usePooling", &PrBullet::usePooling);
    t.field("timeToLive", &PrBullet::timeToLive);
    t.field("DetachablePositions", &PrBullet::DetachablePositions);
    t.field("DetachableRotations", &PrBullet::DetachableRotations);
    t.field("DetachableScales", &PrBullet::DetachableScales);
    t.field("OriginalScale", &PrBullet::OriginalScale);
    t.field("alreadyDestroyed", &PrBullet::alreadyDestroyed);
    t.operation("InitializePooling", &PrBullet::InitializePooling);
    t.operation("ResetPooling", &PrBullet::ResetPooling);
}
