#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"

enum class Traps : int { AreaDamage = 0, Explosive = 1 };

// A trigger zone that hurts the characters inside it every few seconds (spikes, fire, acid) or once
// (a mine, which then switches itself off), may slow them, and shows one reused effect per strike.
struct PrTraps : engine::Component {
    Traps TrapType = Traps::AreaDamage;
    bool isActive = true;
    bool affectPlayers = true;
    bool affectEnemys = false;
    float damageTimer = 0;
    std::vector<engine::Ref<engine::GameObject>> playerGO;
    std::vector<engine::Ref<engine::GameObject>> enemiesGO;
    bool damageOn = false;
    float movSpeedFactor = 1;
    int damage = 10;
    float damageByNSeconds = 1;
    bool useTargetTransform = false;
    engine::Ref<engine::Transform> vfxTransform;
    engine::Vector3 vfxPosOffset;
    engine::Ref<engine::GameObject> vfxPrefab;
    engine::Ref<engine::GameObject> vfxInstance;

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    // One strike. Not an operation by name: a damage message sent to the trap must never fire it.
    void ApplyDamage();
    void PlayVFX(engine::Transform& TargetPos);
    void ApplySpeed(engine::GameObject* target, float speedFactor);

    static void reflect(engine::TypeBuilder<PrTraps>& t);

private:
    void switchOff();
};
