#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/animation_curve.h"
#include "engine/render/renderer.h"

// Removes its object after `DestroyTime` seconds, or with pooling deactivates it for reuse, optionally
// fading it out and leaving an effect behind. It counts from when it is enabled, each time.
struct PrDestroyTimer : engine::Component {
    bool UseObjectPooling = false;
    engine::Ref<engine::GameObject> ActualDestroyFX;
    float DestroyTime = 1;
    engine::Ref<engine::GameObject> DestroyFX;
    engine::Ref<engine::Transform> DestroyFXPos;
    float Timer = 0;
    bool Fade = false;
    engine::Ref<engine::Renderer> FadeMaterial;
    engine::AnimationCurve FadeCurve;

    void start() override;
    // A pooled object comes back with a fresh lifetime.
    void onEnable() override;
    void update() override;
    void DestroyThis();
    // Ends the object within `seconds` from now: a fading timer skips what is left of its curve's opening
    // level and runs through the rest of it in that time. A shorter remaining life is kept.
    void fadeOutWithin(float seconds);

    static void reflect(engine::TypeBuilder<PrDestroyTimer>& t);

private:
    float pace_ = 1;  // timer seconds per game second
    float shownAlpha_ = -1;  // the fade's value last given to the material; none yet
};
