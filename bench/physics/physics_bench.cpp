/*
 * Compares the engine's ray and sphere queries with direct Bullet calls on the same collision
 * world, and times the stepping of a crowd of moving bodies. The two query benchmarks share one
 * scene, built on first use, and give bench::compare an engine side and a raw side that work
 * through the same prepared queries. Each side adds up what it finds, which keeps the work from
 * being optimised away and lets the answers be compared as well as the times. The stepping
 * benchmark changes its bodies, so it builds a world of its own.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/ratio.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"

namespace engine {
namespace {

constexpr int kColliders = 5000;
constexpr float kArea = 200.0f;
constexpr int kQueries = 1024;

// 5,000 static boxes, spheres and capsules scattered over a 200 m square, with rays and probe
// points drawn once so every variant runs the same queries.
struct QueryScene {
    World world;
    // Taken from the world, which must stay declared above it because members are initialised in
    // the order of declaration.
    PhysicsWorld& physics = world.service<PhysicsWorld>();
    // Read by query number: ray q uses origins[q] with directions[q], and overlap q uses
    // probes[q].
    std::vector<Vector3> origins, directions, probes;

    QueryScene() {
        registerPhysicsTypes();
        world.random().seed(7);
        Random& r = world.random();
        for (int i = 0; i < kColliders; ++i) {
            GameObject& g = world.createObject("C");
            g.transform().setPosition({r.range(-kArea / 2, kArea / 2), r.range(0.0f, 4.0f), r.range(-kArea / 2, kArea / 2)});
            g.transform().setEulerAngles({0, r.range(0.0f, 360.0f), 0});
            // Every fourth collider, 1,250 in all, goes to layer 8. Shapes repeat every three and
            // layers every four, so each run of twelve colliders puts one box, one sphere and one
            // capsule there.
            g.setLayer(i % 4 == 0 ? 8 : 0);
            switch (i % 3) {
                case 0: g.addComponent<BoxCollider>()->setSize({r.range(0.5f, 3.0f), r.range(0.5f, 3.0f), r.range(0.5f, 3.0f)}); break;
                case 1: g.addComponent<SphereCollider>()->setRadius(r.range(0.3f, 1.5f)); break;
                default: g.addComponent<CapsuleCollider>()->setRadius(r.range(0.2f, 0.6f)); break;
            }
        }
        for (int i = 0; i < kQueries; ++i) {
            origins.push_back({r.range(-kArea / 2, kArea / 2), r.range(0.5f, 3.0f), r.range(-kArea / 2, kArea / 2)});
            // Nearly level, so that the rays pass among the colliders instead of leaving for the
            // sky. The unit length matters because the raw side multiplies it by kRayLength to
            // find the ray's end.
            directions.push_back(Vector3{r.range(-1.0f, 1.0f), r.range(-0.1f, 0.1f), r.range(-1.0f, 1.0f)}.normalized());
            probes.push_back({r.range(-kArea / 2, kArea / 2), r.range(0.0f, 4.0f), r.range(-kArea / 2, kArea / 2)});
        }
        // Brings the placements above into the physics world before the first query. The raw side
        // reads Bullet's state directly and would not do this for itself.
        physics.syncTransforms();
    }
};

QueryScene& scene() {
    // Built on the first call and kept until the program ends, so the cost of 5,000 colliders is
    // paid once and not for each argument.
    static QueryScene s;
    return s;
}

constexpr float kRayLength = 60.0f;

// A round casts the same 1,024 rays each way. Argument: the layer mask of the engine's queries
// (every layer, or all but layer 8 which holds a quarter of the colliders).
void BM_RaycastOverRawBullet(benchmark::State& state) {
    QueryScene& s = scene();
    // Benchmark arguments are 64-bit integers. The mask without layer 8 arrives as 4294967039, and
    // the cast gives back the same 32 bits.
    const auto mask = static_cast<std::uint32_t>(state.range(0));
    // The very world that the engine's queries search, so both sides face the same colliders.
    btDiscreteDynamicsWorld& raw = s.physics.internals().dynamics;
    RaycastHit hit;
    std::size_t engineHits = 0, rawHits = 0;
    bench::compare(state, bench::side([&] {
                       for (int q = 0; q < kQueries; ++q) {
                           engineHits += s.physics.raycast(s.origins[q], s.directions[q], hit, kRayLength, mask) ? 1 : 0;
                       }
                       benchmark::DoNotOptimize(engineHits);
                   }),
                   bench::side([&] {
                       for (int q = 0; q < kQueries; ++q) {
                           const btVector3 from = toBt(s.origins[q]);
                           const btVector3 to = toBt(s.origins[q] + s.directions[q] * kRayLength);
                           // A new callback for each ray, because it remembers the closest hit so
                           // far and would carry it over to the next ray.
                           btCollisionWorld::ClosestRayResultCallback cb(from, to);
                           cb.m_collisionFilterGroup = kBodyGroup;  // what static geometry pairs with, so Bullet's own filter passes it
                           raw.rayTest(from, to, cb);
                           rawHits += cb.hasHit() ? 1 : 0;
                       }
                       benchmark::DoNotOptimize(rawHits);
                   }));
    // Counts one round of 1,024 rays per iteration, so 10 iterations divide the hits by 10,240.
    const double rays = static_cast<double>(state.iterations()) * kQueries;
    state.counters["engine_hit%"] = 100.0 * static_cast<double>(engineHits) / rays;
    // The raw side knows nothing of the layer mask, so the two percentages cover the same
    // colliders only when the mask lets every layer through.
    state.counters["raw_hit%"] = 100.0 * static_cast<double>(rawHits) / rays;
}
BENCHMARK(BM_RaycastOverRawBullet)->Arg(kAllLayers)->Arg(~(1u << 8))->Unit(benchmark::kMillisecond);

constexpr float kBlastRadius = 3.0f;

// Turns Bullet's contact points into a count of colliders. One collider may report several points,
// so the count rises only when the object changes: points on A, A, B give 2. This relies on the
// points of one object arriving together.
struct CountContacts : btCollisionWorld::ContactResultCallback {
    // Null before the first contact, so the first object reported is counted.
    const btCollisionObject* last = nullptr;
    std::size_t count = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (b->getCollisionObject() != last) ++count;
        last = b->getCollisionObject();
        return 0;
    }
};

// 1,024 blast-sized sphere overlaps each way per round; the engine's side fills a reused list, or
// returns a new one (argument 1).
void BM_OverlapSphereOverRawBullet(benchmark::State& state) {
    QueryScene& s = scene();
    const bool returningVector = state.range(0) == 1;
    btDiscreteDynamicsWorld& raw = s.physics.internals().dynamics;
    btSphereShape sphere(kBlastRadius);
    // A loose object that is never added to the world, so it cannot turn up in other queries. It
    // holds only a pointer to the sphere, which must outlive it.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    std::vector<Collider*> found;
    std::size_t engineFound = 0, rawFound = 0;
    bench::compare(state, bench::side([&] {
                       for (int q = 0; q < kQueries; ++q) {
                           // Both forms end in a number of colliders: the size of the new list, or
                           // the count returned when the reused one is filled.
                           engineFound += returningVector
                                              ? s.physics.overlapSphere(s.probes[q], kBlastRadius, kAllLayers).size()
                                              : static_cast<std::size_t>(s.physics.overlapSphere(s.probes[q], kBlastRadius, found));
                       }
                       benchmark::DoNotOptimize(engineFound);
                   }),
                   bench::side([&] {
                       for (int q = 0; q < kQueries; ++q) {
                           probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(s.probes[q])));
                           // Starts from zero for each probe. A reused one would keep its last
                           // object and miss that collider if the next probe met it first.
                           CountContacts cb;
                           cb.m_collisionFilterGroup = kBodyGroup;
                           raw.contactTest(&probe, cb);
                           rawFound += cb.count;
                       }
                       benchmark::DoNotOptimize(rawFound);
                   }));
    const double probes = static_cast<double>(state.iterations()) * kQueries;
    state.counters["engine_found"] = static_cast<double>(engineFound) / probes;
    state.counters["raw_found"] = static_cast<double>(rawFound) / probes;
}
BENCHMARK(BM_OverlapSphereOverRawBullet)->ArgName("returningVector")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1,000 bodies moving about a walled 30 m yard without gravity; their speeds are renewed now and
// then (outside the timing) so all of them stay awake.
void BM_StepThousandAwakeBodies(benchmark::State& state) {
    registerPhysicsTypes();
    auto world = std::make_unique<World>();
    PhysicsWorld& physics = world->service<PhysicsWorld>();
    // With no gravity the bodies do not pile up on the floor and come to rest there.
    physics.setGravity(Vector3::zero());
    world->random().seed(3);
    Random& r = world->random();
    // The six boxes close the yard on all sides, with inner faces at x and z = ±16 and at y = 0
    // and 12. The lid is needed because nothing pulls the bodies back down.
    auto wall = [&](const Vector3& at, const Vector3& size) {
        GameObject& g = world->createObject("Wall");
        g.transform().setPosition(at);
        g.addComponent<BoxCollider>()->setSize(size);
    };
    wall({0, -0.5f, 0}, {32, 1, 32});
    wall({0, 12.5f, 0}, {32, 1, 32});
    wall({16.5f, 6, 0}, {1, 12, 32});
    wall({-16.5f, 6, 0}, {1, 12, 32});
    wall({0, 6, 16.5f}, {32, 12, 1});
    wall({0, 6, -16.5f}, {32, 12, 1});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 1000; ++i) {
        GameObject& g = world->createObject("Body");
        // Ten columns in x, ten rows in z and ten layers in y: body 257 starts at (5.6, 3.2, 0).
        // The layers are 1.1 m apart and the shapes at most 0.8 m wide upright, so none start
        // inside another.
        g.transform().setPosition({-14.0f + 2.8f * static_cast<float>(i % 10), 1.0f + 1.1f * static_cast<float>(i / 100),
                                   -14.0f + 2.8f * static_cast<float>((i / 10) % 10)});
        if (i % 2) g.addComponent<SphereCollider>()->setRadius(0.4f);
        else g.addComponent<BoxCollider>()->setSize({0.7f, 0.7f, 0.7f});
        bodies.push_back(g.addComponent<Rigidbody>());
    }
    auto stir = [&] {
        for (Rigidbody* b : bodies) b->setVelocity({r.range(-3.0f, 3.0f), r.range(-3.0f, 3.0f), r.range(-3.0f, 3.0f)});
    };
    stir();
    int n = 0;
    for (auto _ : state) {
        // Steps the physics alone rather than ticking the world, which keeps other per-frame work
        // out of the time.
        physics.physicsStep(0.02f);
        // Every 25 steps is half a simulated second, after which new speeds replace what
        // collisions have taken away.
        if (++n % 25 == 0) {
            state.PauseTiming();
            stir();
            state.ResumeTiming();
        }
    }
    int awake = 0;
    // Checks the premise once, after the last step: fewer than 1,000 awake means that some bodies
    // had dropped out of the work being timed.
    for (Rigidbody* b : bodies) awake += b->isSleeping() ? 0 : 1;
    state.counters["awake"] = awake;
}
BENCHMARK(BM_StepThousandAwakeBodies)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
