#pragma once

#include <vector>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/geometry_source.h"
#include "engine/core/reflect.h"
#include "engine/math/bounds.h"
#include "engine/math/vector3.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

// A component's place in its world's physics tables. A copy (a clone of a template) has none, so a
// cloned component registers afresh.
struct PhysicsSlot {
    PhysicsWorld* world = nullptr;
    int index = -1;

    PhysicsSlot() = default;
    PhysicsSlot(const PhysicsSlot&) {}
    PhysicsSlot& operator=(const PhysicsSlot&) = delete;
    bool registered() const { return index >= 0; }
    void reset() {
        world = nullptr;
        index = -1;
    }
};

struct PhysicsOps;
struct BodyEntry;

enum class ColliderShape { Box, Sphere, Capsule, Mesh };
enum class Axis { X = 0, Y = 1, Z = 2 };

// Base of every collider. Its layer is its object's layer; a collider belongs to the nearest rigid
// body on its object or an ancestor, else it is static.
class Collider : public Component, public GeometrySource {
public:
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);
    // World-space box around the collider; empty (zero size at the object) when it is not in the world.
    Bounds bounds() const;
    Rigidbody* attachedRigidbody() const;
    int layer() const;
    virtual ColliderShape shapeKind() const = 0;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void reflect(TypeBuilder<Collider>& t);

protected:
    // Size or shape fields changed: the world rebuilds the shape before the next query or step.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    friend struct PhysicsOps;
struct BodyEntry;
    friend class CharacterController;
    bool isTrigger_ = false;
    PhysicsSlot slot_;
};

class BoxCollider : public Collider {
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    const Vector3& size() const { return size_; }
    void setSize(const Vector3& s);
    ColliderShape shapeKind() const override { return ColliderShape::Box; }
    void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;
    static void reflect(TypeBuilder<BoxCollider>& t);

private:
    Vector3 center_;
    Vector3 size_ = Vector3::one();
};

class SphereCollider : public Collider {
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    ColliderShape shapeKind() const override { return ColliderShape::Sphere; }
    void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;
    static void reflect(TypeBuilder<SphereCollider>& t);

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

// A capsule along `axis`: `height` is the full length including both caps (at least 2 × radius).
class CapsuleCollider : public Collider {
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    Axis axis() const { return axis_; }
    void setAxis(Axis a);
    ColliderShape shapeKind() const override { return ColliderShape::Capsule; }
    void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;
    static void reflect(TypeBuilder<CapsuleCollider>& t);

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    Axis axis_ = Axis::Y;
};

// Triangles for mesh colliders, loaded from content like any asset.
struct CollisionMesh : Asset {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
    static void reflect(TypeBuilder<CollisionMesh>& t);
};

// Unit-sized built-in meshes: a cube, a 10 × 10 plane facing up, a 1 × 1 quad facing −Z.
enum class MeshPrimitive { None, Cube, Plane, Quad };

// Triangles from a mesh asset, else from a primitive. A convex one is simulated as the hull of its
// vertices and may sit on a moving body; a concave one only makes static or kinematic geometry.
class MeshCollider : public Collider {
public:
    CollisionMesh* mesh() const { return mesh_.get(); }
    void setMesh(CollisionMesh* m);
    MeshPrimitive primitive() const { return primitive_; }
    void setPrimitive(MeshPrimitive p);
    bool convex() const { return convex_; }
    void setConvex(bool c);
    // The triangles in the collider's own space.
    void localTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const;
    ColliderShape shapeKind() const override { return ColliderShape::Mesh; }
    void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;
    static void reflect(TypeBuilder<MeshCollider>& t);

private:
    Ref<CollisionMesh> mesh_;
    MeshPrimitive primitive_ = MeshPrimitive::None;
    bool convex_ = false;
};

}  // namespace engine
