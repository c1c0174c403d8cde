/*
 * Checks the questions that can be put to the physics world: rays, lines, sphere sweeps and sphere
 * overlaps, along with collider bounds and surface triangles. Tests place colliders at simple
 * distances, query them without stepping the simulation, and compare the hit with values worked
 * out from the shapes. They also pin down which colliders count, by layer mask, trigger setting
 * and starting point. The later tests change shapes, placements and parents between queries, or
 * pass unusable input, where the result must be empty and a warning logged.
 */
#include <cmath>
#include <limits>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Queries = PhysicsTest;

TEST_F(Queries, RaycastReportsTheNearestHitWithItsPlaceAndOwners) {
    box("Near", {0, 0, 5});
    box("Far", {0, 0, 10});
    GameObject& body = object("Body", {0, 0, -5});
    body.addComponent<Rigidbody>()->setIsKinematic(true);
    GameObject& part = world.createObject("Part");
    // With false the part keeps its local position of zero and so lands on the body at z = -5. Had
    // it kept its world position, the ray from the origin would start inside the sphere.
    part.transform().setParent(&body.transform(), false);
    part.addComponent<SphereCollider>();

    RaycastHit hit;
    // The direction has length 2, yet the distance below is still 4.5 to the near face: distances
    // are in world units, not multiples of the direction.
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 2}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Near");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_TRUE(near(hit.point, {0, 0, 4.5f}, 1e-3f));
    EXPECT_TRUE(near(hit.normal, {0, 0, -1}, 1e-3f));
    EXPECT_EQ(hit.collider, hit.gameObject->getComponent<BoxCollider>());
    EXPECT_EQ(hit.transform, &hit.gameObject->transform());
    EXPECT_EQ(hit.rigidbody, nullptr);

    // A collider on a child of a body: its own object, the body's transform.
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.gameObject, &part);
    EXPECT_EQ(hit.transform, &body.transform());
    EXPECT_EQ(hit.rigidbody, body.getComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    // The face is at 4.5, so a limit of 4.4 ends the ray just short of it.
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 4.4f));
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {1, 0, 0}, hit));
}

TEST_F(Queries, NormalsFaceTheRayOnEveryShapeAndRotation) {
    BoxCollider& turned = box("Box", {5, 0, 0});
    turned.transform().setEulerAngles({0, 30, 0});
    sphere("Sphere", {0, 5, 0});
    auto* capsule = object("Capsule", {0, 0, 5}).addComponent<CapsuleCollider>();
    // Lying along X, the capsule turns its side to the ray along Z, which meets it one radius
    // early, at 5 − 0.5.
    capsule->setAxis(Axis::X);
    struct Case {
        Vector3 direction;
        const char* name;
        Vector3 normal;
        float distance;
    };
    // The box's face is 0.5 from its centre, but turned by 30 degrees it is met 0.5 / cos 30 =
    // 0.577 before the centre, at about 4.423. Its expected normal is the turned left face, not
    // simply the reversed ray.
    const Case cases[] = {
        {{1, 0, 0}, "Box", turned.transform().rotation() * Vector3::left(), 5 - 0.5f / std::cos(30 * mathf::Deg2Rad)},
        {{0, 1, 0}, "Sphere", {0, -1, 0}, 4.5f},
        {{0, 0, 1}, "Capsule", {0, 0, -1}, 4.5f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast({0, 0, 0}, c.direction, hit)) << c.name;
        EXPECT_EQ(hit.gameObject->name(), c.name);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f) << c.name;
        EXPECT_TRUE(near(hit.normal, c.normal, 1e-4f)) << c.name;
    }
}

TEST_F(Queries, LayerMasksAreRawBitsAndDefaultSkipsIgnoreRaycast) {
    // Layer numbers and distances run in different orders, so the name of the nearest hit tells
    // which bits of the mask were honoured.
    box("L0", {0, 0, 10}, Vector3::one(), 0);
    box("L2", {0, 0, 2}, Vector3::one(), 2);
    box("L8", {0, 0, 8}, Vector3::one(), 8);
    box("L9", {0, 0, 6}, Vector3::one(), 9);
    box("L14", {0, 0, 4}, Vector3::one(), 14);
    struct Case {
        std::uint32_t mask;
        const char* nearest;  // null: no hit
    };
    // 0x101 has bits 0 and 8, and L8 at 8 is nearer than L0 at 10. 0x4300 has bits 8, 9 and 14, of
    // which L14 at 4 is nearest. The default mask passes over L2, the nearest box of all. An empty
    // mask, or a layer with nothing on it, finds nothing.
    const Case cases[] = {
        {kDefaultLayers, "L14"}, {kAllLayers, "L2"}, {0x101, "L8"}, {0x4300, "L14"},
        {1u << 9, "L9"},          {1u << 0, "L0"},   {0, nullptr},  {1u << 31, nullptr},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool found = physics.raycast({0, 0, 0}, {0, 0, 1}, hit, mathf::Infinity, c.mask);
        ASSERT_EQ(found, c.nearest != nullptr) << std::hex << c.mask;
        if (found) {
            EXPECT_EQ(hit.gameObject->name(), c.nearest) << std::hex << c.mask;
        }
    }
}

TEST_F(Queries, EveryQueryHitsTriggersUnlessToldNot) {
    box("Trigger", {0, 0, 3}).setIsTrigger(true);
    box("Solid", {0, 0, 6});
    // The trigger stands in front of the solid box, so ignoring triggers must let the query carry
    // on to what is behind, not just drop the first hit.
    for (QueryTriggers t : {QueryTriggers::Collide, QueryTriggers::Ignore}) {
        const char* expected = t == QueryTriggers::Collide ? "Trigger" : "Solid";
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 100, kAllLayers, t));
        EXPECT_EQ(hit.gameObject->name(), expected);
        ASSERT_TRUE(physics.linecast({0, 0, 0}, {0, 0, 10}, hit, kAllLayers, t));
        EXPECT_EQ(hit.gameObject->name(), expected);
        ASSERT_TRUE(physics.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, hit, 100, kAllLayers, t));
        EXPECT_EQ(hit.gameObject->name(), expected);
        EXPECT_EQ(physics.raycastAll({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, t).size(),
                  t == QueryTriggers::Collide ? 2u : 1u);
        // The sphere spans z = 2.5 to 6.5, which reaches both boxes.
        EXPECT_EQ(physics.overlapSphere({0, 0, 4.5f}, 2.0f, kAllLayers, t).size(), t == QueryTriggers::Collide ? 2u : 1u);
    }
}

TEST_F(Queries, RaysAndSweepsThatStartInsideAColliderDoNotReportIt) {
    // The ground ray and the crouch cast of a character start inside its own capsule.
    floor();
    GameObject& character = object("Character", {0, 0, 0});
    auto* capsule = character.addComponent<CapsuleCollider>();
    // A centre of 0.9 and a height of 1.8 put the capsule between y = 0 and 1.8, so the queries
    // below, starting at 0.1 and 0.15, begin inside it.
    capsule->setCenter({0, 0.9f, 0});
    capsule->setHeight(1.8f);
    capsule->setRadius(0.3f);
    character.addComponent<Rigidbody>()->setIsKinematic(true);
    box("Ceiling", {0, 3.5f, 0}, {4, 1, 4});

    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0.1f, 0}, Vector3::down(), hit, 0.25f));
    EXPECT_EQ(hit.gameObject->name(), "Floor");
    EXPECT_NEAR(hit.distance, 0.1f, 1e-3f);

    // The sphere also touches the floor at its start, and that contact must not be reported
    // either, since it moves away from it.
    ASSERT_TRUE(physics.sphereCast({0, 0.15f, 0}, 0.15f, Vector3::up(), hit, 5.0f));
    EXPECT_EQ(hit.gameObject->name(), "Ceiling");
    // The ceiling's underside is at 3. From there the starting height and the sphere's radius come
    // off, leaving 2.7 m of travel, which is why the 1.5 m cast below finds nothing.
    EXPECT_NEAR(hit.distance, 3.0f - 0.15f - 0.15f, 2e-3f);
    EXPECT_TRUE(near(hit.normal, Vector3::down(), 1e-3f));
    // The point is the contact on the ceiling, not the centre of the sphere, which stops 0.15
    // lower.
    EXPECT_NEAR(hit.point.y, 3.0f, 2e-3f);
    EXPECT_FALSE(physics.sphereCast({0, 0.15f, 0}, 0.15f, Vector3::up(), hit, 1.5f));

    // From inside a turret's range sphere, the ray reaches the target behind it.
    sphere("Range", {10, 1, 0}, 4.0f).setIsTrigger(true);
    box("Target", {10, 1, 6});
    ASSERT_TRUE(physics.raycast({10, 1, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Target");
    // Leaving the range sphere at 4 m does not count as a hit, so only the target is listed.
    EXPECT_EQ(physics.raycastAll({10, 1, 0}, {0, 0, 1}).size(), 1u);
}

TEST_F(Queries, RaycastAllSortsHitsByDistanceOncePerCollider) {
    // The farthest box is created first, so the expected order can come only from the distances.
    box("C", {0, 0, 9});
    box("A", {0, 0, 3});
    auto* mesh = object("Plane", {0, 0, 6}).addComponent<MeshCollider>();
    mesh->setPrimitive(MeshPrimitive::Plane);
    // The plane primitive lies flat; a quarter turn about X stands it up across the ray.
    mesh->transform().setEulerAngles({90, 0, 0});
    box("Hidden", {0, 0, 5}, Vector3::one(), 2);
    const std::vector<RaycastHit> hits = physics.raycastAll({0, 0, 0}, {0, 0, 1});
    // Hidden is on layer 2, which the default mask leaves out. A box is listed once although the
    // ray both enters and leaves it.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject->name(), "A");
    EXPECT_EQ(hits[1].gameObject->name(), "Plane");
    EXPECT_EQ(hits[2].gameObject->name(), "C");
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 6.0f, 1e-3f);
    EXPECT_NEAR(hits[2].distance, 8.5f, 1e-3f);
    // The limit of 7 keeps the hits at 2.5 and 6 and cuts off the one at 8.5.
    EXPECT_EQ(physics.raycastAll({0, 0, 0}, {0, 0, 1}, 7.0f).size(), 2u);
}

TEST_F(Queries, LinecastStopsAtItsEnd) {
    box("Wall", {0, 0, 5});
    RaycastHit hit;
    EXPECT_FALSE(physics.linecast({0, 0, 0}, {0, 0, 4.4f}, hit));
    ASSERT_TRUE(physics.linecast({0, 0, 0}, {0, 0, 4.6f}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // Run from the other side, the line meets the far face at 5.5, so the normal points along +Z
    // and the distance is again 4.5.
    ASSERT_TRUE(physics.linecast({0, 0, 10}, {0, 0, 0}, hit));
    EXPECT_TRUE(near(hit.normal, {0, 0, 1}, 1e-3f));
}

TEST_F(Queries, SphereCastTouchesWhatARayWouldMiss) {
    box("Wall", {0, 0, 5});
    RaycastHit hit;
    // The wall's top is at y = 0.5, so a ray at 0.8 passes over it.
    EXPECT_FALSE(physics.raycast({0, 0.8f, 0}, {0, 0, 1}, hit));
    ASSERT_TRUE(physics.sphereCast({0, 0.8f, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Wall");
    // The sphere first touches the top edge of the near face (sweeps are good to about a centimetre).
    const float travelled = 4.5f - std::sqrt(0.5f * 0.5f - 0.3f * 0.3f);
    EXPECT_NEAR(hit.distance, travelled, 1e-2f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-2f);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-2f);
    // At 1.1 the lowest point of the sphere is at 0.6, which clears the top by 0.1.
    EXPECT_FALSE(physics.sphereCast({0, 1.1f, 0}, 0.5f, {0, 0, 1}, hit));
}

TEST_F(Queries, OverlapSphereReportsEveryColliderSeparately) {
    GameObject& character = object("Character", {0, 0, 0});
    character.addComponent<Rigidbody>()->setIsKinematic(true);
    character.addComponent<SphereCollider>()->setCenter({0, 1.5f, 0});
    character.addComponent<BoxCollider>();
    // The near face is exactly 2 from the origin, so touching the query sphere of radius 2 counts
    // as overlapping. The next box starts at 2.1 and does not count.
    box("Touching", {2.5f, 0, 0});
    box("Apart", {2.6f, 0, 0}, Vector3::one());
    box("Ignored", {0, 0, 1}, Vector3::one(), 2);
    box("Enclosing", {0, 0, 0}, {30, 30, 30}, 9);

    // The mask clears layers 2 and 9 only, which takes out the Ignored and Enclosing boxes.
    std::vector<Collider*> found = physics.overlapSphere({0, 0, 0}, 2.0f, ~((1u << 2) | (1u << 9)));
    std::vector<std::string> names;
    for (Collider* c : found) names.push_back(c->gameObject().name() + ":" + c->type().name);
    // Sorting makes the comparison independent of the order in which the overlap lists its
    // colliders.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Character:BoxCollider", "Character:SphereCollider", "Touching:BoxCollider"}));
    // With the mask open, Ignored and Enclosing join the three above. The big box counts although
    // its surface lies far outside the query sphere.
    EXPECT_EQ(physics.overlapSphere({0, 0, 0}, 2.0f, kAllLayers).size(), 5u);
    // The buffer starts with an entry in it, which shows that the call replaces the contents even
    // when nothing is found. The sphere at y = 20 is above the big box, whose top is at 15.
    std::vector<Collider*> buffer{nullptr};
    EXPECT_EQ(physics.overlapSphere({0, 20, 0}, 1.0f, buffer, kDefaultLayers), 0);
    EXPECT_TRUE(buffer.empty());
}

// An exploding projectile: disables its own collider, moves, and tests the area in one call.
struct Exploder : Component {
    std::vector<Collider*> hits;
    void Explode() {
        // No step runs between these lines, so the overlap query has to take in both the disabled
        // collider and the new position by itself.
        getComponent<SphereCollider>()->setEnabled(false);
        transform().setPosition({0, 0, 10});
        world().service<PhysicsWorld>().overlapSphere(transform().position(), 3.0f, hits, kAllLayers);
    }
    static void reflect(TypeBuilder<Exploder>& t) { t.operation("Explode", &Exploder::Explode); }
};

TEST_F(Queries, ChangesTakeEffectBeforeTheNextQueryInTheSameCall) {
    GameObject& shell = object("Shell", {0, 0, 0});
    shell.addComponent<SphereCollider>();
    auto* exploder = shell.addComponent<Exploder>();
    box("Near", {0, 0, 11});
    box("Away", {0, 0, 0});
    exploder->Explode();
    // Near spans z = 10.5 to 11.5 and is within 3 of the new position. Had the disabling gone
    // unnoticed, the shell would be a second hit; had the query used the old position, it would
    // have found Away.
    ASSERT_EQ(exploder->hits.size(), 1u);
    EXPECT_EQ(exploder->hits[0]->gameObject().name(), "Near");

    // Moving, resizing, re-parenting and removing are all seen by the next query.
    BoxCollider& wall = box("Wall", {0, 0, 20});
    RaycastHit hit;
    wall.transform().setPosition({0, 0, 30});
    ASSERT_TRUE(physics.raycast({0, 0, 25}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // The box is centred at z = 30, so half of the new depth brings its face to 27.5, which is 2.5
    // from the ray's start at 25.
    wall.setSize({1, 1, 5});
    ASSERT_TRUE(physics.raycast({0, 0, 25}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    // Scale multiplies the collider's size: 5 × 1.6 = 8, half of which puts the face at 26, 1 m
    // from the start.
    wall.transform().setLocalScale({1, 1, 1.6f});
    ASSERT_TRUE(physics.raycast({0, 0, 25}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);
    // Moving a parent moves the collider with it.
    GameObject& holder = object("Holder", {0, 0, 0});
    wall.transform().setParent(&holder.transform());
    holder.transform().setPosition({10, 0, 0});
    ASSERT_TRUE(physics.raycast({10, 5, 30}, Vector3::down(), hit));
    EXPECT_EQ(hit.gameObject->name(), "Wall");
    // Switching off the parent takes the child's collider out of queries, and switching it on
    // again brings it back without any change to the child.
    holder.setActive(false);
    EXPECT_FALSE(physics.raycast({10, 5, 30}, Vector3::down(), hit));
    holder.setActive(true);
    EXPECT_TRUE(physics.raycast({10, 5, 30}, Vector3::down(), hit));
    // What is destroyed here is the collider component; queries must drop it at once.
    world.destroyImmediate(wall);
    EXPECT_FALSE(physics.raycast({10, 5, 30}, Vector3::down(), hit));
}

TEST_F(Queries, CapsuleResizedAtRunTimeIsQueriedAtItsNewSize) {
    GameObject& character = object("Character", {0, 0, 0});
    auto* capsule = character.addComponent<CapsuleCollider>();
    capsule->setHeight(1.8f);
    capsule->setCenter({0, 0.9f, 0});
    capsule->setRadius(0.3f);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 1.8f, 1e-3f);
    // Crouching divides height and centre by 1.5; standing restores them.
    capsule->setHeight(1.8f / 1.5f);
    capsule->setCenter({0, 0.9f / 1.5f, 0});
    ASSERT_TRUE(physics.raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 1.2f, 1e-3f);
    capsule->setHeight(1.8f);
    capsule->setCenter({0, 0.9f, 0});
    ASSERT_TRUE(physics.raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 1.8f, 1e-3f);
    EXPECT_TRUE(near(capsule->bounds().size(), {0.6f, 1.8f, 0.6f}, 1e-3f));
}

TEST_F(Queries, BoundsFollowPlacementAndAttachedBodyIsTheNearestAbove) {
    BoxCollider& b = box("Box", {1, 2, 3}, {2, 2, 2});
    b.transform().setEulerAngles({0, 45, 0});
    // Turned by 45 degrees about Y, the 2 by 2 footprint reaches out by half its diagonal,
    // sqrt(2), in X and Z, while the height is unchanged.
    const float half = std::sqrt(2.0f);
    EXPECT_TRUE(near(b.bounds().center, {1, 2, 3}, 1e-4f));
    EXPECT_TRUE(near(b.bounds().extents, {half, 1, half}, 1e-3f));
    EXPECT_EQ(b.attachedRigidbody(), nullptr);

    GameObject& outer = object("Outer", {0, 0, 0});
    auto* outerBody = outer.addComponent<Rigidbody>();
    GameObject& inner = world.createObject("Inner");
    inner.transform().setParent(&outer.transform());
    GameObject& leaf = world.createObject("Leaf");
    leaf.transform().setParent(&inner.transform());
    auto* leafCollider = leaf.addComponent<SphereCollider>();
    // Inner has no body yet, so the search goes on up to Outer.
    EXPECT_EQ(leafCollider->attachedRigidbody(), outerBody);
    // The attachment follows the hierarchy as it stands: a body added in between takes over,
    // removing it gives the collider back to Outer, and detaching the leaf leaves it with none.
    auto* innerBody = inner.addComponent<Rigidbody>();
    EXPECT_EQ(leafCollider->attachedRigidbody(), innerBody);
    world.destroyImmediate(*innerBody);
    EXPECT_EQ(leafCollider->attachedRigidbody(), outerBody);
    leaf.transform().setParent(nullptr);
    EXPECT_EQ(leafCollider->attachedRigidbody(), nullptr);
}

TEST_F(Queries, BadInputIsLoggedAndFindsNothing) {
    box("Box", {0, 0, 5});
    // Being constexpr, it can be read inside the lambdas without a capture, which lets them
    // convert to the plain function pointers in Case.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    RaycastHit hit;
    struct Case {
        const char* what;
        // Returns true if something was found. Queries that give a list are therefore written as
        // "not empty", so one check fits them all.
        bool (*query)(PhysicsWorld&, RaycastHit&);
    };
    const Case cases[] = {
        {"zero direction", [](PhysicsWorld& p, RaycastHit& h) { return p.raycast({0, 0, 0}, {0, 0, 0}, h); }},
        {"NaN origin", [](PhysicsWorld& p, RaycastHit& h) { return p.raycast({nan, 0, 0}, {0, 0, 1}, h); }},
        {"infinite origin", [](PhysicsWorld& p, RaycastHit& h) { return p.raycast({0, mathf::Infinity, 0}, {0, 0, 1}, h); }},
        {"NaN distance", [](PhysicsWorld& p, RaycastHit& h) { return p.raycast({0, 0, 0}, {0, 0, 1}, h, nan); }},
        {"NaN direction", [](PhysicsWorld& p, RaycastHit& h) { return p.raycast({0, 0, 0}, {0, nan, 1}, h); }},
        {"negative sweep radius", [](PhysicsWorld& p, RaycastHit& h) { return p.sphereCast({0, 0, 0}, -1, {0, 0, 1}, h); }},
        {"zero sweep direction", [](PhysicsWorld& p, RaycastHit& h) { return p.sphereCast({0, 0, 0}, 1, {0, 0, 0}, h); }},
        {"negative overlap radius", [](PhysicsWorld& p, RaycastHit&) { return !p.overlapSphere({0, 0, 5}, -1).empty(); }},
        {"NaN overlap centre", [](PhysicsWorld& p, RaycastHit&) { return !p.overlapSphere({nan, 0, 5}, 1).empty(); }},
        {"all hits, zero direction", [](PhysicsWorld& p, RaycastHit&) { return !p.raycastAll({0, 0, 0}, {}).empty(); }},
    };
    for (const Case& c : cases) {
        // Warnings add up over the life of the world, so each case is measured against the count
        // just before it.
        const int before = warnings();
        EXPECT_FALSE(c.query(physics, hit)) << c.what;
        EXPECT_EQ(warnings(), before + 1) << c.what;
    }
    // Limits that are merely empty are not mistakes.
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, -1));
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, 0));
    EXPECT_FALSE(physics.linecast({0, 0, 0}, {0, 0, 0}, hit));
    // The total still equals one warning per case, so the three calls above logged nothing.
    EXPECT_EQ(warnings(), static_cast<int>(std::size(cases)));
}

TEST_F(Queries, CollidersWithBadShapesOrPlacementsAreLeftOutWithAWarning) {
    // Three colliders stand in front of Far and each is unusable in its own way: a negative
    // radius, a negative size and a mesh collider with no mesh. Each should add one warning and
    // let the ray through.
    SphereCollider& negative = sphere("Negative", {0, 0, 5}, -1.0f);
    box("Flat", {0, 0, 8}, {1, -2, 1});
    object("Empty", {0, 0, 11}).addComponent<MeshCollider>();
    box("Far", {0, 0, 20});
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Far");
    EXPECT_EQ(warnings(), 3);
    EXPECT_TRUE(world.log().contains("SphereCollider on 'Negative'"));

    // A corrected shape comes back into queries without the collider being added again.
    negative.setRadius(1.0f);
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Negative");

    // A NaN placement leaves the collider out until it is finite again.
    negative.transform().setPosition({std::numeric_limits<float>::quiet_NaN(), 0, 5});
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    // Only the NaN placement has added a warning since the count of 3; correcting the radius
    // logged nothing.
    EXPECT_EQ(warnings(), 4);
    negative.transform().setPosition({0, 0, 5});
    ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject->name(), "Negative");
}

TEST_F(Queries, MeshCollidersFromPrimitivesAndAssets) {
    auto* plane = object("Plane", {0, 0, 0}).addComponent<MeshCollider>();
    plane->setPrimitive(MeshPrimitive::Plane);
    CollisionMesh ramp;
    ramp.vertices = {{0, 0, 0}, {0, 0, 2}, {2, 2, 2}, {2, 2, 0}};
    // Two triangles share the diagonal from vertex 0 to vertex 2. Their winding sets the normal:
    // the edges (0, 0, 2) and (2, 2, 2) have the cross product (-4, 4, 0), up and towards -X, as
    // expected below.
    ramp.indices = {0, 1, 2, 0, 2, 3};
    auto* rampCollider = object("Ramp", {20, 0, 0}).addComponent<MeshCollider>();
    rampCollider->setMesh(&ramp);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({1, 5, 1}, Vector3::down(), hit));
    EXPECT_EQ(hit.gameObject->name(), "Plane");
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    EXPECT_TRUE(near(hit.normal, Vector3::up(), 1e-3f));
    EXPECT_FALSE(physics.raycast({6, 5, 1}, Vector3::down(), hit));
    ASSERT_TRUE(physics.raycast({21, 5, 1}, Vector3::down(), hit));
    // The object stands at x = 20, so x = 21 is 1 m along a ramp that rises 2 m over 2 m.
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
    EXPECT_TRUE(near(hit.normal, Vector3{-1, 1, 0}.normalized(), 1e-3f));

    std::vector<Vector3> vertices;
    std::vector<int> indices;
    rampCollider->appendTriangles(vertices, indices);
    EXPECT_EQ(indices.size(), 6u);
    // The triangles come out in world space: vertex (2, 2, 2) is moved by the object's 20 along X.
    EXPECT_TRUE(near(vertices[2], {22, 2, 2}, 1e-5f));
}

TEST_F(Queries, CollidersDescribeTheirSurfaceOutwardForNavigation) {
    BoxCollider& b = box("Box", {0, 1, 0}, {2, 2, 2});
    SphereCollider& s = sphere("Sphere", {5, 1, 0}, 1.0f);
    auto* capsule = object("Capsule", {10, 1, 0}).addComponent<CapsuleCollider>();
    auto* controller = object("Controller", {15, 1, 0}).addComponent<CharacterController>();
    struct Case {
        const GeometrySource* source;
        Vector3 centre;
        // Zero means that the count is not checked, as for the curved shapes here, whose number of
        // triangles depends on how finely they are divided. A box has six faces of two triangles,
        // 12 in all.
        std::size_t triangles;
    };
    const Case cases[] = {{&b, {0, 1, 0}, 12}, {&s, {5, 1, 0}, 0}, {capsule, {10, 1, 0}, 0}, {controller, {15, 1, 0}, 0}};
    for (const Case& c : cases) {
        std::vector<Vector3> v;
        std::vector<int> idx;
        c.source->appendTriangles(v, idx);
        // Without this, an empty list would pass the loop below unnoticed.
        ASSERT_FALSE(idx.empty());
        ASSERT_EQ(idx.size() % 3, 0u);
        if (c.triangles) {
            EXPECT_EQ(idx.size(), c.triangles * 3);
        }
        for (std::size_t i = 0; i < idx.size(); i += 3) {
            const Vector3& a = v[static_cast<std::size_t>(idx[i])];
            // The order of the corners decides which way the normal points. These shapes are
            // convex around their centre, so the normal faces outward exactly when its dot product
            // with the offset from centre to corner is positive. A triangle of zero area fails
            // too, since its dot product is 0.
            const Vector3 n = Vector3::cross(v[static_cast<std::size_t>(idx[i + 1])] - a, v[static_cast<std::size_t>(idx[i + 2])] - a);
            EXPECT_GT(Vector3::dot(n, a - c.centre), 0.0f) << "triangle " << i / 3;
        }
    }
}

}  // namespace
}  // namespace engine::testing
