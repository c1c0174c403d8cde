/*
 * Lists a light's fields for reflection, and keeps the RenderWorld service's collection of lights
 * in step with which ones are enabled: onEnable adds this light and onDisable removes it, so the
 * two must stay paired.
 */
#include "engine/render/light.h"

#include "engine/core/world.h"
#include "engine/render/render_world.h"

namespace engine {

void Light::reflect(TypeBuilder<Light>& t) {
    registerEnum<LightType>("LightType", {{"Directional", LightType::Directional}, {"Point", LightType::Point},
                                          {"Spot", LightType::Spot}});
    t.field("type", &Light::lightType);
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity, {0});
    t.field("range", &Light::range, {0});
    t.field("spotAngle", &Light::spotAngle, {1, 179});
    t.field("castShadows", &Light::castShadows);
}

void Light::onEnable() { world().service<RenderWorld>().lights().add(*this); }

void Light::onDisable() { world().service<RenderWorld>().lights().remove(*this); }

}  // namespace engine
