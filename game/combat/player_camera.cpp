/*
 * Looks up the camera by object name; a "PlayerCamera" object without the follow component still
 * falls through to the multiplayer lookup when that is allowed.
 */
#include "game/combat/player_camera.h"

namespace combat {

PrTopDownCamera* findPlayerCamera(engine::World& world, bool multiplayerFallback) {
    if (engine::GameObject* rig = world.find("PlayerCamera")) {
        if (auto* cam = rig->getComponent<PrTopDownCamera>()) return cam;
    }
    if (!multiplayerFallback) return nullptr;
    if (engine::GameObject* rig = world.find("MutiplayerCamera")) return rig->getComponent<PrTopDownMutiplayerCam>();
    return nullptr;
}

}  // namespace combat
