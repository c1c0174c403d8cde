/*
 * Turns a player's contact with the exit trigger into a message that repeats while the contact
 * lasts.
 */
#include "game/levels/end_level_zone.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/data/messages.h"
#include "game/player/char_controller.h"

void PrEndLevelZone::onTriggerStay(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    const auto* controller = other.gameObject().getComponentInParent<PrTopDownCharController>();
    if (!controller) return;
    log().info("entering End Zone");
    // SpawnPlayer sets playerNmb to slot + 1, so the first player is sent as 1, not 0.
    sendMessageUpwards(kPlayerReachedEndZone, controller->playerNmb);
}

void PrEndLevelZone::reflect(engine::TypeBuilder<PrEndLevelZone>& t) {
    t.field("areaMesh", &PrEndLevelZone::areaMesh);
    t.field("textMesh", &PrEndLevelZone::textMesh);
}
