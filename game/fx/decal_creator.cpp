/*
 * Casts one ray at start and, where it hits, spawns the decal mesh with a random yaw and size;
 * without a mesh or a hit nothing is made.
 */
#include "game/fx/decal_creator.h"

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

void PrDecalCreator::start() {
    engine::GameObject* mesh = DecalMesh.get();
    if (!mesh) return;
    engine::Random& random = world().random();
    const float turn = random.range(-RandomRotation, RandomRotation);
    engine::RaycastHit hit;
    if (!world().service<engine::PhysicsWorld>().raycast(transform().position(), Direction, hit)) return;
    // Only the yaw is randomised: an own yaw of 30 with a turn of -50 gives -20. Offset is added
    // as it stands, whichever way the surface faces.
    const engine::Vector3 own = transform().eulerAngles();
    engine::GameObject& decal =
        world().instantiate(*mesh, hit.point + Offset, engine::Quaternion::euler(own.x, own.y + turn, own.z));
    engine::Vector3 scale = decal.transform().localScale();
    // Each axis has its own draw, so a scale of 1 with RandomScale 1 ends between 1 and 2.
    scale.x += random.range(0.0f, RandomScale);
    scale.y += random.range(0.0f, RandomScale);
    scale.z += random.range(0.0f, RandomScale);
    decal.transform().setLocalScale(scale);
    decal.transform().setParent(&hit.gameObject->transform());
}

void PrDecalCreator::reflect(engine::TypeBuilder<PrDecalCreator>& t) {
    t.field("DecalMesh", &PrDecalCreator::DecalMesh);
    t.field("Direction", &PrDecalCreator::Direction);
    t.field("Offset", &PrDecalCreator::Offset);
    t.field("RandomRotation", &PrDecalCreator::RandomRotation);
    t.field("RandomScale", &PrDecalCreator::RandomScale);
}
