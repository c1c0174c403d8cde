/*
 * Connects collider components to the physics world and turns their shapes into triangles for
 * navigation. Enabling a collider registers it with PhysicsWorld, which fills slot_; from then on
 * a setter stores its field and reports the change through that slot, and disabling or destroying
 * takes the collider out again. The triangle half works in two stages: a helper lists points and
 * triangles in the collider's own space, then appendConvex fixes the winding and appends them to
 * the caller's arrays in world space. MeshCollider skips that winding step and keeps the order its
 * triangles came with.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_world.h"

namespace engine {

// ---- Collider ------------------------------------------------------------------------------

void Collider::setIsTrigger(bool trigger) {
    // An unchanged value stops here because a report makes the world rebuild the shape, and for a
    // solid collider its body as well.
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    shapeChanged();
}

// Before registration there is no world to tell: the field is just stored, and the shape is built
// from it once the collider is added.
void Collider::shapeChanged() {
    if (slot_.world) slot_.world->colliderChanged(*this);
}

int Collider::layer() const { return gameObject().layer(); }

void Collider::onEnable() { world().service<PhysicsWorld>().addCollider(*this); }

void Collider::onDisable() {
    if (slot_.world) slot_.world->removeCollider(*this);
}

// removeCollider clears the slot, so when onDisable has already run this finds no world and does
// nothing.
void Collider::onDestroy() {
    if (slot_.world) slot_.world->removeCollider(*this);
}

void Collider::reflect(TypeBuilder<Collider>& t) { t.field("isTrigger", &Collider::isTrigger_); }

// ---- shapes ----------------------------------------------------------------------------------

void BoxCollider::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

void BoxCollider::setSize(const Vector3& s) {
    size_ = s;
    shapeChanged();
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    t.base<Collider>();
    t.field("center", &BoxCollider::center_);
    t.field("size", &BoxCollider::size_);
}

void SphereCollider::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    t.base<Collider>();
    t.field("center", &SphereCollider::center_);
    t.field("radius", &SphereCollider::radius_, {0});
}

void CapsuleCollider::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setAxis(Axis a) {
    axis_ = a;
    shapeChanged();
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    t.base<Collider>();
    t.field("center", &CapsuleCollider::center_);
    t.field("radius", &CapsuleCollider::radius_, {0});
    t.field("height", &CapsuleCollider::height_, {0});
    t.field("axis", &CapsuleCollider::axis_);
}

void CollisionMesh::reflect(TypeBuilder<CollisionMesh>& t) {
    t.field("vertices", &CollisionMesh::vertices);
    t.field("indices", &CollisionMesh::indices);
}

void MeshCollider::setMesh(CollisionMesh* m) {
    mesh_ = m;
    shapeChanged();
}

void MeshCollider::setPrimitive(MeshPrimitive p) {
    primitive_ = p;
    shapeChanged();
}

void MeshCollider::setConvex(bool c) {
    convex_ = c;
    shapeChanged();
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
    t.base<Collider>();
    t.field("mesh", &MeshCollider::mesh_);
    t.field("primitive", &MeshCollider::primitive_);
    t.field("convex", &MeshCollider::convex_);
}

// ---- triangles for navigation ----------------------------------------------------------------

namespace {

// Appends a closed convex surface given in the collider's space, every triangle wound so that its
// normal (cross of the first two edges) points away from `inside`, then placed in world space.
auto toWorld(const Transform& t) {
    return [&t](const Vector3& p) { return t.transformPoint(p); };
}

template <class Place>
void appendConvex(Place place, const std::vector<Vector3>& local, const std::vector<int>& tris, const Vector3& inside,
                  std::vector<Vector3>& vertices, std::vector<int>& indices) {
    // The caller's arrays may already hold other colliders, so local indices are shifted: with 8
    // vertices present, local index 3 becomes 11.
    const int base = static_cast<int>(vertices.size());
    for (const Vector3& v : local) vertices.push_back(place(v));
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        int a = tris[i], b = tris[i + 1], c = tris[i + 2];
        const Vector3& pa = local[static_cast<std::size_t>(a)];
        const Vector3& pb = local[static_cast<std::size_t>(b)];
        const Vector3& pc = local[static_cast<std::size_t>(c)];
        const Vector3 n = Vector3::cross(pb - pa, pc - pa);
        if (n.sqrMagnitude() < 1e-12f) continue;  // the collapsed triangles at a pole
        // The normal must point the same way as the line from `inside` to the triangle's centroid,
        // else two corners are swapped. On a unit box, corners 0, 1, 3 lie at z = -0.5 and their
        // edges give a normal of (0, 0, 1); the dot product is -0.5, so the triangle is turned to
        // face -z.
        if (Vector3::dot(n, (pa + pb + pc) / 3.0f - inside) < 0) std::swap(b, c);
        indices.push_back(base + a);
        indices.push_back(base + b);
        indices.push_back(base + c);
    }
}

void boxTriangles(const Vector3& center, const Vector3& size, std::vector<Vector3>& v, std::vector<int>& tris) {
    const Vector3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
        // therefore (+x, -y, +z), and the face table below relies on this numbering.
        v.push_back(center + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    }
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        // A row lists its corners in order around the face, so splitting along the diagonal from
        // f[0] to f[2] covers the square without overlap.
        tris.insert(tris.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    }
}

// A sphere, or with `stretch` > 0 a capsule whose hemispheres sit that far apart along `axis`.
void roundTriangles(const Vector3& center, float radius, float stretch, int axis, std::vector<Vector3>& v,
                    std::vector<int>& tris) {
    constexpr int kRings = 8;
    constexpr int kSegments = 12;
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    auto addRing = [&](int r, float offset) {
        // The angle runs from the pole on the positive side of `axis` (r = 0) over the equator (r
        // = 4) to the opposite pole (r = 8).
        const float phi = mathf::PI * static_cast<float>(r) / kRings;
        for (int s = 0; s < kSegments; ++s) {
            const float theta = 2.0f * mathf::PI * static_cast<float>(s) / kSegments;
            Vector3 p;
            p[axis] = radius * std::cos(phi) + offset;
            p[a1] = radius * std::sin(phi) * std::cos(theta);
            p[a2] = radius * std::sin(phi) * std::sin(theta);
            v.push_back(center + p);
        }
    };
    for (int r = 0; r <= kRings / 2; ++r) addRing(r, 0.5f * stretch);
    // A capsule repeats the equator ring, once per hemisphere, and the band between the two copies
    // is its cylinder: 10 rows. A sphere starts at the next ring instead, which gives 9 rows and
    // no flat band.
    for (int r = stretch > 0 ? kRings / 2 : kRings / 2 + 1; r <= kRings; ++r) addRing(r, -0.5f * stretch);
    // The row count is taken from the size of `v`, so the caller must pass an empty vector.
    const int rows = static_cast<int>(v.size()) / kSegments;
    for (int r = 0; r + 1 < rows; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const int s1 = (s + 1) % kSegments;
            const int a = r * kSegments + s, b = r * kSegments + s1;
            const int c = (r + 1) * kSegments + s, d = (r + 1) * kSegments + s1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
        }
    }
}

}  // namespace

void BoxCollider::appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    std::vector<Vector3> v;
    std::vector<int> tris;
    boxTriangles(center_, size_, v, tris);
    appendConvex(toWorld(transform()), v, tris, center_, vertices, indices);
}

void SphereCollider::appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    std::vector<Vector3> v;
    std::vector<int> tris;
    roundTriangles(center_, radius_, 0, 1, v, tris);
    appendConvex(toWorld(transform()), v, tris, center_, vertices, indices);
}

void CapsuleCollider::appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    std::vector<Vector3> v;
    std::vector<int> tris;
    // `height_` includes both caps, so a height of 2 with radius 0.5 leaves a stretch of 1. A
    // height below twice the radius is clamped to 0 and yields a sphere.
    roundTriangles(center_, radius_, std::max(0.0f, height_ - 2.0f * radius_), static_cast<int>(axis_), v, tris);
    appendConvex(toWorld(transform()), v, tris, center_, vertices, indices);
}

void CharacterController::appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    // Upright whatever the object's rotation, like the simulated capsule.
    std::vector<Vector3> v;
    std::vector<int> tris;
    roundTriangles(Vector3::zero(), radius_, std::max(0.0f, height_ - 2.0f * radius_), 1, v, tris);
    const Vector3 origin = transform().transformPoint(center_);
    const Vector3 scale = transform().lossyScale();
    // The centre alone goes through the full transform. The points around it get the scale but no
    // rotation, which is why they are built about zero and zero is also the inside point.
    auto place = [&](const Vector3& p) { return origin + Vector3::scale(p, scale); };
    appendConvex(place, v, tris, Vector3::zero(), vertices, indices);
}

// Replaces the contents of both arrays, unlike appendTriangles. A mesh asset wins over the
// primitive, and with neither set the arrays come back empty, which buildShape rejects.
void MeshCollider::localTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    if (const CollisionMesh* m = mesh_.get()) {
        vertices = m->vertices;
        indices = m->indices;
        return;
    }
    vertices.clear();
    indices.clear();
    switch (primitive_) {
        case MeshPrimitive::None: break;
        case MeshPrimitive::Cube: boxTriangles(Vector3::zero(), Vector3::one(), vertices, indices); break;
        case MeshPrimitive::Plane:
            vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
            indices = {0, 1, 2, 0, 2, 3};
            break;
        case MeshPrimitive::Quad:
            vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
            indices = {0, 1, 2, 0, 2, 3};
            break;
    }
}

void MeshCollider::appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    std::vector<Vector3> v;
    std::vector<int> tris;
    localTriangles(v, tris);
    const int base = static_cast<int>(vertices.size());
    for (const Vector3& p : v) vertices.push_back(transform().transformPoint(p));
    auto valid = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < v.size(); };
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        // Asset indices are unchecked until here, so a triangle that points outside the vertices
        // is dropped and the rest are kept. An incomplete triple at the end is ignored by the loop
        // condition.
        if (!valid(tris[i]) || !valid(tris[i + 1]) || !valid(tris[i + 2])) continue;
        indices.insert(indices.end(), {base + tris[i], base + tris[i + 1], base + tris[i + 2]});
    }
}

}  // namespace engine
