#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"

namespace engine {

enum class LightType { Directional, Point, Spot };

// A light the desktop shades with while it is enabled on an active object. Directional and spot lights
// shine along the object's forward.
class Light : public Component {
public:
    LightType lightType = LightType::Point;
    Color color = Color::white();
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;  // full cone angle in degrees
    bool castShadows = false;

    void onEnable() override;
    void onDisable() override;

    static void reflect(TypeBuilder<Light>& t);
};

}  // namespace engine
