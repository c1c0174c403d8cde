/*
 * Reaches components and their fields through the reflection registry by name, so a caller needs
 * no header of the component's own type. A type name that isn't registered, a field that isn't
 * there or one of another kind all come back as null, which the caller has to check before use.
 */
#include "game/player/weapon_link.h"

#include "engine/core/reflect.h"

namespace player_links {
namespace {

void* fieldOf(engine::Component& c, std::string_view name, engine::FieldKind kind) {
    const engine::FieldInfo* f = c.type().field(name);
    // The typed getters cast the untyped pointer without looking, so a field of another kind must
    // stop here.
    if (!f || f->type->kind != kind) return nullptr;
    return f->access(c.type().self(&c));
}

}  // namespace

engine::Component* componentNamed(const engine::GameObject& go, std::string_view typeName) {
    const engine::TypeInfo* type = engine::TypeRegistry::instance().find(typeName);
    if (!type) return nullptr;
    for (const auto& c : go.components()) {
        if (!c->isDestroyed() && c->type().isA(*type)) return c.get();
    }
    return nullptr;
}

int* intField(engine::Component& c, std::string_view field) {
    return static_cast<int*>(fieldOf(c, field, engine::FieldKind::Int));
}

bool* boolField(engine::Component& c, std::string_view field) {
    return static_cast<bool*>(fieldOf(c, field, engine::FieldKind::Bool));
}

engine::Renderer* rendererField(engine::Component& c, std::string_view field) {
    // Every reference field is a Ref<T>, whose untyped part holds the target.
    auto* ref = static_cast<engine::RefBase*>(fieldOf(c, field, engine::FieldKind::Ref));
    return ref ? dynamic_cast<engine::Renderer*>(ref->object()) : nullptr;
}

}  // namespace player_links
