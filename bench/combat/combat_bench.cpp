#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/ratio.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"
#include "game/combat/bullet.h"
#include "game/combat/register.h"

namespace {

constexpr int kProjectiles = 2000;
constexpr int kObstacles = 300;
constexpr float kArea = 100.0f;
constexpr float kSpeed = 0.5f;  // metres per frame
constexpr float kDt = 1.0f / 60.0f;
constexpr int kStarts = 16384;

// A level-sized field of static boxes with 2,000 pooled projectiles flying through it at head height.
// A projectile that hits something is fired again from a fresh start before the next frame, so every
// frame steps and casts for all 2,000.
struct Range {
    engine::World world;
    engine::PhysicsWorld& physics = world.service<engine::PhysicsWorld>();
    std::vector<PrBullet*> shots;
    std::vector<engine::Vector3> starts;
    std::vector<engine::Quaternion> headings;
    std::size_t nextStart = 0;

    Range() {
        engine::registerPhysicsTypes();
        registerCombatTypes();
        world.random().seed(11);
        engine::Random& r = world.random();
        for (int i = 0; i < kObstacles; ++i) {
            engine::GameObject& g = world.createObject("Crate");
            g.transform().setPosition({r.range(-kArea / 2, kArea / 2), 1, r.range(-kArea / 2, kArea / 2)});
            g.transform().setEulerAngles({0, r.range(0.0f, 360.0f), 0});
            g.addComponent<engine::BoxCollider>()->setSize({r.range(0.5f, 2.0f), 2, r.range(0.5f, 2.0f)});
        }
        engine::GameObject& pool = world.createObject("Pool");
        for (int i = 0; i < kProjectiles; ++i) {
            engine::GameObject& g = world.createObject("Shot");
            g.setTag("Bullets");
            g.setLayer(2);
            g.transform().setParent(&pool.transform());
            auto* b = g.addComponent<PrBullet>();
            b->timeToLive = 1e9f;
            shots.push_back(b);
        }
        for (int i = 0; i < kStarts; ++i) {
            starts.push_back({r.range(-kArea / 2, kArea / 2), 1, r.range(-kArea / 2, kArea / 2)});
            headings.push_back(engine::Quaternion::euler(0, r.range(0.0f, 360.0f), 0));
        }
        resetAll();
        world.tick(kDt);
        physics.syncTransforms();
    }

    void reset(std::size_t i) {
        PrBullet& b = *shots[i];
        const std::size_t k = nextStart++ % starts.size();
        b.transform().setPositionAndRotation(starts[k], headings[k]);
        b.BulletSpeed = kSpeed;
        b.ResetPooling();
        b.gameObject().setActive(true);
    }
    void resetAll() {
        nextStart = 0;
        for (std::size_t i = 0; i < shots.size(); ++i) reset(i);
    }
    // Fires again the projectiles that hit something (counted) and those that left the field.
    int refill() {
        int n = 0;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            if (!shots[i]->gameObject().activeSelf()) {
                reset(i);
                ++n;
            } else {
                const engine::Vector3 p = shots[i]->transform().position();
                if (std::abs(p.x) > kArea / 2 || std::abs(p.z) > kArea / 2) reset(i);
            }
        }
        return n;
    }
};

Range& range() {
    static Range r;
    return r;
}

// The rays the projectiles cast in a frame of steady flight: from where each is after its next
// step, along its heading, twice the step long.
void steadyRays(Range& r, std::vector<engine::Vector3>& from, std::vector<engine::Vector3>& dir) {
    r.resetAll();
    for (int i = 0; i < 30; ++i) {
        r.world.tick(kDt);
        r.refill();
    }
    r.physics.syncTransforms();
    for (PrBullet* b : r.shots) {
        const engine::Vector3 f = b->transform().forward();
        from.push_back(b->transform().position() + f * kSpeed);
        dir.push_back(f);
    }
}

// The 2,000 forward rays of steady flight straight into Bullet, with the filter group static
// geometry pairs with: what the projectiles' own work is measured against.
struct RawRays {
    btDiscreteDynamicsWorld& raw;
    std::vector<btVector3> from, to;
    long hits = 0;

    explicit RawRays(Range& r) : raw(r.physics.internals().dynamics) {
        std::vector<engine::Vector3> origins, dirs;
        steadyRays(r, origins, dirs);
        for (std::size_t i = 0; i < origins.size(); ++i) {
            from.push_back(engine::toBt(origins[i]));
            to.push_back(engine::toBt(origins[i] + dirs[i] * (2 * kSpeed)));
        }
    }
    void operator()() {
        for (std::size_t i = 0; i < from.size(); ++i) {
            btCollisionWorld::ClosestRayResultCallback cb(from[i], to[i]);
            cb.m_collisionFilterGroup = engine::kBodyGroup;
            raw.rayTest(from[i], to[i], cb);
            hits += cb.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
};

// One frame of the world with 2,000 live projectiles (their per-frame steps and forward rays)
// against the raw rays. The projectiles that hit something are fired again between frames.
void BM_ProjectileFrameOverRawRays(benchmark::State& state) {
    Range& r = range();
    RawRays raw(r);
    r.resetAll();
    for (int i = 0; i < 30; ++i) {
        r.world.tick(kDt);
        r.refill();
    }
    long hits = 0, frames = 0;
    bench::compare(
        state, bench::side([&] { r.world.tick(kDt); },
                           [&] {
                               hits += r.refill();
                               ++frames;
                           }),
        bench::side([&] { raw(); }));
    hits += r.refill();  // the last frame's
    state.counters["hits/frame"] = static_cast<double>(hits) / static_cast<double>(frames);
}
BENCHMARK(BM_ProjectileFrameOverRawRays)->Unit(benchmark::kMillisecond);

// The same rays through the engine's physics world query against the raw rays.
void BM_EngineRaysOverRawRays(benchmark::State& state) {
    Range& r = range();
    RawRays raw(r);
    std::vector<engine::Vector3> from, dir;
    steadyRays(r, from, dir);
    engine::RaycastHit hit;
    long hits = 0;
    bench::compare(state, bench::side([&] {
                       for (std::size_t i = 0; i < from.size(); ++i) {
                           hits += r.physics.raycast(from[i], dir[i], hit, 2 * kSpeed) ? 1 : 0;
                       }
                       benchmark::DoNotOptimize(hits);
                   }),
                   bench::side([&] { raw(); }));
    state.counters["hits/frame"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EngineRaysOverRawRays)->Unit(benchmark::kMillisecond);

// The frame of an empty world of the same size, to separate the engine's own per-frame work.
void BM_FrameWithoutProjectiles(benchmark::State& state) {
    Range& r = range();
    for (PrBullet* b : r.shots) b->gameObject().setActive(false);
    for (auto _ : state) r.world.tick(kDt);
    r.resetAll();
}
BENCHMARK(BM_FrameWithoutProjectiles)->Unit(benchmark::kMillisecond);

}  // namespace
