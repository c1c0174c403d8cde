/*
 * Compares two shortcuts in the physics code with slower ways to the same answer, over many random
 * shapes. Touch tests worked out from formulas are checked against Bullet's narrow phase, and the
 * nearest-hit ray query against the front of the full hit list. The world's random generator is
 * seeded before anything is drawn, so a failing case number leads to the same scene again. Counts
 * at the end make sure that both kinds of answer came up often enough.
 */
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/physics/bullet_world.h"
#include "physics_fixture.h"

namespace engine::testing {
namespace {

using ClosedForm = PhysicsTest;
using NearestRay = PhysicsTest;

// Syncs first, so that a collider just created has its entry and its current pose. Empty slots in
// the list are skipped, and a collider without an entry ends the test with an exception.
ColliderEntry& entryOf(PhysicsWorld& physics, const Collider& c) {
    physics.syncTransforms();
    for (auto& e : physics.internals().colliders) {
        if (e && e->collider == &c) return *e;
    }
    throw std::logic_error("collider not in the physics world");
}

// Whether Bullet's narrow phase finds the two objects touching (a contact at distance 0 or less).
bool narrowPhaseTouches(PhysicsWorld& physics, ColliderEntry& a, ColliderEntry& b) {
    struct Deepest : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            // Bullet also reports points that are still slightly apart, so the distance decides,
            // and one touching point among several is enough.
            touching = touching || cp.getDistance() <= 0;
            return 0;
        }
    } result;
    physics.internals().dynamics.contactPairTest(&a.object, &b.object, result);
    return result.touching;
}

Collider& randomCollider(World& world, Random& r, int kind) {
    GameObject& g = world.createObject("Shape");
    // Centres stay within 1.5 m of the origin on each axis, close enough for shapes of these sizes
    // to overlap in some cases and miss in others.
    g.transform().setPosition({r.range(-1.5f, 1.5f), r.range(-1.5f, 1.5f), r.range(-1.5f, 1.5f)});
    g.transform().setEulerAngles({r.range(0.0f, 360.0f), r.range(0.0f, 360.0f), r.range(0.0f, 360.0f)});
    switch (kind) {
        case 0: {
            auto* s = g.addComponent<SphereCollider>();
            s->setRadius(r.range(0.1f, 1.0f));
            return *s;
        }
        case 1: {
            auto* c = g.addComponent<CapsuleCollider>();
            c->setRadius(r.range(0.1f, 0.5f));
            // The least height, 1.0, is twice the largest radius, so a capsule is never shorter
            // than its two round ends.
            c->setHeight(r.range(1.0f, 2.5f));
            c->setAxis(static_cast<Axis>(r.index(3)));
            return *c;
        }
        default: {
            auto* b = g.addComponent<BoxCollider>();
            b->setSize({r.range(0.2f, 2.0f), r.range(0.2f, 2.0f), r.range(0.2f, 2.0f)});
            return *b;
        }
    }
}

TEST_F(ClosedForm, TouchesAgreeWithTheNarrowPhase) {
    const char* names[] = {"sphere", "capsule", "box"};
    world.random().seed(23);
    Random& r = world.random();
    int decided[3][3] = {}, touching = 0;
    for (int i = 0; i < 1500; ++i) {
        const int ka = r.index(3), kb = r.index(3);
        Collider& a = randomCollider(world, r, ka);
        Collider& b = randomCollider(world, r, kb);
        ColliderEntry& ea = entryOf(physics, a);
        ColliderEntry& eb = entryOf(physics, b);
        const Touch closed = touchInClosedForm(ea, eb);
        // Unknown means that the formulas give no answer, so there is nothing to compare.
        if (closed != Touch::Unknown) {
            ++decided[ka][kb];
            const bool touches = narrowPhaseTouches(physics, ea, eb);
            touching += touches;
            EXPECT_EQ(closed == Touch::Yes, touches) << names[ka] << " against " << names[kb] << " in case " << i;
        }
        world.destroyImmediate(a.gameObject());
        world.destroyImmediate(b.gameObject());
    }
    // Every pair but capsule–capsule and box–box has a closed form, and both answers come up.
    for (int ka = 0; ka < 3; ++ka) {
        for (int kb = 0; kb < 3; ++kb) {
            // The two orders of a pair are counted apart, which covers swapped arguments too. Each
            // of the nine combinations gets about 1500 / 9 ≈ 167 tries, so 50 leaves ample room.
            if ((ka == 1 && kb == 1) || (ka == 2 && kb == 2)) EXPECT_EQ(decided[ka][kb], 0) << names[ka] << names[kb];
            else EXPECT_GT(decided[ka][kb], 50) << names[ka] << " against " << names[kb];
        }
    }
    EXPECT_GT(touching, 200);
    EXPECT_LT(touching, 1000);
}

// The nearest hit tries objects in the order the ray enters their boxes and stops early; what it finds
// is the first of all the hits along the ray.
TEST_F(NearestRay, IsTheFirstOfAllHits) {
    world.random().seed(29);
    Random& r = world.random();
    for (int i = 0; i < 400; ++i) {
        GameObject& g = object("C", {r.range(-30.0f, 30.0f), r.range(0.0f, 3.0f), r.range(-30.0f, 30.0f)});
        g.transform().setEulerAngles({0, r.range(0.0f, 360.0f), 0});
        switch (i % 3) {
            case 0: g.addComponent<BoxCollider>()->setSize({r.range(0.5f, 3.0f), r.range(0.5f, 3.0f), r.range(0.5f, 3.0f)}); break;
            case 1: g.addComponent<SphereCollider>()->setRadius(r.range(0.3f, 1.5f)); break;
            default: g.addComponent<CapsuleCollider>()->setRadius(r.range(0.2f, 0.6f)); break;
        }
    }
    int hits = 0;
    for (int q = 0; q < 1000; ++q) {
        const Vector3 from{r.range(-30.0f, 30.0f), r.range(0.5f, 6.0f), r.range(-30.0f, 30.0f)};
        const Vector3 dir = Vector3{r.range(-1.0f, 1.0f), r.range(-0.3f, 0.1f), r.range(-1.0f, 1.0f)}.normalized();
        // Odd rays stop at 25 m and even ones are unbounded, so the early stop is tried with and
        // without a length limit.
        const float length = q % 2 ? 25.0f : std::numeric_limits<float>::infinity();
        RaycastHit hit;
        const bool found = physics.raycast(from, dir, hit, length);
        const std::vector<RaycastHit> all = physics.raycastAll(from, dir, length);
        ASSERT_EQ(found, !all.empty()) << "ray " << q;
        if (!found) continue;
        ++hits;
        // The front of the list is the nearest hit only if raycastAll returns its hits sorted by
        // distance, so this relies on that order too.
        EXPECT_EQ(hit.collider, all.front().collider) << "ray " << q;
        EXPECT_NEAR(hit.distance, all.front().distance, 1e-4f) << "ray " << q;
    }
    // The bounds make sure that the rays include plenty of hits as well as some misses.
    EXPECT_GT(hits, 300);
    EXPECT_LT(hits, 1000);
}

}  // namespace
}  // namespace engine::testing
