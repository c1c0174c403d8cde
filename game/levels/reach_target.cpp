/*
 * Reports upwards when players have reached or held a zone. The trigger events keep playerCount,
 * and in a hold zone update runs the timer down while countTimer is set.
 */
#include "game/levels/reach_target.h"

#include "engine/physics/collider.h"
#include "game/data/messages.h"

void PrReachTarget::start() {
    if (textInfo) textInfo->setEnabled(false);
}

void PrReachTarget::onTriggerEnter(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    if (!isResistZone) sendMessageUpwards(kObjComplete, true);
    ++playerCount;
    countTimer = playerCount >= totalPlayers;
}

void PrReachTarget::onTriggerExit(engine::Collider& other) {
    if (!other.compareTag("Player")) return;
    --playerCount;
    // Leaving pauses the timer without resetting it: with totalPlayers 2 and 4 seconds left, one
    // player leaving holds it at 4 until both are inside again.
    if (playerCount < totalPlayers) countTimer = false;
}

void PrReachTarget::update() {
    if (!isResistZone || timeReached) return;
    if (countTimer) actualTimer -= deltaTime();
    if (actualTimer <= 0 && countTimer) {
        // Set once the hold is done, so that update returns early from then on and the message is
        // not repeated.
        timeReached = true;
        sendMessageUpwards(kObjComplete, true);
    }
}

void PrReachTarget::reflect(engine::TypeBuilder<PrReachTarget>& t) {
    t.field("isResistZone", &PrReachTarget::isResistZone);
    t.field("actualTimer", &PrReachTarget::actualTimer);
    t.field("countTimer", &PrReachTarget::countTimer);
    t.field("playerCount", &PrReachTarget::playerCount);
    t.field("totalPlayers", &PrReachTarget::totalPlayers);
    t.field("timeReached", &PrReachTarget::timeReached);
    t.field("areaMesh", &PrReachTarget::areaMesh);
    t.field("textMesh", &PrReachTarget::textMesh);
    t.field("textInfo", &PrReachTarget::textInfo);
    t.field("textInfoContent", &PrReachTarget::textInfoContent);
    t.field("color", &PrReachTarget::color);
}
