#include "game/levels/spawn_point.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

void PrSpawnPoint::start() {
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
