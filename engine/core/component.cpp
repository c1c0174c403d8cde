/*
 * Forwards a component's requests to its game object and to the world that object is in. World
 * services are reached through world(), so calling them on a component outside a world throws
 * instead of dereferencing null. Names, tags and the transform come straight from the game object
 * and need only an attached component.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

Transform& Component::transform() const { return gameObject_->transform(); }

World& Component::world() const {
    World* w = gameObject_ ? gameObject_->world() : nullptr;
    if (!w) throw std::logic_error("component " + type_->name + " is not part of a running world");
    return *w;
}

bool Component::hasWorld() const { return gameObject_ && gameObject_->world(); }

const std::string& Component::name() const { return gameObject_->name(); }

void Component::setEnabled(bool enabled) {
    // Setting the same value again returns early, so the world is told about real changes only.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already updated when the world hears of it. Without a world only the flag
    // changes, which lets inert objects be configured.
    if (hasWorld()) world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !isDestroyed() && gameObject_ && gameObject_->activeInHierarchy();
}

const std::string& Component::tag() const { return gameObject_->tag(); }
bool Component::compareTag(std::string_view tag) const { return gameObject_->compareTag(tag); }

float Component::deltaTime() const { return world().time().deltaTime; }
// Narrowing to float costs precision as the clock grows: from 131072 seconds on, neighbouring
// floats are 1/64 s apart, so small differences between two readings become coarse.
float Component::time() const { return static_cast<float>(world().time().time); }
Log& Component::log() const { return world().log(); }
GameObject* Component::find(std::string_view nameOrPath) const { return world().find(nameOrPath); }
void Component::destroy(Object& target, float delay) const { world().destroy(target, delay); }
void Component::destroy(GameObject* target, float delay) const {
    // Null is ignored before world() is reached, so the result of find() can be passed in
    // unchecked.
    if (target) world().destroy(*target, delay);
}

void Component::sendMessage(Name message, const Value& arg, SendOptions opts) const {
    world().sendMessage(*gameObject_, message, arg, opts);
}
void Component::sendMessageUpwards(Name message, const Value& arg, SendOptions opts) const {
    world().sendMessageUpwards(*gameObject_, message, arg, opts);
}
void Component::broadcastMessage(Name message, const Value& arg, SendOptions opts) const {
    world().broadcastMessage(*gameObject_, message, arg, opts);
}

void Component::invoke(Name operation, float delay) { world().invoke(*this, operation, delay); }
void Component::invokeRepeating(Name operation, float delay, float rate) {
    world().invoke(*this, operation, delay, rate);
}
void Component::cancelInvoke() { world().cancelInvoke(*this); }
void Component::cancelInvoke(Name operation) { world().cancelInvoke(*this, operation); }
bool Component::isInvoking(Name operation) const { return world().isInvoking(*this, operation); }
bool Component::isInvoking() const { return world().isInvoking(*this); }

int Component::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
int Component::startRoutine(Name operation, const Value& arg) { return world().startRoutine(*this, operation, arg); }
// Passes the id alone, as returned by startRoutine, whereas stopAllRoutines passes this component
// as the host.
void Component::stopRoutine(int id) { world().stopRoutine(id); }
void Component::stopAllRoutines() { world().stopAllRoutines(*this); }

}  // namespace engine
