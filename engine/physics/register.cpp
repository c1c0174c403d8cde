/*
 * Gives the physics enumerations and classes their text names in the engine's registry. One
 * function makes the calls inside the initialiser of a static, so they run on the first call and
 * later calls pass straight through. The names are spelled out as strings, so renaming a C++ type
 * leaves its registered name as it was.
 */
#include "engine/physics/register.h"

#include "engine/physics/physics_world.h"

namespace engine {

void registerPhysicsTypes() {
    // The language makes other threads wait here until the first has finished registering. If a
    // call inside throws, the static stays uninitialised and the next caller runs the lambda again
    // from the top.
    static const bool once = [] {
        registerEnum<Axis>("Axis", {{"X", Axis::X}, {"Y", Axis::Y}, {"Z", Axis::Z}});
        registerEnum<MeshPrimitive>("MeshPrimitive", {{"None", MeshPrimitive::None},
                                                      {"Cube", MeshPrimitive::Cube},
                                                      {"Plane", MeshPrimitive::Plane},
                                                      {"Quad", MeshPrimitive::Quad}});
        using RC = RigidbodyConstraints;
        // The combined masks get names beside the single bits: FreezePosition is 14, which is 2 +
        // 4 + 8.
        registerEnum<RC>("RigidbodyConstraints",
                         {{"None", RC::None}, {"FreezePositionX", RC::FreezePositionX},
                          {"FreezePositionY", RC::FreezePositionY}, {"FreezePositionZ", RC::FreezePositionZ},
                          {"FreezeRotationX", RC::FreezeRotationX}, {"FreezeRotationY", RC::FreezeRotationY},
                          {"FreezeRotationZ", RC::FreezeRotationZ}, {"FreezePosition", RC::FreezePosition},
                          {"FreezeRotation", RC::FreezeRotation}, {"FreezeAll", RC::FreezeAll}});
        registerType<Collider>("Collider");
        registerType<BoxCollider>("BoxCollider");
        registerType<SphereCollider>("SphereCollider");
        registerType<CapsuleCollider>("CapsuleCollider");
        registerType<MeshCollider>("MeshCollider");
        registerType<CollisionMesh>("CollisionMesh");
        registerType<CharacterController>("CharacterController");
        registerType<Rigidbody>("Rigidbody");
        registerType<Joint>("Joint");
        registerType<HingeJoint>("HingeJoint");
        registerType<CharacterJoint>("CharacterJoint");
        registerType<FixedJoint>("FixedJoint");
        return true;
    }();
    (void)once;
}

}  // namespace engine
