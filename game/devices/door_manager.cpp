/*
 * Runs a sliding door from two flags: IsActive, the lock, and Action, which says that someone who
 * qualifies is in the trigger. Trigger events set and clear Action, and update reads both flags
 * every frame to move the wings. Panel colours and navigation carving depend on the lock alone, so
 * they are refreshed when it changes instead of every frame.
 */
#include "game/devices/door_manager.h"

#include <cmath>

#include "engine/math/mathf.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "game/devices/keys.h"

namespace {

// Applied to a key's colour before it becomes the panels' locked colour.
constexpr float kKeyColorFactor = 0.8f;

}  // namespace

void PrDoorManager::start() {
    SetPanelColors();
    SetNavigationCarve();
    // Replaces whatever content put in Audio with the source on this object; playSlide copes with
    // there being none.
    Audio = getComponent<engine::AudioSource>();
}

void PrDoorManager::SetActive() {
    // The flag has to flip first, since both calls below read it.
    IsActive = !IsActive;
    SetNavigationCarve();
    SetPanelColors();
}

void PrDoorManager::SetKeyColors(int key) {
    // A number that matches no key leaves InactiveColor as it was, while the lights below still
    // take the locked colour.
    if (devices::pickupKeyOfDeviceKey(key) >= 0) InactiveColor = devices::deviceKeyColor(key) * kKeyColorFactor;
    LightInactiveColor = LightLockedColor;
    // The new colours show at once only on a locked door; an unlocked one keeps its active colours
    // until it is locked.
    SetPanelColors();
}

void PrDoorManager::ResetActiveColor() { SetPanelColors(); }

void PrDoorManager::SetPanelColors() {
    ActualColor = IsActive ? ActiveColor : InactiveColor;
    LightActualColor = IsActive ? LightActiveColor : LightInactiveColor;
    for (const auto& panel : DoorPanels) {
        if (panel) panel->material(materialSlot).setColor("_EmissionColor", ActualColor);
    }
    for (const auto& light : PanelLights) {
        if (light) light->color = LightActualColor;
    }
}

void PrDoorManager::SetNavigationCarve() {
    for (const auto& wing : TargetGameObjects) {
        if (!wing) continue;
        // Carving follows the lock, not the wings' position: a closed but unlocked door leaves the
        // mesh whole, so agents can still plan a path through it.
        if (auto* obstacle = wing->getComponent<engine::NavMeshObstacle>()) obstacle->carving = !IsActive;
    }
}

bool PrDoorManager::opensFor(const engine::Collider& other) const {
    // Without wings there is nothing to slide, so the trigger neither sets Action nor plays the
    // sound.
    if (TargetGameObjects.empty()) return false;
    return (other.compareTag("Player") && AffectCharacters) || (other.compareTag("Enemy") && AffectEnemys) ||
           (other.compareTag("AIPlayer") && AffectFriendlyAI);
}

void PrDoorManager::playSlide() {
    if (Audio && DoorSlideSFX) Audio->playOneShot(DoorSlideSFX.get(), 1.0f);
}

// Stay events repeat while someone is inside, so a door unlocked around a waiting character still
// opens. Testing Action before setting it keeps the sound to one play per opening.
void PrDoorManager::onTriggerStay(engine::Collider& other) {
    if (!IsActive || !opensFor(other)) return;
    if (!Action) playSlide();
    Action = true;
}

// The lock is not tested here: if the door is locked while someone stands inside, leaving must
// still clear Action, or the door would open by itself once unlocked.
void PrDoorManager::onTriggerExit(engine::Collider& other) {
    if (!opensFor(other)) return;
    if (Action) playSlide();
    Action = false;
}

void PrDoorManager::update() {
    // The share of the remaining distance covered this frame. At DoorSpeed 2 and a 0.02 s frame it
    // is 0.04, so a wing heading for x = 1 goes from 0 to 0.04, then to 0.0784, slowing as it
    // nears. The clamp stops a long frame from overshooting.
    const float step = engine::mathf::clamp01(deltaTime() * DoorSpeed);
    const bool open = IsActive && Action;
    for (const auto& wing : TargetGameObjects) {
        if (!wing) continue;
        engine::Transform& t = wing->transform();
        const engine::Vector3 at = t.localPosition();
        // Local x = 0 is the shut position; a wing already there is left alone.
        if (!open && engine::mathf::approximately(at.x, 0)) continue;
        const engine::Vector3 target{open ? DoorX : 0, at.y, at.z};
        t.setLocalPosition(at + (target - at) * step);
    }
}

void PrDoorManager::reflect(engine::TypeBuilder<PrDoorManager>& t) {
    t.field("IsActive", &PrDoorManager::IsActive);
    t.field("TargetGameObjects", &PrDoorManager::TargetGameObjects);
    t.field("DoorX", &PrDoorManager::DoorX);
    t.field("DoorSpeed", &PrDoorManager::DoorSpeed);
    t.field("AffectCharacters", &PrDoorManager::AffectCharacters);
    t.field("AffectBullets", &PrDoorManager::AffectBullets);
    t.field("AffectEnemys", &PrDoorManager::AffectEnemys);
    t.field("AffectFriendlyAI", &PrDoorManager::AffectFriendlyAI);
    t.field("Action", &PrDoorManager::Action);
    t.field("DoorSlideSFX", &PrDoorManager::DoorSlideSFX);
    t.field("Audio", &PrDoorManager::Audio);
    t.field("DoorPanels", &PrDoorManager::DoorPanels);
    t.field("materialSlot", &PrDoorManager::materialSlot);
    t.field("PanelLights", &PrDoorManager::PanelLights);
    t.field("ActiveColor", &PrDoorManager::ActiveColor);
    t.field("InactiveColor", &PrDoorManager::InactiveColor);
    t.field("ActualColor", &PrDoorManager::ActualColor);
    t.field("LightActualColor", &PrDoorManager::LightActualColor);
    t.field("LightActiveColor", &PrDoorManager::LightActiveColor);
    t.field("LightInactiveColor", &PrDoorManager::LightInactiveColor);
    t.field("LightLockedColor", &PrDoorManager::LightLockedColor);
    t.operation("SetActive", &PrDoorManager::SetActive);
    // This name and "ResetActiveColor" must match the messages declared in game/data/messages.h,
    // which find their handler by name.
    t.operation("SetKeyColors", &PrDoorManager::SetKeyColors);
    t.operation("ResetActiveColor", &PrDoorManager::ResetActiveColor);
    t.operation("SetPanelColors", &PrDoorManager::SetPanelColors);
    t.operation("SetNavigationCarve", &PrDoorManager::SetNavigationCarve);
}
