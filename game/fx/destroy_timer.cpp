#include "game/fx/destroy_timer.h"

#include "engine/core/world.h"
#include "engine/math/color.h"
#include "engine/render/material.h"

void PrDestroyTimer::start() {
    engine::GameObject* fx = DestroyFX.get();
    if (!UseObjectPooling || !fx) return;
    const engine::Vector3 at = DestroyFXPos ? DestroyFXPos->position() : transform().position();
    engine::GameObject& copy = world().instantiate(*fx, at, engine::Quaternion::identity());
    copy.setActive(false);
    ActualDestroyFX = &copy;
}

void PrDestroyTimer::onEnable() { Timer = 0; }

void PrDestroyTimer::update() {
    Timer += deltaTime();
    if (Fade) {
        if (engine::Renderer* r = FadeMaterial.get()) {
            engine::Color c = engine::Color::white();
            c.a = FadeCurve.evaluate(Timer / DestroyTime);
            r->material().setColor(engine::Material::kMainColor, c);
        }
    }
    if (Timer > DestroyTime) DestroyThis();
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
