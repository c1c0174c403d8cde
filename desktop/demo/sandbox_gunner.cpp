/*
 * Arms the sandbox character at the start and fires for the player. start() gives the character a
 * "MakeNoise" receiver, an aim point in front and a copy of the weapon template wired to body and
 * aim point; update() then turns the held button into single shots.
 */
#include "desktop/demo/sandbox_gunner.h"

#include <algorithm>

#include "engine/input/input_system.h"
#include "engine/ui/ui_system.h"
#include "game/combat/weapon.h"

namespace demo {

void SandboxGunner::reflect(engine::TypeBuilder<SandboxGunner>& t) {
    t.field("character", &SandboxGunner::character);
    t.field("weapon", &SandboxGunner::weapon);
}

void SandboxGunner::start() {
    engine::GameObject& body = *character;
    if (!body.getComponent<SandboxEars>()) body.addComponent<SandboxEars>();
    engine::GameObject& aim = world().createObject("SandboxAim");
    // Being a child of the character, the aim point turns with it, so shots go where the body
    // faces.
    aim.transform().setParent(&body.transform(), false);
    aim.transform().setLocalPosition({0, 1, 12});
    engine::InstantiateOptions at;
    at.parent = &body.transform();
    at.worldPositionStays = false;
    engine::GameObject& gun = world().instantiate(*weapon, at);
    gun.transform().setLocalPosition({0.35f, 1.1f, 0.45f});
    auto* w = gun.getComponent<PrWeapon>();
    if (!w) throw engine::MissingReference("the sandbox weapon template has no PrWeapon");
    w->Player = &body;
    w->ShootTarget = &aim.transform();
    w->team = 0;
    held_ = w;
}

void SandboxGunner::update() {
    if (!held_) return;
    const auto& input = world().service<engine::InputSystem>();
    const auto* ui = world().findService<engine::UISystem>();
    const bool overButtons = ui && ui->isPointerOverUI(0);
    if (!input.getButton("Fire") || overButtons || time() < nextShot) return;
    // The floor of 0.05 s caps firing at 20 shots a second, even for a weapon whose FireRate is 0.
    nextShot = time() + std::max(0.05f, held_->FireRate);
    held_->Shoot();
}

void SandboxEars::reflect(engine::TypeBuilder<SandboxEars>& t) { t.operation("MakeNoise", &SandboxEars::MakeNoise); }

void SandboxEars::MakeNoise(float loudness) { loudest = std::max(loudest, loudness); }

}  // namespace demo
