/*
 * Registers the obstacle with the navigation service while it is enabled; the service reads the
 * fields and the placement in its steps and does the carving.
 */
#include "engine/nav/nav_mesh_obstacle.h"

#include "engine/core/world.h"
#include "engine/nav/detail/navigation_impl.h"

namespace engine {

// slot_ is left out, so a copy starts unregistered and gets a slot of its own.
NavMeshObstacle::NavMeshObstacle(const NavMeshObstacle& other)
    : Component(other),
      shape(other.shape),
      center(other.center),
      size(other.size),
      radius(other.radius),
      height(other.height),
      carving(other.carving) {}

void NavMeshObstacle::reflect(TypeBuilder<NavMeshObstacle>& t) {
    t.field("shape", &NavMeshObstacle::shape);
    t.field("center", &NavMeshObstacle::center);
    t.field("size", &NavMeshObstacle::size);
    t.field("radius", &NavMeshObstacle::radius, {0});
    t.field("height", &NavMeshObstacle::height, {0});
    t.field("carving", &NavMeshObstacle::carving);
}

void NavMeshObstacle::onEnable() {
    if (slot_ < 0) slot_ = world().service<NavigationWorld>().impl_->addObstacle(*this);
}

void NavMeshObstacle::onDisable() {
    if (slot_ < 0) return;
    // The service may be gone already; the slot is forgotten either way.
    if (NavigationWorld* nav = world().findService<NavigationWorld>()) nav->impl_->removeObstacle(slot_);
    slot_ = -1;
}

}  // namespace engine
