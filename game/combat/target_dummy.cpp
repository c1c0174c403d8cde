/*
 * A practice target that records the hits it receives, loses health, flashes, falls at zero health
 * and stands up again after a delay. The public message handlers log their own name in received;
 * both damage handlers then share takeDamage. The update method runs the flash and stand-up timers
 * that takeDamage starts.
 */
#include "game/combat/target_dummy.h"

#include <algorithm>

#include "engine/render/material.h"

void TargetDummy::start() {
    health = maxHealth;
    // The resting colour is saved once here, not at each hit, so a hit during a flash cannot store
    // the flash colour as the one to restore.
    if (flashRenderer) baseColor_ = flashRenderer->material().getColor(engine::Material::kMainColor);
    showHealth();
}

void TargetDummy::update() {
    if (flashTimer > 0) {
        flashTimer -= deltaTime();
        if (flashTimer <= 0 && flashRenderer) flashRenderer->material().setColor(engine::Material::kMainColor, baseColor_);
    }
    if (isDead) {
        deadTimer += deltaTime();
        if (deadTimer >= standUpTime) {
            isDead = false;
            deadTimer = 0;
            // Standing up restores health and temperature but keeps damageTaken and the received
            // log.
            health = maxHealth;
            temperature = 1;
            showHealth();
        }
    }
}

void TargetDummy::PlayerTeam(int attackerTeam) {
    received.emplace_back("PlayerTeam");
    lastAttackerTeam = attackerTeam;
}

void TargetDummy::BulletPos(engine::Vector3 position) {
    received.emplace_back("BulletPos");
    lastBulletPos = position;
}

void TargetDummy::ApplyTempMod(float change) {
    received.emplace_back("ApplyTempMod");
    // Temperature starts again at 1 after standing up and is floored at zero: 1 with a change of
    // -1.5 becomes 0.
    temperature = std::max(0.0f, temperature + change);
}

void TargetDummy::ApplyDamage(int damage) {
    received.emplace_back("ApplyDamage");
    takeDamage(damage);
}

void TargetDummy::ApplyDamageNoVFX(int damage) {
    received.emplace_back("ApplyDamageNoVFX");
    takeDamage(damage);
}

void TargetDummy::takeDamage(int damage) {
    // The total is raised before the dead check and by the full amount, so hits on a fallen dummy
    // and overkill count: 50 damage at 30 health leaves 0 health but adds 50.
    damageTaken += damage;
    if (isDead) return;
    health = std::max(0, health - damage);
    if (health == 0) {
        isDead = true;
        deadTimer = 0;
    }
    if (flashRenderer) {
        flashRenderer->material().setColor(engine::Material::kMainColor, flashColor);
        flashTimer = flashTime;
    }
    showHealth();
}

void TargetDummy::showHealth() {
    if (healthText) healthText->text = std::to_string(health) + " / " + std::to_string(maxHealth);
}

void TargetDummy::reflect(engine::TypeBuilder<TargetDummy>& t) {
    t.field("team", &TargetDummy::team);
    t.field("maxHealth", &TargetDummy::maxHealth);
    t.field("standUpTime", &TargetDummy::standUpTime);
    t.field("flashColor", &TargetDummy::flashColor);
    t.field("flashTime", &TargetDummy::flashTime);
    t.field("flashRenderer", &TargetDummy::flashRenderer);
    t.field("healthText", &TargetDummy::healthText);
    t.operation("PlayerTeam", &TargetDummy::PlayerTeam);
    t.operation("BulletPos", &TargetDummy::BulletPos);
    t.operation("ApplyTempMod", &TargetDummy::ApplyTempMod);
    t.operation("ApplyDamage", &TargetDummy::ApplyDamage);
    t.operation("ApplyDamageNoVFX", &TargetDummy::ApplyDamageNoVFX);
}
