#pragma once

// Small components that animate HUD colours and bars, lights and transforms, copy a text, follow a
// target or tune global time. Each acts on its own object every frame and exchanges no messages.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/animation_curve.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphics.h"

// Eases an image's colour from its own towards `targetColor` along a curve over game time.
struct PrHUDAnimateImageColor : engine::Component {
    float Speed = 1;
    engine::AnimationCurve colorCurve;
    engine::Color targetColor{0, 0, 0, 1};
    engine::Color tempColor;
    engine::Ref<engine::Image> imageComponent;
    engine::Color originalColor;

    void start() override;
    void update() override;

    static void reflect(engine::TypeBuilder<PrHUDAnimateImageColor>& t);
};

// The same for a text.
struct PrHUDAnimateTextColor : engine::Component {
    float Speed = 1;
    engine::AnimationCurve colorCurve;
    engine::Color targetColor{0, 0, 0, 1};
    engine::Color tempColor;
    engine::Ref<engine::Text> textComponent;
    engine::Color originalColor;

    void start() override;
    void update() override;

    static void reflect(engine::TypeBuilder<PrHUDAnimateTextColor>& t);
};

// A bar that eases towards the size of a reference bar (the lagging bar behind a health bar).
struct PrHUDLerpBar : engine::Component {
    engine::Ref<engine::GameObject> ReferenceGO;
    float Speed = 1;
    engine::Vector3 ActualScale{1, 1, 1};

    void start() override;
    void update() override;

    static void reflect(engine::TypeBuilder<PrHUDLerpBar>& t);
};

// A flash: `AnimateLight` sets the light on this object to `initialFactor`, which then falls by
// `Timer` per second until it reaches `EndFactor`.
struct PrLightAnimator : engine::Component {
    float Factor = 0;
    float initialFactor = 2;
    float EndFactor = 0;
    float Timer = 1;
    bool Animate = false;

    void update() override;
    void AnimateLight(int animate);

    static void reflect(engine::TypeBuilder<PrLightAnimator>& t);
};

// Drives a light's intensity (and optionally range and a material's emission) by a curve over time.
struct PrLightCurveAnimator : engine::Component {
    engine::Ref<engine::Light> LightComp;
    engine::AnimationCurve LightFactor;
    engine::Ref<engine::Renderer> LightMaterial;
    bool affectRange = false;
    float ActualLightFactor = 0;
    float ActualLightMaterialFactor = 0;
    float ActualLightRange = 0;
    float FactorSpeed = 1;
    bool active = true;
    float randomStart = 0;

    void start() override;
    void update() override;

    static void reflect(engine::TypeBuilder<PrLightCurveAnimator>& t);
};

// A billboard: faces the way the main camera looks.
struct PrLookToCamera : engine::Component {
    void update() override;

    static void reflect(engine::TypeBuilder<PrLookToCamera>& t);
};

// Spins about its own axes, `Direction` × `Speed` degrees per second.
struct PrAutoRotate : engine::Component {
    float Speed = 1;
    engine::Vector3 Direction{0, 1, 0};

    void update() override;

    static void reflect(engine::TypeBuilder<PrAutoRotate>& t);
};

// A drop shadow: shows the text of `text` while that object is active.
struct PrShadowText : engine::Component {
    engine::Ref<engine::GameObject> text;
    engine::Ref<engine::Text> textComponent;

    void start() override;
    void update() override;

    static void reflect(engine::TypeBuilder<PrShadowText>& t);
};

// Follows a target's position after everything has moved, optionally pinned at a height.
struct PrCopyPosition : engine::Component {
    engine::Ref<engine::Transform> targetObject;
    bool moveToFloor = true;
    float floorOffset = 0;

    void lateUpdate() override;

    static void reflect(engine::TypeBuilder<PrCopyPosition>& t);
};

// Holds the global time scale at `TimeSpeed`.
struct PrDebugTime : engine::Component {
    float TimeSpeed = 1;

    void update() override;

    static void reflect(engine::TypeBuilder<PrDebugTime>& t);
};

// Quits on Escape.
struct PrDemoControl : engine::Component {
    void update() override;

    static void reflect(engine::TypeBuilder<PrDemoControl>& t);
};
