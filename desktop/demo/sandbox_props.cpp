/*
 * Two independent props built on the game's weapon code. The stand remembers the last inventory
 * that stayed in its trigger and hands it the weapon when the pickup operation is called. The
 * dummy makes its weapon and a separate aim object in start(); update() then picks a target, moves
 * the aim object onto it and fires.
 */
#include "desktop/demo/sandbox_props.h"

#include "engine/core/world.h"
#include "game/combat/char_inventory.h"
#include "game/combat/fighter.h"
#include "game/combat/target_dummy.h"
#include "game/combat/weapon.h"

namespace demo {

void SandboxWeaponStand::reflect(engine::TypeBuilder<SandboxWeaponStand>& t) {
    t.field("weaponType", &SandboxWeaponStand::weaponType);
    t.operation("PickupObjectNow", &SandboxWeaponStand::PickupObjectNow);
}

void SandboxWeaponStand::onTriggerStay(engine::Collider& other) {
    if (auto* inventory = other.getComponent<PrTopDownCharInventory>()) visitor_ = inventory;
}

void SandboxWeaponStand::PickupObjectNow(int) {
    if (visitor_) visitor_->PickupWeapon(weaponType);
}

void SandboxHostileDummy::reflect(engine::TypeBuilder<SandboxHostileDummy>& t) {
    t.field("weapon", &SandboxHostileDummy::weapon);
    t.field("range", &SandboxHostileDummy::range);
    t.field("interval", &SandboxHostileDummy::interval);
    t.field("team", &SandboxHostileDummy::team);
}

void SandboxHostileDummy::start() {
    engine::InstantiateOptions at;
    at.parent = &transform();
    at.worldPositionStays = false;
    engine::GameObject& gun = world().instantiate(*weapon, at);
    gun.transform().setLocalPosition({0.35f, 1.2f, 0.4f});
    auto* w = gun.getComponent<PrWeapon>();
    if (!w) throw engine::MissingReference("the hostile dummy's weapon template has no PrWeapon");
    engine::GameObject& aim = world().createObject("HostileDummyAim");
    aim_ = &aim;
    w->AIWeapon = true;
    w->Player = &gameObject();
    w->AIEnemyTarget = &aim.transform();
    w->Clips = -1;
    w->team = team;
    held_ = w;
}

void SandboxHostileDummy::update() {
    if (!held_ || time() < nextShot) return;
    if (const auto* self = getComponent<TargetDummy>(); self && self->isDead) return;
    engine::GameObject* nearest = nullptr;
    float best = range;
    // `best` starts at the range and shrinks with each match: with range 10 and opponents at 8 and
    // 6, it goes to 8, then 6, and the second is kept. Players without a fighter, dead ones and
    // the dummy's own team are passed over.
    for (engine::GameObject* player : world().findGameObjectsWithTag("Player")) {
        const combat::Fighter* fighter = combat::fighterOf(*player);
        if (!fighter || !fighter->fighterAlive() || fighter->fighterTeam() == team) continue;
        const float d = engine::Vector3::distance(player->transform().position(), transform().position());
        if (d <= best) {
            best = d;
            nearest = player;
        }
    }
    if (!nearest) return;
    // The wait starts only with a shot, so an opponent who walks up after a quiet spell is fired
    // at without delay.
    nextShot = time() + interval;
    const engine::Vector3 target = nearest->transform().position();
    aim_->transform().setPosition(target);
    // Looking at the target's x and z but at its own height keeps the dummy upright.
    transform().lookAt({target.x, transform().position().y, target.z});
    held_->Shoot();
}

}  // namespace demo
