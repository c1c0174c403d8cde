/*
 * Measures turrets scanning a crowd and barrels setting each other off. The two turret benchmarks
 * run one shared routine over the same seeded field of walking enemies, with and without the
 * turrets, so the gap between their times is what the turrets add. The barrel benchmark needs a
 * new world for each iteration, because the blast uses its barrels up, and it stops the timer
 * while building and clearing. The counters for chasing turrets and destroyed barrels show whether
 * the intended work took place.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/bullet.h"
#include "game/combat/fighter.h"
#include "game/combat/weapon.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/register.h"
#include "game/enemies/turret.h"

namespace {

constexpr float kStep = 0.02f;

// An enemy as a turret sees it: a fighter with a capsule on a kinematic body, walking a circle.
struct WalkingEnemy : engine::Component, combat::Fighter {
    engine::Vector3 centre;
    // Angle on the circle in radians. It starts at a random value so that the enemies do not walk
    // in step.
    float phase = 0;
    int fighterTeam() const override { return 1; }
    bool fighterAlive() const override { return true; }
    // Takes the hit without keeping any health, so the crowd stays the same size however long the
    // turrets fire.
    void ApplyDamage(int) {}
    void update() override {
        // Half a radian per second on a 3 m circle is a walk of 1.5 m/s, and a full round takes
        // about 12.6 seconds.
        phase += deltaTime() * 0.5f;
        transform().setPosition(centre + engine::Vector3(std::cos(phase), 0, std::sin(phase)) * 3.0f);
    }
    static void reflect(engine::TypeBuilder<WalkingEnemy>& t) { t.operation("ApplyDamage", &WalkingEnemy::ApplyDamage); }
};

void registerBenchTypes() {
    // The static's initialiser runs on the first call only, so each field and each barrel run may
    // call this freely.
    static const bool once = [] {
        registerEnemiesTypes();
        engine::registerType<WalkingEnemy>("BenchWalkingEnemy");
        return true;
    }();
    (void)once;
}

// A 100 m x 100 m field with `enemies` walking enemies spread evenly and, when asked, 30 turrets of
// 10 m range in a 6 x 5 grid, each with a gun firing pooled shots.
struct TurretField {
    engine::World world;

    TurretField(int enemies, bool turrets) {
        registerBenchTypes();
        engine::GameObject& floor = world.createObject("Floor");
        // The box is 1 m thick, so a centre at -0.5 puts its top at y = 0, where the enemies walk.
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<engine::BoxCollider>()->setSize({100, 1, 100});
        engine::Random& random = world.random();
        // The fixed seed, with the enemies drawn before anything else, gives both variants the
        // same crowd.
        random.seed(7);
        for (int i = 0; i < enemies; ++i) {
            engine::GameObject& e = world.createObject("Enemy" + std::to_string(i));
            e.setTag("Enemy");
            e.addComponent<engine::Rigidbody>()->setIsKinematic(true);
            e.addComponent<engine::CapsuleCollider>()->setCenter({0, 1, 0});
            auto* walker = e.addComponent<WalkingEnemy>();
            // 47 m plus the 3 m circle keeps each walk within the 50 m half-width of the floor.
            walker->centre = {random.range(-47.0f, 47.0f), 0, random.range(-47.0f, 47.0f)};
            walker->phase = random.range(0.0f, 6.28f);
        }
        // The variant without turrets ends here, with the floor and the crowd already complete.
        if (!turrets) return;
        engine::GameObject& shot = world.createObject("Shot");
        shot.setTag("Bullets");
        shot.setLayer(2);
        shot.addComponent<PrBullet>();
        // The shot is only a pattern for the gun to fire from, so it stays inactive itself.
        shot.setActive(false);
        engine::GameObject& gun = world.createObject("Gun");
        // The one gun given to all the turrets stands 50 m below the floor, away from the field.
        gun.transform().setPosition({0, -50, 0});
        engine::GameObject& muzzle = world.createObject("Muzzle");
        muzzle.transform().setParent(&gun.transform());
        muzzle.transform().setLocalPosition({0, 0, 0.6f});
        auto* w = gun.addComponent<PrWeapon>();
        w->ShootFXPos = &muzzle.transform();
        w->BulletPrefab = &shot;
        w->Clips = -1;
        w->useQuickReload = false;
        w->AIWeapon = true;
        for (int i = 0; i < 30; ++i) {
            engine::GameObject& base = world.createObject("Turret" + std::to_string(i));
            base.setLayer(2);
            // Columns are 16 m apart and rows 20 m, from -40 to 40 both ways: turret 0 stands at
            // (-40, -40), turret 8 at (-8, -20) and turret 29 at (40, 40).
            base.transform().setPosition({-40.0f + 16.0f * static_cast<float>(i % 6), 0, -40.0f + 20.0f * static_cast<float>(i / 6)});
            base.transform().setRotation(engine::Quaternion::euler(0, 45.0f * static_cast<float>(i % 8), 0));
            base.addComponent<engine::SphereCollider>()->setIsTrigger(true);
            engine::GameObject& slot = world.createObject("Slot");
            slot.transform().setParent(&base.transform(), false);
            slot.transform().setLocalPosition({0, 1.6f, 0});
            engine::GameObject& marker = world.createObject("Target");
            auto* t = base.addComponent<PrTurret>();
            t->weaponSlot = &slot.transform();
            t->weapon = &gun;
            t->Target = &marker.transform();
        }
    }
};

// Steady state: every turret has collected its candidates and is turning and firing.
void frames(benchmark::State& state, bool turrets) {
    TurretField field(static_cast<int>(state.range(0)), turrets);
    // Two simulated seconds pass untimed, so the start-up of the objects and the first search for
    // targets stay out of the result.
    for (int i = 0; i < 100; ++i) field.world.tick(kStep);
    int chasing = 0;
    for (auto _ : state) {
        field.world.tick(kStep);
    }
    // A snapshot after the last frame, not an average over the run. Without turrets the list is
    // empty and the counter stays 0.
    for (PrTurret* t : field.world.findObjectsOfType<PrTurret>()) chasing += t->actualState == turretState::ChasingTarget;
    state.counters["chasing"] = chasing;
}

void BM_ThirtyTurretsScanningEnemies(benchmark::State& state) { frames(state, true); }
void BM_EnemiesAloneNoTurrets(benchmark::State& state) { frames(state, false); }

// One iteration: a fresh row of barrels 1.5 m apart (blast radius 2), the first hit; timed is the
// frame in which they all go off, their destroys at its end included.
void BM_BarrelChainFrame(benchmark::State& state) {
    registerBenchTypes();
    const int count = static_cast<int>(state.range(0));
    int destroyed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        PrDestroyableActor* first = nullptr;
        for (int i = 0; i < count; ++i) {
            engine::GameObject& g = world->createObject("Barrel" + std::to_string(i));
            g.setTag("Destroyable");
            g.transform().setPosition({1.5f * static_cast<float>(i), 0.5f, 0});
            g.addComponent<engine::CapsuleCollider>();
            auto* barrel = g.addComponent<PrDestroyableActor>();
            // Less than the 100 dealt to the first barrel below, so that single hit is enough to
            // use up its health.
            barrel->Health = 40;
            // The hit goes to the end of the row, so the chain has the whole length to run in one
            // direction.
            if (!first) first = barrel;
        }
        // An untimed frame before the hit, so that the barrels' first frame is not counted with
        // the explosion.
        world->tick(kStep);
        state.ResumeTiming();
        first->ApplyDamage(100);
        world->tick(kStep);
        state.PauseTiming();
        // Counts the barrels that can no longer be found by tag, so it has to come before the
        // world is dropped. The counter keeps the last iteration's value.
        destroyed = count - static_cast<int>(world->findGameObjectsWithTag("Destroyable").size());
        world.reset();
        // The timer must be running when the loop body ends, because the library stops it itself
        // after the last iteration.
        state.ResumeTiming();
    }
    state.counters["destroyed"] = destroyed;
}

}  // namespace

BENCHMARK(BM_ThirtyTurretsScanningEnemies)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemiesAloneNoTurrets)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarrelChainFrame)->Arg(50)->Unit(benchmark::kMillisecond);
