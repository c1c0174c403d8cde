/*
 * Looks up and writes a material's named colours and floats, held as two separate lists that
 * findProperty searches from the front. Reads fall back to a default and leave the lists alone,
 * while writes change the first match or append.
 */
#include "engine/render/material.h"

#include <algorithm>

namespace engine {

namespace {

// Works on the const and the mutable lists alike.
template <class List>
auto findProperty(List& list, std::string_view name) -> decltype(&list.front()) {
    // A later duplicate of a name is not reached. The returned pointer lasts only until its list
    // next grows.
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.name == name; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

bool Material::hasProperty(std::string_view name) const {
    return findProperty(colors, name) || findProperty(floats, name);
}

Color Material::getColor(std::string_view name) const {
    const ColorProperty* p = findProperty(colors, name);
    return p ? p->value : Color::clear();
}

float Material::getFloat(std::string_view name) const {
    const FloatProperty* p = findProperty(floats, name);
    return p ? p->value : 0.0f;
}

void Material::setColor(std::string_view name, const Color& value) {
    if (ColorProperty* p = findProperty(colors, name)) p->value = value;
    else colors.push_back({std::string(name), value});
}

void Material::setFloat(std::string_view name, float value) {
    if (FloatProperty* p = findProperty(floats, name)) p->value = value;
    else floats.push_back({std::string(name), value});
}

// Does its own lookup because getColor's clear fallback could not be told from a clear colour that
// was really stored.
Color Material::color() const {
    const ColorProperty* p = findProperty(colors, kMainColor);
    return p ? p->value : Color::white();
}

}  // namespace engine
