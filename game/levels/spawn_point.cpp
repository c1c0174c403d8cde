#include "game/levels/spawn_point.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace {

constexpr int kIgnoreRaycastLayer = 2;

}  // namespace

// The volume only tells whether a player stands in it: on the layer that queries skip, the shots
// aimed at a player standing there and the sight rays pass through it.
void PrSpawnPoint::start() {
    gameObject().setLayer(kIgnoreRaycastLayer);
    for (engine::Transform* child : transform().children()) child->gameObject().setActive(false);
}

void PrSpawnPoint::onTriggerStay(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    isFull = true;
    player_ = &other;
}

void PrSpawnPoint::onTriggerExit(engine::Collider& other) {
    if (other.compareTag("Player")) isFull = false;
}

void PrSpawnPoint::update() {
    if (isFull && !player_) isFull = false;
}

void PrSpawnPoint::reflect(engine::TypeBuilder<PrSpawnPoint>& t) { t.field("isFull", &PrSpawnPoint::isFull); }
