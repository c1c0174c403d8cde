#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/combat/weapon.h"

// Only Idle and ChasingTarget are entered.
enum class turretState : int { Idle = 0, ChasingTarget = 1, Shooting = 2, Dead = 3 };

// A stationary gun: a trigger sphere collects the characters it may shoot, and each frame it turns its
// weapon slot toward the nearest one it can see inside its firing cone and fires at the weapon's rate.
// Whom the shots hurt is the weapon's team, set from what the turret attacks.
struct PrTurret : engine::Component {
    bool isActive = true;
    turretState actualState = turretState::Idle;
    float awarnessDistance = 10;
    float rotationSpeed = 1;
    float rotationLimit = 60;
    float timeLimit = 0;
    float actualTimeLimit = 0;
    engine::Quaternion initialRot;
    bool attackPlayers = false;
    bool attackEnemies = true;
    engine::Ref<engine::Transform> weaponSlot;
    engine::Ref<engine::GameObject> weapon;
    engine::Ref<engine::Transform> Target;
    engine::Ref<PrWeapon> weaponComp;
    engine::Ref<engine::GameObject> weaponGO;
    bool overrideWeaponStats = true;
    int bulletDamage = 1;
    float bulletSpeed = 1;
    float bulletAccel = 0;
    float fireRate = 0.5f;
    int clipSize = 10;
    float reloadTime = 1;
    bool useAnimation = true;
    bool animate = false;
    engine::AnimationCurve shootingMovement;
    float movementFactor = 1;
    float animationSpeed = 1;
    float animationTimer = 0;
    float shootTimer = 1;
    float actualTimer = 0;
    bool showArea = true;
    engine::Ref<engine::Renderer> areaMesh;
    bool applyColors = true;
    engine::Color attackEverythingColor = engine::Color::white();
    engine::Color attackEnemiesColor = engine::Color::white();
    engine::Color attackPlayerColor = engine::Color::white();
    std::vector<engine::Ref<engine::GameObject>> playerGO;
    bool targetsInRange = false;
    engine::Vector3 actualTargetPos;
    bool enemyDead = false;
    bool DebugOn = false;
    engine::Ref<engine::Mesh> AreaMesh;
    engine::Ref<engine::TextMesh> text3d;

    void start() override;
    void update() override;
    void lateUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void OverrideWeaponParameters();
    void SetAreaVisuals(bool active);
    void ChangeState();
    void UpBullit1(int dis, int level, int damage);

    static void reflect(engine::TypeBuilder<PrTurret>& t);

private:
    bool wanted(const engine::GameObject& go) const;
    void scanTargets();
    void setRange(float range);
};
