#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/renderer.h"
#include "game/combat/fighter.h"

// A practice target for the shooting range: it answers the damage messages like a fighter of its
// team, keeps what it was sent, flashes and shows its health, and stands up again after a while.
struct TargetDummy : engine::Component, combat::Fighter {
    int team = 1;
    int maxHealth = 100;
    int health = 100;
    bool isDead = false;
    float standUpTime = 3.0f;
    float deadTimer = 0;
    int lastAttackerTeam = -1;
    engine::Vector3 lastBulletPos;
    float temperature = 1;
    int damageTaken = 0;
    // Names of the messages received, in arrival order.
    std::vector<std::string> received;
    engine::Color flashColor{1.0f, 0.2f, 0.2f, 1.0f};
    float flashTime = 0.1f;
    float flashTimer = 0;
    engine::Ref<engine::Renderer> flashRenderer;
    engine::Ref<engine::TextMesh> healthText;

    void start() override;
    void update() override;

    int fighterTeam() const override { return team; }
    bool fighterAlive() const override { return !isDead; }

    void PlayerTeam(int attackerTeam);
    void BulletPos(engine::Vector3 position);
    void ApplyTempMod(float change);
    void ApplyDamage(int damage);
    void ApplyDamageNoVFX(int damage);

    static void reflect(engine::TypeBuilder<TargetDummy>& t);

private:
    void takeDamage(int damage);
    void showHealth();
    engine::Color baseColor_ = engine::Color::white();
};
