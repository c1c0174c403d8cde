#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/line_renderer.h"

// One beam of a laser weapon: a two-point line from the muzzle to what the shot hit, fading out
// along its intensity curve over its lifetime and then hiding itself.
struct PrWeaponLaserBeam : engine::Component {
    bool isActive = false;
    float timeToLive = 1.0f;
    float actualTimeToLive = 0;
    float startWidth = 0.5f;
    float endWidth = 0.5f;
    engine::AnimationCurve actualIntensityCurve;
    float curveTime = 0;
    float actualintensity = 0;
    engine::Ref<engine::LineRenderer> actualLine;
    engine::Color startColor = engine::Color::white();
    engine::Color endColor = engine::Color::white();
    engine::Ref<engine::Transform> startPointParent;

    void start() override;
    void InitializeLine();
    void InitializeLine(float widthFactor, engine::Transform* initialPos);
    void Activate(float time);
    void SetPositions(const engine::Vector3& start, const engine::Vector3& end);
    void ResetLaser();
    void update() override;

    static void reflect(engine::TypeBuilder<PrWeaponLaserBeam>& t);
};
