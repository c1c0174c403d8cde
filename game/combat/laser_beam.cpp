/*
 * Shows a laser shot as a two-point line whose colours follow an intensity curve until its time
 * runs out. InitializeLine finds the line renderer, SetPositions places its ends and Activate
 * shows it; after that update recolours it each frame and finishes through ResetLaser, which hides
 * the line and puts the full colours back.
 */
#include "game/combat/laser_beam.h"

#include "engine/core/game_object.h"
#include "engine/render/material.h"

void PrWeaponLaserBeam::start() { actualLine = getComponent<engine::LineRenderer>(); }

void PrWeaponLaserBeam::InitializeLine() {
    if (auto* line = getComponent<engine::LineRenderer>()) actualLine = line;
}

// Widths are computed from the stored startWidth and endWidth, so repeated calls do not compound:
// 0.5 with a factor of 2 gives 1.0 every time.
void PrWeaponLaserBeam::InitializeLine(float widthFactor, engine::Transform* initialPos) {
    if (auto* line = getComponent<engine::LineRenderer>()) {
        actualLine = line;
        line->startWidth = startWidth * widthFactor;
        line->endWidth = endWidth * widthFactor;
    }
    startPointParent = initialPos;
}

void PrWeaponLaserBeam::Activate(float time) {
    if (!actualLine) InitializeLine();
    // The reset disables the line and clears isActive, so it has to run before both are switched
    // on below.
    ResetLaser();
    isActive = true;
    timeToLive = time;
    if (actualLine) actualLine->setEnabled(true);
}

// Needs actualLine to be set already, by start or InitializeLine, because it is dereferenced
// without a check.
void PrWeaponLaserBeam::SetPositions(const engine::Vector3& start, const engine::Vector3& end) {
    engine::LineRenderer& line = *actualLine;
    if (line.positionCount() != 2) line.setPositionCount(2);
    line.setPosition(0, start);
    line.setPosition(1, end);
    // A tiled beam texture keeps its scale along beams of any length.
    line.material().setFloat("_Tile", engine::Vector3::distance(start, end));
}

void PrWeaponLaserBeam::ResetLaser() {
    if (actualLine) {
        actualLine->setEnabled(false);
        actualLine->startColor = startColor;
        actualLine->endColor = endColor;
    }
    isActive = false;
    actualTimeToLive = timeToLive;
    curveTime = 0;
}

void PrWeaponLaserBeam::update() {
    if (!isActive || !actualLine) return;
    // Expiry is tested before the countdown, so the frame that uses up the time is still drawn:
    // 0.02 left and a 0.03 step gives -0.01, and the next update hides the beam.
    if (actualTimeToLive <= 0) {
        ResetLaser();
        return;
    }
    actualTimeToLive -= deltaTime();
    curveTime += deltaTime() / timeToLive;
    actualintensity = actualIntensityCurve.evaluate(curveTime);
    actualLine->startColor = startColor * actualintensity;
    actualLine->endColor = endColor * actualintensity;
}

void PrWeaponLaserBeam::reflect(engine::TypeBuilder<PrWeaponLaserBeam>& t) {
    t.field("isActive", &PrWeaponLaserBeam::isActive);
    t.field("timeToLive", &PrWeaponLaserBeam::timeToLive);
    t.field("actualTimeToLive", &PrWeaponLaserBeam::actualTimeToLive);
    t.field("startWidth", &PrWeaponLaserBeam::startWidth);
    t.field("endWidth", &PrWeaponLaserBeam::endWidth);
    t.field("actualIntensityCurve", &PrWeaponLaserBeam::actualIntensityCurve);
    t.field("curveTime", &PrWeaponLaserBeam::curveTime);
    t.field("actualintensity", &PrWeaponLaserBeam::actualintensity);
    t.field("actualLine", &PrWeaponLaserBeam::actualLine);
    t.field("startColor", &PrWeaponLaserBeam::startColor);
    t.field("endColor", &PrWeaponLaserBeam::endColor);
    t.field("startPointParent", &PrWeaponLaserBeam::startPointParent);
    // The cast picks the overload without arguments, since the bare name is ambiguous.
    t.operation("InitializeLine", static_cast<void (PrWeaponLaserBeam::*)()>(&PrWeaponLaserBeam::InitializeLine));
    t.operation("Activate", &PrWeaponLaserBeam::Activate);
    t.operation("ResetLaser", &PrWeaponLaserBeam::ResetLaser);
}
