/*
 * Runs a lifetime clock that ends in DestroyThis. Enabling resets the clock, update advances it by
 * pace_ and drives the fade from the elapsed share of DestroyTime, and fadeOutWithin raises pace_
 * to end sooner. With pooling, start prepares a hidden copy of the effect that DestroyThis later
 * moves and shows; without it, the effect is spawned at the end and the object destroyed.
 */
#include "game/fx/destroy_timer.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/math/color.h"
#include "engine/render/material.h"

namespace {

// Where a curve leaves the level it starts at: the last of its leading keys that the curve reaches
// flat from the first key (0 when it changes at once).
float endOfOpeningLevel(const engine::AnimationCurve& curve) {
    // Keys of value 1 at 0 and 0.7, then 0 at 1, with flat tangents, give 0.7: the second key
    // still matches the first, the third does not.
    const std::vector<engine::Keyframe>& keys = curve.keys;
    float end = 0;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const bool flat = keys[i].value == keys[0].value && keys[i - 1].outTangent == 0 && keys[i].inTangent == 0;
        if (!flat) break;
        end = keys[i].time;
    }
    return end;
}

}  // namespace

void PrDestroyTimer::start() {
    engine::GameObject* fx = DestroyFX.get();
    if (!UseObjectPooling || !fx) return;
    const engine::Vector3 at = DestroyFXPos ? DestroyFXPos->position() : transform().position();
    engine::GameObject& copy = world().instantiate(*fx, at, engine::Quaternion::identity());
    copy.setActive(false);
    ActualDestroyFX = &copy;
}

void PrDestroyTimer::onEnable() {
    Timer = 0;
    pace_ = 1;
    // A value of -1 makes the first fading update write its alpha, even on a reused object.
    shownAlpha_ = -1;
}

void PrDestroyTimer::update() {
    Timer += deltaTime() * pace_;
    if (Fade) {
        if (engine::Renderer* r = FadeMaterial.get()) {
            const float alpha = FadeCurve.evaluate(Timer / DestroyTime);
            // Most of a mark's life is spent at one level: the material already shows it.
            if (alpha != shownAlpha_) {
                engine::Color c = engine::Color::white();
                c.a = alpha;
                r->material().setColor(engine::Material::kMainColor, c);
                shownAlpha_ = alpha;
            }
        }
    }
    if (Timer > DestroyTime) DestroyThis();
}

void PrDestroyTimer::fadeOutWithin(float seconds) {
    // With DestroyTime 10, Timer 2 and an opening level ending at 0.7, Timer jumps to 7. The 3
    // seconds left, asked to pass within 0.25, give a pace of 12. The max keeps the clock from
    // moving back.
    if (Fade) Timer = std::max(Timer, endOfOpeningLevel(FadeCurve) * DestroyTime);
    const float left = DestroyTime - Timer;
    // The floor keeps the division below valid when seconds is zero or negative.
    const float within = std::max(seconds, 1e-3f);
    if (left > within) pace_ = left / within;
}

void PrDestroyTimer::DestroyThis() {
    engine::GameObject* fx = DestroyFX.get();
    engine::Transform* at = DestroyFXPos.get();
    if (UseObjectPooling) {
        if (fx && at) {
            if (engine::GameObject* pooled = ActualDestroyFX.get()) {
                pooled->transform().setPosition(at->position());
                pooled->setActive(true);
            }
        }
        gameObject().setActive(false);
        return;
    }
    if (fx && at) world().instantiate(*fx, at->position(), engine::Quaternion::identity());
    // This comes last because the component goes with its object; the effect's position has been
    // read by then.
    world().destroyImmediate(gameObject());
}

void PrDestroyTimer::reflect(engine::TypeBuilder<PrDestroyTimer>& t) {
    t.field("UseObjectPooling", &PrDestroyTimer::UseObjectPooling);
    t.field("ActualDestroyFX", &PrDestroyTimer::ActualDestroyFX);
    t.field("DestroyTime", &PrDestroyTimer::DestroyTime);
    t.field("DestroyFX", &PrDestroyTimer::DestroyFX);
    t.field("DestroyFXPos", &PrDestroyTimer::DestroyFXPos);
    t.field("Timer", &PrDestroyTimer::Timer);
    t.field("Fade", &PrDestroyTimer::Fade);
    t.field("FadeMaterial", &PrDestroyTimer::FadeMaterial);
    t.field("FadeCurve", &PrDestroyTimer::FadeCurve);
    t.operation("DestroyThis", &PrDestroyTimer::DestroyThis);
}
