/*
 * Answers combat's questions about other objects, such as team, life state and damage effect, by
 * looking up components and their fields by registered name. Most lookups treat a missing type or
 * field as an ordinary case and return null, an empty value or a default. The team and alive
 * checks try the named component first and then fall back to a TargetDummy. The destroy timer
 * helpers use the same name lookup to write fields instead of reading them.
 */
#include "game/combat/links.h"

#include "engine/core/reflect.h"
#include "engine/core/ref.h"
#include "game/combat/target_dummy.h"

namespace combat {

namespace {

// Does nothing when the component has no bool field of that name.
void setBool(engine::Component& c, std::string_view field, bool value) {
    if (bool* f = engine::reflectedField<bool>(c, field)) *f = value;
}

}  // namespace


engine::GameObject* objectField(engine::Component& c, std::string_view field) {
    return dynamic_cast<engine::GameObject*>(engine::reflectedReference(c, field));
}

const std::string* enumFieldName(engine::Component& c, std::string_view field) {
    const engine::FieldInfo* f = c.type().field(field);
    // The kind is checked first because the value is then read through an int pointer, which is
    // valid only for an enumeration stored as an int.
    if (!f || f->type->kind != engine::FieldKind::Enum) return nullptr;
    const engine::EnumInfo* info = f->type->enumInfo();
    if (!info) return nullptr;
    return info->nameOf(*static_cast<int*>(f->access(c.type().self(&c))));
}

std::optional<int> teamOf(const engine::GameObject& go, std::string_view typeName) {
    if (engine::Component* c = engine::componentByTypeName(go, typeName)) {
        // A component without an int "team" field does not end the search; the dummy is still
        // tried.
        if (int* team = engine::reflectedField<int>(*c, "team")) return *team;
    }
    if (auto* dummy = go.getComponent<TargetDummy>()) return dummy->team;
    return std::nullopt;
}

engine::GameObject* damageEffectOf(const engine::GameObject& go, std::string_view typeName) {
    engine::Component* c = engine::componentByTypeName(go, typeName);
    if (!c) return nullptr;
    // Any type name other than the inventory's is read through "damageVFX".
    return objectField(*c, typeName == kInventoryType ? "DamageFX" : "damageVFX");
}

bool enemyAlive(const engine::GameObject& go) {
    if (engine::Component* ai = engine::componentByTypeName(go, kEnemyAIType)) {
        const std::string* state = enumFieldName(*ai, "actualState");
        // An enemy AI whose state cannot be read counts as alive; only the name "Dead" rules it
        // out.
        return !state || *state != "Dead";
    }
    if (auto* dummy = go.getComponent<TargetDummy>()) return !dummy->isDead;
    return false;
}

bool playerAlive(const engine::GameObject& go) {
    if (engine::Component* inventory = engine::componentByTypeName(go, kInventoryType)) {
        const bool* dead = engine::reflectedField<bool>(*inventory, "isDead");
        // A missing "isDead" field counts as alive, while an object with neither inventory nor
        // dummy counts as not alive.
        return !dead || !*dead;
    }
    if (auto* dummy = go.getComponent<TargetDummy>()) return !dummy->isDead;
    return false;
}

PrTopDownCamera* findPlayerCamera(engine::World& world, bool multiplayerFallback) {
    if (engine::GameObject* rig = world.find("PlayerCamera")) {
        if (auto* cam = rig->getComponent<PrTopDownCamera>()) return cam;
    }
    if (!multiplayerFallback) return nullptr;
    if (engine::GameObject* rig = world.find("MutiplayerCamera")) return rig->getComponent<PrTopDownMutiplayerCam>();
    return nullptr;
}

void animateLight(engine::GameObject& lightObject) {
    lightObject.sendMessage(engine::Name("AnimateLight"), engine::Value(1));
}

engine::Component* addDestroyTimer(engine::GameObject& go, bool useObjectPooling, bool enabled, float destroyTime) {
    const engine::TypeInfo* type = engine::TypeRegistry::instance().find(kDestroyTimerType);
    if (!type) return nullptr;
    engine::Component* timer = go.addComponent(*type);
    setBool(*timer, "UseObjectPooling", useObjectPooling);
    armDestroyTimer(*timer, enabled, destroyTime);
    return timer;
}

void armDestroyTimer(engine::Component& timer, bool enabled, float destroyTime) {
    // The duration is written before the enabled flag, so a timer being switched on already holds
    // its new time.
    if (float* f = engine::reflectedField<float>(timer, "DestroyTime")) *f = destroyTime;
    timer.setEnabled(enabled);
}

}  // namespace combat
