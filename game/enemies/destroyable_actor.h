#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/combat/fighter.h"
#include "game/player/top_down_camera.h"

namespace enemies {

// What a destroyed building needs of the base-defence interface above this folder: its build point
// shown again. Implemented by the simple build-point manager on the object tagged "Canvas".
class BuildPointKeeper {
public:
    virtual ~BuildPointKeeper() = default;
    virtual void ShowBullitPoint(int teamid) = 0;
};

}  // namespace enemies

// Anything that can be shot to pieces without being a character: barrels, crates, props and base
// buildings. Health, freezing and burning, a damage flash, a health bar and level label; destroyed,
// it plays its effect, shakes the camera and may blast everything tagged for damage around it.
struct PrDestroyableActor : engine::Component, combat::Fighter {
    int Health = 100;
    bool Destroyable = true;
    int ActualHealth = 0;
    bool Destroyed = false;
    bool useTemperature = true;
    float temperature = 1;
    float temperatureThreshold = 2;
    int temperatureDamage = 5;
    float onFireSpeedFactor = 0.5f;
    float tempTimer = 0;
    float shakeFactor = 3;
    float shakeDuration = 1;
    engine::Ref<engine::GameObject> DestroyFX;
    engine::Vector3 DestroyFXOffset;
    engine::Ref<PrTopDownCamera> playerCamera;
    engine::Ref<engine::GameObject> frozenVFX;
    engine::Ref<engine::GameObject> actualFrozenVFX;
    engine::Ref<engine::GameObject> burningVFX;
    engine::Ref<engine::GameObject> actualBurningVFX;
    bool RadialDamage = true;
    float DamageRadius = 2;
    int Damage = 50;
    bool Damaged = false;
    float DamagedTimer = 0;
    int team = 3;
    bool ShowHealthBar = false;
    engine::Ref<engine::GameObject> HealthBar;
    engine::Color HealthBarColor = engine::Color::white();
    engine::Ref<engine::GameObject> HealthBarParent;
    engine::Ref<engine::Mesh> AreaRing;
    engine::Ref<engine::TextMesh> text3d;

    void start() override;
    void update() override;
    void ApplyDamage(int damage);
    void ApplyTempMod(float temperatureMod);
    void applyTemperatureDamage();
    void ApplyDamagePassive(int damage);
    void ActivateHealthBar(bool active);
    void DestroyActor();

    int fighterTeam() const override { return team; }
    bool fighterAlive() const override { return !Destroyed; }

    static void reflect(engine::TypeBuilder<PrDestroyableActor>& t);

private:
    // Damage that neither flashes nor moves the bar: fire, frost and passive damage.
    void loseHealth(int damage);
    void blast(const engine::Vector3& centre);
    void setMaterialFloat(std::string_view property, float value);
    engine::Ref<engine::MeshRenderer> renderer_;
};
