/*
 * A set of small components that each drive one visible or global value every frame. Those that
 * need another component or a starting value fetch it in start, and update then computes the new
 * value from that base, the clock and the public fields. The two HUD colour animators share
 * curveColor, and the light curve animator reads and writes its material through one property
 * name. The components do not call each other, though PrDebugTime writes the time scale of the
 * whole world.
 */
#include "game/fx/scene_animators.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/ui/controls.h"

namespace {

constexpr const char* kEmissionFactor = "_EmissionFactor";

// Colour.lerp clamps the factor, so a curve overshooting 1 stays between the two colours.
engine::Color curveColor(const engine::AnimationCurve& curve, float at, engine::Color from, engine::Color to) {
    return engine::Color::lerp(from, to, curve.evaluate(at));
}

}  // namespace

// ---- HUD colours ----------------------------------------------------------------------------

void PrHUDAnimateImageColor::start() {
    // The image's own colour becomes the curve's zero end, so it must be set before this runs. The
    // update relies on an Image being on the same object.
    imageComponent = getComponent<engine::Image>();
    if (imageComponent) originalColor = imageComponent->color;
}

void PrHUDAnimateImageColor::update() {
    // The curve is read at the scaled clock without wrapping: Speed 2 at time 1.5 reads it at 3,
    // so repeating is up to the curve. Colours set on the image elsewhere are overwritten each
    // frame.
    tempColor = curveColor(colorCurve, time() * Speed, originalColor, targetColor);
    imageComponent->color = tempColor;
}

void PrHUDAnimateImageColor::reflect(engine::TypeBuilder<PrHUDAnimateImageColor>& t) {
    t.field("Speed", &PrHUDAnimateImageColor::Speed);
    t.field("colorCurve", &PrHUDAnimateImageColor::colorCurve);
    t.field("targetColor", &PrHUDAnimateImageColor::targetColor);
    t.field("tempColor", &PrHUDAnimateImageColor::tempColor);
    t.field("imageComponent", &PrHUDAnimateImageColor::imageComponent);
    t.field("originalColor", &PrHUDAnimateImageColor::originalColor);
}

// Works as the image version does, with a Text on the same object.
void PrHUDAnimateTextColor::start() {
    textComponent = getComponent<engine::Text>();
    if (textComponent) originalColor = textComponent->color;
}

void PrHUDAnimateTextColor::update() {
    tempColor = curveColor(colorCurve, time() * Speed, originalColor, targetColor);
    textComponent->color = tempColor;
}

void PrHUDAnimateTextColor::reflect(engine::TypeBuilder<PrHUDAnimateTextColor>& t) {
    t.field("Speed", &PrHUDAnimateTextColor::Speed);
    t.field("colorCurve", &PrHUDAnimateTextColor::colorCurve);
    t.field("targetColor", &PrHUDAnimateTextColor::targetColor);
    t.field("tempColor", &PrHUDAnimateTextColor::tempColor);
    t.field("textComponent", &PrHUDAnimateTextColor::textComponent);
    t.field("originalColor", &PrHUDAnimateTextColor::originalColor);
}

// ---- lagging bar ----------------------------------------------------------------------------

void PrHUDLerpBar::start() {
    if (ReferenceGO) transform().setLocalScale(ReferenceGO->transform().localScale());
}

void PrHUDLerpBar::update() {
    const engine::Vector3& target = ReferenceGO->transform().localScale();
    // Each frame closes a share of the gap: a frame of 0.02 with Speed 5 gives 0.1, so a gap of 1
    // shrinks to 0.9 and then 0.81. The clamp stops a long frame from overshooting, as 0.5 times 5
    // would give 2.5. ReferenceGO must be set.
    const float k = engine::mathf::clamp01(deltaTime() * Speed);
    ActualScale += (target - ActualScale) * k;
    transform().setLocalScale(ActualScale);
}

void PrHUDLerpBar::reflect(engine::TypeBuilder<PrHUDLerpBar>& t) {
    t.field("ReferenceGO", &PrHUDLerpBar::ReferenceGO);
    t.field("Speed", &PrHUDLerpBar::Speed);
    t.field("ActualScale", &PrHUDLerpBar::ActualScale);
}

// ---- lights ---------------------------------------------------------------------------------

void PrLightAnimator::update() {
    if (!Animate) return;
    // Timer is a rate here, not a duration: from Factor 2 with Timer 4 and EndFactor 0 the light
    // takes half a second. The intensity is written before the end test, so the last value is at
    // or just below EndFactor.
    Factor -= Timer * deltaTime();
    if (auto* light = getComponent<engine::Light>()) light->intensity = Factor;
    if (Factor <= EndFactor) Animate = false;
}

// Any nonzero argument starts the fade and 0 stops it. Both rewind Factor, but the light itself
// changes only in a later update that animates.
void PrLightAnimator::AnimateLight(int animate) {
    Animate = animate != 0;
    Factor = initialFactor;
}

void PrLightAnimator::reflect(engine::TypeBuilder<PrLightAnimator>& t) {
    t.field("Factor", &PrLightAnimator::Factor);
    t.field("initialFactor", &PrLightAnimator::initialFactor);
    t.field("EndFactor", &PrLightAnimator::EndFactor);
    t.field("Timer", &PrLightAnimator::Timer);
    t.field("Animate", &PrLightAnimator::Animate);
    t.operation("AnimateLight", &PrLightAnimator::AnimateLight);
}

void PrLightCurveAnimator::start() {
    auto* light = getComponent<engine::Light>();
    if (!light) {
        log().warning("Light curve animator script can´t find light component on gameobject : " + gameObject().name() +
                      "Destroying Component...");
        // LightComp is still empty at this point, so an update that runs before the removal
        // returns at once.
        destroy(*this);
        return;
    }
    LightComp = light;
    // These starting values stay fixed, and update multiplies them by the curve instead of the
    // last result. An intensity of 3 goes to 1.5 at factor 0.5 and back to 3 at factor 1, without
    // drift.
    ActualLightFactor = light->intensity;
    ActualLightRange = light->range;
    if (LightMaterial) ActualLightMaterialFactor = LightMaterial->material().getFloat(kEmissionFactor);
    // A random offset keeps lights that share a curve from flickering in step.
    randomStart = world().random().range(0.0f, 0.9f);
}

void PrLightCurveAnimator::update() {
    engine::Light* light = LightComp.get();
    if (!light || !active) return;
    // The offset is added before scaling: time 3, offset 0.5 and FactorSpeed 2 read the curve at
    // 7.
    const float factor = LightFactor.evaluate(FactorSpeed * (time() + randomStart));
    light->intensity = ActualLightFactor * factor;
    if (affectRange) light->range = ActualLightRange * factor;
    if (LightMaterial) {
        LightMaterial->material().setFloat(kEmissionFactor, ActualLightMaterialFactor * LightFactor.evaluate(time() * FactorSpeed));
    }
}

void PrLightCurveAnimator::reflect(engine::TypeBuilder<PrLightCurveAnimator>& t) {
    t.field("LightComp", &PrLightCurveAnimator::LightComp);
    t.field("LightFactor", &PrLightCurveAnimator::LightFactor);
    t.field("LightMaterial", &PrLightCurveAnimator::LightMaterial);
    t.field("affectRange", &PrLightCurveAnimator::affectRange);
    t.field("ActualLightFactor", &PrLightCurveAnimator::ActualLightFactor);
    t.field("ActualLightMaterialFactor", &PrLightCurveAnimator::ActualLightMaterialFactor);
    t.field("ActualLightRange", &PrLightCurveAnimator::ActualLightRange);
    t.field("FactorSpeed", &PrLightCurveAnimator::FactorSpeed);
    t.field("active", &PrLightCurveAnimator::active);
    t.field("randomStart", &PrLightCurveAnimator::randomStart);
}

// ---- transforms -----------------------------------------------------------------------------

void PrLookToCamera::update() {
    if (engine::Camera* camera = engine::Camera::mainCamera(world())) {
        // Copying the camera's rotation, not aiming at its position, keeps the object parallel to
        // the screen wherever it stands. Without a main camera it keeps its rotation.
        transform().setRotation(camera->transform().rotation());
    }
}

void PrLookToCamera::reflect(engine::TypeBuilder<PrLookToCamera>&) {}

void PrAutoRotate::update() {
    // The step is multiplied on the right, so it turns about the object's own axes. Direction (0,
    // 90, 0) with Speed 1 and a frame of 0.02 adds 1.8 about y.
    transform().setLocalRotation(transform().localRotation() * engine::Quaternion::euler(Direction * (deltaTime() * Speed)));
}

void PrAutoRotate::reflect(engine::TypeBuilder<PrAutoRotate>& t) {
    t.field("Speed", &PrAutoRotate::Speed);
    t.field("Direction", &PrAutoRotate::Direction);
}

// ---- texts ----------------------------------------------------------------------------------

void PrShadowText::start() { textComponent = getComponent<engine::Text>(); }

void PrShadowText::update() {
    // Only the Text component is switched, not this object, so update keeps running and can show
    // the copy again when the source returns. Both the source object and the own Text must exist.
    textComponent->setEnabled(text->activeSelf());
    if (auto* source = text->getComponent<engine::Text>()) textComponent->text = source->text;
}

void PrShadowText::reflect(engine::TypeBuilder<PrShadowText>& t) {
    t.field("text", &PrShadowText::text);
    t.field("textComponent", &PrShadowText::textComponent);
}

// ---- following ------------------------------------------------------------------------------

void PrCopyPosition::lateUpdate() {
    // Running in lateUpdate picks up movement the target made in this frame's update.
    if (targetObject) transform().setPosition(targetObject->position());
    if (moveToFloor) {
        engine::Vector3 p = transform().position();
        // The height is replaced by floorOffset as an absolute world value, with no search for the
        // ground. This also works without a target, keeping the object's own x and z.
        p.y = floorOffset;
        transform().setPosition(p);
    }
}

void PrCopyPosition::reflect(engine::TypeBuilder<PrCopyPosition>& t) {
    t.field("targetObject", &PrCopyPosition::targetObject);
    t.field("moveToFloor", &PrCopyPosition::moveToFloor);
    t.field("floorOffset", &PrCopyPosition::floorOffset);
}

// ---- time and quitting ----------------------------------------------------------------------

void PrDebugTime::update() { world().setTimeScale(TimeSpeed); }

void PrDebugTime::reflect(engine::TypeBuilder<PrDebugTime>& t) { t.field("TimeSpeed", &PrDebugTime::TimeSpeed); }

void PrDemoControl::update() {
    // This reads the key directly, so remapping input buttons does not affect it.
    if (world().service<engine::InputSystem>().getKeyDown(engine::Key::Escape)) world().quit();
}

void PrDemoControl::reflect(engine::TypeBuilder<PrDemoControl>&) {}
