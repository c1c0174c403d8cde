#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"

namespace engine {

struct ColorProperty {
    std::string name;
    Color value = Color::white();
    static void reflect(TypeBuilder<ColorProperty>& t) {
        t.field("name", &ColorProperty::name);
        t.field("value", &ColorProperty::value);
    }
};

struct FloatProperty {
    std::string name;
    float value = 0;
    static void reflect(TypeBuilder<FloatProperty>& t) {
        t.field("name", &FloatProperty::name);
        t.field("value", &FloatProperty::value);
    }
};

// A shader name with named colour and float properties. Loaded materials are shared by every renderer
// that uses them; Renderer::material() hands out a per-renderer copy for writes that must stay local.
class Material : public Asset {
public:
    static constexpr std::string_view kMainColor = "_Color";

    std::string shader;  // informative: the desktop picks its drawing from the properties
    std::vector<ColorProperty> colors;
    std::vector<FloatProperty> floats;

    bool hasProperty(std::string_view name) const;
    // A missing colour reads as clear (all zero), a missing float as 0.
    Color getColor(std::string_view name) const;
    float getFloat(std::string_view name) const;
    // Writing a property the material lacks adds it.
    void setColor(std::string_view name, const Color& value);
    void setFloat(std::string_view name, float value);

    // The main colour "_Color"; white when the material has none, so it tints nothing.
    Color color() const;
    void setColor(const Color& value) { setColor(kMainColor, value); }

    static void reflect(TypeBuilder<Material>& t) {
        t.field("shader", &Material::shader);
        t.field("colors", &Material::colors);
        t.field("floats", &Material::floats);
    }
};

}  // namespace engine
